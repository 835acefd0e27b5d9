/*
 * Creates the Help actions on the window and connects three of them to their handlers. The
 * addresses come from the installation data and serve as hints; the product page's address is also
 * kept for opening. Release notes are reached in two ways, by their own command and by the Help
 * button of the error box shown when the product page fails to open.
 */
#include "app/HelpCommands.h"

#include "app/VlAboutBox.h"
#include "app/WindowCommand.h"
#include "platform/widgets/Application.h"
#include "system/DesktopOpen.h"
#include "system/HelpTopic.h"
#include "system/InstallationData.h"
#include "system/SystemError.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

// Looks up a default value in the Help section of the installation data; the key says which
// address is wanted.
QString HelpAddress(const char *key)
{
    return InstallationData::defaultValue(QStringLiteral("Help"), QLatin1String(key));
}

void ShowReleaseNotes()
{
    ShowHelpTopic(QString(), QStringLiteral("release_notes.chm"), QStringLiteral("quillon10_release_notes.htm"),
                  QString());
}

} // namespace

HelpCommands::HelpCommands(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    HelpSQLReference = AddWindowCommand(window, "HelpSQLReference", QStringLiteral("SQL Reference"),
                                        HelpAddress("SQLReferenceAddress"), {}, 16);
    HelpErrorMessages = AddWindowCommand(window, "HelpErrorMessages", QStringLiteral("Error Reference"),
                                         HelpAddress("ErrorReferenceAddress"), {}, 27);
    HelpReleaseNotes = AddWindowCommand(window, "HelpReleaseNotes", QStringLiteral("Release Notes"), {}, {}, 15);
    // Read once and used for both the hint and the opening, so the address shown is the one
    // opened.
    m_productPage = HelpAddress("ProductPageAddress");
    HelpProductPage = AddWindowCommand(window, "HelpProductPage", QStringLiteral("Product Page"), m_productPage, {}, 17);
    HelpAbout = AddWindowCommand(window, "HelpAbout", QStringLiteral("&About..."), {}, {}, 26);
    // Neither reference has a handler connected below, so an enabled command would do nothing when
    // chosen.
    HelpSQLReference->setEnabled(false);
    HelpErrorMessages->setEnabled(false);
    connect(HelpReleaseNotes, &QAction::triggered, this, &HelpCommands::HelpReleaseNotesExecute);
    connect(HelpProductPage, &QAction::triggered, this, &HelpCommands::HelpProductPageExecute);
    connect(HelpAbout, &QAction::triggered, this, &HelpCommands::HelpAboutExecute);
}

void HelpCommands::HelpReleaseNotesExecute()
{
    ShowReleaseNotes();
}

void HelpCommands::HelpProductPageExecute()
{
    // Without a configured address the command does nothing, rather than hand the desktop an empty
    // one.
    if (m_productPage.isEmpty())
        return;
    // Zero means success; any other value is a system error code that SystemErrorText() turns into
    // words.
    const int error = OpenWithDesktop(m_productPage);
    if (error == 0)
        return;
    const QString text = SystemErrorText(error);
    // OK is the default button, so Enter just dismisses the error; Help leads to the release notes
    // instead.
    const auto answer = QMessageBox::critical(m_window, Application::Title(), text,
                                              QMessageBox::Ok | QMessageBox::Help, QMessageBox::Ok);
    if (answer == QMessageBox::Help)
        ShowReleaseNotes();
}

void HelpCommands::HelpAboutExecute()
{
    // The box lives on the stack and exec() blocks, so it is gone when the command returns.
    TVlAboutBox box(m_window);
    box.exec();
}

/*
 * Turns a folder, help file and topic into a viewer command, starts it detached, and falls back to
 * an on-line address when that fails. BuildHelpCommand() only composes strings and reads the
 * configured viewer, so it can be used without opening anything. ShowHelpTopic() logs the
 * location, checks the program with launchProblem() and then starts it.
 */
#include "system/HelpTopic.h"

#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DialogParent.h"
#include "system/InstallationData.h"
#include "system/SystemError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace {
const QString kDefaultHelpFile = QStringLiteral("release_notes.chm");

// The error code of a program that cannot be started, found before trying so that the user
// sees the system's own reason.
int launchProblem(const QString &program)
{
    const QString path = QStandardPaths::findExecutable(program);
    // A name that is not found as an executable but exists as a file lacks execute permission,
    // hence EACCES rather than ENOENT.
    if (path.isEmpty())
        return QFileInfo(program).exists() ? EACCES : ENOENT;
    return 0;
}
} // namespace

HelpCommand BuildHelpCommand(const QString &folder, const QString &helpFile, const QString &topic)
{
    const QString file = helpFile.isEmpty() ? kDefaultHelpFile : helpFile;
    const QString dir =
        folder.isEmpty() ? InstallationData::shareFolder() + QStringLiteral("/help/") : folder;

    HelpCommand command;
    command.location = dir + file + QStringLiteral("::/") + topic;
    QString pages = dir + file;
    if (pages.endsWith(QStringLiteral(".chm"), Qt::CaseInsensitive))
        pages.chop(4);
    // The configured value is used whole as the program's name; options written into it would
    // become part of the name searched for.
    command.program = InstallationData::defaultValue(QStringLiteral("Help"), QStringLiteral("Viewer"),
                                                     QStringLiteral("xdg-open"));
    command.arguments << QUrl::fromLocalFile(pages + QLatin1Char('/') + topic).toString();
    return command;
}

void ShowHelpTopic(const QString &folder, const QString &helpFile, const QString &topic,
                   const QString &onlineAddress)
{
    const HelpCommand command = BuildHelpCommand(folder, helpFile, topic);
    Log().message(QStringLiteral("Help: ") + command.location);

    int error = launchProblem(command.program);
    if (error == 0 && !QProcess::startDetached(command.program, command.arguments))
        error = errno != 0 ? errno : ENOEXEC;
    if (error == 0)
        return;

    ShowSystemError(error);
    if (onlineAddress.isEmpty())
        return;
    const auto answer =
        QMessageBox::question(DialogParent(), Application::Title(),
                              QStringLiteral("Do you want to view the on-line version of the documentation?"),
                              QMessageBox::Yes | QMessageBox::No);
    // openUrl() tells only success or failure, so ENOENT stands for whatever went wrong.
    if (answer == QMessageBox::Yes && !QDesktopServices::openUrl(QUrl(onlineAddress)))
        ShowSystemError(ENOENT);
}

/*
 * Puts the database module's questions, alerts and folder choice on screen as modal Qt dialogs.
 * DatabasePromptBoxes() hands them over as one bundle of function pointers, and every call blocks
 * until the user has answered. The functions keep no state: the parent window and the title are
 * looked up anew at each call.
 */
#include "app/DatabasePromptBoxes.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/DialogParent.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

bool AskYesNo(const QString &question)
{
    // The answer is kept in a variable because the repaint has to come between the closing of the
    // box and the return to the caller.
    const bool yes = QMessageBox::question(DialogParent(), Application::Title(), question,
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    // The box is gone from the screen before whatever follows holds the window (a backup).
    if (QWidget *window = DialogParent())
        window->repaint();
    return yes;
}

DatabasePrompt::PendingChanges AskPendingChanges(const QString &question, bool canKeepOpen)
{
    using Answer = DatabasePrompt::PendingChanges;
    // Cancel is offered only where the caller can cope with the connection staying open.
    const auto buttons = canKeepOpen ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                     : QMessageBox::Yes | QMessageBox::No;
    switch (QMessageBox::question(DialogParent(), Application::Title(), question, buttons,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Commit;
    case QMessageBox::No:
        return Answer::RollBack;
    // Cancel or Escape lands here with three buttons. With Yes and No alone, Escape counts as No,
    // and this branch rolls back too, so KeepOpen cannot reach a caller that did not allow it.
    default:
        return canKeepOpen ? Answer::KeepOpen : Answer::RollBack;
    }
}

void ShowError(const QString &text)
{
    QMessageBox::critical(DialogParent(), Application::Title(), text, QMessageBox::Ok);
}

void ShowWarning(const QString &text)
{
    QMessageBox::warning(DialogParent(), Application::Title(), text, QMessageBox::Ok);
}

QString BrowseForFolder(const QString &title)
{
    // Qt's folder dialog has no root to lock it to; starting at the desktop is the closest.
    return QFileDialog::getExistingDirectory(DialogParent(), title,
                                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                             QFileDialog::ShowDirsOnly);
}

} // namespace

DatabasePrompt DatabasePromptBoxes()
{
    // The functions are matched to the prompt's members by position, so this order has to follow
    // the order in DatabasePrompt.
    return {&AskYesNo, &AskPendingChanges, &ShowError, &ShowWarning, &BrowseForFolder};
}

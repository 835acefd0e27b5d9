#pragma once

#include <QString>

#include <functional>

// Where the database module's questions and messages go. The program gives it message boxes and
// the folder dialog; a caller without a window gives it answers of its own. Nothing in the
// database module opens a dialog itself. Every member must be set.
struct DatabasePrompt
{
    // The answers to the question about uncommitted changes: Yes, No and (when offered) Cancel.
    enum class PendingChanges { Commit, RollBack, KeepOpen };

    // A Yes/No question; true for Yes.
    std::function<bool(const QString &question)> AskYesNo;
    // The question about uncommitted changes; KeepOpen only when canKeepOpen.
    std::function<PendingChanges(const QString &question, bool canKeepOpen)> AskPendingChanges;
    // A failure the user must see before going on.
    std::function<void(const QString &text)> ShowError;
    // A warning the user must see before going on.
    std::function<void(const QString &text)> ShowWarning;
    // A folder the user picks under the given title; "" when cancelled.
    std::function<QString(const QString &title)> BrowseForFolder;
};

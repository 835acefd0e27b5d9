#pragma once

#include "app/SqlTextFile.h"
#include "platform/widgets/EditorText.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QKeySequence;
class QPlainTextEdit;
class QWidget;
class RecentFilesList;
class RecentFilesPane;

// The main window's file commands New, Open, Save and Save As: the current file name, the initial
// folders of the Open and Save dialogs, both recent lists and the reopening of a recent file.
//
// Reading or writing a file that fails throws Exception out of the command (the application's
// standard error box shows it). By then the file name may already be the new one (Open, Save As,
// the first Save of an untitled text, a reopen), but the editor's text and modified flag, the
// enabling of the commands and the recent lists are as they were before the command.
class SqlFileCommands final : public QObject
{
    Q_OBJECT
public:
    // What the commands work on; every pointer must be non-null and outlive this object.
    struct Parts
    {
        QWidget *window = nullptr; // parent of the commands and of the dialogs
        EditorText editor;
        QPlainTextEdit *messages = nullptr;
        QAction *fileExport = nullptr; // disabled by New
        RecentFilesList *recentFiles = nullptr;
        RecentFilesPane *recentPane = nullptr;
        // Closes the result query, clears its command text and clears the grid; New calls it last.
        std::function<void()> clearResults;
    };

    struct FileDialogRequest
    {
        enum class Kind { Open, Save };
        Kind kind = Kind::Open;
        QString title;
        QString folder;
        QString fileName; // preselected, may be empty
    };

    // Creates the commands as children of parts.window and adds them to it, so that their
    // shortcuts work whether or not a button shows them.
    explicit SqlFileCommands(Parts parts);

    // The ribbon shows Open as "&Open" (without the dots); it sets its own button text for that.
    QAction *FileNew = nullptr;
    QAction *FileOpen = nullptr;
    QAction *FileSave = nullptr;
    QAction *FileSaveAs = nullptr;

    // Asks for the file to open or to save to; an empty answer means the user cancelled. Shows
    // ShowFileDialog by default; tests put their own answer here.
    std::function<QString(const FileDialogRequest &)> AskFileName;

    // The file dialog: existing files only for Open, the overwrite question for Save.
    [[nodiscard]] static QString ShowFileDialog(QWidget *parent, const FileDialogRequest &request);

    // Full path of the current SQL file, empty while the text is untitled.
    [[nodiscard]] const QString &FileName() const { return m_fileName; }
    // Emits fileNameChanged every time, even with the same name, so that the status bar shows the
    // name again after something else wrote there.
    void SetFileName(const QString &fileName);

    // Initial folders of the dialogs; each becomes the folder of the file last chosen in it.
    [[nodiscard]] const QString &OpenDialogFolder() const { return m_openFolder; }
    void SetOpenDialogFolder(const QString &folder) { m_openFolder = folder; }
    [[nodiscard]] const QString &SaveDialogFolder() const { return m_saveFolder; }
    void SetSaveDialogFolder(const QString &folder) { m_saveFolder = folder; }

    // The commands' handlers; the ones that read or write throw Exception (see above). New, like
    // every command that replaces the editor's text, leaves the text before one step of undo back.
    void FileNewExecute();
    // New, with the given text in the editor instead of none (one step of undo, as New); the text
    // is modified when asked, as if it had been typed.
    void NewText(const QString &text, bool modified = false);
    void FileOpenExecute();
    // Opens the file as Open does once the dialog has answered (a file named on the command line
    // or dropped on the window).
    void OpenFile(const QString &path);
    void FileSaveExecute();
    void FileSaveAsExecute();
    // A click on entry index of the recent-files pane.
    void ReopenRecentFile(int index);

Q_SIGNALS:
    void fileNameChanged(const QString &fileName);
    // An entry was added to a recent list, or dropped from the pane.
    void recentFilesChanged();

private:
    void EditorChanged();
    void LoadIntoEditor(const QString &path);
    void WriteEditor(const QString &path);
    void Saved();
    void RememberFile();
    [[nodiscard]] bool EditorHasLines() const;
    QAction *AddCommand(const char *name, const QString &caption, const QString &hint,
                        const QKeySequence &shortcut, int imageIndex);

    Parts m_parts;
    QString m_fileName;
    SqlTextFormat m_format; // of the text read, kept when saving
    QString m_openFolder;
    QString m_saveFolder;
    // The Save dialog's file name: where Save writes. The Open dialog's name is cleared before
    // every use, so it needs no member.
    QString m_saveFileName;
};

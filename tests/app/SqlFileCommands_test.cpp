/*
 * Runs SqlFileCommands against a real editor, messages box, recent-files list and pane, and
 * compares the outcome with the bytes on disk. The fixture builds a fresh window for each test and
 * replaces the command object's file dialog with a function that records the request and hands out
 * a prepared answer. A test queues answers, runs a command directly or through its action, then
 * checks the file name, the text and its modified flag, the enabling of Save and Save As, and both
 * recent lists. Files live under home(), so paths in answers and expectations are built from it.
 * The last test leaves the prepared answers aside and drives the real dialog with a timer.
 */
#include "app/RecentFilesList.h"
#include "app/SqlFileCommands.h"
#include "platform/Exception.h"
#include "platform/widgets/RecentFilesPane.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <functional>

namespace {

using Request = SqlFileCommands::FileDialogRequest;

// The message of the Exception the command throws; empty when it throws none.
QString MessageOf(const std::function<void()> &command)
{
    // Only Exception is caught here; anything else leaves the helper and fails the test. An
    // Exception with an empty message would look like success.
    try {
        command();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// A window with the parts the file commands work on, and a file dialog that answers from a list.
class SqlFileCommandsTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the window lives entirely within
        // it.
        IsolatedTest::SetUp();
        m_window = std::make_unique<QWidget>();
        editor = new QPlainTextEdit(m_window.get());
        messages = new QPlainTextEdit(m_window.get());
        fileExport = new QAction(m_window.get());
        // Enabled at the start, so that the test of New can see the command turn it off.
        fileExport->setEnabled(true);
        pane = new RecentFilesPane(m_window.get());
        commands = new SqlFileCommands(
            {m_window.get(), editor, messages, fileExport, &recentFiles, pane, [this] { ++resultsCleared; }});
        // Each request is recorded before it is answered, so even a cancelled dialog can be
        // checked. Answers are taken from the front; with none left the result is an empty string,
        // which the commands treat as Cancel.
        commands->AskFileName = [this](const Request &request) {
            requests.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        // Deletes the widgets and the action parented to the window; the raw pointers to them must
        // not be used after this.
        m_window.reset();
        IsolatedTest::TearDown();
    }

    // Writes the bytes exactly as given, with no line-end translation, and returns the full path.
    // Missing folders are created and an existing file is overwritten, which the line-end test
    // relies on when it reuses one name.
    QString writeFile(const QString &relativePath, const QByteArray &bytes) const
    {
        const QString path = home() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // The marker keeps a missing file from comparing equal to an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // An edit as the user makes it: through the cursor, so the modified flag is set.
    void type(const QString &text) { editor->insertPlainText(text); }
    // Replaces whatever answers are still queued with this one path. The dialog request it causes
    // stays in requests, so tests that count requests must include it or clear the list first.
    void open(const QString &path)
    {
        answers = {path};
        commands->FileOpenExecute();
    }
    // Gives "shown text|path" in pane order, so one comparison covers caption, path, order and
    // duplicates.
    QStringList paneTexts() const
    {
        QStringList texts;
        for (const auto &entry : pane->entries())
            texts.append(entry.displayText + "|" + entry.path);
        return texts;
    }
    // First Save, then Save As: (false, true) is the state just after a file was loaded or
    // written.
    std::pair<bool, bool> saveEnabling() const
    {
        return {commands->FileSave->isEnabled(), commands->FileSaveAs->isEnabled()};
    }

    // Owns the child widgets below, which are plain pointers for that reason.
    std::unique_ptr<QWidget> m_window;
    QPlainTextEdit *editor = nullptr;
    QPlainTextEdit *messages = nullptr;
    QAction *fileExport = nullptr;
    RecentFilesList recentFiles;
    RecentFilesPane *pane = nullptr;
    SqlFileCommands *commands = nullptr;
    // Counts calls of the callback given to the commands, so a test can tell one clearing from
    // none or two.
    int resultsCleared = 0;
    QList<Request> requests;
    QStringList answers;
};

TEST_F(SqlFileCommandsTest, commands_are_window_actions_with_their_captions_and_shortcuts)
{
    struct Expected
    {
        QAction *action;
        const char *name;
        const char *caption;
        const char *hint;
        QKeySequence shortcut;
        bool enabled;
    };
    const QList<Expected> expected{
        {commands->FileNew, "FileNew", "&New", "New", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {commands->FileOpen, "FileOpen", "&Open...", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        {commands->FileSave, "FileSave", "&Save", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), true},
        {commands->FileSaveAs, "FileSaveAs", "Save &As...", "", QKeySequence(), false},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.action->objectName(), e.name);
        EXPECT_EQ(e.action->text(), e.caption);
        // An empty hint skips the check, since QAction makes up a tool tip from its text when none
        // was set.
        if (*e.hint) {
            EXPECT_EQ(e.action->toolTip(), e.hint);
        }
        EXPECT_EQ(e.action->shortcut(), e.shortcut);
        EXPECT_EQ(e.action->shortcutContext(), Qt::WindowShortcut);
        EXPECT_EQ(e.action->isEnabled(), e.enabled);
        // A window shortcut works only while its action is added to a widget of that window.
        EXPECT_TRUE(m_window->actions().contains(e.action));
    }
}

TEST_F(SqlFileCommandsTest, save_with_an_empty_editor_shows_no_dialog_and_writes_nothing)
{
    commands->FileSaveExecute();
    commands->FileSaveAsExecute();
    EXPECT_TRUE(requests.isEmpty());

    // also for a titled text that was emptied
    open(writeFile("q.sql", "select 1\r\n"));
    editor->selectAll();
    editor->textCursor().removeSelectedText();
    // Forgets the request made by open(), so that the check below sees only what the two saves
    // ask.
    requests.clear();
    commands->FileSaveExecute();
    commands->FileSaveAsExecute();
    EXPECT_TRUE(requests.isEmpty());
    // The emptied text did not overwrite the file, although it still has its name.
    EXPECT_EQ(bytesOf(commands->FileName()), "select 1\r\n");
}

TEST_F(SqlFileCommandsTest, save_of_an_untitled_text_asks_once_and_then_writes_without_asking)
{
    QSignalSpy names(commands, &SqlFileCommands::fileNameChanged);
    commands->SetSaveDialogFolder(home());
    const QString path = home() + "/sub/first.sql";
    // The folder has to exist before the save: writing into a missing one throws.
    QDir().mkpath(home() + "/sub");
    type("select 1\nfrom t");
    answers = {path};
    // Goes through the action, and a disabled action ignores trigger(), so this also shows that
    // Save was enabled.
    commands->FileSave->trigger();

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, Request::Kind::Save);
    EXPECT_EQ(requests[0].title, "Save");
    EXPECT_EQ(requests[0].folder, home());
    EXPECT_EQ(commands->FileName(), path);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0][0].toString(), path);
    // The text has no line end after its last line; saving a new text adds one.
    EXPECT_EQ(bytesOf(path), "select 1\nfrom t\n");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, true));
    // The stored folder follows the chosen file, from home() to home()/sub.
    EXPECT_EQ(commands->SaveDialogFolder(), home() + "/sub");
    EXPECT_EQ(recentFiles.Paths(), QStringList{path});
    EXPECT_EQ(paneTexts(), QStringList{"first.sql|" + path});

    type("\nwhere 1 = 1");
    EXPECT_EQ(saveEnabling(), std::make_pair(true, true));
    commands->FileSaveExecute();
    // Still the one request from the first save: a titled text is written without asking, and its
    // pane entry is not repeated.
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(bytesOf(path), "select 1\nfrom t\nwhere 1 = 1\n");
    EXPECT_EQ(paneTexts().size(), 1);
}

// A file saved after a one-line edit differs from what was read in that line only: the line ends,
// the byte order mark and the encoding it was read with stay (UTF-16 included); a New text saved to a
// new file gets LF.
TEST_F(SqlFileCommandsTest, save_writes_a_file_back_with_the_line_ends_and_mark_it_was_read_with)
{
    // The length is given because the text contains zero bytes: 2 for the mark plus 6 characters
    // of 2 bytes make 14. The literal is split after the mark because a hex escape would otherwise
    // swallow the following "a" as another digit.
    const QByteArray utf16("\xFF\xFE"
                           "a\0\r\0\n\0b\0\r\0\n\0",
                           14);
    // Each pair is the bytes read and the bytes expected after "b" became "B". The second case has
    // no line end after its last line and must not gain one, unlike a new text.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\nb\n", "a\nB\n"},
        {"\xEF\xBB\xBF"
         "a\r\nb",
         "\xEF\xBB\xBF"
         "a\r\nB"},
        {"a\rb\r", "a\rB\r"},
        {utf16, QByteArray(utf16).replace(QByteArray("b\0", 2), QByteArray("B\0", 2))},
    };
    for (const auto &[read, written] : cases) {
        const QString path = writeFile("q.sql", read);
        open(path);
        // Block numbers start at 0, so this is the second line. The cursor starts at the head of
        // the block, and moving it with the anchor kept selects the whole line.
        QTextCursor cursor(editor->document()->findBlockByNumber(1)); // "b" selected and typed over
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText("B");
        commands->FileSaveExecute();
        EXPECT_EQ(bytesOf(path), written) << read.toHex().toStdString();
    }

    // The last case left a UTF-16 file with CRLF open, so plain "x\ny\n" below shows that New also
    // forgets the encoding, mark and line ends of the file before.
    commands->FileNewExecute();
    type("x\ny");
    answers = {home() + "/new.sql"};
    commands->FileSaveExecute();
    EXPECT_EQ(bytesOf(home() + "/new.sql"), "x\ny\n");
}

// New replaces the text with none, and the text before comes back with one undo.
TEST_F(SqlFileCommandsTest, new_is_one_step_of_undo)
{
    type("select 1");
    // The replacement has to be an edit of the document: QPlainTextEdit::setPlainText clears the
    // undo history, and the undo steps below would then find nothing.
    commands->NewText("select 2");
    EXPECT_EQ(editor->toPlainText(), "select 2");
    EXPECT_FALSE(editor->document()->isModified());
    commands->FileNewExecute();
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_FALSE(editor->document()->isModified());
    // The texts were "select 1", "select 2" and empty, so two undo steps lead back through them in
    // reverse.
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "select 2");
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "select 1");
}

TEST_F(SqlFileCommandsTest, cancelling_a_dialog_changes_nothing)
{
    type("select 1");
    // No answer is queued, so each of the three dialogs returns an empty name.
    commands->FileSaveExecute();
    commands->FileSaveAsExecute();
    commands->FileOpenExecute();
    EXPECT_EQ(requests.size(), 3);
    EXPECT_EQ(commands->FileName(), "");
    EXPECT_EQ(editor->toPlainText(), "select 1");
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(true, true));
    EXPECT_TRUE(recentFiles.Paths().isEmpty());
    EXPECT_EQ(pane->count(), 0);
}

TEST_F(SqlFileCommandsTest, open_loads_the_file_and_leaves_messages_and_results_alone)
{
    messages->setPlainText("Executed in 1 ms");
    type("old text");
    // Mixed line ends on purpose: a lone CR and a CRLF each count as one line break, and the one
    // at the end of the file does not show as an extra empty line.
    const QString path = writeFile("a/q.sql", "select 1\rfrom t\r\n");
    commands->SetOpenDialogFolder(home());
    open(path);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, Request::Kind::Open);
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].folder, home());
    EXPECT_EQ(commands->FileName(), path);
    EXPECT_EQ(editor->toPlainText(), "select 1\nfrom t");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, true));
    EXPECT_EQ(messages->toPlainText(), "Executed in 1 ms");
    EXPECT_EQ(resultsCleared, 0);

    // The next Open starts in the current file's folder, even after the stored folder was changed.
    commands->SetOpenDialogFolder("/elsewhere");
    // Cancelled for want of an answer, but the request is recorded and its folder can be checked.
    commands->FileOpenExecute();
    EXPECT_EQ(requests.back().folder, home() + "/a");
}

TEST_F(SqlFileCommandsTest, each_recent_list_gets_a_file_once)
{
    const QString lower = writeFile("a.sql", "1");
    const QString upper = writeFile("A.SQL", "2");
    // Same file name in two folders: entries are told apart by their path, so both must appear.
    const QString first = writeFile("one/q.sql", "3");
    const QString second = writeFile("two/q.sql", "4");
    open(lower);
    open(lower);
    open(upper); // the same file to a system that ignores case: the recent-files list keeps one
    open(first);
    open(second);

    // Five opens leave three paths here and four pane entries. The repeated a.sql is dropped by
    // both, A.SQL by this list only, as the pane compares letter case. New entries go to the end.
    EXPECT_EQ(recentFiles.Paths(), (QStringList{lower, first, second}));
    EXPECT_EQ(paneTexts(),
              (QStringList{"a.sql|" + lower, "A.SQL|" + upper, "q.sql|" + first, "q.sql|" + second}));
}

TEST_F(SqlFileCommandsTest, save_and_save_as_follow_the_modified_flag_and_the_editors_lines)
{
    EXPECT_EQ(saveEnabling(), std::make_pair(true, false)); // as created, before any change
    type("   ");
    EXPECT_EQ(saveEnabling(), std::make_pair(true, true)); // blanks are a line
    // Undo takes the document back to its unmodified state, and it is empty again, so both
    // commands go off; the enabling seen at creation does not return.
    editor->undo();
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, false));
    type("x");
    editor->selectAll();
    editor->textCursor().removeSelectedText();
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, false)); // modified, but no line
    // A single line break is enough to count as having lines, even with no other character.
    type("\n");
    EXPECT_EQ(saveEnabling(), std::make_pair(true, true));
}

TEST_F(SqlFileCommandsTest, new_empties_the_editor_and_messages_and_clears_the_results)
{
    open(writeFile("q.sql", "select 1"));
    type("more");
    messages->setPlainText("Executed");
    // Created after the open, so it counts only the name change made by New.
    QSignalSpy names(commands, &SqlFileCommands::fileNameChanged);
    // Set after the open as well, to show that New leaves the stored folder as it is.
    commands->SetOpenDialogFolder(home() + "/kept");
    commands->FileNew->trigger();

    EXPECT_EQ(commands->FileName(), "");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(messages->toPlainText(), "");
    EXPECT_FALSE(messages->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, false));
    EXPECT_FALSE(fileExport->isEnabled());
    EXPECT_EQ(resultsCleared, 1);
    EXPECT_EQ(commands->OpenDialogFolder(), home() + "/kept");
    EXPECT_EQ(recentFiles.Paths().size(), 1);

    // untitled again: the next Save asks, with no name preselected
    type("select 2");
    commands->FileSaveExecute();
    EXPECT_EQ(requests.back().fileName, "");
}

TEST_F(SqlFileCommandsTest, save_as_writes_to_the_new_name_from_the_current_files_folder)
{
    const QString old = writeFile("a/old.sql", "select 1\r\n");
    open(old);
    // After a load the cursor is at the start of the text, so this lands in front of "select 1".
    type("-- ");
    const QString renamed = home() + "/b/new.sql";
    QDir().mkpath(home() + "/b");
    // Must lose to the folder of the current file, home()/a, which is checked below.
    commands->SetSaveDialogFolder("/elsewhere");
    answers = {renamed};
    commands->FileSaveAs->trigger();

    EXPECT_EQ(requests.back().title, "Save As");
    EXPECT_EQ(requests.back().folder, home() + "/a");
    EXPECT_EQ(requests.back().fileName, "");
    EXPECT_EQ(commands->FileName(), renamed);
    // The CRLF read from the old file is carried over to the new one, and the old file keeps its
    // content.
    EXPECT_EQ(bytesOf(renamed), "-- select 1\r\n");
    EXPECT_EQ(bytesOf(old), "select 1\r\n");
    EXPECT_EQ(saveEnabling(), std::make_pair(false, true));
    EXPECT_EQ(recentFiles.Paths(), (QStringList{old, renamed}));
    EXPECT_EQ(pane->count(), 2);
}

TEST_F(SqlFileCommandsTest, reopening_an_existing_entry_loads_it_without_touching_the_lists)
{
    const QString first = writeFile("first.sql", "select 1\r\n");
    const QString second = writeFile("second.sql", "select 2\r\n");
    open(first);
    open(second);
    type("edited ");

    // Sends the pane's own signal, as a click on the first entry would. The test then waits for
    // the name rather than relying on the load being finished when the signal returns.
    Q_EMIT pane->itemClicked(0);
    ASSERT_TRUE(WaitFor([&] { return commands->FileName() == first; }));
    EXPECT_EQ(editor->toPlainText(), "select 1");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(saveEnabling(), std::make_pair(false, true));
    EXPECT_EQ(recentFiles.Paths(), (QStringList{first, second}));
    EXPECT_EQ(pane->count(), 2);
    // Both requests come from the two open() calls; reopening from the pane shows no dialog.
    EXPECT_EQ(requests.size(), 2);
}

TEST_F(SqlFileCommandsTest, reopening_a_deleted_file_drops_its_entry_and_offers_to_look_elsewhere)
{
    const QString current = writeFile("here/current.sql", "select 1");
    const QString gone = writeFile("gone.sql", "select 2");
    // Opened first so that its entry has index 0, while the other file becomes the current one and
    // supplies the folder for the dialog later.
    open(gone);
    open(current);
    QFile::remove(gone);
    {
        // Has to exist before the command runs, because the question is modal and the command
        // returns only once it is answered.
        ModalAnswerer answerer({QMessageBox::No});
        commands->ReopenRecentFile(0);
        ASSERT_EQ(answerer.texts().size(), 1);
        EXPECT_EQ(answerer.texts()[0], "The file you selected is no longer available. Would you like to look "
                                       "for it in a different location?");
    }
    EXPECT_EQ(paneTexts(), QStringList{"current.sql|" + current});
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(commands->FileName(), current);
    EXPECT_EQ(recentFiles.Paths().size(), 2); // the list of this run's files keeps it

    // Yes opens the Open dialog in the current file's folder.
    pane->addEntry({"gone.sql", gone});
    {
        ModalAnswerer answerer({QMessageBox::Yes});
        // The entry was added again behind current.sql, hence index 1. It is dropped on Yes too,
        // even though the dialog that follows is cancelled.
        commands->ReopenRecentFile(1);
        EXPECT_EQ(answerer.texts().size(), 1);
    }
    EXPECT_EQ(pane->count(), 1);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.back().kind, Request::Kind::Open);
    EXPECT_EQ(requests.back().folder, home() + "/here");
}

// Where a file fails, the name has already changed, but the text, its modified flag, the enabling
// and both recent lists are as before.
// Save keeps a Latin-1 file in Latin-1; once the text no longer fits it, the file is saved as
// UTF-8 and the Messages panel says so.
TEST_F(SqlFileCommandsTest, save_keeps_a_latin1_file_s_encoding_or_says_why_not)
{
    // The single byte E9 followed by a quote is not valid UTF-8, which is what makes this file
    // read as Latin-1.
    const QString path = writeFile("latin1.sql", "select 'caf\xE9'\r\n");
    open(path);
    // Needed because the cursor is at the start after a load.
    editor->moveCursor(QTextCursor::End);
    type(QStringLiteral(" -- a"));
    commands->FileSave->trigger();
    EXPECT_EQ(bytesOf(path), "select 'caf\xE9' -- a\r\n");
    EXPECT_TRUE(messages->toPlainText().isEmpty());
    // The euro sign, U+20AC, lies above U+00FF, the last character Latin-1 has.
    type(QString::fromUtf8(" \xE2\x82\xAC"));
    commands->FileSave->trigger();
    // The whole file changes encoding: the accented letter goes from E9 to C3 A9 and the euro sign
    // takes three bytes, while the CRLF stays.
    EXPECT_EQ(bytesOf(path), "select 'caf\xC3\xA9' -- a \xE2\x82\xAC\r\n");
    EXPECT_EQ(messages->toPlainText(), path + QStringLiteral(" was read as Latin-1, but the text now holds characters "
                                                             "Latin-1 cannot: it is saved as UTF-8."));
}

TEST_F(SqlFileCommandsTest, a_failed_read_or_write_throws_and_leaves_the_text_alone)
{
    type("unsaved");
    const QString missingFolder = home() + "/gone/q.sql";
    const QString folder = home() + "/folder.sql";
    QDir().mkpath(folder);

    const QString binary = home() + "/binary.sql";
    {
        // The block closes the file, and so flushes it, before a command reads it.
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length of 7 includes the zero byte after "select"; it is what makes the file count
        // as binary.
        file.write(QByteArray("select\0", 7));
    }
    struct Failing
    {
        const char *name;
        std::function<void()> command;
        QString answer;
        bool opening; // a failed open keeps the current name
    };
    const QList<Failing> commandsThatFail{
        {"save", [this] { commands->FileSaveExecute(); }, missingFolder, false},
        {"save as", [this] { commands->FileSaveAsExecute(); }, missingFolder, false},
        {"open", [this] { commands->FileOpenExecute(); }, missingFolder, true},
        {"open a folder", [this] { commands->FileOpenExecute(); }, folder, true},
        {"open a binary file", [this] { commands->FileOpenExecute(); }, binary, true},
    };
    for (const Failing &failing : commandsThatFail) {
        SCOPED_TRACE(failing.name);
        const QString &answer = failing.answer;
        // Makes the text untitled again. A failed save leaves its name behind, and with a name the
        // next Save would write without asking.
        commands->SetFileName({});
        answers = {answer};
        const QString message = MessageOf(failing.command);
        EXPECT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(answer)) << message.toStdString();
        // Save and Save As take over the chosen name before they write, so it remains after the
        // failure. A failed open leaves the name empty, as set above.
        EXPECT_EQ(commands->FileName(), failing.opening ? QString() : answer);
        EXPECT_EQ(editor->toPlainText(), "unsaved");
        EXPECT_TRUE(editor->document()->isModified());
        EXPECT_EQ(saveEnabling(), std::make_pair(true, true));
        EXPECT_TRUE(recentFiles.Paths().isEmpty());
        EXPECT_EQ(pane->count(), 0);
    }
    // Besides the path, the message must give the system's reason, checked here for the missing
    // folder.
    try {
        answers = {missingFolder};
        commands->FileOpenExecute();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains("No such file or directory")) << e.message().toStdString();
    }
}

// Runs the real file dialog and answers it as a user would: types a name and presses Return, or
// presses Escape when typed is empty. Whatever stays open after the answer (a "file not found"
// warning, the dialog itself) is closed, so that a wrong answer fails the test instead of hanging it.
QString AnswerFileDialog(const Request &request, const QString &typed, QStringList *filters = nullptr)
{
    // The dialog blocks in an event loop of its own, so the answer has to come from a timer
    // started beforehand.
    QTimer timer;
    timer.setInterval(20);
    QFileDialog *answered = nullptr;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // A tick may come before the dialog is on the screen; the next one tries again.
        if (!modal || !modal->isVisible())
            return;
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // The first tick that finds the file dialog answers it. A modal window found on a later
        // tick, or one that is no file dialog, is a failure and is rejected so that the blocked
        // call can return.
        if (answered || !dialog) {
            ADD_FAILURE() << "still open after the answer: " << modal->metaObject()->className();
            if (auto *box = qobject_cast<QDialog *>(modal))
                box->reject();
            return;
        }
        answered = dialog;
        if (filters)
            *filters = dialog->nameFilters();
        EXPECT_EQ(dialog->windowTitle(), request.title);
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        // This is the object name of the name field in Qt's own file dialog; a native dialog has
        // no such child.
        auto *field = dialog->findChild<QLineEdit *>("fileNameEdit");
        // On failure this leaves only the lambda. The dialog already counts as answered, so the
        // next tick closes it.
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->setText(typed);
        // From a timer of its own: a warning the dialog opens runs a nested loop in which this
        // timer would not fire again.
        QTimer::singleShot(0, field, [field] { QTest::keyClick(field, Qt::Key_Return); });
    });
    timer.start();
    return SqlFileCommands::ShowFileDialog(nullptr, request);
}

TEST_F(SqlFileCommandsTest, the_file_dialogs_complete_names_with_sql)
{
    const QString sql = writeFile("files/q.sql", "1");
    // A file without an extension, to show that a name that exists is taken as typed.
    const QString bare = writeFile("files/notes", "2");
    const QString folder = home() + "/files";
    QStringList filters;

    // There is no file "q" in the folder, so the name is completed to q.sql. "notes" below exists
    // and gets no extension.
    EXPECT_EQ(AnswerFileDialog({Request::Kind::Open, "Open", folder, {}}, "q", &filters), sql);
    EXPECT_EQ(filters, (QStringList{"SQL Commands (*.sql)", "Text (*.txt)", "All files (*)"}));
    EXPECT_EQ(AnswerFileDialog({Request::Kind::Open, "Open", folder, {}}, "notes"), bare);
    // Save completes the name as well, for a file that does not exist yet; the dialog only returns
    // the path and creates nothing.
    EXPECT_EQ(AnswerFileDialog({Request::Kind::Save, "Save", folder, {}}, "new"), folder + "/new.sql");
    EXPECT_EQ(AnswerFileDialog({Request::Kind::Save, "Save As", folder, {}}, ""), "");
}

} // namespace

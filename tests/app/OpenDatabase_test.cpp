/*
 * Drives the main window through the ways a file can reach it: OpenFiles, the open and new
 * database commands, a drop on the editor, the recent databases pane and the start-up files. The
 * fixture makes small SQLite databases and text files in the test's home, and its helpers look
 * into them over connections of their own. The commands' file dialogs are replaced by functions
 * that return a prepared choice, and message boxes are answered by a ModalAnswerer that also
 * records their texts. The tests then compare the connected file, the editor text and the bytes on
 * disk.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/DatabaseFileCommands.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlFileCommands.h"
#include "app/VlDBConnectDialog.h"
#include "database/DMDatabase.h"
#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/RecentFilesPane.h"
#include "platform/widgets/RibbonBar.h"
#include "system/DMSystem.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {

// The window of the tests, not connected, with files of the test's own to open.
class OpenDatabase : public MainWindowOnSqlite
{
protected:
    TDMDatabase &Module() const { return m_window->Database(); }

    // An SQLite database with one table "items" and the given number of rows.
    QString MakeDatabase(const QString &name, int rows = 1) const
    {
        const QString path = home() + QLatin1Char('/') + name;
        SqliteDatabase database(path);
        database.executeBatch(QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT)"));
        for (int row = 1; row <= rows; ++row)
            database.executeBatch(QStringLiteral("INSERT INTO items(name) VALUES ('item %1')").arg(row));
        return path;
    }

    QString MakeText(const QString &name, const QByteArray &text) const
    {
        const QString path = home() + QLatin1Char('/') + name;
        QFile file(path);
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // The file the window is connected to; empty when not connected.
    QString ConnectedFile() const
    {
        if (!Module().IsConnected())
            return {};
        // Asks the live connection, not the stored settings, because an opened file leaves those
        // unchanged and the two can differ.
        return Module().FDConnection1.effectiveParams().value(QStringLiteral("Database"));
    }

    static int RowsIn(const QString &path, const QString &table)
    {
        SqliteDatabase database(path);
        // The name is joined into the text because SQL takes no parameter for a table name. This
        // is a second connection, so it sees committed rows only.
        SqliteStatement count = database.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
        count.step();
        return static_cast<int>(count.integer(0));
    }

    static bool HasTable(const QString &path, const QString &table)
    {
        SqliteDatabase database(path);
        // Counts in the schema table, so an absent table gives false where a query on the table
        // itself would fail. The tests use it to show that the window left a file untouched.
        SqliteStatement query =
            database.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?1"));
        query.bind(1, table);
        query.step();
        return query.integer(0) > 0;
    }
};

TEST_F(OpenDatabase, ADatabaseIsKnownByItsHeaderAndTakesThePlaceOfTheStoredSettings)
{
    // The ending says nothing about a database, so only the content can identify the file.
    const QString database = MakeDatabase(QStringLiteral("shop.data"));
    // Taken before the file is opened, to be compared with the setting afterwards.
    const QString storedFile = FDConnectionSettings()->DatabaseFile;
    m_window->OpenFiles({database});
    ASSERT_EQ(ConnectedFile(), database);
    EXPECT_EQ(Module().GetDriverName(), QStringLiteral("SQLite"));
    EXPECT_EQ(Module().OpenedDatabaseFile().path, database);
    EXPECT_TRUE(m_window->SQLDatabaseDisconnect->isEnabled());
    // The connection settings are the user's: opening a file leaves them alone.
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, storedFile);
    EXPECT_EQ(FDConnectionSettings()->DriverID, QStringLiteral("SQLite"));

    // The table exists in the opened file, so a row in the grid shows that statements really run
    // against it.
    Run(QStringLiteral("SELECT name FROM items"));
    EXPECT_EQ(Grid()->model()->rowCount(), 1);
}

TEST_F(OpenDatabase, AnyOtherFileOpensInTheEditorAndUnusableFilesAreReportedWithNothingChanged)
{
    const QString text = MakeText(QStringLiteral("report.db"), "SELECT 1;\n"); // the name does not decide
    m_window->OpenFiles({text});
    EXPECT_FALSE(Module().IsConnected());
    EXPECT_EQ(m_window->MemoSQL->text(), QStringLiteral("SELECT 1;"));
    EXPECT_EQ(m_window->FileName(), text);

    const QString folder = home() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening a named pipe for reading normally blocks until something writes to it, so this call
    // would hang if the window tried to read the header before checking what kind of file it has.
    const QString pipe = home() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Has to exist before OpenFiles is called, because a modal message box would otherwise wait
    // for a click that never comes.
    const ModalAnswerer ok({QMessageBox::Ok});
    m_window->OpenFiles({home() + QStringLiteral("/missing.sqlite"), folder, pipe});
    ASSERT_EQ(ok.texts().size(), 1); // one message for all of them
    EXPECT_TRUE(ok.texts().first().contains(QStringLiteral("missing.sqlite\" does not exist")));
    EXPECT_TRUE(ok.texts().first().contains(QStringLiteral("is a folder")));
    EXPECT_TRUE(ok.texts().first().contains(QStringLiteral("is not a regular file")));
    EXPECT_FALSE(Module().IsConnected());
    // The text and name from the first half are still there, so the unusable files replaced
    // nothing.
    EXPECT_EQ(m_window->MemoSQL->text(), QStringLiteral("SELECT 1;"));
    EXPECT_EQ(m_window->FileName(), text);
}

TEST_F(OpenDatabase, OfSeveralFilesTextsOpenInTurnAndTheLastDatabaseWins)
{
    const QString first = MakeDatabase(QStringLiteral("first.sqlite"));
    const QString second = MakeDatabase(QStringLiteral("second.sqlite"));
    const QString one = MakeText(QStringLiteral("one.sql"), "SELECT 1");
    const QString two = MakeText(QStringLiteral("two.sql"), "SELECT 2");
    // Databases and texts are mixed on purpose. "second" ends up connected although a text follows
    // it, "first" is passed over without a connection, and the editor ends with "two" after "one"
    // has been opened and listed as recent.
    m_window->OpenFiles({first, one, second, two});
    EXPECT_EQ(ConnectedFile(), second);
    EXPECT_FALSE(HasTable(first, QStringLiteral("trvnta30_systab"))); // never connected
    EXPECT_EQ(m_window->MemoSQL->text(), QStringLiteral("SELECT 2"));
    EXPECT_TRUE(m_window->RecentFiles.Paths().contains(one));
    EXPECT_TRUE(m_window->RecentFiles.Paths().contains(two));
}

TEST_F(OpenDatabase, SwitchingAsksAboutUncommittedChangesAndCancelKeepsEverything)
{
    Prepare({"CREATE TABLE t(x INTEGER)"});
    Connect();
    Run(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The test depends on this: without an open transaction there would be nothing to ask about.
    ASSERT_TRUE(Module().FDConnection1.inTransaction());
    const QString work = ConnectedFile();
    const QString other = MakeDatabase(QStringLiteral("other.sqlite"));
    {
        // Each answer has a block of its own, so that the two answerers do not overlap and each
        // counts the messages of one attempt.
        const ModalAnswerer cancel({QMessageBox::Cancel});
        m_window->OpenFiles({other});
        ASSERT_EQ(cancel.texts().size(), 1);
        EXPECT_TRUE(cancel.texts().first().contains(QStringLiteral("changes that are not committed")));
    }
    EXPECT_EQ(ConnectedFile(), work);
    EXPECT_TRUE(Module().FDConnection1.inTransaction());
    {
        const ModalAnswerer rollBack({QMessageBox::No});
        m_window->OpenFiles({other});
        EXPECT_EQ(rollBack.texts().size(), 1);
    }
    EXPECT_EQ(ConnectedFile(), other);
    // The answer No rolled the insert back. The table itself was created by Prepare beforehand, so
    // the count can still be taken and is 0.
    EXPECT_EQ(RowsIn(work, QStringLiteral("t")), 0);
}

TEST_F(OpenDatabase, FilesWaitWhileADialogIsOpenAndDropsOpenLikeTheCommandLine)
{
    const QString database = MakeDatabase(QStringLiteral("dropped.sqlite"));
    {
        QDialog dialog(m_window.get());
        dialog.setModal(true);
        // Shown rather than executed, so control comes back here while the dialog is still modal.
        dialog.show();
        ASSERT_TRUE(QApplication::activeModalWidget());
        m_window->OpenFiles({database});
        // Runs the event loop for a while, giving a file that wrongly does not wait the chance to
        // open.
        QTest::qWait(600);
        EXPECT_FALSE(Module().IsConnected());
    }
    // OpenFiles is not called again: the dialog went away with its block, and the waiting database
    // must now open by itself.
    EXPECT_TRUE(WaitFor([&] { return ConnectedFile() == database; }));
    QApplication::setActiveWindow(m_window.get()); // no window manager gives it back

    // A drop on the editor, which would otherwise paste the file's name.
    Module().ActionDatabaseDisconnectExecute();
    const QString text = MakeText(QStringLiteral("dropped.sql"), "SELECT 3");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(database)});
    // Drag events reach a scrolling widget through its viewport, so they are sent there and not to
    // the editor itself.
    QWidget *target = m_window->MemoSQL->viewport();
    // Qt delivers a drop only after the enter event was accepted, so the test plays both in that
    // order.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Waits instead of checking at once, as the files need not be open yet when sendEvent returns.
    EXPECT_TRUE(WaitFor([&] { return ConnectedFile() == database; }));
    EXPECT_EQ(m_window->MemoSQL->text(), QStringLiteral("SELECT 3"));
}

TEST_F(OpenDatabase, OpenDatabaseReadOnlyWritesNothingIntoTheFile)
{
    const QString database = MakeDatabase(QStringLiteral("archive.sqlite"), 3);
    // Read inside a lambda so that the file is closed again before the window opens it.
    const QByteArray bytes = [&] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QDateTime modified = QFileInfo(database).lastModified();
    EXPECT_EQ(m_window->FileOpenDatabase->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    // Stands in for the file dialog; the true in the choice asks for read-only and is checked
    // below on the opened file and on the connection's OpenMode.
    m_window->DatabaseFiles->AskDatabaseToOpen = [&](const QString &) {
        return DatabaseFileCommands::DatabaseChoice{database, true};
    };
    m_window->FileOpenDatabase->trigger();
    ASSERT_EQ(ConnectedFile(), database);
    EXPECT_TRUE(Module().OpenedDatabaseFile().readOnly);
    EXPECT_EQ(Module().FDConnection1.effectiveParams().value(QStringLiteral("OpenMode")),
              QStringLiteral("ReadOnly"));

    {
        // The Connect dialog's fields hold the stored settings, and it says so.
        TVlDBConnectDialog dialog(Module());
        EXPECT_EQ(
            dialog.LabelConnectedSource->text(),
            "Connected to SQLite: archive.sqlite (read-only), opened as a file. The fields show the stored "
            "connection settings; Disconnect unlocks them to connect with them instead.");
    }
    Run(QStringLiteral("SELECT * FROM items"));
    EXPECT_EQ(Grid()->model()->rowCount(), 3);
    // The statement has to be refused with a message that gives the reason; the byte comparison
    // below shows that no row was lost.
    Run(QStringLiteral("DELETE FROM items"));
    EXPECT_TRUE(m_window->MemoErrorMessages->toPlainText().contains(QStringLiteral("opened read-only")));
    // Disconnects before the comparison, so that anything written while closing would be caught
    // too.
    Module().ActionDatabaseDisconnectExecute();
    EXPECT_FALSE(Module().IsConnected());

    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(database).lastModified(), modified);
    // Comes last because HasTable opens the file with a connection of its own, which must not
    // touch it before the bytes and the time are compared.
    EXPECT_FALSE(HasTable(database, QStringLiteral("trvnta30_systab")));
}

TEST_F(OpenDatabase, TheOpenDatabaseDialogRefusesAFileThatIsNoDatabase)
{
    // The reverse of the earlier case: the name promises a database and the content is text.
    // OpenFiles would put such a file in the editor; this command refuses it and leaves the editor
    // empty.
    const QString text = MakeText(QStringLiteral("notes.sqlite"), "not a database");
    m_window->DatabaseFiles->AskDatabaseToOpen = [&](const QString &) {
        return DatabaseFileCommands::DatabaseChoice{text, false};
    };
    const ModalAnswerer ok({QMessageBox::Ok});
    m_window->FileOpenDatabase->trigger();
    ASSERT_EQ(ok.texts().size(), 1);
    EXPECT_TRUE(ok.texts().first().contains(QStringLiteral("is not an SQLite database")));
    EXPECT_FALSE(Module().IsConnected());
    EXPECT_TRUE(m_window->MemoSQL->text().isEmpty());
}

TEST_F(OpenDatabase, NewDatabaseCreatesAnEmptyFileAndNeverReplacesOne)
{
    const QString fresh = home() + QStringLiteral("/fresh.sqlite");
    m_window->DatabaseFiles->AskNewDatabaseName = [&](const QString &) { return fresh; };
    m_window->FileNewDatabase->trigger();
    ASSERT_EQ(ConnectedFile(), fresh);
    QFile created(fresh);
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    // SQLite can leave a new database at zero bytes until something is written, so the header
    // shows that a real database is on disk before the first statement runs.
    EXPECT_TRUE(created.read(16).startsWith("SQLite format 3"));
    Run(QStringLiteral("CREATE TABLE t(x)"));
    EXPECT_TRUE(m_window->MemoErrorMessages->toPlainText().contains(QStringLiteral("Execution time")));

    // Any file in the way counts, database or not: it keeps its content and the connection stays
    // on the one just created.
    const QString existing = MakeText(QStringLiteral("existing.sqlite"), "keep me");
    m_window->DatabaseFiles->AskNewDatabaseName = [&](const QString &) { return existing; };
    const ModalAnswerer ok({QMessageBox::Ok});
    m_window->FileNewDatabase->trigger();
    ASSERT_EQ(ok.texts().size(), 1);
    EXPECT_TRUE(ok.texts().first().contains(QStringLiteral("already exists")));
    EXPECT_EQ(ConnectedFile(), fresh);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
}

TEST_F(OpenDatabase, RecentDatabasesListTheLatestFirstAndReopen)
{
    const QString first = MakeDatabase(QStringLiteral("first.sqlite"));
    const QString second = MakeDatabase(QStringLiteral("second.sqlite"));
    m_window->OpenFiles({first});
    m_window->OpenFiles({second});
    RecentFilesPane *pane = m_window->Ribbon->applicationMenu()->recentDatabasesPane();
    ASSERT_EQ(pane->count(), 2);
    EXPECT_EQ(pane->entries().at(0).path, second);
    EXPECT_EQ(pane->entries().at(0).displayText, QStringLiteral("second.sqlite"));
    EXPECT_EQ(pane->entries().at(1).path, first);

    // Emits the pane's signal in place of a mouse click. The list is second, first; entry 1 is
    // therefore "first", which moves to the front without being listed twice.
    Q_EMIT pane->itemClicked(1);
    EXPECT_EQ(ConnectedFile(), first);
    EXPECT_EQ(pane->entries().at(0).path, first);
    // The same list as the SQLite driver's database-file editor offers.
    EXPECT_EQ(TDMDatabase::RecentDatabases(), (QStringList{first, second}));
}

// A database named on the command line is connected at start-up in place of the stored settings.
class StartupFiles : public IsolatedTest
{
};

TEST_F(StartupFiles, ADatabaseOnTheCommandLineReplacesTheConnectionAtStartUp)
{
    const QString database = home() + QStringLiteral("/shop.sqlite");
    {
        SqliteDatabase file(database);
        file.executeBatch(QStringLiteral("CREATE TABLE items(id INTEGER)"));
    }
    // Declared outside the window's block, so the images outlive the window.
    const auto images = std::make_unique<TMenuImages>();
    // With this on, the stored connection would be made at start-up, so the test shows that the
    // named file really takes its place.
    DBSettings()->ConnectOnStartup = true;
    FDConnectionSettings()->DriverID = QStringLiteral("SQLite");
    FDConnectionSettings()->DatabaseFile = home() + QStringLiteral("/stored.sqlite");
    {
        TISql window;
        // Set before the window is shown, so the files are known when start-up decides what to
        // connect to.
        window.SetStartupFiles({database});
        window.show();
        EXPECT_TRUE(WaitFor([&] { return window.Database().IsConnected(); }));
        EXPECT_EQ(window.Database().FDConnection1.effectiveParams().value(QStringLiteral("Database")),
                  database);
        // SQLite by default creates a missing file when it is opened for writing, so its absence
        // is the sign that the stored settings were not used even briefly.
        EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/stored.sqlite")));
        window.close();
        // The singletons are released while the closed window still exists; the system module is
        // freed only after the window's block has ended.
        IsolatedTest::releaseSingletons();
    }
    FreeSystemModule();
}

} // namespace

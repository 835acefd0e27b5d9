/*
 * Runs the backup, copy, log truncation and backup event commands against a small database and
 * judges each by the traces it leaves: alert texts, captured log lines, files in folders or rows
 * of SYSEVENT. Setup connects, stores the rows 1 and 2 in the table kept and takes a digest of the
 * file. Tests that expect an unchanged database compare with that digest at the end, so a test
 * that writes data must take a new one before comparing. Copies are read through a separate SQLite
 * connection, so their content is judged independently of the module.
 */
#include "Setting/VlDBSettings.h"
#include "database/maintenance/DatabaseBackup.h"
#include "platform/data/Connection.h"
#include "tests/database/StandinFixture.h"

#include <QAction>

// The maintenance commands on a personal SQL Anywhere database of the stand-in, with the installed
// scripts: backup and copy into a folder, log truncation, the automatic backup event, and scripts
// that fail in part or whole.
namespace {

class StandinMaintenanceTest : public StandinTest
{
protected:
    // The order matters: the base creates the module and its settings, the file must exist before
    // Connect, and the digest is taken after the last committed insert because any later write
    // would change the file's bytes.
    void SetUp() override
    {
        StandinTest::SetUp();
        CreateDatabaseFile(DatabaseFile());
        Connect();
        Exec("CREATE TABLE kept (x INTEGER)");
        Exec("INSERT INTO kept VALUES (1)");
        Exec("INSERT INTO kept VALUES (2)");
        m_digest = Digest(DatabaseFile());
        // The answer is read when the prompt is called, so a test can change m_browseAnswer
        // between two commands. The recorded titles show whether, and how often, a folder was
        // asked for.
        m_module->Prompt.BrowseForFolder = [this](const QString &title) {
            m_browseTitles << title;
            return m_browseAnswer;
        };
    }

    // Ends in a slash so that callers can append a script's name. Tests overwrite or remove
    // scripts here, which touches just this test's copies.
    [[nodiscard]] QString Scripts() const { return DocumentsFolder() + "/ASA/System/"; }
    // Hidden files are listed too, so a leftover with a dotted name would show up. A folder that
    // does not exist gives an empty list, the same as an empty folder.
    [[nodiscard]] QStringList FilesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The rows of "kept" in a database file, read with SQLite itself.
    static QStringList KeptRowsOf(const QString &file)
    {
        Connection copy;
        copy.setDriverId("SQLite");
        copy.params().add("Database", file);
        copy.open();
        return QueryRows(copy, "SELECT x FROM kept ORDER BY x");
    }
    // The database is as the fixture left it and the connection still serves it.
    void ExpectDatabaseUndamaged()
    {
        // The bytes are compared before the query below runs. The transaction check comes last, so
        // it covers both the command under test and that query. A failed ASSERT leaves only this
        // helper, not the calling test.
        EXPECT_EQ(Digest(DatabaseFile()), m_digest);
        ASSERT_TRUE(m_module->IsConnected());
        EXPECT_EQ(Rows("SELECT x FROM kept ORDER BY x"), (QStringList{"1", "2"}));
        EXPECT_FALSE(m_module->FDConnection1.inTransaction());
    }
    // Gives one row for each event of this name, so the size tells a replaced event (1) from an
    // added one (2) or a dropped one (0).
    QStringList EventSources()
    {
        return Rows("SELECT source FROM SYSEVENT WHERE event_name = 'event_periodic_backup'");
    }

    QByteArray m_digest;
    QStringList m_browseTitles;
    // Empty by default, which the commands take as a cancelled choice.
    QString m_browseAnswer;
    // Read only by the AskPendingChanges handler that the disconnect test installs.
    TDMDatabase::PendingChanges m_pendingAnswer = TDMDatabase::PendingChanges::KeepOpen;
};

// The folder goes into a string literal: its quote is doubled and its backslash (which SQL
// Anywhere would read as the start of "\n") too.
TEST_F(StandinMaintenanceTest, backup_writes_a_copy_into_a_folder_with_a_quote_and_a_backslash_in_its_name)
{
    const QString parent = home() + "/backups";
    const QString folder = parent + "/it's \\new";
    DBSettings()->BackupFolder = folder;
    LogCapture log;

    m_module->ActionDatabaseBackupExecute();

    EXPECT_EQ(AlertTexts().last(), "Backup database file to " + folder);
    // With a backup folder in the settings, the command must not ask for one.
    EXPECT_TRUE(m_browseTitles.isEmpty());
    // The parent is listed as well: a wrongly escaped name could create a different folder beside
    // the expected one, which a look into the expected folder alone would miss.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"it's \\new"});
    ASSERT_EQ(FilesIn(folder), QStringList{"t.db"});
    EXPECT_EQ(KeptRowsOf(folder + "/t.db"), (QStringList{"1", "2"}));
    // Failures are logged as "Backup: statement N failed", so the absence of this prefix means
    // that no statement failed.
    EXPECT_FALSE(log.contains("Backup: statement")) << log.all().toStdString();
    ExpectDatabaseUndamaged();

    // A second backup replaces the copy whole.
    Exec("INSERT INTO kept VALUES (3)");
    m_digest = Digest(DatabaseFile());
    m_module->ActionDatabaseBackupExecute();
    EXPECT_EQ(FilesIn(folder), QStringList{"t.db"});
    EXPECT_EQ(KeptRowsOf(folder + "/t.db"), (QStringList{"1", "2", "3"}));
}

// The backup folder in the settings is a decoy: copy must ignore it, so it must still not exist at
// the end. The first call meets the empty answer and stops without an alert; the second gets a
// real folder.
TEST_F(StandinMaintenanceTest, copy_always_asks_for_the_folder_and_a_cancelled_choice_does_nothing)
{
    DBSettings()->BackupFolder = home() + "/not-this-one";
    // Setup may already have shown alerts, so the count is compared instead of expecting an empty
    // list.
    const qsizetype alertsBefore = AlertTexts().size();
    m_module->ActionDatabaseCopyExecute();
    EXPECT_EQ(m_browseTitles, QStringList{"Destination Folder"});
    EXPECT_EQ(AlertTexts().size(), alertsBefore);

    m_browseAnswer = home() + "/copies";
    m_module->ActionDatabaseCopyExecute();
    // One title from the cancelled call and one from this call.
    EXPECT_EQ(m_browseTitles.size(), 2);
    EXPECT_EQ(AlertTexts().last(), "Copy database file to " + m_browseAnswer);
    ASSERT_EQ(FilesIn(m_browseAnswer), QStringList{"t.db"});
    EXPECT_EQ(KeptRowsOf(m_browseAnswer + "/t.db"), (QStringList{"1", "2"}));
    EXPECT_FALSE(QFileInfo::exists(home() + "/not-this-one"));
    ExpectDatabaseUndamaged();
}

// The copy would carry the source's own name, t.db, in the same folder. The statement has to fail
// rather than overwrite the open database, and the unchanged digest proves that it did.
TEST_F(StandinMaintenanceTest, a_backup_into_the_folder_of_the_database_itself_damages_nothing)
{
    DBSettings()->BackupFolder = QFileInfo(DatabaseFile()).absolutePath();
    LogCapture log;
    m_module->ActionDatabaseBackupExecute();
    EXPECT_TRUE(log.contains("Backup: statement 1 failed")) << log.all().toStdString();
    EXPECT_EQ(FilesIn(QFileInfo(DatabaseFile()).absolutePath()), QStringList{"t.db"});
    ExpectDatabaseUndamaged();
}

// Disconnecting with a change the user has not committed: the question about it comes before the
// backup offer, so the backup holds what the user chose and "No" really rolls the change back.
TEST_F(StandinMaintenanceTest, disconnect_settles_uncommitted_changes_before_offering_the_backup)
{
    using Answer = TDMDatabase::PendingChanges;
    struct Case
    {
        const char *what;
        Answer answer;
        QStringList questions;
        QStringList rows; // in the database and in its backup; none for no backup
    };
    const QString pending = "pending changes";
    const QString backup = "Would you like to back up your Data Source before disconnecting?";
    // Row 9 is the uncommitted change. Rolling back leaves 1 and 2, committing leaves 1, 2 and 9,
    // and keeping the connection open ends the command after the first question, so the backup is
    // never offered.
    const Case cases[] = {
        {"No, roll back", Answer::RollBack, {pending, backup}, {"1", "2"}},
        {"Yes, commit", Answer::Commit, {pending, backup}, {"1", "2", "9"}},
        {"Cancel", Answer::KeepOpen, {pending}, {}},
    };
    const QString folder = home() + "/backups";
    DBSettings()->BackupFolder = folder;
    // Accepts the backup offer, which arrives through AskYesNo.
    m_answer = true;
    // Adds a short marker to the list in which AskYesNo stores its questions, so that one
    // comparison checks both the questions and their order.
    m_module->Prompt.AskPendingChanges = [this, pending](const QString &question, bool canKeepOpen) {
        EXPECT_TRUE(question.startsWith("The active Data Source has changes that are not committed."));
        EXPECT_TRUE(canKeepOpen);
        m_questions << pending;
        return m_pendingAnswer;
    };
    for (const Case &c : cases) {
        // The roll back and commit cases end disconnected, so the next pass has to connect again.
        if (!m_module->IsConnected())
            Connect();
        // Removes the row that the commit case left behind, so each pass starts from 1 and 2.
        Exec("DELETE FROM kept WHERE x = 9");
        // An old backup would otherwise satisfy the row check, or break the check that the
        // cancelled case wrote nothing.
        QDir(folder).removeRecursively();
        m_module->PromptOnDisconnect = false;
        m_module->PromptForBackupOnDisconnect = true;
        // Runs through ExecuteSql because Exec would commit, leaving no pending change to ask
        // about.
        ExecuteSql(m_module->FDConnection1, "INSERT INTO kept VALUES (9)");
        ASSERT_TRUE(m_module->FDConnection1.inTransaction()) << c.what;
        m_questions.clear();
        m_pendingAnswer = c.answer;

        m_module->ActionDatabaseDisconnectExecute();

        EXPECT_EQ(m_questions, c.questions) << c.what;
        if (c.answer == Answer::KeepOpen) {
            EXPECT_TRUE(m_module->IsConnected()) << c.what;
            EXPECT_TRUE(m_module->FDConnection1.inTransaction()) << c.what << ": the change is still pending";
            EXPECT_FALSE(QFileInfo::exists(folder)) << c.what;
            // The change is still open after a cancelled disconnect; it is ended here so that it
            // does not reach teardown.
            m_module->FDConnection1.rollback();
            continue;
        }
        EXPECT_FALSE(m_module->IsConnected()) << c.what;
        // Backup and database must agree: a backup taken before the answer took effect would
        // differ from the database in one of the two cases.
        EXPECT_EQ(KeptRowsOf(folder + "/t.db"), c.rows) << c.what;
        EXPECT_EQ(KeptRowsOf(DatabaseFile()), c.rows) << c.what;
    }
}

TEST_F(StandinMaintenanceTest, truncating_the_log_runs_the_installed_script_without_a_failure)
{
    LogCapture log;
    m_module->ActionDatabaseTruncateLogExecute();
    EXPECT_EQ(AlertTexts().last(), "Truncate Database Log file");
    // This line shows that the command reached its script; the next check shows that none of its
    // statements failed.
    EXPECT_TRUE(log.contains("[property] TruncateLog = ")) << log.all().toStdString();
    EXPECT_FALSE(log.contains("TruncateLog: statement")) << log.all().toStdString();
    ExpectDatabaseUndamaged();
}

TEST_F(StandinMaintenanceTest, a_failing_statement_of_a_script_does_not_stop_the_ones_after_it)
{
    // The middle statement names a table that does not exist. Statements are counted from 1, so
    // the log must name statement 2, while the tables of statements 1 and 3 must both exist.
    WriteFile(Scripts() + "truncate_log.sql", "CREATE TABLE first_one (x INTEGER);\n"
                                              "INSERT INTO no_such_table VALUES (1);\n"
                                              "CREATE TABLE third_one (x INTEGER);\n");
    LogCapture log;
    m_module->ActionDatabaseTruncateLogExecute();
    EXPECT_TRUE(log.contains("TruncateLog: statement 2 failed")) << log.all().toStdString();
    EXPECT_TRUE(m_module->TableExists("first_one"));
    EXPECT_TRUE(m_module->TableExists("third_one"));
    EXPECT_FALSE(m_module->FDConnection1.inTransaction()) << "the script's work is committed";
}

// One way for the backup script to fail: the name becomes the test's suffix, and logged is the
// text that the log must contain.
struct BrokenScriptCase
{
    const char *name;
    const char *script; // nullptr: the file is missing
    const char *logged;
};

class BrokenBackupScript : public StandinMaintenanceTest,
                           public ::testing::WithParamInterface<BrokenScriptCase>
{
};

// Only the alert is shown; the log keeps the failure; nothing is written and nothing is damaged.
TEST_P(BrokenBackupScript, shows_the_alert_logs_the_failure_and_writes_nothing)
{
    if (GetParam().script)
        WriteFile(Scripts() + "backup_database.sql", GetParam().script);
    else
        ASSERT_TRUE(QFile::remove(Scripts() + "backup_database.sql"));
    const QString folder = home() + "/backups";
    DBSettings()->BackupFolder = folder;
    LogCapture log;

    m_module->ActionDatabaseBackupExecute();

    // The same alert as for a successful backup, so only the log tells the two apart.
    EXPECT_EQ(AlertTexts().last(), "Backup database file to " + folder);
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged))) << log.all().toStdString();
    EXPECT_TRUE(FilesIn(folder).isEmpty());
    ExpectDatabaseUndamaged();
}

// The missing file fails while it is being read, before any statement; the other two are read and
// then fail as statement 1.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BrokenBackupScript,
    ::testing::Values(BrokenScriptCase{"missing", nullptr, "Cannot read the script file"},
                      BrokenScriptCase{"syntax_error", "BACKUP DATABSE DIRECTORY '&1';\n",
                                       "Backup: statement 1 failed"},
                      BrokenScriptCase{"unterminated_literal", "BACKUP DATABASE DIRECTORY '&1;\n",
                                       "Backup: statement 1 failed"}),
    [](const ::testing::TestParamInfo<BrokenScriptCase> &test) { return std::string(test.param.name); });

TEST_F(StandinMaintenanceTest, the_backup_event_is_created_replaced_and_dropped_in_the_database)
{
    const QString folder = home() + "/auto it's";
    DBSettings()->AutomaticBackupFolder = folder;
    EXPECT_FALSE(m_module->AutomaticBackupEventExists());

    EXPECT_TRUE(m_module->SetAutomaticBackup(true, "01:30", "90"));
    EXPECT_TRUE(m_module->AutomaticBackupEventExists());
    // Asserted, because first() on an empty list is invalid.
    ASSERT_EQ(EventSources().size(), 1);
    EXPECT_TRUE(EventSources().first().contains("START TIME '01:30' EVERY 90 MINUTES"))
        << EventSources().first().toStdString();
    // The quote in the folder's name is doubled and a slash is added at its end.
    EXPECT_TRUE(EventSources().first().contains("DIRECTORY '" + home() + "/auto it''s/'"));
    EXPECT_TRUE(DBSettings()->AutomaticBackupEnabled);
    EXPECT_EQ(DBSettings()->AutomaticBackupInterval, 90);

    // Replaced: the old event is dropped first. The interval is put in as it was given.
    LogCapture log;
    // The text "abc" goes into the event unchanged, whereas the setting holds a number and becomes
    // 0.
    m_module->SetAutomaticBackup(true, "02:00", "abc");
    EXPECT_TRUE(log.contains("[property] QueryDropEvent = ")) << log.all().toStdString();
    ASSERT_EQ(EventSources().size(), 1);
    EXPECT_TRUE(EventSources().first().contains("START TIME '02:00' EVERY abc MINUTES"));
    EXPECT_EQ(DBSettings()->AutomaticBackupInterval, 0);
    EXPECT_EQ(DBSettings()->AutomaticBackupStartTime, "02:00");

    // The result tells whether an event is in place afterwards, so a successful drop returns
    // false.
    EXPECT_FALSE(m_module->SetAutomaticBackup(false, "02:00", "60"));
    EXPECT_FALSE(m_module->AutomaticBackupEventExists());
    EXPECT_FALSE(DBSettings()->AutomaticBackupEnabled);
    // Only the two calls that switched the event on showed an alert; switching it off added none.
    EXPECT_EQ(AlertTexts().filter("Schedule backup to ").size(), 2);
    EXPECT_EQ(AlertTexts().last(), "Schedule backup to " + folder);
    EXPECT_FALSE(m_module->FDConnection1.inTransaction());
}

// The first call creates an event so that there is one to drop. With the folder cleared, the
// second call removes it, creates no new one, shows no alert and returns false.
TEST_F(StandinMaintenanceTest, switching_on_without_a_folder_only_drops_the_event)
{
    DBSettings()->AutomaticBackupFolder = home() + "/auto";
    ASSERT_TRUE(m_module->SetAutomaticBackup(true, "00:00", "1440"));
    DBSettings()->AutomaticBackupFolder.clear();
    const qsizetype alerts = AlertTexts().size();

    EXPECT_FALSE(m_module->SetAutomaticBackup(true, "00:00", "1440"));
    EXPECT_FALSE(m_module->AutomaticBackupEventExists());
    EXPECT_EQ(AlertTexts().size(), alerts);
}

} // namespace

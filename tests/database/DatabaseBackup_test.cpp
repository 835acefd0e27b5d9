/*
 * Tests backup, copy and log truncation, each of which runs a SQL script of its own. The scripts
 * written here store their argument in a table, so a test can read back from the database what the
 * module passed on. The folder comes from the BackupFolder setting or from the folder prompt, is
 * shown in an alert and takes the place of &1 in the script.
 */
#include "Setting/VlDBSettings.h"
#include "database/maintenance/DatabaseBackup.h"
#include "database/maintenance/LogTruncation.h"
#include "tests/database/MaintenanceFixture.h"

namespace {

// Stand-ins for the SQL Anywhere scripts: they record the folder they were given.
const QByteArray kRecordingScript = "CREATE TABLE IF NOT EXISTS runs (script TEXT, folder TEXT);\n"
                                    "INSERT INTO runs VALUES ('%1', '&1');\n";

class DatabaseBackupTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        Connect();
        // Only %1 is filled in here, with the script's name; &1 stays for the module to replace
        // when it runs the script.
        for (const char *name : {"backup_database", "copy_database"})
            WriteFile(DocumentsScripts() + name + ".sql", QByteArray(kRecordingScript).replace("%1", name));
        m_backup = std::make_unique<DatabaseBackup>(*m_module);
        // m_chosenFolder is empty until a test sets it, which stands for a cancelled dialog.
        m_module->Prompt.BrowseForFolder = [this](const QString &title) {
            m_dialogTitles << title;
            return m_chosenFolder;
        };
    }
    void TearDown() override
    {
        // Made from *m_module, so it goes before the base class tears down.
        m_backup.reset();
        MaintenanceTest::TearDown();
    }

    QStringList Runs() { return Rows("SELECT script, folder FROM runs"); }

    std::unique_ptr<DatabaseBackup> m_backup;
    QStringList m_dialogTitles;
    QString m_chosenFolder;
};

TEST_F(DatabaseBackupTest, a_set_backup_folder_is_used_without_asking)
{
    DBSettings()->BackupFolder = R"(D:\Backup)";
    LogCapture log;
    m_backup->ActionDatabaseBackupExecute();

    EXPECT_TRUE(m_dialogTitles.isEmpty());
    EXPECT_EQ(AlertTexts(), QStringList{R"(Backup database file to D:\Backup)"});
    // The alert shows the folder as set, but the script receives each backslash doubled. SQLite
    // does not treat backslashes as escapes, so the row holds just what was sent.
    EXPECT_EQ(Runs(), QStringList{R"(backup_database|D:\\Backup)"});
    EXPECT_TRUE(log.contains("[enter] ActionDataSourceBackupExecute()"));
    EXPECT_TRUE(log.contains("[property] Backup = CREATE TABLE"));
}

TEST_F(DatabaseBackupTest, without_a_folder_the_user_is_asked_and_cancelling_does_nothing)
{
    DBSettings()->BackupFolder.clear();
    m_backup->BackupDatabase();
    EXPECT_EQ(m_dialogTitles, QStringList{"Destination Folder"});
    EXPECT_TRUE(AlertTexts().isEmpty());
    EXPECT_FALSE(m_module->FDConnection1.inTransaction()); // no statement was sent

    // A bare quote would end the script's '&1' literal early, so it has to be escaped on the way
    // in; the row then holds a single one again.
    m_chosenFolder = home() + "/O'Neil";
    m_backup->BackupDatabase();
    EXPECT_EQ(Runs(), QStringList{"backup_database|" + home() + "/O'Neil"});
    EXPECT_TRUE(DBSettings()->BackupFolder.isEmpty()); // the choice is for this backup only
}

TEST_F(DatabaseBackupTest, copy_always_asks_even_when_a_backup_folder_is_set)
{
    DBSettings()->BackupFolder = "/srv/backup";
    m_backup->ActionDatabaseCopyExecute();
    // The prompt appeared despite the setting, and its empty answer ended the copy before the
    // alert.
    EXPECT_EQ(m_dialogTitles, QStringList{"Destination Folder"});
    EXPECT_TRUE(AlertTexts().isEmpty());

    m_chosenFolder = R"(C:\Copies)";
    LogCapture log;
    m_backup->ActionDatabaseCopyExecute();
    EXPECT_EQ(AlertTexts(), QStringList{R"(Copy database file to C:\Copies)"});
    EXPECT_EQ(Runs(), QStringList{R"(copy_database|C:\\Copies)"});
    EXPECT_TRUE(log.contains("[enter] ActionDataSourceCopyExecute()"));
    EXPECT_TRUE(log.contains("[property] Copy = "));
}

TEST_F(DatabaseBackupTest, a_driver_without_a_system_folder_shows_the_alert_and_logs_the_missing_file)
{
    // Removes the scripts that SetUp wrote. The alert still appears, and the missing file must end
    // up in the log, not as an exception.
    QDir(DocumentsScripts()).removeRecursively();
    DBSettings()->BackupFolder = "/srv/backup";
    LogCapture log;
    m_backup->BackupDatabase();
    EXPECT_EQ(AlertTexts(), QStringList{"Backup database file to /srv/backup"});
    EXPECT_TRUE(log.contains("backup_database.sql")) << log.all().toStdString();
    EXPECT_FALSE(m_module->FDConnection1.inTransaction());
}

TEST_F(DatabaseBackupTest, truncate_log_shows_its_alert_and_runs_its_script_without_argument)
{
    // The script contains &1 on purpose: with no argument given it must stay as it is, so "&1" is
    // read back.
    WriteFile(DocumentsScripts() + "truncate_log.sql", "CREATE TABLE truncated (argument TEXT);\n"
                                                       "INSERT INTO truncated VALUES ('&1');\n");
    LogCapture log;
    ActionDatabaseTruncateLogExecute(*m_module);
    EXPECT_EQ(AlertTexts(), QStringList{"Truncate Database Log file"});
    EXPECT_EQ(Rows("SELECT argument FROM truncated"), QStringList{"&1"});
    EXPECT_TRUE(log.contains("[property] TruncateLog = "));
}

} // namespace

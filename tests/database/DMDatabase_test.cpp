/*
 * Tests the database module against a real SQLite file: connecting, the questions asked before a
 * disconnect, what it answers about the server, and how the recent files follow the driver. The
 * fixture replaces the module's yes/no prompt with a lambda that records the question and returns
 * m_answer, so a test sets the answer first and reads m_questions afterwards. Alerts and message
 * boxes do not pass through that hook; they are read with AlertTexts and ModalAnswerer. Settings
 * are reached through global accessors and must be set before the action that reads them.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

namespace {

class DatabaseModule : public ModuleOnSqlite
{
protected:
    void SetUp() override
    {
        ModuleOnSqlite::SetUp();
        // Pinging is on, so that the idle timer seen after a SQLite connect comes from the kind of
        // database and not from this setting.
        FDConnectionSettings()->PingConnection = true;
        // m_answer is read when the question is asked, so a test can change the answer between two
        // disconnects.
        m_module->Prompt.AskYesNo = [this](const QString &q) {
            m_questions << q;
            return m_answer;
        };
    }
    QStringList m_questions;
    bool m_answer = true;
};

TEST_F(DatabaseModule, connects_to_sqlite_and_sets_commands_formats_and_folders)
{
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseDisconnect->isEnabled());
    bool hooked = false;
    // Attached before the connect, because a signal sent earlier would be missed.
    QObject::connect(m_module.get(), &TDMDatabase::Connected, [&hooked] { hooked = true; });
    m_module->ActionDatabaseConnectExecute();

    ASSERT_TRUE(m_module->IsConnected());
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_TRUE(m_module->ActionDatabaseDisconnect->isEnabled());
    // Still disabled while connected: this action depends on the kind of database as well as on
    // the connection.
    EXPECT_FALSE(m_module->ActionDatabaseBackup->isEnabled());
    EXPECT_TRUE(m_module->ConnectedAt.isValid());
    EXPECT_EQ(m_module->TimestampFormat, "YYYY-MM-DD HH:MM:SS.SSS");
    // Order counts as well as content, so an added default parameter also fails here.
    EXPECT_EQ(m_module->GetConnectionParams(),
              (QStringList{"Database=" + home() + "/data.sqlite", "DriverID=SQLite", "StringFormat=ANSI"}));
    EXPECT_EQ(m_module->GetSQLFolderName(), configHome() + "/Veltrano/Quillon 1.0/SQLite");
    EXPECT_EQ(m_module->GetReportsFolderName(), dataHome() + "/Veltrano/Quillon 1.0/SQLite/Reports");
    EXPECT_FALSE(m_module->TimerConnectionPing->isActive()); // a file is not a network server
    EXPECT_TRUE(m_module->DataSourceFolder.isEmpty());

    m_module->ActionDatabaseDisconnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ConnectedAt.isValid());
    EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(DatabaseModule, a_failed_connect_shows_one_alert_and_keeps_connect_enabled)
{
    // SQLite by default creates a missing file but not a missing folder, so the folders must be
    // absent for the open to fail.
    FDConnectionSettings()->DatabaseFile = home() + "/no/such/folder/x.sqlite";
    LogCapture log;
    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseDisconnect->isEnabled());
    const QStringList alerts = AlertTexts();
    // ASSERT rather than EXPECT, because first() must not be called on an empty list.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("unable to open")) << alerts.first().toStdString();
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile,
              home() + "/no/such/folder/x.sqlite"); // nothing the user typed is lost
}

TEST_F(DatabaseModule, prompt_on_disconnect_is_read_at_connect_time)
{
    SystemModule(); // as in the program, where its fixed display formats are in force
    DBSettings()->PromptOnDisconnect = false;
    m_module->ActionDatabaseConnectExecute();
    DBSettings()->PromptOnDisconnect = true; // takes effect at the next connect
    m_module->ActionDatabaseDisconnectExecute();
    EXPECT_TRUE(m_questions.isEmpty());

    m_module->ActionDatabaseConnectExecute();
    m_answer = false;
    m_module->ActionDatabaseDisconnectExecute();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().startsWith("Do you want to disconnect from the active Data Source?\n\n"));
    // The start time must be the last thing in the text, with two digits in each part: "Started:
    // 2024-03-05 09:07:00 am" matches, "9:07:00 am" does not.
    EXPECT_TRUE(QRegularExpression(R"(\n\nStarted: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [ap]m$)")
                    .match(m_questions.first())
                    .hasMatch())
        << "in the fixed short date and long time: " << m_questions.first().toStdString();
    EXPECT_TRUE(m_module->IsConnected());

    // SQLite has no backup, so no backup question even when asked for.
    DBSettings()->PromptOnDisconnect = false;
    DBSettings()->PromptForBackupOnDisconnect = true;
    m_module->ActionDatabaseDisconnectExecute(); // still the copies of the last connect
    // The answer was still no for the disconnect above, so the connection is open and this second
    // attempt can close it.
    m_answer = true;
    m_module->ActionDatabaseDisconnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    for (const QString &q : m_questions)
        EXPECT_FALSE(q.contains("back up"));
}

TEST_F(DatabaseModule, uncommitted_changes_are_never_discarded_silently_at_disconnect)
{
    m_module->ActionDatabaseConnectExecute();
    Query query(&m_module->FDConnection1);
    // Nothing here commits, and the ASSERT below makes sure a transaction is open; without one the
    // disconnect would have nothing to ask about.
    query.setSql("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    query.execute();
    ASSERT_TRUE(m_module->FDConnection1.inTransaction());

    {
        // The block ends this answerer before the next one is made, so each disconnect meets its
        // own list of answers.
        ModalAnswerer answers({QMessageBox::Cancel});
        m_module->ActionDatabaseDisconnectExecute();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts().first().contains("not committed"));
    }
    EXPECT_TRUE(m_module->IsConnected());
    {
        // Yes commits before closing. SQLite rolls back CREATE TABLE too, so finding t after the
        // reconnect proves the commit.
        ModalAnswerer answers({QMessageBox::Yes});
        m_module->ActionDatabaseDisconnectExecute();
    }
    EXPECT_FALSE(m_module->IsConnected());
    m_module->ActionDatabaseConnectExecute();
    // The table was created as "t", so the lookup must ignore case.
    EXPECT_TRUE(m_module->TableExists("T"));
    // The quote has to be taken as part of the name; the lookup after this one shows that t is
    // still there.
    EXPECT_FALSE(m_module->TableExists("t'; DROP TABLE t; --"));
    EXPECT_TRUE(m_module->TableExists("t"));
}

TEST_F(DatabaseModule, answers_questions_about_the_server_with_fallbacks_when_closed)
{
    // A closed module counts as a network server, so true here does not mean that there is a
    // connection.
    EXPECT_TRUE(m_module->IsNetworkServer());
    EXPECT_EQ(m_module->GetServerName(), "-1");
    EXPECT_EQ(m_module->GetCurrentUser(), "-1");
    EXPECT_EQ(m_module->GetServerVersion(), "");
    EXPECT_EQ(m_module->GetConnectionNumber(), "-1");
    EXPECT_EQ(m_module->GetServerMajorVersion(m_module->FDConnection1), -1);

    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsNetworkServer());
    // Empty rather than "-1": an open connection without a server name can be told from a closed
    // one.
    EXPECT_EQ(m_module->GetServerName(), "");
    EXPECT_EQ(m_module->GetServerMajorVersion(m_module->FDConnection1), 3);
    EXPECT_TRUE(m_module->GetServerVersion().startsWith("3."));
    EXPECT_EQ(m_module->GetDatabaseFileName(m_module->FDConnection1), home() + "/data.sqlite");
    EXPECT_EQ(m_module->GetConnectionNumber(), "0");
}

TEST_F(DatabaseModule, a_statement_error_stops_the_keep_alive)
{
    m_module->ActionDatabaseConnectExecute();
    // Started by hand, because connecting to SQLite leaves the timer idle. At 60 seconds it will
    // not fire during the test.
    m_module->TimerConnectionPing->start(60000);
    // The query is given the connection and not the module, so the module has to learn of the
    // error through the connection.
    Query query(&m_module->FDConnection1);
    query.setSql("SELEC nonsense");
    EXPECT_THROW(query.execute(), DataError);
    EXPECT_FALSE(m_module->TimerConnectionPing->isActive());
}

TEST_F(DatabaseModule, the_driver_chooser_switches_the_recent_files_of_the_driver)
{
    const QString folder = dataHome() + "/Veltrano/Quillon 1.0/SQLite";
    QDir().mkpath(folder);
    QFile file(folder + "/cxEditRepositoryDBMRUFilenames.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/a.sqlite\n/b.sqlite\n");
    file.close();
    // Starts from another driver, so that choosing SQLite is a real change.
    FDConnectionSettings()->DriverID = "ASA";
    int hooked = 0;
    QObject::connect(m_module.get(), &TDMDatabase::DriverNameSwitched, [&hooked] { ++hooked; });
    m_module->DriverNameChanged("SQLite");
    EXPECT_EQ(FDConnectionSettings()->DriverID, "SQLite");
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(m_module->RecentDatabaseFiles(), (QStringList{"/a.sqlite", "/b.sqlite"}));
    // The list must be replaced on a switch, not kept: the two SQLite files may not show up under
    // another driver.
    m_module->DriverNameChanged("MSSQL");
    EXPECT_TRUE(m_module->RecentDatabaseFiles().isEmpty());

    m_module->DriverNameChanged("SQLite");
    m_module->DatabaseFileChosen("/c.sqlite");
    // This path is already in the list, so it is neither added twice nor moved; only the new
    // /c.sqlite is appended.
    m_module->DatabaseFileChosen("/a.sqlite");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "/a.sqlite\n/b.sqlite\n/c.sqlite\n");
    // The chosen name is stored as the DriverID unchanged, so both lists must agree, order
    // included.
    EXPECT_EQ(DriverManager::instance().driverIds(), TDMDatabase::DriverNames());
}

} // namespace

/*
 * Points the module at the SQL Server driver and checks what is sent to it, what a connect sets up
 * and how the module describes the server. Setup only changes settings, and each test connects by
 * itself, so a log capture can start early enough to see the connection string. Reconnecting on
 * the same module shows how the registry table's creation behaves when the table already exists.
 */
#include "database/DataSourceDescription.h"
#include "database/maintenance/SysTabRegistry.h"
#include "tests/database/StandinFixture.h"

#include <QAction>
#include <QSortFilterProxyModel>
#include <QTimer>

// The database module on the stand-in SQL Server ("SQL Server Native Client 11.0"): the operating
// system's user signs in, the registry table is created at every connect, and the questions about
// the server are answered by SQL Server's statements.
namespace {

class StandinSqlServerTest : public StandinTest
{
protected:
    // Runs after the base setup, whose SQL Anywhere values it replaces. The database file and ODBC
    // driver name set there stay, and the exact parameter list in the first test shows that they
    // are not passed on.
    void SetUp() override
    {
        StandinTest::SetUp();
        TVlFDConnectionSettings *s = FDConnectionSettings();
        s->DriverID = QStringLiteral("MSSQL");
        s->Server = QStringLiteral("(local)");
        s->Database = QStringLiteral("master");
        s->User_Name = QStringLiteral("sa");
        // A recognisable text that the first test searches for in the log.
        s->Password = QStringLiteral("not-sent");
        s->PingConnection = true;
    }
    // Closes the connection directly instead of through the disconnect command, so none of that
    // command's questions can come up.
    void Reconnect()
    {
        m_module->FDConnection1.close();
        Connect();
    }
};

TEST_F(StandinSqlServerTest, the_four_parameters_reach_the_server_and_the_password_does_not)
{
    LogCapture log;
    Connect();

    // The whole list is compared, so a user name or password among the parameters would fail here.
    EXPECT_EQ(m_module->GetConnectionParams(),
              (QStringList{"Database=master", "DriverID=MSSQL", "Server=(local)", "OSAuthent=Yes"}));
    EXPECT_TRUE(log.contains("DriverName=SQL Server Native Client 11.0;SERVER=(local);DATABASE=master;"
                             "Trusted_Connection=Yes"))
        << log.all().toStdString();
    EXPECT_FALSE(log.contains("not-sent"));
    EXPECT_FALSE(log.contains("UID=sa"));
    // The server "(local)" becomes the folder localhost, and the database name becomes the file
    // name.
    EXPECT_TRUE(QFileInfo::exists(dataHome() + "/quillon-standin/mssql/localhost/master.sqlite"));
    // Nothing of SQL Anywhere's after-connect step.
    EXPECT_TRUE(m_module->DataSourceFolder.isEmpty());
    EXPECT_TRUE(m_module->DBAAuthority);
    EXPECT_TRUE(m_module->ResourceAuthority);
    // These commands stay disabled even though the module is connected.
    EXPECT_FALSE(m_module->ActionDatabaseBackup->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseCopy->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseTruncateLog->isEnabled());
    EXPECT_TRUE(AlertTexts().filter("Connected to").isEmpty());
}

TEST_F(StandinSqlServerTest, the_registry_table_is_created_at_every_connect_and_the_second_time_refused)
{
    LogCapture log;
    Connect();
    // Built by the registry's own function, so the test follows any change to the statement and
    // checks only that it was sent.
    const QString creation =
        SysTabRegistry::CreationStatementLines(DatabaseKind::MSSQL).join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains("[message] " + creation)) << log.all().toStdString();
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_EQ(m_module->SysTab().DataSourceSysTab->rowCount(), 0);
    EXPECT_TRUE(AlertTexts().isEmpty()) << AlertTexts().join(" | ").toStdString();
    // TableExists does not find the table although it has just been created and its query is open,
    // so it cannot tell a first connect from a later one here.
    EXPECT_FALSE(m_module->TableExists("trvnta30_systab"));

    // A new capture, because the first one already holds the creation statement and would satisfy
    // the check without a second attempt.
    LogCapture again;
    Reconnect();
    EXPECT_TRUE(again.contains("[message] " + creation));
    const QStringList alerts = AlertTexts();
    // There were no alerts after the first connect, so this one comes from the refused creation.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("trvnta30_systab")) << alerts.first().toStdString();
    EXPECT_TRUE(alerts.first().contains("already")) << alerts.first().toStdString();
    // The refusal costs only the registry query: the connection stays up and no transaction is
    // left open.
    EXPECT_FALSE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_FALSE(m_module->FDConnection1.inTransaction());
}

TEST_F(StandinSqlServerTest, is_described_by_database_server_and_user)
{
    Connect();
    const DataSourceDescription description = DataSourceDescription::Of(*m_module);
    // Only the start is compared, since the user is whoever runs the test.
    EXPECT_TRUE(description.Text().startsWith("SQL Server: master on (local) as "))
        << description.Text().toStdString();
}

TEST_F(StandinSqlServerTest, answers_the_questions_about_the_server_with_sql_server_statements)
{
    Connect();
    EXPECT_TRUE(m_module->IsNetworkServer());
    EXPECT_EQ(m_module->GetServerName(), "(local)");
    EXPECT_FALSE(m_module->GetCurrentUser().isEmpty());
    // Checked separately, because "-1" would pass as a name that is not empty.
    EXPECT_NE(m_module->GetCurrentUser(), "-1");
    // For the major version, the text up to the first "." is "Microsoft SQL Server 2012 - 11",
    // which gives -1 rather than 11.
    EXPECT_TRUE(m_module->GetServerVersion().startsWith("Microsoft SQL Server 2012 - 11.0"));
    // The text before its first "." is not a number.
    EXPECT_EQ(m_module->GetServerMajorVersion(m_module->FDConnection1), -1);
    EXPECT_EQ(m_module->GetConnectionNumber(), "0");
    EXPECT_EQ(m_module->GetDatabaseFileName(m_module->FDConnection1), "");
    // Also depends on PingConnection, which setup switches on.
    EXPECT_TRUE(m_module->TimerConnectionPing->isActive())
        << "a server that is not single-user is kept alive";
}

} // namespace

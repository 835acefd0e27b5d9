/*
 * Runs database engines as separate processes and connects to them by server name or through their
 * utility database. A test starts an engine, creates a database through it or has it serve an
 * existing file, and then checks what a client sees while the engine runs, after it stops and
 * after it starts again. The last tests interrupt a statement that runs inside the engine, which
 * means a second thread acts on a connection whose first call is still waiting. The runtime
 * directory is set before an engine starts, so the engine inherits the same value that the client
 * uses.
 */
#include "tests/standin/StandinOdbc.h"
#include "tests/support/EngineProcesses.h"
#include "tests/support/TestEnvironment.h"

#include "standin/DatabaseCreator.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <thread>

namespace {

// Engines started as child processes of the test, each terminated (SIGTERM) at the end.
class StandinEngineTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
    }
    // The engines stop first, while the runtime directory variable and the test's home folder that
    // they were started with are still in place.
    void TearDown() override
    {
        engines.stopAll();
        qunsetenv("QUILLON_STANDIN_RUNTIME_DIR");
        IsolatedTest::TearDown();
    }

    // The server name is passed apart from the arguments and has to equal the one after "-n"
    // there. The returned reference lets a test stop this engine before TearDown does.
    QProcess &start(const QString &program, const QStringList &arguments, const QString &serverName)
    {
        return engines.start(program, arguments, serverName);
    }
    static void stop(QProcess &engine) { EngineProcesses::stop(engine); }

    EngineProcesses engines;
};

TEST_F(StandinEngineTest, creates_a_database_through_the_utility_database_of_a_named_engine)
{
    // No database file is given, so the utility database is what clients can connect to at first.
    start("dbeng12", {"-ga", "-ti", "0", "-n", "CreateDatabase"}, "CreateDatabase");
    StandinOdbc refused;
    EXPECT_FALSE(refused.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=wrong;DBN=utility_db"));
    // A state of 28000 shows that the utility database was reached and refused the password; an
    // unreachable engine would give 08001.
    EXPECT_EQ(refused.error().sqlState, "28000");

    StandinOdbc utility; // the parameters the create-database step uses: no ENG, no host
    ASSERT_TRUE(utility.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=utildb30;DBN=utility_db"))
        << utility.error().message;
    EXPECT_EQ(utility.scalar("SELECT @@version"), "12.0.1.3152");
    const QString folder = home() + "/docs/SQL Anywhere 12";
    QDir().mkpath(folder);
    const std::string file = (folder + "/new.db").toStdString();
    ASSERT_TRUE(utility.execute("CREATE DATABASE '" + file + "' DBA USER 'dba' DBA PASSWORD 'trvdba'"))
        << utility.error().message;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    // The file exists by now, so a second CREATE DATABASE for the same path has to fail instead of
    // replacing it.
    EXPECT_FALSE(utility.execute("CREATE DATABASE '" + file + "'"));

    StandinOdbc network;
    ASSERT_TRUE(network.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=trvdba;ENG=CreateDatabase;DBF=" +
                                file + ";CommLinks=tcpip(host=srv1)"))
        << network.error().message;
    EXPECT_EQ(network.scalar("SELECT LOWER(property('IsNetworkServer'))"), "yes");
    EXPECT_EQ(network.scalar("SELECT db_property('File')"), file);
    const auto connections = network.query("CALL sa_conn_info()");
    ASSERT_TRUE(connections) << network.error().message;
    // The two connections are utility and network, both still open on the engine; the refused
    // login does not count.
    EXPECT_EQ(connections->size(), 2u);

    StandinOdbc personal; // the same file, opened in process, after the engine created it
    ASSERT_TRUE(personal.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=trvdba;DBF=" + file));
    EXPECT_EQ(personal.scalar("SELECT LOWER(property('IsNetworkServer'))"), "no");
}

TEST_F(StandinEngineTest, an_engine_of_version_9_gives_a_new_database_its_legacy_dba_password)
{
    start("dbeng9", {"-ga", "-ti", "0", "-n", "CreateDatabase"}, "CreateDatabase");
    StandinOdbc utility;
    ASSERT_TRUE(
        utility.connect("DriverName=Adaptive Server Anywhere 9.0;UID=dba;PWD=utildb30;DBN=utility_db"));
    EXPECT_EQ(utility.scalar("SELECT @@version"), "9.0.2.3951");
    // The path has no extension and the engine adds one, so the database is opened below as
    // old.db. CREATE DATABASE names no user or password either, so the login relies on the
    // defaults of this engine version.
    const std::string file = (home() + "/old").toStdString();
    ASSERT_TRUE(utility.execute("CREATE DATABASE '" + file + "'")) << utility.error().message;
    StandinOdbc opened;
    EXPECT_TRUE(opened.connect("DriverName=Adaptive Server Anywhere 9.0;UID=DBA;PWD=sql;DBF=" + file + ".db"))
        << opened.error().message;
}

TEST_F(StandinEngineTest, a_network_connection_is_lost_when_its_engine_stops_and_works_again_after_a_restart)
{
    const std::string file = (home() + "/served.db").toStdString();
    standin::DatabaseCreator::create(file, "dba", "sql");
    // Kept in a variable because the restart below has to use the same server name and the same
    // file, or the unchanged connection string would not find them.
    const QStringList arguments = {"-n", "srv", QString::fromStdString(file)};
    QProcess &engine = start("dbeng17", arguments, "srv");
    const std::string attributes =
        "DriverName=SQL Anywhere 17;UID=dba;PWD=sql;ENG=srv;DBN=served;CommLinks=tcpip(host=elsewhere)";
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes)) << odbc.error().message;
    EXPECT_EQ(odbc.scalar("SELECT @@servername"), "srv");
    SQLUINTEGER dead = 0;
    SQLGetConnectAttr(odbc.dbc(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    EXPECT_EQ(dead, SQL_CD_FALSE);

    stop(engine);
    // 08S01 reports a broken link on a connection that was already open. The statement runs before
    // the attribute is read again, so the loss has been noticed by the time SQL_CD_TRUE is
    // expected.
    EXPECT_EQ(odbc.scalar("SELECT 1"), "<error 08S01>");
    SQLGetConnectAttr(odbc.dbc(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    EXPECT_EQ(dead, SQL_CD_TRUE);
    StandinOdbc whileStopped;
    EXPECT_FALSE(whileStopped.connect(attributes));
    // A new connection attempt fails with 08001 and not 08S01, because no link was ever made.
    EXPECT_EQ(whileStopped.error().sqlState, "08001");

    start("dbeng17", arguments, "srv");
    // The recovery is tested with a new connection; nothing here expects the lost one to repair
    // itself.
    StandinOdbc again;
    ASSERT_TRUE(again.connect(attributes)) << again.error().message;
    EXPECT_EQ(again.scalar("SELECT 1"), "1");
}

TEST_F(StandinEngineTest, a_cancel_reaches_a_statement_running_in_the_engine)
{
    const std::string file = (home() + "/served.db").toStdString();
    standin::DatabaseCreator::create(file, "dba", "sql");
    start("dbeng12", {"-n", "srv", QString::fromStdString(file)}, "srv");
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=sql;ENG=srv;LINKS=tcpip"));
    // The limit is set on the client's statement handle, but the query runs in the engine process,
    // so the timeout has to take effect across the link.
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER);
    EXPECT_EQ(
        odbc.scalar("WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c) SELECT count(*) FROM c"),
        "<error HYT00>");
    // The time limit goes back to none, so that HY008 below can come from the cancel alone.
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), SQL_IS_UINTEGER);
    std::thread canceller([&odbc] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SQLCancel(odbc.stmt());
    });
    EXPECT_EQ(
        odbc.scalar("WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c) SELECT count(*) FROM c"),
        "<error HY008>");
    canceller.join();
    EXPECT_EQ(odbc.scalar("SELECT 2"), "2");
}

// A second request on a network connection while the first waits for its reply (a keep-alive
// from another thread) is refused, not sent: its frames would mix with the running call's and
// the link would break ("malformed message"). The running statement still ends as usual and the
// connection stays usable.
TEST_F(StandinEngineTest, a_request_from_another_thread_during_a_running_call_is_refused_and_the_link_survives)
{
    const std::string file = (home() + "/served.db").toStdString();
    standin::DatabaseCreator::create(file, "dba", "sql");
    start("dbeng12", {"-n", "srv", QString::fromStdString(file)}, "srv");
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=sql;ENG=srv;LINKS=tcpip"));
    // Written by the second thread and read after join(), so the two threads do not touch it at
    // the same time.
    std::string pingState;
    std::thread pinger([&odbc, &pingState] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The ping gets a statement handle of its own on the same connection, so what collides is
        // the link and not the handle.
        SQLHSTMT ping = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc(), &ping);
        SQLCHAR sql[] = "SELECT 1";
        if (SQL_SUCCEEDED(SQLExecDirect(ping, sql, SQL_NTS))) {
            pingState = "00000";
        } else {
            // A SQLSTATE has five characters and a closing zero. It is read before the handle is
            // freed, because the diagnostics go with the handle.
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, ping, 1, state, &native, nullptr, 0, &length);
            pingState = reinterpret_cast<const char *>(state);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, ping);
        // The cancel comes after the ping has been answered, so the long statement was still
        // running at that moment. Without it scalar() below would not return.
        SQLCancel(odbc.stmt());
    });
    EXPECT_EQ(
        odbc.scalar("WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c) SELECT count(*) FROM c"),
        "<error HY008>");
    pinger.join();
    // HY010 is ODBC's function sequence error, the state for a call made while another is still in
    // progress.
    EXPECT_EQ(pingState, "HY010");
    EXPECT_EQ(odbc.scalar("SELECT 2"), "2");
}

} // namespace

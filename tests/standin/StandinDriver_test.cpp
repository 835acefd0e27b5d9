/*
 * Exercises the driver through raw ODBC calls and the StandinOdbc helper, from connecting to
 * cancelling a statement. The fixture creates one database file with a known user, and
 * attributes() builds the connection string that opens it. Tests mostly send SQL through scalar(),
 * query() or execute() and compare text, while block fetching, transactions, timeouts and
 * cancelling go to the ODBC handles directly. Further connections to the same file show what was
 * committed and who is connected. The SQL Server test uses its own directory instead of the
 * fixture's file.
 */
#include "tests/standin/StandinOdbc.h"
#include "tests/support/TestEnvironment.h"

#include "standin/DatabaseCreator.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace {

// A database file opened in process (no host, no running engine) through the real driver manager.
class StandinDriverTest : public IsolatedTest
{
protected:
    // The folder must exist before create() writes the file into it. The password holds an
    // apostrophe on purpose, so each successful login with it also tests that the character is
    // carried through unchanged.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
        file = (home() + "/data/t.db").toStdString();
        QDir().mkpath(home() + "/data");
        standin::DatabaseCreator::create(file, "dba", "s3cr'et");
    }
    void TearDown() override
    {
        qunsetenv("QUILLON_STANDIN_RUNTIME_DIR");
        IsolatedTest::TearDown();
    }
    // The braces are ODBC's quoting for a value with special characters. The user was created as
    // "dba" and logs in here as "DBA", so a connection with these defaults also shows that the
    // user name ignores letter case.
    std::string attributes(const std::string &driver = "SQL Anywhere 12",
                           const std::string &password = "s3cr'et")
    {
        return "DriverName=" + driver + ";UID=DBA;PWD={" + password + "};DBF=" + file;
    }

    std::string file;
};

TEST_F(StandinDriverTest, connect_failures_carry_a_sqlstate_and_the_reason)
{
    StandinOdbc wrongPassword;
    // The file and the user are right and the password alone is wrong, so the state must be 28000,
    // a refused login, and not 08001, a failed connection.
    EXPECT_FALSE(wrongPassword.connect(attributes("SQL Anywhere 12", "nope")));
    EXPECT_EQ(wrongPassword.error().sqlState, "28000");
    EXPECT_NE(wrongPassword.error().message.find("Invalid user ID or password"), std::string::npos);

    StandinOdbc unknownDriver;
    // The name follows the pattern of the accepted ones but is not among them. The message has to
    // mention a name that does work, so that a reader of the error can correct the setting.
    EXPECT_FALSE(unknownDriver.connect(attributes("sql anywhere 13")));
    EXPECT_EQ(unknownDriver.error().sqlState, "08001");
    EXPECT_NE(unknownDriver.error().message.find("SQL Anywhere 17"), std::string::npos);

    StandinOdbc missingFile;
    EXPECT_FALSE(missingFile.connect("DriverName=SQL Anywhere 12;UID=dba;PWD=x;DBF=" + file + ".missing"));
    EXPECT_EQ(missingFile.error().sqlState, "08001");

    StandinOdbc noDriverName;
    // Without a DriverName the personality is undecided, so the connection fails even though the
    // file exists, and the message names the absent keyword.
    EXPECT_FALSE(noDriverName.connect("UID=dba;PWD=x;DBF=" + file));
    EXPECT_NE(noDriverName.error().message.find("DriverName"), std::string::npos);
}

TEST_F(StandinDriverTest, answers_the_questions_the_database_module_asks)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes())) << odbc.error().message;
    EXPECT_EQ(odbc.scalar("SELECT LOWER(property('IsNetworkServer'))"), "no");
    EXPECT_EQ(odbc.scalar("SELECT @@version"), "12.0.1.3152");
    // No server name is given in the connection string, so the name comes from the database file:
    // t.db gives "t".
    EXPECT_EQ(odbc.scalar("SELECT @@servername"), "t");
    EXPECT_EQ(odbc.scalar("SELECT CURRENT USER"), "dba");
    EXPECT_EQ(odbc.scalar("SELECT db_property('File')"), file);
    // The connection number is not fixed, so the two ways of asking for it are compared with each
    // other instead of with a constant.
    EXPECT_EQ(odbc.scalar("SELECT connection_property('Number')"), odbc.scalar("SELECT @@spid"));
    // The option is set in capitals and read back below in small letters as
    // connection_property('max_statement_count'), which must give 200 on this same connection.
    ASSERT_TRUE(odbc.execute("SET OPTION Public.MAX_STATEMENT_COUNT = 200"));
    const auto formats =
        odbc.query("SELECT CONNECTION_PROPERTY('DATE_FORMAT'), CONNECTION_PROPERTY('TIME_FORMAT'), "
                   "connection_property('TIMESTAMP_FORMAT'), connection_property('max_statement_count')");
    ASSERT_TRUE(formats);
    EXPECT_EQ((*formats)[0][0], "YYYY-MM-DD");
    EXPECT_EQ((*formats)[0][2], "YYYY-MM-DD HH:NN:SS.SSS");
    EXPECT_EQ((*formats)[0][3], "200");
    // The first-start history items.
    EXPECT_NE(
        odbc.scalar("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2007-12-14 16:00')as float) /60,  "
                    "current timestamp")
            .rfind("-", 0),
        std::string::npos);
    // DATEDIFF counts the day boundaries crossed, not full periods of 24 hours: from 1 May 10:00
    // to 31 May 00:00 is 29 days and 14 hours, yet the answer is 30.
    EXPECT_EQ(odbc.scalar("SELECT DATEDIFF(day, '2012-05-01 10:00', '2012-05-31')"), "30");
    // scalar() turns a failure into text with the SQLSTATE in it, so one comparison checks both
    // that the statement failed and why. 22007 stands for an invalid date or time value, 42S02 for
    // an unknown table.
    EXPECT_EQ(odbc.scalar("SELECT DATEDIFF(day, 'soon', '2012-05-31')"), "<error 22007>");
    EXPECT_EQ(odbc.scalar("SELECT * FROM no_such_table"), "<error 42S02>");
}

TEST_F(StandinDriverTest, registry_table_catalogue_triggers_and_users_work_as_the_system_uses_them)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes())) << odbc.error().message;
    ASSERT_TRUE(odbc.execute(
        "CREATE TABLE \"trvnta30_systab\"\n(\n\"row_id\" INTEGER DEFAULT AUTOINCREMENT,\n"
        "\"last_modified\" TIMESTAMP DEFAULT TIMESTAMP,\n\"table_name\" CHAR(128) NOT NULL,\n"
        "\"object_type\" INTEGER NULL,\n\"object_name\" CHAR(128) NOT NULL,\n"
        "\"version\" CHAR(32) NULL,\n\"remarks\" LONG VARCHAR NULL,\nPRIMARY KEY(\"row_id\")\n)"))
        << odbc.error().message;
    // The doubled apostrophe is SQL quoting for a single one, so the stored name is O'Neil. The
    // columns left out include row_id and last_modified, which their defaults have to fill.
    ASSERT_TRUE(odbc.execute(
        "INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES ('O''Neil', 3, 'x')"));
    EXPECT_EQ(odbc.rowCount(), 1);
    const auto rows = odbc.query("SELECT \n*\nFROM \"dba\".\"trvnta30_systab\"");
    ASSERT_TRUE(rows) << odbc.error().message;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0][0], "1"); // row_id filled in
    EXPECT_EQ((*rows)[0][2], "O'Neil");
    EXPECT_TRUE((*rows)[0][1].has_value()); // last_modified

    // TableExists compares the name as given; the catalogue ignores letter case.
    EXPECT_EQ(odbc.scalar("SELECT table_name FROM sys.systable WHERE table_type = 'BASE' AND table_name = "
                          "'TRVNTA30_SYSTAB'"),
              "trvnta30_systab");

    ASSERT_TRUE(odbc.execute("CREATE TABLE trvnta30_a (x INT)"));
    // Two triggers on one table let the query below show that DISTINCT folds them into a single
    // table name.
    ASSERT_TRUE(odbc.execute("CREATE TRIGGER tr_one AFTER INSERT ON trvnta30_a BEGIN SELECT 1; END"));
    ASSERT_TRUE(odbc.execute("CREATE TRIGGER tr_two BEFORE DELETE ON trvnta30_a BEGIN SELECT 1; END"));
    // The inner SELECT turns each trigger's table_id into a table name. The alias c1 is then used
    // in WHERE as well as in ORDER BY, which the driver has to accept although standard SQL does
    // not allow an alias in WHERE.
    const char *triggerTables =
        "SELECT DISTINCT (SELECT \"table_name\" FROM \"SYSTABLE\" WHERE \"table_id\" = "
        "\"SYSTRIGGER\".\"table_id\") \"c1\" FROM \"SYSTRIGGER\" WHERE \"c1\" LIKE 'trvnta30%' "
        "ORDER BY \"c1\"";
    EXPECT_EQ(odbc.scalar(triggerTables), "trvnta30_a");
    // The two one-letter codes are joined, event first: tr_two is a BEFORE DELETE trigger, so D
    // and B give "DB". The name is looked up in capitals although it was created in small letters.
    EXPECT_EQ(odbc.scalar("SELECT event || trigger_time FROM SYSTRIGGER WHERE trigger_name = 'TR_TWO'"),
              "DB");
    ASSERT_TRUE(odbc.execute("DROP TRIGGER \"trvnta30_a\".\"tr_one\""));
    ASSERT_TRUE(odbc.execute("DROP TRIGGER \"trvnta30_a\".\"tr_two\""));
    // With both triggers dropped the query succeeds but returns nothing, which scalar() reports as
    // "<no row>" and not as an error.
    EXPECT_EQ(odbc.scalar(triggerTables), "<no row>");

    // GRANT CONNECT creates the user, so it has to come before the grant of RESOURCE and the login
    // as anna further down.
    ASSERT_TRUE(odbc.execute("GRANT CONNECT TO anna IDENTIFIED BY 'pw'"));
    ASSERT_TRUE(odbc.execute("GRANT RESOURCE TO anna"));
    const auto perms =
        odbc.query("SELECT user_name, dbaauth, resourceauth, password FROM \"SYS\".\"SYSUSERPERM\" "
                   "ORDER BY user_name");
    ASSERT_TRUE(perms);
    ASSERT_EQ(perms->size(), 4u); // anna, dba, PUBLIC, SYS
    EXPECT_EQ((*perms)[0][0], "anna");
    EXPECT_EQ((*perms)[0][2], "Y");
    EXPECT_EQ((*perms)[0][3], "********"); // never the hash
    // The two tables that dba owns at this point are trvnta30_systab and trvnta30_a.
    EXPECT_EQ(
        odbc.scalar("SELECT count(*) FROM sys.systable WHERE creator = (SELECT user_id FROM SYS.SYSUSERPERMS "
                    "WHERE user_name = 'dba')"),
        "2");

    StandinOdbc anna;
    ASSERT_TRUE(anna.connect("DriverName=SQL Anywhere 12;UID=anna;PWD=pw;DBF=" + file))
        << anna.error().message;
    EXPECT_EQ(anna.scalar("SELECT CURRENT USER"), "anna");
    // anna holds RESOURCE but not DBA, so she cannot raise her own rights; 42501 is the state for
    // insufficient privilege.
    EXPECT_FALSE(anna.execute("GRANT DBA TO anna"));
    EXPECT_EQ(anna.error().sqlState, "42501");
    const auto connections = odbc.query("CALL sa_conn_info()");
    ASSERT_TRUE(connections);
    // The two connections are odbc and anna. Both objects have to be alive when the procedure is
    // called, or the count would drop.
    EXPECT_EQ(connections->size(), 2u);
}

TEST_F(StandinDriverTest, events_and_backups_of_the_maintenance_scripts)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes())) << odbc.error().message;
    // The same count is taken three times: 0 before the event exists, 1 after it is created and 0
    // again once it is dropped.
    const char *exists = "SELECT COUNT(*) FROM \"SYSEVENT\" WHERE \"event_name\" = 'event_periodic_backup'";
    EXPECT_EQ(odbc.scalar(exists), "0");
    ASSERT_TRUE(
        odbc.execute("CREATE EVENT \"event_periodic_backup\" SCHEDULE START TIME '00:00' EVERY 1440 MINUTES "
                     "HANDLER BEGIN BACKUP DATABASE DIRECTORY 'x'; END"))
        << odbc.error().message;
    EXPECT_EQ(odbc.scalar(exists), "1");
    // The name is unquoted this time but means the same event, so the second CREATE must fail with
    // 42S01, already exists.
    EXPECT_FALSE(odbc.execute("CREATE EVENT event_periodic_backup HANDLER BEGIN END"));
    EXPECT_EQ(odbc.error().sqlState, "42S01");
    ASSERT_TRUE(odbc.execute("DROP EVENT event_periodic_backup"));
    EXPECT_EQ(odbc.scalar(exists), "0");

    ASSERT_TRUE(odbc.execute("CREATE TABLE kept (x INT)"));
    // The test does not create this folder, so BACKUP has to make it, both levels included. The
    // copy keeps the name of the original file, which is why it is opened as t.db below.
    const std::string folder = (home() + "/backup/daily").toStdString();
    ASSERT_TRUE(odbc.execute("BACKUP DATABASE DIRECTORY '" + folder + "' TRANSACTION LOG TRUNCATE"))
        << odbc.error().message;
    StandinOdbc copy;
    ASSERT_TRUE(copy.connect("DriverName=SQL Anywhere 12;UID=dba;PWD={s3cr'et};DBF=" + folder + "/t.db"))
        << copy.error().message;
    EXPECT_EQ(copy.scalar("SELECT count(*) FROM SYSTABLE WHERE table_name = 'kept'"), "1");
    EXPECT_TRUE(odbc.execute("BACKUP DATABASE DIRECTORY '' TRANSACTION LOG ONLY TRANSACTION LOG TRUNCATE"));
}

TEST_F(StandinDriverTest, manual_commit_keeps_changes_in_a_transaction_until_commit_or_rollback)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes()));
    ASSERT_TRUE(odbc.execute("CREATE TABLE t (x INT)"));
    // The table is created before autocommit goes off, so the rollback below cannot take it away.
    // ODBC passes this integer setting in the pointer argument itself, hence the cast.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(
        odbc.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)));
    ASSERT_TRUE(odbc.execute("INSERT INTO t VALUES (1)"));
    ASSERT_TRUE(odbc.execute("SET OPTION Public.date_format = 'DD.MM.YYYY'")); // commits, as in SQL Anywhere
    ASSERT_TRUE(odbc.execute("INSERT INTO t VALUES (2)"));
    // Only the 2 is still uncommitted here: the 1 was committed along with SET OPTION. The
    // rollback therefore leaves "1", and the later insert and COMMIT make it "1,3".
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, odbc.dbc(), SQL_ROLLBACK)));
    EXPECT_EQ(odbc.scalar("SELECT group_concat(x) FROM t"), "1");
    ASSERT_TRUE(odbc.execute("INSERT INTO t VALUES (3)"));
    ASSERT_TRUE(odbc.execute("COMMIT"));
    EXPECT_TRUE(odbc.execute("COMMIT")); // nothing open: no error
    // A second connection sees committed data only, so it proves that 3 was really committed. It
    // also shows that a Public option reaches connections opened later.
    StandinOdbc other;
    ASSERT_TRUE(other.connect(attributes()));
    EXPECT_EQ(other.scalar("SELECT group_concat(x) FROM t"), "1,3");
    EXPECT_EQ(other.scalar("SELECT connection_property('DATE_FORMAT')"), "DD.MM.YYYY");
}

TEST_F(StandinDriverTest, block_fetch_parameters_and_types_through_bound_columns)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes()));
    ASSERT_TRUE(odbc.execute("CREATE TABLE n (i INTEGER, d DOUBLE, s TIMESTAMP)"));
    // The recursive query counts from 1 to 1000 and fills the table in one statement; d is a
    // quarter of i, and each row has the same timestamp.
    ASSERT_TRUE(odbc.execute("WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c WHERE v < 1000) "
                             "INSERT INTO n SELECT v, v / 4.0, '2024-02-29 12:34:56.789' FROM c"));
    SQLHSTMT stmt = odbc.stmt();
    // Closes a cursor that an earlier statement may have left open on this shared handle; ODBC
    // accepts the call when there is none.
    SQLFreeStmt(stmt, SQL_CLOSE);
    std::u16string sql = u"SELECT i, d, s FROM n WHERE i > ? ORDER BY i";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR *>(sql.data()), SQL_NTS)));
    // SQLBindParameter stores the addresses and the value is read at SQLExecute, so both variables
    // must stay alive until then.
    SQLBIGINT above = 10;
    SQLLEN aboveIndicator = sizeof above;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                               &above, 0, &aboveIndicator)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt)));
    SQLSMALLINT type = 0;
    SQLDescribeColW(stmt, 3, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, SQL_TYPE_TIMESTAMP);

    // Column-wise binding: each column has an array of 64 values and an array of 64 indicators,
    // and one SQLFetch fills up to 64 rows of them.
    constexpr SQLULEN rowset = 64;
    SQLBIGINT ints[rowset];
    double doubles[rowset];
    SQL_TIMESTAMP_STRUCT stamps[rowset];
    SQLLEN indicators[3][rowset];
    SQLUSMALLINT status[rowset];
    SQLULEN fetched = 0;
    // These settings have to be in place before the first SQLFetch. The status and row-count
    // addresses are kept by the statement and written again by later fetches.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), SQL_IS_UINTEGER);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, ints, sizeof ints[0], indicators[0]);
    SQLBindCol(stmt, 2, SQL_C_DOUBLE, doubles, sizeof doubles[0], indicators[1]);
    SQLBindCol(stmt, 3, SQL_C_TYPE_TIMESTAMP, stamps, sizeof stamps[0], indicators[2]);
    SQLULEN total = 0;
    SQLRETURN result;
    while ((result = SQLFetch(stmt)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(result)) << StandinOdbc::diagnostics(SQL_HANDLE_STMT, stmt).message;
        // The filter i > 10 makes 11 the first row. The second row is 12, and 12 / 4.0 is 3.0. The
        // fraction field counts nanoseconds, so .789 seconds is 789000000.
        if (total == 0) {
            EXPECT_EQ(ints[0], 11);
            EXPECT_DOUBLE_EQ(doubles[1], 3.0);
            EXPECT_EQ(stamps[0].day, 29);
            EXPECT_EQ(stamps[0].fraction, 789000000u);
        }
        // The last block is not full, so the reported count is added and not the array size: 15
        // blocks of 64 and one of 30 make 990.
        total += fetched;
    }
    EXPECT_EQ(total, 990u);
}

TEST_F(StandinDriverTest, a_query_timeout_and_a_cancel_from_another_thread_stop_a_long_statement)
{
    StandinOdbc odbc;
    ASSERT_TRUE(odbc.connect(attributes()));
    // The recursion has no end condition, so this statement stops only when something interrupts
    // it.
    const std::string endless = "WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c) "
                                "SELECT count(*) FROM c";
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(odbc.scalar(endless), "<error HYT00>");
    // The limit is one second; five leave room for a slow machine while still catching a timeout
    // that comes far too late.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // Zero removes the time limit, so the cancel is what ends the second run, with HY008 instead
    // of HYT00.
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), SQL_IS_UINTEGER);
    // scalar() blocks this thread, so the cancel has to come from another. The 300 milliseconds
    // give the statement time to start.
    std::thread canceller([&odbc] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SQLCancel(odbc.stmt());
    });
    EXPECT_EQ(odbc.scalar(endless), "<error HY008>");
    canceller.join();
    EXPECT_EQ(odbc.scalar("SELECT 1"), "1"); // the connection goes on
}

TEST_F(StandinDriverTest, sql_server_trusted_connection_and_its_registry_table)
{
    qputenv("QUILLON_STANDIN_MSSQL_DIR", (home() + "/mssql").toLocal8Bit());
    StandinOdbc odbc;
    ASSERT_TRUE(
        odbc.connect("DriverName=SQL Server Native Client 11.0;SERVER=(local);Trusted_Connection=Yes"))
        << odbc.error().message;
    EXPECT_EQ(odbc.scalar("SELECT SERVERPROPERTY('IsSingleUser')"), "0");
    EXPECT_FALSE(odbc.scalar("SELECT CURRENT_USER").empty());
    ASSERT_TRUE(odbc.execute("CREATE DATABASE Trevanta"));
    StandinOdbc trevanta;
    // The new database is reached by name from a second connection, and the server is written "."
    // here where the first connection wrote "(local)".
    ASSERT_TRUE(trevanta.connect("DriverName=SQL Server Native Client 11.0;SERVER=.;DATABASE=Trevanta;"
                                 "Trusted_Connection=Yes"))
        << trevanta.error().message;
    const std::string create =
        "CREATE TABLE \"trvnta30_systab\"\n(\n\"row_id\" INTEGER IDENTITY(1,1),\n"
        "\"last_modified\" TIMESTAMP DEFAULT TIMESTAMP,\n\"table_name\" CHAR(128) NOT NULL,\n"
        "\"object_type\" INTEGER NULL,\n\"object_name\" CHAR(128) NOT NULL,\n"
        "\"version\" CHAR(32) NULL,\n\"remarks\" LONG VARCHAR NULL\n)";
    ASSERT_TRUE(trevanta.execute(create)) << trevanta.error().message;
    EXPECT_FALSE(trevanta.execute(create)); // the next connect sends it again
    EXPECT_EQ(trevanta.error().sqlState, "42S01");
    StandinOdbc missing;
    EXPECT_FALSE(
        missing.connect("DriverName=SQL Server Native Client 11.0;DATABASE=none;Trusted_Connection=Yes"));
    // 4060 is SQL Server's own error number for a database that cannot be opened, checked here
    // through the native code and not the SQLSTATE.
    EXPECT_EQ(missing.error().native, 4060);
    qunsetenv("QUILLON_STANDIN_MSSQL_DIR");
}

} // namespace

/*
 * Exercises the helpers that search an open query, load its statement and column labels from files
 * below the SQL folder, and ask a connection for its user name. Each test starts with a small
 * SQLite table of users and a query named QueryUsers; that name and the folder passed in pick the
 * files, as in DMTest/QueryUsers.sql and DMTest/QueryUsers_Labels.ini. Many checks read the
 * captured log, since the helpers trace what they look for and the loaders log a failure instead
 * of throwing it.
 */
#include "Setting/DatasetFiles.h"
#include "Setting/FDConnectionSettings.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QDir>

namespace {

class DatasetFiles : public IsolatedTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: the paths below are built on its home().
        IsolatedTest::SetUp();
        m_sqlFolder = home() + "/sql";
        FDConnectionSettings()->SetSQLFolderName(m_sqlFolder);
        m_connection.setDriverId("SQLite");
        m_connection.params().add("Database", home() + "/data.sqlite");
        m_connection.params().add("DriverID", "SQLite");
        m_connection.open();
        // 'dba' and 'DBA' differ only in letter case, so row order decides which one a search
        // finds. The NULL name is there to show that it does not match an empty text.
        Execute(R"(CREATE TABLE users (user_id INTEGER, user_name TEXT, dbaauth TEXT);
                   INSERT INTO users VALUES (1, 'sys', 'N'), (2, 'dba', 'Y'), (3, 'DBA', 'N'), (4, NULL, 'N'))");
        m_query.setName("QueryUsers");
    }
    void TearDown() override
    {
        // Closed from the inside out: the query, then the connection it runs on, then the
        // environment that holds the database file.
        m_query.close();
        m_connection.close();
        IsolatedTest::TearDown();
    }
    void Execute(const QString &sql) { ExecuteSql(m_connection, sql); }
    // Writes a file below the SQL folder.
    void WriteFile(const QString &relativePath, const QByteArray &content)
    {
        ::WriteFile(m_sqlFolder + "/" + relativePath, content);
    }
    // Counts lines by how they start, so "[exception]" finds each logged exception whatever its
    // text.
    static int Count(const LogCapture &log, const QString &prefix)
    {
        int n = 0;
        for (const QString &line : log.lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QString m_sqlFolder;
    Connection m_connection;
    Query m_query{&m_connection};
};

TEST_F(DatasetFiles, dbfind_without_rows_to_search_is_false_and_traces_nothing)
{
    LogCapture log;
    EXPECT_FALSE(DBFind(nullptr, "user_name", "dba"));
    EXPECT_FALSE(DBFind(&m_query, "user_name", "dba")); // not open
    m_query.setSql("SELECT * FROM users WHERE user_id < 0");
    m_query.open();
    EXPECT_FALSE(DBFind(&m_query, "no_such_column", "dba")); // empty: not even the column is looked at
    EXPECT_TRUE(log.lines().isEmpty()) << log.all().toStdString();
}

TEST_F(DatasetFiles, dbfind_moves_to_the_first_row_equal_ignoring_case_and_traces_the_search)
{
    m_query.setSql("SELECT * FROM users ORDER BY user_id");
    ResultSet &rows = m_query.open();
    LogCapture log;
    ASSERT_TRUE(DBFind(&m_query, "USER_NAME", "DBA"));
    // Rows count from 0, so user 2 ('dba') is row 1 and user 3 ('DBA') is row 2. The earlier row
    // wins even though the later one has the exact spelling.
    EXPECT_EQ(rows.currentRow(), 1);
    // The whole list is compared, so an extra, missing or moved line fails too. The column is
    // traced as the caller wrote it, not as the table spells it.
    EXPECT_EQ(log.lines(), (QStringList{"[enter] DBFind()", "[property] ds->DataSet->Name = QueryUsers",
                                        "[message] col: USER_NAME", "[message] value: DBA",
                                        "[message] InDBFind: 1", "[exit] DBFind()"}));

    // A number is compared as its text.
    ASSERT_TRUE(DBFind(&m_query, "user_id", 3));
    EXPECT_EQ(rows.currentRow(), 2);
}

TEST_F(DatasetFiles, dbfind_without_a_match_keeps_the_current_row)
{
    m_query.setSql("SELECT * FROM users ORDER BY user_id");
    ResultSet &rows = m_query.open();
    // Row 2 is neither the first nor the last of the four, so a search that left the cursor at
    // either end would show.
    rows.setCurrentRow(2);
    // A null value cannot be turned into text and finds nothing, not even the user whose name is
    // NULL.
    const struct
    {
        QVariant value;
        QString traced;
    } cases[] = {
        {"nobody", "[message] value: nobody"},
        {"", "[message] value:"}, // the null user_name is not an empty one
        {QVariant(), "[message] Could not convert value to String"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(DBFind(&m_query, "user_name", c.value)) << c.traced.toStdString();
        EXPECT_EQ(rows.currentRow(), 2);
        EXPECT_TRUE(log.lines().contains(c.traced)) << log.all().toStdString();
        EXPECT_TRUE(log.lines().contains("[exit] DBFind()"));
    }
}

TEST_F(DatasetFiles, dbfind_searches_rows_not_fetched_yet)
{
    Execute("CREATE TABLE numbers (n INTEGER, name TEXT)");
    // Makes 1000 rows, 0 to 999, so the row named "row 900" is also the one at index 900.
    Execute("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 999) "
            "INSERT INTO numbers SELECT i, 'row ' || i FROM c");
    m_query.setSql("SELECT * FROM numbers ORDER BY n");
    ResultSet &rows = m_query.open();
    // Guards the test itself: if row 900 had been fetched already, finding it would prove nothing.
    ASSERT_LT(rows.rowCount(), 900);
    ASSERT_TRUE(DBFind(&m_query, "name", "ROW 900"));
    EXPECT_EQ(rows.currentRow(), 900);
    // The last name is "row 999", so this search has to fetch everything before it can give up.
    EXPECT_FALSE(DBFind(&m_query, "name", "row 1000"));
    EXPECT_TRUE(rows.allFetched());
}

TEST_F(DatasetFiles, dbfind_on_an_unknown_column_throws_and_leaves_no_nesting_behind)
{
    m_query.setSql("SELECT * FROM users");
    m_query.open();
    {
        LogCapture log;
        EXPECT_THROW((void)DBFind(&m_query, "nope", "dba"), Exception);
        EXPECT_TRUE(log.contains("InDBFind: 1"));
        // The exception leaves DBFind() before the closing trace line is written.
        EXPECT_FALSE(log.contains("[exit] DBFind()"));
    }
    LogCapture log;
    EXPECT_TRUE(DBFind(&m_query, "user_name", "dba"));
    // Still 1 and not 2: the failed search has taken its own level off the nesting count.
    EXPECT_TRUE(log.contains("InDBFind: 1")) << log.all().toStdString();
}

TEST_F(DatasetFiles, load_query_sql_takes_the_whole_file_as_the_statement)
{
    const QByteArray sql = "-- the users by name\nSELECT user_name\n  FROM users\n ORDER BY user_name DESC\n";
    WriteFile("DMTest/QueryUsers.sql", sql);
    LogCapture log;
    LoadQuerySQL("DMTest", &m_query);
    EXPECT_EQ(m_query.sql(), QString::fromUtf8(sql));
    // SQLite compares capitals before small letters and NULL as the lowest value, so in descending
    // order "sys" leads, followed by "dba", "DBA" and NULL.
    EXPECT_EQ(m_query.open().text(0, 0), "sys");
    EXPECT_TRUE(log.contains("[property] QueryUsers = -- the users by name")) << log.all().toStdString();
    EXPECT_TRUE(log.contains("[property] file = " + m_sqlFolder + "/DMTest/QueryUsers.sql"));
    EXPECT_EQ(Count(log, "[exception]"), 0);
}

TEST_F(DatasetFiles, load_query_sql_without_its_file_leaves_an_empty_statement_that_fails_to_open)
{
    const struct
    {
        QString sqlFolder;
        QString lookedFor;
    } cases[] = {
        {home() + "/sql", home() + "/sql/DMTest/QueryUsers.sql"},
        {"", "/DMTest/QueryUsers.sql"}, // from the root folder
    };
    for (const auto &c : cases) {
        FDConnectionSettings()->SetSQLFolderName(c.sqlFolder);
        // A working statement is set first, to show that a missing file clears it; otherwise the
        // query would quietly run the old one.
        m_query.setSql("SELECT * FROM users");
        LogCapture log;
        LoadQuerySQL("DMTest", &m_query);
        EXPECT_TRUE(m_query.sql().isEmpty());
        EXPECT_TRUE(log.contains("[property] file = " + c.lookedFor)) << log.all().toStdString();
        EXPECT_EQ(Count(log, "[exception]"), 0); // a missing file is not an error
        EXPECT_THROW(m_query.open(), DataError);
    }
    // A null query is accepted; the check is just that the call returns.
    LoadQuerySQL("DMTest", nullptr);
}

TEST_F(DatasetFiles, load_query_sql_logs_a_file_it_cannot_read)
{
    // Here something does exist at the path but cannot be read as a file. Unlike a missing file,
    // that logs one exception, and the old statement is cleared all the same.
    QDir().mkpath(m_sqlFolder + "/DMTest/QueryUsers.sql"); // a folder where the file should be
    m_query.setSql("SELECT * FROM users");
    LogCapture log;
    LoadQuerySQL("DMTest", &m_query);
    EXPECT_TRUE(m_query.sql().isEmpty());
    EXPECT_EQ(Count(log, "[exception]"), 1) << log.all().toStdString();
}

TEST_F(DatasetFiles, load_field_labels_sets_the_columns_the_file_names_and_keeps_the_others)
{
    // "User_Name" differs from the column in letter case, "user_id" stands only in a section that
    // is not read, and "missing" matches no column. The comma checks that a label is taken as one
    // text and not split into a list.
    WriteFile("DMTest/QueryUsers_Labels.ini",
              "[Other]\nuser_id=Not this one\n"
              "[Labels]\nUser_Name=Name, as typed\ndbaauth=DBA\nmissing=Nothing\n");
    m_query.setSql("SELECT user_id, user_name, dbaauth FROM users");
    ResultSet &rows = m_query.open();
    // A label set beforehand must survive, because [Labels] has no entry for user_id.
    rows.fields()[0].displayLabel = "ID";
    LogCapture log;
    LoadFieldLabels("DMTest", &m_query);
    QStringList labels;
    for (const Field &f : rows.fields())
        labels << f.displayLabel;
    EXPECT_EQ(labels, (QStringList{"ID", "Name, as typed", "DBA"}));
    EXPECT_TRUE(log.contains("[property] file = " + m_sqlFolder + "/DMTest/QueryUsers_Labels.ini"));
}

TEST_F(DatasetFiles, load_field_labels_without_a_file_or_an_open_result_changes_nothing)
{
    m_query.setSql("SELECT user_id, user_name FROM users");
    LoadFieldLabels("DMTest", &m_query); // closed, no file
    ResultSet &rows = m_query.open();
    LogCapture log;
    LoadFieldLabels("DMTest", &m_query);
    EXPECT_EQ(rows.fields()[1].displayLabel, "user_name");
    EXPECT_EQ(Count(log, "[exception]"), 0);

    WriteFile("DMTest/QueryUsers_Labels.ini", "[Labels]\nuser_name=Name\n");
    // Now the file exists but there is no open result to put the labels on, and they are not kept
    // for the next one.
    m_query.close();
    LoadFieldLabels("DMTest", &m_query);
    LoadFieldLabels("DMTest", nullptr);
    EXPECT_EQ(m_query.open().fields()[1].displayLabel, "user_name"); // a new result has its own labels
}

TEST_F(DatasetFiles, current_user_name_is_empty_unless_sql_anywhere_or_sql_server_answers)
{
    EXPECT_EQ(CurrentUserName(m_connection), ""); // SQLite has no users

    // The driver id alone is not enough: a connection that was never opened has no user name
    // either.
    Connection closed;
    closed.setDriverId("MSSQL");
    EXPECT_EQ(CurrentUserName(closed), "");

    // An "ASA" connection whose ODBC driver is SQLite's: "SELECT CURRENT USER" fails there.
    DriverManager &drivers = DriverManager::instance();
    // The driver manager is one shared instance, so the old name is remembered here and put back
    // at the end for the tests that follow.
    const QString asaDriver = drivers.odbcDriverName("ASA");
    drivers.setOdbcDriverName("ASA", "SQLite3");
    drivers.deactivate();
    Connection asa;
    asa.setDriverId("ASA");
    asa.params().add("ODBCAdvanced", "Database=" + home() + "/data.sqlite;StepAPI=1");
    // A failed open is caught and recorded as a failure, so that the lines that put the driver
    // name back still run.
    try {
        asa.open();
        LogCapture log;
        EXPECT_EQ(CurrentUserName(asa), "");
        EXPECT_EQ(Count(log, "[exception]"), 1) << log.all().toStdString();
    } catch (const DataError &e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    // The connection is closed before the driver setup it was opened with is changed again.
    asa.close();
    drivers.setOdbcDriverName("ASA", asaDriver);
    drivers.deactivate();
}

} // namespace

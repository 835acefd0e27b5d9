/*
 * Calls the ODBC catalogue functions on a new database in three settings and checks the rows,
 * their order and the errors. SetUp prepares the environment, the database and, where asked for,
 * an engine process, then connects and creates the same tables, indexes and view each time. The
 * tests share one statement handle: the helpers close its cursor, call a catalogue function and
 * pass the return code to result, which reads all the rows. Because of that sharing, a test that
 * changes a statement attribute sets it back before the statement is used for something else.
 */
#include "tests/standin/StandinOdbc.h"
#include "tests/support/EngineProcesses.h"
#include "tests/support/TestEnvironment.h"

#include "standin/DatabaseCreator.h"

#include <QDir>

#include <algorithm>

namespace {

using Rows = StandinOdbc::Rows;

// Where the database is served and which server the driver plays.
struct Place
{
    // Used as the suffix of the test's name, so it must be unique among the places.
    const char *label;
    bool sqlServer;
    // Looked at only when sqlServer is false.
    bool engine;
};

// The ANSI functions take their input text as non-const SQLCHAR pointers. The cast is for input
// arguments only: writing through the result would change a string literal.
SQLCHAR *text(const char *value)
{
    return reinterpret_cast<SQLCHAR *>(const_cast<char *>(value));
}

// The catalogue functions through the driver manager, ANSI forms; null arguments stay null.
class StandinCatalogueTest : public IsolatedTest, public ::testing::WithParamInterface<Place>
{
protected:
    // The order matters: the environment is set before any engine starts, the database file exists
    // before the engine is given it, and the engine is started before the connection asks for it
    // by name.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
        qputenv("QUILLON_STANDIN_MSSQL_DIR", (home() + "/mssql").toLocal8Bit());
        std::string attributes;
        if (GetParam().sqlServer) {
            attributes = "DriverName=SQL Server Native Client 11.0;SERVER=(local);DATABASE=master;"
                         "Trusted_Connection=Yes";
            // The fields start with the values for the other server, so this branch has to replace
            // all four.
            owner = "dbo";
            systemOwner = "sys";
            catalog = "master";
            systemTable = "systable";
        } else {
            QDir().mkpath(home() + "/data");
            const std::string file = (home() + "/data/cat.db").toStdString();
            standin::DatabaseCreator::create(file, "dba", "sql");
            attributes = "DriverName=SQL Anywhere 17;UID=dba;PWD=sql;DBF=" + file;
            if (GetParam().engine) {
                engines.start("dbeng17", {"-n", "catsrv", QString::fromStdString(file)}, "catsrv");
                // The same name that was given to the engine with -n above.
                attributes += ";ENG=catsrv";
            }
        }
        // A failed ASSERT in SetUp makes the framework skip the test body, but TearDown still
        // runs.
        ASSERT_TRUE(odbc.connect(attributes)) << odbc.error().message;
        // The tables are chosen for the edge cases. orderXline differs from order_line only where
        // "_" acts as a wildcard, and it has no key; order_line has a key of two columns; the view
        // shares two columns with customer.
        for (const char *sql : {
                 "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                 "joined TIMESTAMP, balance NUMERIC(10,2) DEFAULT 0)",
                 // The key's order differs from the columns' order.
                 "CREATE TABLE order_line (order_id INTEGER NOT NULL, line_no INTEGER NOT NULL, "
                 "item CHAR(20), PRIMARY KEY (line_no, order_id))",
                 "CREATE TABLE orderXline (x INTEGER)",
                 "CREATE UNIQUE INDEX customer_name ON customer (name)",
                 "CREATE INDEX customer_joined ON customer (joined DESC)",
                 "CREATE VIEW big_customer AS SELECT id, name FROM customer WHERE balance > 100",
             })
            ASSERT_TRUE(odbc.execute(sql)) << sql << ": " << odbc.error().message;
    }
    void TearDown() override
    {
        // The engines stop first, while the directories and variables they were started with are
        // still in place.
        engines.stopAll();
        qunsetenv("QUILLON_STANDIN_RUNTIME_DIR");
        qunsetenv("QUILLON_STANDIN_MSSQL_DIR");
        IsolatedTest::TearDown();
    }

    // Reads the result of a catalogue call; fails the test when the call failed.
    Rows result(SQLRETURN returned)
    {
        EXPECT_TRUE(SQL_SUCCEEDED(returned))
            << StandinOdbc::diagnostics(SQL_HANDLE_STMT, odbc.stmt()).message;
        // EXPECT does not end the function, and ASSERT cannot be used where a value is returned,
        // so a failed call needs this return. The empty rows cannot make a test pass by accident,
        // as the failure is already recorded.
        if (!SQL_SUCCEEDED(returned))
            return {};
        auto rows = odbc.readResult();
        EXPECT_TRUE(rows) << odbc.error().message;
        return rows.value_or(Rows{});
    }
    // A null argument sets no condition, while an empty string is a value of its own that the
    // enumerating calls depend on. The two must therefore not be merged here.
    Rows tables(const char *catalogName, const char *schema, const char *table, const char *types)
    {
        // A catalogue function fails on a statement whose cursor is still open; closing when none
        // is open does no harm.
        SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
        return result(SQLTables(odbc.stmt(), catalogName ? text(catalogName) : nullptr, SQL_NTS,
                                schema ? text(schema) : nullptr, SQL_NTS, table ? text(table) : nullptr,
                                SQL_NTS, types ? text(types) : nullptr, SQL_NTS));
    }
    Rows columns(const char *table, const char *column = nullptr)
    {
        SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
        // Catalogue and schema are always left open, so only the table and column patterns narrow
        // the result.
        return result(SQLColumns(odbc.stmt(), nullptr, 0, nullptr, 0, text(table), SQL_NTS,
                                 column ? text(column) : nullptr, SQL_NTS));
    }
    // TABLE_NAME of each row whose schema is the user tables' owner.
    std::vector<std::string> userTableNames(const Rows &rows) const
    {
        // Keeps the order of the rows, so callers check the sorting as well. The system owner's
        // rows drop out, and a null name shows up as text instead of being lost.
        std::vector<std::string> names;
        for (const auto &row : rows)
            if (row[1] == owner)
                names.push_back(row[2].value_or("<null>"));
        return names;
    }
    // Only the SQL Server place has catalogues; elsewhere the cell must be null, which is not the
    // same as an empty string.
    std::optional<std::string> catalogCell() const
    {
        return GetParam().sqlServer ? std::optional<std::string>(catalog) : std::nullopt;
    }

    EngineProcesses engines;
    StandinOdbc odbc;
    std::string owner = "dba";
    std::string systemOwner = "SYS";
    std::string catalog;
    std::string systemTable = "SYSTABLE";
};

TEST_P(StandinCatalogueTest, tables_lists_user_tables_views_and_the_catalogue_views_in_odbc_order)
{
    const Rows rows = tables(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(odbc.columnNames(),
              (std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}));
    using Row = std::vector<std::optional<std::string>>;
    // Compares whole rows, so a null in the wrong cell counts as a mismatch.
    auto has = [&rows](const Row &wanted) {
        return std::find(rows.begin(), rows.end(), wanted) != rows.end();
    };
    EXPECT_TRUE(has({catalogCell(), owner, "customer", "TABLE", std::nullopt}));
    EXPECT_TRUE(has({catalogCell(), owner, "big_customer", "VIEW", std::nullopt}));
    EXPECT_TRUE(has({catalogCell(), systemOwner, systemTable, "SYSTEM TABLE", std::nullopt}));
    // Ordered by type, then owner and name, as the database compares names: without regard to case.
    std::vector<std::string> order;
    // Lower case matters for the check below: "_" sorts before "x" but after "X", so without it
    // orderXline would have to come before order_line.
    for (const auto &row : rows)
        order.push_back(QString::fromStdString(row[3].value_or("") + "/" + row[1].value_or("") + "/" +
                                               row[2].value_or(""))
                            .toLower()
                            .toStdString());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The view comes last although its name sorts first, because the type is compared before the
    // name.
    EXPECT_EQ(userTableNames(rows),
              (std::vector<std::string>{"customer", "order_line", "orderXline", "big_customer"}));
}

TEST_P(StandinCatalogueTest, tables_honours_patterns_escapes_and_the_type_list)
{
    struct Case
    {
        const char *schema;
        const char *table;
        const char *types;
        std::vector<std::string> names;
    };
    // Gives "d%" for both dba and dbo. It must outlive the cases, which keep only a pointer to its
    // characters.
    const std::string ownerPattern = owner.substr(0, 1) + "%";
    // Patterns ignore letter case, so CUST% finds customer, though not big_customer, which merely
    // ends that way. A bare "_" matches the X of orderXline, and "\\_" does not. Types may be
    // listed with or without quotes. The SYSTEM TABLE case is empty because userTableNames drops
    // the system owner's rows. Quotes and semicolons in a name are plain characters that match no
    // table.
    const std::vector<Case> cases = {
        {nullptr, "CUST%", nullptr, {"customer"}},
        {nullptr, "order_line", nullptr, {"order_line", "orderXline"}},
        {nullptr, "order\\_line", nullptr, {"order_line"}},
        {ownerPattern.c_str(), "%customer", "'VIEW'", {"big_customer"}},
        {nullptr, nullptr, "TABLE, 'VIEW'", {"customer", "order_line", "orderXline", "big_customer"}},
        {nullptr, "%", "SYSTEM TABLE", {}},
        {"nobody", nullptr, nullptr, {}},
        {nullptr, "x' OR '1'='1", nullptr, {}},
        {nullptr, "customer\"; DROP TABLE customer; --", nullptr, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(userTableNames(tables(nullptr, c.schema, c.table, c.types)), c.names)
            << (c.table ? c.table : "") << " / " << (c.types ? c.types : "");
    EXPECT_EQ(odbc.scalar("SELECT count(*) FROM customer"), "0"); // still there

    // With SQL_ATTR_METADATA_ID on, names are identifiers: "_" and "%" are themselves.
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0);
    // Upper case still finds the table, but orderXline no longer matches.
    EXPECT_EQ(userTableNames(tables(nullptr, nullptr, "ORDER_LINE", nullptr)),
              (std::vector<std::string>{"order_line"}));
    EXPECT_TRUE(userTableNames(tables(nullptr, nullptr, "order%", nullptr)).empty());
    // Switched off again so that "sys%" below works as a pattern.
    SQLSetStmtAttr(odbc.stmt(), SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0);

    const Rows system = tables(nullptr, nullptr, "sys%", "SYSTEM TABLE");
    // A lower bound, so further system views do not break the test.
    EXPECT_GE(system.size(), 9u);
    for (const auto &row : system)
        EXPECT_EQ(row[1], systemOwner);
}

TEST_P(StandinCatalogueTest, tables_enumerates_types_owners_and_catalogues)
{
    // The index counts from 0, while ODBC numbers its result columns from 1.
    auto column = [](const Rows &rows, std::size_t index) {
        std::vector<std::string> values;
        for (const auto &row : rows)
            values.push_back(row[index].value_or("<null>"));
        return values;
    };
    // With the special value in one argument and empty strings in the others, SQLTables lists the
    // distinct types, owners or catalogues in place of tables. Each call fills one column, which
    // is the one read here.
    EXPECT_EQ(column(tables("", "", "", SQL_ALL_TABLE_TYPES), 3),
              (std::vector<std::string>{"SYSTEM TABLE", "TABLE", "VIEW"}));
    const auto owners = column(tables("", SQL_ALL_SCHEMAS, "", nullptr), 1);
    EXPECT_NE(std::find(owners.begin(), owners.end(), owner), owners.end());
    EXPECT_NE(std::find(owners.begin(), owners.end(), systemOwner), owners.end());
    const auto catalogs = column(tables(SQL_ALL_CATALOGS, "", "", nullptr), 0);
    // Without catalogues the result has no rows at all, not one row with a null.
    EXPECT_EQ(catalogs,
              GetParam().sqlServer ? std::vector<std::string>{catalog} : std::vector<std::string>{});
}

TEST_P(StandinCatalogueTest, columns_describe_types_sizes_nullability_and_position)
{
    const Rows rows = columns("customer");
    const auto names = odbc.columnNames();
    // The names and cells are read by fixed index below, so a wrong count has to stop the test.
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(names[4], "DATA_TYPE");
    EXPECT_EQ(names[16], "ORDINAL_POSITION");
    EXPECT_EQ(names[17], "IS_NULLABLE");
    ASSERT_EQ(rows.size(), 4u);
    // name, DATA_TYPE, COLUMN_SIZE, DECIMAL_DIGITS, NULLABLE, COLUMN_DEF, SQL_DATA_TYPE,
    // SQL_DATETIME_SUB, ORDINAL_POSITION, IS_NULLABLE
    using Cells = std::vector<std::optional<std::string>>;
    // The type codes are those of ODBC: 4 is SQL_INTEGER, -9 SQL_WVARCHAR, 2 SQL_NUMERIC and 93
    // SQL_TYPE_TIMESTAMP. For the timestamp, SQL_DATA_TYPE holds the general code 9 and
    // SQL_DATETIME_SUB the 3 that completes it. Its size of 23 is 19 characters up to the seconds,
    // a point and three digits. The column id is not nullable although it is declared without NOT
    // NULL, because it is the primary key.
    const std::vector<Cells> expected = {
        {"id", "4", "10", "0", "0", std::nullopt, "4", std::nullopt, "1", "NO"},
        {"name", "-9", "40", std::nullopt, "0", std::nullopt, "-9", std::nullopt, "2", "NO"},
        {"joined", "93", "23", "3", "1", std::nullopt, "9", "3", "3", "YES"},
        {"balance", "2", "10", "2", "1", "0", "2", std::nullopt, "4", "YES"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &row = rows[i];
        EXPECT_EQ(row[0], catalogCell());
        EXPECT_EQ(row[1], owner);
        EXPECT_EQ(row[2], "customer");
        EXPECT_EQ(
            (Cells{row[3], row[4], row[6], row[8], row[10], row[12], row[13], row[14], row[16], row[17]}),
            expected[i]);
    }
    EXPECT_EQ(rows[1][15], "80"); // CHAR_OCTET_LENGTH: two octets a character

    // Both arguments are patterns and ignore case; joined is the only column of customer that
    // begins with j.
    const Rows joined = columns("cust%", "J%");
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0][3], "joined");
    // A view is described like a table, with its columns in the order of its SELECT.
    const Rows view = columns("big_customer");
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view[1][3], "name");
    EXPECT_TRUE(columns("x' OR 1=1 --").empty());
}

TEST_P(StandinCatalogueTest, primary_keys_statistics_and_special_columns_follow_the_keys)
{
    // Gives "column:position in the key" for each row, so both the order and KEY_SEQ are checked.
    auto keys = [this](const char *table) {
        SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
        std::vector<std::string> found;
        for (const auto &row :
             result(SQLPrimaryKeys(odbc.stmt(), nullptr, 0, nullptr, 0, text(table), SQL_NTS)))
            found.push_back(row[3].value_or("") + ":" + row[4].value_or(""));
        return found;
    };
    // The order comes from the PRIMARY KEY clause; by the order of the columns, order_id would be
    // first.
    EXPECT_EQ(keys("order_line"), (std::vector<std::string>{"line_no:1", "order_id:2"}));
    EXPECT_EQ(keys("CUSTOMER"), (std::vector<std::string>{"id:1"}));
    // A table without a key gives an empty result, not an error.
    EXPECT_TRUE(keys("orderXline").empty());
    EXPECT_TRUE(keys("order%").empty()); // an ordinary argument, not a pattern

    // Joins index name, NON_UNIQUE, column and sort direction; "customer_joined:1:joined:D" is
    // thus a non-unique, descending index on joined.
    auto indexes = [this](SQLUSMALLINT unique) {
        SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
        std::vector<std::string> found;
        for (const auto &row : result(SQLStatistics(odbc.stmt(), nullptr, 0, nullptr, 0, text("customer"),
                                                    SQL_NTS, unique, SQL_QUICK)))
            found.push_back(row[5].value_or("") + ":" + row[3].value_or("") + ":" + row[8].value_or("") +
                            ":" + row[9].value_or(""));
        return found;
    };
    EXPECT_EQ(indexes(SQL_INDEX_UNIQUE), (std::vector<std::string>{"customer_name:0:name:A"}));
    // Unique indexes come before the others. The primary key id has no entry in either list.
    EXPECT_EQ(indexes(SQL_INDEX_ALL),
              (std::vector<std::string>{"customer_name:0:name:A", "customer_joined:1:joined:D"}));

    // Joins column name, DATA_TYPE and PSEUDO_COLUMN, where 1 marks an ordinary column and 2 a
    // pseudo-column.
    auto bestRowid = [this](const char *table) {
        SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
        std::vector<std::string> found;
        for (const auto &row :
             result(SQLSpecialColumns(odbc.stmt(), SQL_BEST_ROWID, nullptr, 0, nullptr, 0, text(table),
                                      SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE)))
            found.push_back(row[1].value_or("") + ":" + row[2].value_or("") + ":" + row[7].value_or(""));
        return found;
    };
    EXPECT_EQ(bestRowid("order_line"), (std::vector<std::string>{"line_no:4:1", "order_id:4:1"}));
    // With no key to identify a row, SQLite's own rowid is offered, as a SQL_BIGINT (-5).
    EXPECT_EQ(bestRowid("orderXline"), (std::vector<std::string>{"rowid:-5:2"}));

    SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
    // Called directly, since result would record the expected error as a failure. The diagnostics
    // must be read before the next call on this statement, which would clear them.
    EXPECT_EQ(SQLPrimaryKeys(odbc.stmt(), nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(StandinOdbc::diagnostics(SQL_HANDLE_STMT, odbc.stmt()).sqlState, "HY009");
}

TEST_P(StandinCatalogueTest, a_catalogue_result_serves_block_cursors_and_bound_columns)
{
    SQLHSTMT stmt = odbc.stmt();
    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, text("%"), SQL_NTS, text("TABLE"), SQL_NTS)));
    // Ten rows of 64 bytes. The row count must agree with SQL_ATTR_ROW_ARRAY_SIZE below, and the
    // size of one row is passed to SQLBindCol both as the buffer length and as the step from one
    // row to the next.
    SQLCHAR names[10][64] = {};
    SQLLEN lengths[10] = {};
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindCol(stmt, 3, SQL_C_CHAR, names, sizeof names[0], lengths)));
    // Three tables go into a block of ten, so one fetch returns them all and sets fetched to 3;
    // the entries after that are not filled.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0)));
    std::vector<std::string> found;
    for (SQLULEN i = 0; i < fetched; ++i)
        found.emplace_back(reinterpret_cast<const char *>(names[i]));
    EXPECT_EQ(found, (std::vector<std::string>{"customer", "order_line", "orderXline"}));
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
    // The statement outlives these local arrays, so the binding and the pointer to fetched must be
    // removed before the test returns. The array size goes back to 1 for the single-row reads that
    // follow.
    SQLFreeStmt(stmt, SQL_UNBIND);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    // The statement runs SQL again afterwards.
    EXPECT_EQ(odbc.scalar("SELECT count(*) FROM order_line"), "0");
}

TEST_P(StandinCatalogueTest, type_info_lists_the_driver_types_with_a_timestamp_that_keeps_milliseconds)
{
    SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
    const Rows all = result(SQLGetTypeInfo(odbc.stmt(), SQL_ALL_TYPES));
    EXPECT_EQ(odbc.columnNames().size(), 19u);
    std::vector<int> types;
    // Converted to numbers because the codes can be negative: as text, "-9" and "-5" would sort
    // the wrong way round.
    for (const auto &row : all)
        types.push_back(std::stoi(row[1].value_or("0")));
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    for (int type : {SQL_INTEGER, SQL_BIGINT, SQL_DOUBLE, SQL_NUMERIC, SQL_WVARCHAR, SQL_TYPE_TIMESTAMP})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;

    SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
    // Asking for one type must return that type alone, which the size check confirms.
    const Rows timestamp = result(SQLGetTypeInfo(odbc.stmt(), SQL_TYPE_TIMESTAMP));
    ASSERT_EQ(timestamp.size(), 1u);
    EXPECT_EQ(timestamp[0][0], GetParam().sqlServer ? "datetime" : "timestamp");
    EXPECT_EQ(timestamp[0][2], "23"); // COLUMN_SIZE
    EXPECT_EQ(timestamp[0][3], "'");  // LITERAL_PREFIX
    EXPECT_EQ(timestamp[0][14], "3"); // MAXIMUM_SCALE
    // The general code and its subcode again, the same pair that SQLColumns reports for the column
    // joined.
    EXPECT_EQ((std::vector{timestamp[0][15], timestamp[0][16]}),
              (std::vector<std::optional<std::string>>{"9", "3"}));

    SQLFreeStmt(odbc.stmt(), SQL_CLOSE);
    // A type the driver does not offer gives an empty result; the call itself succeeds.
    EXPECT_TRUE(result(SQLGetTypeInfo(odbc.stmt(), SQL_GUID)).empty());
}

TEST_P(StandinCatalogueTest, get_functions_reports_what_the_driver_implements)
{
    for (SQLUSMALLINT function :
         {SQL_API_SQLTABLES, SQL_API_SQLCOLUMNS, SQL_API_SQLPRIMARYKEYS, SQL_API_SQLSTATISTICS,
          SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLGETTYPEINFO, SQL_API_SQLEXECDIRECT, SQL_API_SQLFETCHSCROLL}) {
        // Starts as the opposite of the expected answer, so a call that succeeds without setting
        // it is noticed. The loop below does the same the other way round.
        SQLUSMALLINT supported = SQL_FALSE;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(odbc.dbc(), function, &supported)));
        EXPECT_EQ(supported, SQL_TRUE) << function;
    }
    for (SQLUSMALLINT function : {SQL_API_SQLPROCEDURES, SQL_API_SQLFOREIGNKEYS, SQL_API_SQLSETPOS}) {
        SQLUSMALLINT supported = SQL_TRUE;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(odbc.dbc(), function, &supported)));
        EXPECT_EQ(supported, SQL_FALSE) << function;
    }
    // This form answers for all functions at once, with one bit for each function number, which
    // SQL_FUNC_EXISTS picks out.
    SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetFunctions(odbc.dbc(), SQL_API_ODBC3_ALL_FUNCTIONS, bitmap)));
    EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLTABLES));
    EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLALLOCHANDLE));
    EXPECT_FALSE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLPROCEDURECOLUMNS));
}

// Every test above runs once in each place. There is no SQL Server place with an engine, because
// SetUp starts engines only in its other branch.
INSTANTIATE_TEST_SUITE_P(Places, StandinCatalogueTest,
                         ::testing::Values(Place{"anywhere_in_process", false, false},
                                           Place{"anywhere_in_an_engine", false, true},
                                           Place{"sql_server", true, false}),
                         [](const auto &place) { return std::string(place.param.label); });

} // namespace

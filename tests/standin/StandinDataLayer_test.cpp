/*
 * Drives the data-access layer end to end against an ODBC driver library and a database file
 * created for the run. The fixture registers the library under a driver ID; a test then fills in
 * connection parameters, opens the connection, runs Query objects on it and reads the ResultSet,
 * or passes the connection's backend to the Catalogue functions. The registered driver names and
 * the environment variables belong to the whole process, so each is put back or unset after use.
 */
#include "tests/standin/StandinOdbc.h"
#include "tests/support/TestEnvironment.h"

#include "platform/data/Catalogue.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "standin/DatabaseCreator.h"

#include <QDir>

#include <algorithm>

namespace {

// The road the program takes: the data-access layer's ODBC backend with driver "ASA", the ODBC
// driver named by the library's path and the personality passed in ODBCAdvanced.
class StandinDataLayerTest : public IsolatedTest
{
protected:
    // Each step after the base SetUp builds on home(). The old driver name has to be read before
    // setOdbcDriverName() replaces it, or TearDown would have nothing to restore.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
        previousName = DriverManager::instance().odbcDriverName("ASA");
        DriverManager::instance().setOdbcDriverName("ASA", QString::fromStdString(StandinOdbc::driverPath()));
        file = home() + "/t.db";
        standin::DatabaseCreator::create(file.toStdString(), "dba", "sql");
    }
    void TearDown() override
    {
        DriverManager::instance().setOdbcDriverName("ASA", previousName);
        qunsetenv("QUILLON_STANDIN_RUNTIME_DIR");
        IsolatedTest::TearDown();
    }

    QString previousName;
    QString file;
};

TEST_F(StandinDataLayerTest, the_odbc_backend_connects_by_path_and_reads_typed_results)
{
    Connection connection;
    connection.setDriverId(QStringLiteral("ASA"));
    connection.params().set(QStringLiteral("User_Name"), QStringLiteral("dba"));
    connection.params().set(QStringLiteral("Password"), QStringLiteral("sql"));
    connection.params().set(QStringLiteral("DatabaseFile"), file);
    connection.params().set(QStringLiteral("ODBCAdvanced"), QStringLiteral("DriverName=SQL Anywhere 12"));
    ASSERT_NO_THROW(connection.open());

    Query create;
    create.setConnection(&connection);
    create.setSql(
        QStringLiteral("CREATE TABLE \"trvnta30_systab\" (\"row_id\" INTEGER DEFAULT AUTOINCREMENT, "
                       "\"table_name\" CHAR(128) NOT NULL, \"object_type\" INTEGER NULL, "
                       "PRIMARY KEY(\"row_id\"))"));
    ASSERT_NO_THROW(create.execute());
    Query insert;
    insert.setConnection(&connection);
    // The INSERT leaves row_id out so that DEFAULT AUTOINCREMENT supplies it. The name travels as
    // a parameter, so its apostrophe needs no doubling in the SQL text, and its non-ASCII letter
    // tests the text conversion in both directions.
    insert.setSql(
        QStringLiteral("INSERT INTO trvnta30_systab (table_name, object_type) VALUES (:name, :type)"));
    insert.setParam(QStringLiteral("name"), QStringLiteral("Zoë's"));
    insert.setParam(QStringLiteral("type"), 3, FieldType::Integer);
    EXPECT_EQ(insert.execute(), 1);
    connection.commit();

    Query exists;
    exists.setConnection(&connection);
    exists.setSql(
        QStringLiteral("SELECT * FROM sys.systable WHERE table_type = 'BASE' AND table_name = :name"));
    exists.setParam(QStringLiteral("name"), QStringLiteral("trvnta30_systab"));
    ResultSet &tables = exists.open();
    tables.fetchAll();
    EXPECT_EQ(tables.rowCount(), 1);

    Query rows;
    rows.setConnection(&connection);
    rows.setSql(QStringLiteral("SELECT row_id, table_name, object_type FROM \"dba\".\"trvnta30_systab\""));
    ResultSet &result = rows.open();
    result.fetchAll();
    ASSERT_EQ(result.rowCount(), 1);
    // The declared INTEGER must arrive as a typed field and not as text. In the reads below the
    // row comes first and the column second, both from zero: text(0, 1) is table_name and value(0,
    // 2) is object_type, bound above as 3.
    EXPECT_EQ(result.fields().at(0).type, FieldType::Integer);
    EXPECT_EQ(result.text(0, 1), QStringLiteral("Zoë's"));
    EXPECT_EQ(result.value(0, 2).toInt(), 3);

    Query wrong;
    wrong.setConnection(&connection);
    wrong.setSql(QStringLiteral("SELECT * FROM nowhere"));
    // Reaching ADD_FAILURE() means that open() did not throw. The driver's SQLSTATE, 42S02 for an
    // unknown table, and the table name in its message must both survive the translation into
    // DataError.
    try {
        wrong.open();
        ADD_FAILURE();
    } catch (const DataError &error) {
        EXPECT_EQ(error.sqlState(), QStringLiteral("42S02"));
        EXPECT_TRUE(error.message().contains(QStringLiteral("nowhere")));
    }
    connection.close();
}

// The schema browser's road on both personalities: the catalogue functions through the data layer.
TEST_F(StandinDataLayerTest, the_catalogue_lists_owners_tables_views_system_tables_and_keys)
{
    // What differs between the two runs. The parameters are "name=value" lines, owner is the
    // schema expected for a table the test creates, and systemOwner the schema expected for system
    // tables.
    struct Personality
    {
        QString driverId;
        QStringList parameters;
        QString owner;
        QString systemOwner;
    };
    // Both driver IDs lead to the same library here; the DriverName inside ODBCAdvanced selects
    // the personality. The directory variable has to be set before the MSSQL connection opens.
    qputenv("QUILLON_STANDIN_MSSQL_DIR", (home() + "/mssql").toLocal8Bit());
    const QString previousMssql = DriverManager::instance().odbcDriverName("MSSQL");
    DriverManager::instance().setOdbcDriverName("MSSQL", QString::fromStdString(StandinOdbc::driverPath()));
    const Personality personalities[] = {
        {"ASA",
         {"User_Name=dba", "Password=sql", "DatabaseFile=" + file, "ODBCAdvanced=DriverName=SQL Anywhere 17"},
         "dba",
         "SYS"},
        {"MSSQL",
         {"Server=(local)", "Database=master", "OSAuthent=Yes",
          "ODBCAdvanced=DriverName=SQL Server Native Client 11.0"},
         "dbo",
         "sys"},
    };
    for (const Personality &personality : personalities) {
        SCOPED_TRACE(personality.driverId.toStdString());
        Connection connection;
        connection.setDriverId(personality.driverId);
        // Each line is split at its first equals sign, since a value may hold another:
        // "ODBCAdvanced=DriverName=SQL Anywhere 17" gives the name "ODBCAdvanced" and the value
        // "DriverName=SQL Anywhere 17".
        for (const QString &line : personality.parameters)
            connection.params().add(line.section('=', 0, 0), line.section('=', 1));
        ASSERT_NO_THROW(connection.open());
        // The view selects from the table, so the table has to be created first.
        for (const char *sql : {"CREATE TABLE order_line (order_no INTEGER NOT NULL, line_no INTEGER NOT NULL, "
                                "note VARCHAR(40), PRIMARY KEY (order_no, line_no))",
                                "CREATE VIEW open_line AS SELECT order_no, note FROM order_line"}) {
            Query change(&connection);
            change.setSql(QString::fromLatin1(sql));
            ASSERT_NO_THROW(change.execute());
        }
        connection.commit();

        std::vector<CatalogueTable> tables;
        std::vector<CatalogueColumn> columns;
        // The results are kept outside the lambda for the checks below. A failing ASSERT inside it
        // leaves the lambda and not the test; columns then stays empty and the size check further
        // down ends the test.
        connection.run([&](ConnectionBackend &backend) {
            tables = Catalogue::Tables(backend);
            const auto table = std::find_if(tables.begin(), tables.end(),
                                            [](const CatalogueTable &t) { return t.name == "order_line"; });
            ASSERT_NE(table, tables.end());
            EXPECT_EQ(table->schema, personality.owner);
            EXPECT_EQ(table->type, CatalogueTable::Type::Table);
            columns = Catalogue::Columns(backend, *table);
        });
        const auto view = std::find_if(tables.begin(), tables.end(),
                                       [](const CatalogueTable &t) { return t.name == "open_line"; });
        ASSERT_NE(view, tables.end());
        EXPECT_EQ(view->type, CatalogueTable::Type::View);
        EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [&](const CatalogueTable &t) {
            return t.schema == personality.systemOwner && t.type == CatalogueTable::Type::SystemTable;
        }));
        ASSERT_EQ(columns.size(), 3U);
        EXPECT_EQ(columns[0].name, "order_no");
        // keySequence is the column's place in the primary key, counted from 1, with 0 for a
        // column outside it: order_no gives 1, line_no 2 and note 0.
        EXPECT_EQ(columns[0].keySequence, 1);
        EXPECT_EQ(columns[1].keySequence, 2);
        EXPECT_EQ(columns[2].keySequence, 0);
        EXPECT_EQ(columns[0].nullable, CatalogueColumn::Nullable::No);
        EXPECT_EQ(columns[2].nullable, CatalogueColumn::Nullable::Yes);
        // The declared length of VARCHAR(40) must show in the type text; the exact spelling of the
        // type may differ between the personalities.
        EXPECT_TRUE(columns[2].typeText().contains("40")) << columns[2].typeText().toStdString();
        connection.close();
    }
    DriverManager::instance().setOdbcDriverName("MSSQL", previousMssql);
    qunsetenv("QUILLON_STANDIN_MSSQL_DIR");
}

} // namespace

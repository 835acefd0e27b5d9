/*
 * Tests how a connection is described to the user: a short text with product, database, server and
 * user, and longer details. The text is checked with a table of cases built from a database kind,
 * the driver's own answers and the connection parameters, without any connection. The last test
 * takes a description from a real module before, during and after a connection.
 */
#include "database/DataSourceDescription.h"
#include "tests/support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace {

// An empty string stands for something the driver does not tell. The braces fill SourceInfo by
// position, so the arguments must keep the order of its fields.
SourceInfo Info(const char *product, const char *database = "", const char *server = "",
                const char *user = "", bool readOnly = false)
{
    return {product, database, server, user, readOnly};
}

struct DescriptionCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants each name once; hence "driver_s".
    const char *name;
    DatabaseKind kind;
    SourceInfo info;
    QStringList parameters;
    QString text;
};

class DescriptionText : public testing::TestWithParam<DescriptionCase>
{
};

TEST_P(DescriptionText, names_the_kind_and_what_the_driver_or_the_parameters_tell)
{
    const DescriptionCase &c = GetParam();
    const DataSourceDescription description(c.kind, c.info, ConnectionParameters::fromLines(c.parameters));
    EXPECT_EQ(description.Text(), c.text);
}

// The driver's answer goes before the parameters: "Server=ignored" loses to db.example.com. Gaps
// are filled from the parameters, so "/data/sales.db", "eng1" and "dba" give "sales on eng1 as
// dba"; SQL Anywhere drops the file's extension while SQLite keeps it. A part that nobody supplies
// disappears with its joining word or colon, as in "MariaDB through ODBC as bob". Kind None
// overrides whatever else is given.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DescriptionText,
    testing::Values(
        DescriptionCase{"sqlite_file_name_only",
                        DatabaseKind::SQLite,
                        Info("SQLite", "/home/ann/data/shop.sqlite"),
                        {"Database=/home/ann/data/shop.sqlite", "DriverID=SQLite"},
                        "SQLite: shop.sqlite"},
        DescriptionCase{"sqlite_read_only_from_the_parameters",
                        DatabaseKind::SQLite,
                        Info("SQLite", "/data/shop.sqlite"),
                        {"Database=/data/shop.sqlite", "DriverID=SQLite", "OpenMode=ReadOnly"},
                        "SQLite: shop.sqlite (read-only)"},
        DescriptionCase{"sqlite_read_only_as_the_driver_says",
                        DatabaseKind::SQLite,
                        Info("SQLite", "/data/shop.sqlite", "", "", true),
                        {"Database=/data/shop.sqlite"},
                        "SQLite: shop.sqlite (read-only)"},
        DescriptionCase{"sqlite_without_the_driver_s_answer",
                        DatabaseKind::SQLite,
                        {},
                        {"Database=/data/a b.db"},
                        "SQLite: a b.db"},
        DescriptionCase{"odbc_everything_from_the_driver",
                        DatabaseKind::Other,
                        Info("PostgreSQL", "shop", "db.example.com", "ann"),
                        {"DriverID=ODBC", "Server=ignored"},
                        "PostgreSQL through ODBC: shop on db.example.com as ann"},
        DescriptionCase{
            "odbc_driver_tells_nothing", DatabaseKind::Other, {}, {"DriverID=ODBC", "Database="}, "ODBC"},
        DescriptionCase{"odbc_without_a_database_name",
                        DatabaseKind::Other,
                        Info("MariaDB", "", "", "bob"),
                        {},
                        "MariaDB through ODBC as bob"},
        DescriptionCase{"anywhere_gaps_filled_from_the_parameters",
                        DatabaseKind::SQLAnywhere,
                        Info("SQL Anywhere"),
                        {"DatabaseFile=/data/sales.db", "Server=eng1", "User_Name=dba", "Password=sql"},
                        "SQL Anywhere: sales on eng1 as dba"},
        DescriptionCase{"sql_server_without_a_database",
                        DatabaseKind::MSSQL,
                        Info("", "", "(local)", "sa"),
                        {},
                        "SQL Server on (local) as sa"},
        DescriptionCase{"not_connected",
                        DatabaseKind::None,
                        Info("SQLite", "/a.db"),
                        {"Database=/a.db"},
                        "Not connected"}),
    [](const testing::TestParamInfo<DescriptionCase> &c) { return std::string(c.param.name); });

TEST(DescriptionDetails, give_a_file_s_full_path_and_otherwise_the_parameters_without_the_password)
{
    EXPECT_EQ(DataSourceDescription(DatabaseKind::SQLite, Info("SQLite", "/data/shop.sqlite"), {}).Details(),
              "/data/shop.sqlite");
    // The password stands in two places, as a parameter and inside ODBCAdvanced. The braces make
    // "x;y" one value, so masking only up to the semicolon would leave "y}" readable.
    const DataSourceDescription odbc(
        DatabaseKind::Other, Info("PostgreSQL"),
        ConnectionParameters::fromLines(
            {"DriverID=ODBC", "User_Name=ann", "Password=s3cret", "ODBCAdvanced=DSN=shop;PWD={x;y}"}));
    EXPECT_EQ(odbc.Details(), "DriverID=ODBC\nUser_Name=ann\nPassword=***\nODBCAdvanced=DSN=shop;PWD=***");
    // A description made from nothing has empty details, while its text for kind None is "Not
    // connected".
    EXPECT_EQ(DataSourceDescription().Details(), "");
}

class DescriptionOnSqlite : public ModuleOnSqlite
{
};

TEST_F(DescriptionOnSqlite, follows_the_module_s_connection_from_the_driver)
{
    // Must work on a module that has not been connected yet.
    EXPECT_FALSE(DataSourceDescription::Of(*m_module).IsConnected());
    Connect();
    const DataSourceDescription description = DataSourceDescription::Of(*m_module);
    EXPECT_EQ(description.Text(), "SQLite: data.sqlite");
    // Text shows only the file's name; the full path is left to the details.
    EXPECT_EQ(description.Details(), DatabaseFile());
    EXPECT_FALSE(description.IsReadOnly());
    m_module->ActionDatabaseDisconnectExecute();
    // Takes a new description, so nothing is claimed about whether the earlier one follows the
    // module.
    EXPECT_EQ(DataSourceDescription::Of(*m_module).Text(), "Not connected");
}

} // namespace

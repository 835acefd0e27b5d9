/*
 * Checks two decisions made on strings alone, with no database connection: which known driver a
 * name and library path mean, and which attributes a connection text still lacks for that driver.
 * Each test walks a table and traces the row, so a failure tells which case broke.
 */
#include "platform/data/OdbcStreaming.h"

#include <gtest/gtest.h>

namespace {

using Driver = OdbcStreaming::Driver;

TEST(OdbcStreaming, knows_the_drivers_by_their_library_and_else_by_debians_names)
{
    struct Case
    {
        const char *name;
        const char *library;
        Driver driver;
    };
    // The name counts only when the library is empty, and then without regard to case: "SQLite3"
    // with libmyodbc8w.so is Other, while "sqlite3" alone is SqliteOdbc.
    const Case cases[] = {
        {"SQLite3", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", Driver::SqliteOdbc},
        {"My SQLite", "libsqlite3odbc.so", Driver::SqliteOdbc}, // any name it was installed under
        {"SQLite", "/usr/lib/x86_64-linux-gnu/odbc/libsqliteodbc.so", Driver::SqliteOdbc},
        {"PostgreSQL Unicode", "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", Driver::PsqlOdbc},
        {"PG", "/opt/psqlodbca.so", Driver::PsqlOdbc},
        {"SQLite3", "/opt/other/libmyodbc8w.so", Driver::Other}, // the library decides
        {"postgresql ansi", "", Driver::PsqlOdbc},
        {"sqlite3", "", Driver::SqliteOdbc},
        {"MySQL ODBC 8.0", "", Driver::Other},
        {"", "", Driver::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.library);
        EXPECT_EQ(OdbcStreaming::Recognise(QString::fromUtf8(c.name), QString::fromUtf8(c.library)),
                  c.driver);
    }
}

TEST(OdbcStreaming, adds_only_what_the_connection_does_not_set_by_name_or_short_form)
{
    struct Case
    {
        Driver driver;
        const char *advanced;
        QStringList missing;
    };
    // A key that is present counts as set whatever its value, so "stepapi=0" is left alone. Keys
    // are trimmed and must match whole: "Fetcher" is not Fetch, and "UseDeclareFetch=0" as the
    // value of X sets nothing.
    const Case cases[] = {
        {Driver::SqliteOdbc, "", {"StepAPI=1"}},
        {Driver::SqliteOdbc, "stepapi=0", {}},
        {Driver::PsqlOdbc, "Port=5432", {"UseDeclareFetch=1", "Fetch=10000"}},
        {Driver::PsqlOdbc, "Port=5432;UseDeclareFetch=0", {"Fetch=10000"}},
        {Driver::PsqlOdbc, " b6 = 1 ; a7=500", {}},
        {Driver::PsqlOdbc, "fetch=100", {"UseDeclareFetch=1"}},
        {Driver::PsqlOdbc, "Fetcher=1;X=UseDeclareFetch=0", {"UseDeclareFetch=1", "Fetch=10000"}},
        {Driver::Other, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.advanced);
        const QString advanced = QString::fromUtf8(c.advanced);
        EXPECT_EQ(OdbcStreaming::MissingAttributes(
                      c.driver, [&](const QString &key) { return OdbcStreaming::Sets(advanced, key); }),
                  c.missing);
    }
}

} // namespace

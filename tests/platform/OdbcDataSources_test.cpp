/*
 * Checks that lookups of data sources and drivers give what the ini files hold at the moment of
 * the call. Each test writes its own odbc.ini or odbcinst.ini, asks OdbcDataSources for names,
 * drivers or values, and compares the answers. Some then rewrite, remove or relocate the file
 * between reads and expect the answers to follow. The installed-driver test instead does its
 * reading in a child process.
 */
#include "platform/data/OdbcDataSources.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The blanks in "Notes = SQLite3 " matter: the tests expect the name "Notes" and the driver
// "SQLite3", so both sides must come back trimmed. Trevanta1 stands before Notes, so a sorted list
// of names would differ from the file order the tests expect.
const char *const trevantaIni = "[ODBC Data Sources]\n"
                                "Trevanta1=Adaptive Server Anywhere 8.0\n"
                                "Notes = SQLite3 \n"
                                "\n"
                                "[Trevanta1]\n"
                                "Driver=Adaptive Server Anywhere 8.0\n"
                                "DatabaseFile=/srv/data/trevanta.db\n"
                                "UID=dba\n"
                                "PWD=sql\n"
                                "\n"
                                "[Notes]\n"
                                "Driver=SQLite3\n"
                                "Database=/srv/data/notes.sqlite\n";

// Truncate drops the earlier text, so a shorter second version leaves no tail of the first. The
// QFile closes on return, which flushes the data before the caller reads it back. A failed ASSERT
// here leaves only this helper; the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(text), text.size());
}

class OdbcDataSourcesTest : public IsolatedTest
{
protected:
    [[nodiscard]] QString odbcIni() const { return odbcFolder() + QStringLiteral("/odbc.ini"); }
};

TEST_F(OdbcDataSourcesTest, reads_the_driver_and_the_values_of_a_system_data_source)
{
    writeFile(odbcIni(), trevantaIni);

    EXPECT_EQ(OdbcDataSources::dataSourceNames(), QStringList({"Trevanta1", "Notes"}));
    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), "Adaptive Server Anywhere 8.0");
    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Notes"), "SQLite3");
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "DatabaseFile"), "/srv/data/trevanta.db");
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "UID"), "dba");
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "PWD"), "sql");
    EXPECT_EQ(OdbcDataSources::value("trevanta1", "databasefile"), "/srv/data/trevanta.db")
        << "names are matched ignoring case, as the driver manager does";
}

TEST_F(OdbcDataSourcesTest, what_is_missing_reads_as_empty)
{
    writeFile(odbcIni(), trevantaIni);
    // QString's == treats null and empty as equal, so these checks accept either for an unknown
    // section, a null name or an absent key.
    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Nowhere"), QString());
    EXPECT_EQ(OdbcDataSources::dataSourceDriver(QString()), QString());
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "ServerName"), QString());
    EXPECT_EQ(OdbcDataSources::value("Nowhere", "UID"), QString());

    // A section of its own does not make a data source: without the list there is no name and no
    // driver.
    writeFile(odbcIni(), "[Trevanta1]\nUID=dba\n"); // no [ODBC Data Sources] section
    EXPECT_EQ(OdbcDataSources::dataSourceNames(), QStringList());
    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), QString());

    ASSERT_TRUE(QFile::remove(odbcIni()));
    EXPECT_EQ(OdbcDataSources::dataSourceNames(), QStringList());
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "UID"), QString());
    EXPECT_FALSE(QFileInfo::exists(odbcIni())) << "reading must not create the file";
}

// unixODBC answers a repeated request from a cache for 20 seconds; the program must see a file that
// changed in between (the user edits odbc.ini while the program runs).
TEST_F(OdbcDataSourcesTest, a_file_rewritten_between_reads_is_read_afresh)
{
    writeFile(odbcIni(), trevantaIni);
    // These reads come first so that anything remembered from them would show up below. "Later" is
    // asked for while still absent, which also catches a remembered "not found".
    ASSERT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), "Adaptive Server Anywhere 8.0");
    ASSERT_EQ(OdbcDataSources::value("Trevanta1", "UID"), "dba");
    ASSERT_EQ(OdbcDataSources::dataSourceDriver("Later"), QString());

    // [Trevanta1] now has no Driver key and Later has no section, so both drivers can only come
    // from the list. UID is gone too, so an answer of "dba" would be stale.
    writeFile(odbcIni(), "[ODBC Data Sources]\n"
                         "Trevanta1=SQL Anywhere 17\n"
                         "Later=SQLite3\n"
                         "[Trevanta1]\n"
                         "DatabaseFile=/srv/data/trevanta.db\n");

    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), "SQL Anywhere 17");
    EXPECT_EQ(OdbcDataSources::value("Trevanta1", "UID"), QString());
    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Later"), "SQLite3");
    EXPECT_EQ(OdbcDataSources::dataSourceNames(), QStringList({"Trevanta1", "Later"}));
}

// unixODBC reads ODBCSYSINI once per process; the data sources follow the variable as it is now.
TEST_F(OdbcDataSourcesTest, follows_ODBCSYSINI_when_it_changes)
{
    writeFile(odbcIni(), trevantaIni);
    ASSERT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), "Adaptive Server Anywhere 8.0");

    // The first odbc.ini stays in place, so a reader that held on to the old folder would still
    // answer "Adaptive Server Anywhere 8.0".
    const QString other = home() + QStringLiteral("/other-odbc");
    ASSERT_TRUE(QDir().mkpath(other));
    writeFile(other + QStringLiteral("/odbc.ini"), "[ODBC Data Sources]\nTrevanta1=SQL Anywhere 17\n");
    qputenv("ODBCSYSINI", other.toLocal8Bit()); // the fixture restores it

    EXPECT_EQ(OdbcDataSources::dataSourceDriver("Trevanta1"), "SQL Anywhere 17");
}

// The driver manager (libodbc) fixes the folder of odbcinst.ini at its first use in a process, which
// in this test program may have been an earlier test's folder. The check therefore runs in a fresh
// process (a "threadsafe" death test re-runs this test alone), where this test's folder is the first.
TEST_F(OdbcDataSourcesTest, lists_the_installed_drivers_of_odbcinst_ini)
{
    // The child runs this test again from the top, so it writes its own odbcinst.ini before it
    // reaches the EXPECT_EXIT statement. GoogleTest restores the flag after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // [ODBC] holds settings and must not be listed as a driver.
    writeFile(odbcFolder() + QStringLiteral("/odbcinst.ini"), "[ODBC]\n"
                                                              "Trace=No\n"
                                                              "\n"
                                                              "[Adaptive Server Anywhere 8.0]\n"
                                                              "Description=stand-in\n"
                                                              "Driver=/nonexistent/libstandin.so\n"
                                                              "\n"
                                                              "[SQLite3]\n"
                                                              "Driver=libsqlite3odbc.so\n");

    // The child exits with 0 only if the list matches in content and order. It prints the list to
    // stderr, so a failure shows what was found; the bar is escaped because the expected text is a
    // regular expression.
    EXPECT_EXIT(
        {
            const QStringList drivers = OdbcDataSources::installedDrivers();
            const bool expected = drivers == QStringList({"Adaptive Server Anywhere 8.0", "SQLite3"});
            std::fprintf(stderr, "drivers: %s\n", qPrintable(drivers.join(QStringLiteral(" | "))));
            std::exit(expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "drivers: Adaptive Server Anywhere 8.0 \\| SQLite3");
}

} // namespace

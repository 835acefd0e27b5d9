/*
 * Pins down how the connection settings turn into the parameter lines given to each driver. The
 * table-driven test fills the shared settings, runs one list builder and compares its lines, order
 * included. The remaining tests cover the parser for the ODBC Advanced text, which the list for
 * other ODBC sources relies on, the rule for showing the SQL Anywhere login prompt, and the
 * mapping from driver identifier to database kind.
 */
#include "Setting/FDConnectionSettings.h"
#include "database/ConnectionParameterLists.h"
#include "platform/Exception.h"
#include "platform/data/DatabaseKind.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One row of the table: set prepares the settings, build is the list function under test, and
// lines is its complete expected output.
struct ListCase
{
    const char *name;
    std::function<void(TVlFDConnectionSettings &)> set;
    std::function<ConnectionParameters(const TVlFDConnectionSettings &)> build;
    QStringList lines;
};

// Plain TEST_F tests share this fixture for its isolated settings; they must not call GetParam(),
// which is valid only in TEST_P.
class ParameterLists : public IsolatedTest, public testing::WithParamInterface<ListCase>
{
};

// Empties the text settings before a case fills in its own, so that a default value cannot add a
// line the case does not expect.
void Clear(TVlFDConnectionSettings &s, const QString &driver)
{
    s.Database.clear();
    s.DatabaseFile.clear();
    s.DriverID = driver;
    s.ODBCDriver.clear();
    s.HostName.clear();
    s.Password.clear();
    s.Server.clear();
    s.User_Name.clear();
    s.ODBCAdvanced.clear();
}

TEST_P(ParameterLists, hold_exactly_the_lines_of_the_driver_in_order)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    GetParam().set(*settings);
    // The comparison is exact, so an extra line, a missing one or a changed order fails.
    EXPECT_EQ(GetParam().build(*settings).lines(), GetParam().lines);
}

using namespace ConnectionParameterLists;

INSTANTIATE_TEST_SUITE_P(
    Drivers, ParameterLists,
    testing::Values(
        ListCase{"asa_host_without_advanced",
                 [](auto &s) {
                     // The host is wrapped as CommLinks=tcpip(host=srv1); with its semicolon, even
                     // when nothing follows. Settings left empty give no line in this list.
                     Clear(s, "ASA");
                     s.HostName = "srv1";
                 },
                 SQLAnywhere,
                 {"DriverID=ASA", "ODBCAdvanced=CommLinks=tcpip(host=srv1);", "MetaDefSchema=dba"}},
        ListCase{"asa_advanced_without_host",
                 [](auto &s) {
                     // Without a host there is no CommLinks part, and the advanced text stands
                     // alone.
                     Clear(s, "ASA");
                     s.ODBCAdvanced = "LOG=/tmp/odbc.log";
                 },
                 SQLAnywhere,
                 {"DriverID=ASA", "ODBCAdvanced=LOG=/tmp/odbc.log", "MetaDefSchema=dba"}},
        ListCase{"asa_everything",
                 [](auto &s) {
                     // Host and advanced text share one ODBCAdvanced value, host first: h and X=1
                     // give CommLinks=tcpip(host=h);X=1.
                     Clear(s, "ASA");
                     s.Database = "d";
                     s.DatabaseFile = "/db/t.db";
                     s.Password = "p";
                     s.Server = "srv";
                     s.User_Name = "dba";
                     s.HostName = "h";
                     s.ODBCAdvanced = "X=1";
                 },
                 SQLAnywhere,
                 {"Database=d", "DatabaseFile=/db/t.db", "DriverID=ASA", "Password=p", "Server=srv",
                  "User_Name=dba", "ODBCAdvanced=CommLinks=tcpip(host=h);X=1", "MetaDefSchema=dba"}},
        ListCase{"sqlite_uses_the_file_not_the_database",
                 [](auto &s) {
                     // The file path is written under the name Database, and the x in the Database
                     // setting appears nowhere.
                     Clear(s, "SQLite");
                     s.Database = "x";
                     s.DatabaseFile = "/data/a.sqlite";
                 },
                 SQLite,
                 {"Database=/data/a.sqlite", "DriverID=SQLite", "StringFormat=ANSI"}},
        ListCase{"mssql_ignores_user_and_password",
                 [](auto &s) {
                     // The user u and password p are dropped, and OSAuthent=Yes is sent instead.
                     Clear(s, "MSSQL");
                     s.Database = "sales";
                     s.Server = "s1";
                     s.User_Name = "u";
                     s.Password = "p";
                 },
                 MSSQL,
                 {"Database=sales", "DriverID=MSSQL", "Server=s1", "OSAuthent=Yes"}},
        ListCase{"odbc_passes_advanced_on_and_never_the_hidden_database_or_file",
                 [](auto &s) {
                     // Unlike the SQL Anywhere list, this one keeps a line for an empty setting,
                     // such as Server=. Database and DatabaseFile come out empty although both
                     // settings hold text.
                     Clear(s, "ODBC");
                     s.Database = "stale";
                     s.DatabaseFile = "Quillon.db";
                     s.ODBCAdvanced = "DSN=pg;Port=5432";
                 },
                 Other,
                 {"Database=", "DatabaseFile=", "DriverID=ODBC", "ODBCAdvanced=DSN=pg;Port=5432", "Password=",
                  "Server=", "User_Name="}},
        ListCase{"odbc_host_before_advanced",
                 [](auto &s) {
                     // The advanced text is parsed and joined again, so the blanks and the last
                     // semicolon of " Database = db ; " vanish and Database=db follows the host
                     // part.
                     Clear(s, "ODBC");
                     s.HostName = "h";
                     s.User_Name = "u";
                     s.ODBCAdvanced = " Database = db ; ";
                 },
                 Other,
                 {"Database=", "DatabaseFile=", "DriverID=ODBC", "ODBCAdvanced=CommLinks=tcpip(host=h);Database=db",
                  "Password=", "Server=", "User_Name=u"}}),
    [](const testing::TestParamInfo<ListCase> &param) { return std::string(param.param.name); });

TEST(OdbcAttributes, are_taken_as_written_and_a_braced_value_may_hold_separators)
{
    // Empty pieces between semicolons are skipped, and blanks around a name or value are trimmed
    // while those inside stay. The first equals sign ends the name, so Opt=a=b has the value a=b.
    // In {a;b}}c} the semicolon belongs to the value and the doubled brace does not close it; the
    // braces are returned as written.
    const std::pair<QString, QStringList> cases[] = {
        {"", {}},
        {" ; ;", {}},
        {"DSN=name", {"DSN=name"}},
        {"Database=db;Port=5432;", {"Database=db", "Port=5432"}},
        {"  Servername = /tmp/pg sock ;UseDeclareFetch=1", {"Servername=/tmp/pg sock", "UseDeclareFetch=1"}},
        {"PWD={a;b}}c};X=", {"PWD={a;b}}c}", "X="}},
        {"Opt=a=b", {"Opt=a=b"}},
    };
    for (const auto &[text, pairs] : cases)
        EXPECT_EQ(OdbcAttributes(text), pairs) << text.toStdString();
}

TEST_F(ParameterLists, a_malformed_odbc_attribute_is_an_error_that_names_it)
{
    // Each text breaks one rule. In PWD={a}b the brace closes after a, so b is left over; in
    // PWD=a}b the value does not begin with a brace, so none may occur in it.
    const std::pair<QString, QString> cases[] = {
        {"DSN=pg;Port", "\"Port\" is not a name=value pair"},
        {"=5432", "\"=5432\" has no name"},
        {"PWD={a;b", "\"PWD\" opens a brace"},
        {"PWD={a}b;X=1", "\"PWD\" has text after the closing brace"},
        {"PWD=a}b", "\"PWD\" has a brace inside its value"},
        {"{DSN}=x", "\"{DSN}\" is not a name"},
    };
    for (const auto &[text, message] : cases) {
        // Caught by hand because the message matters as well as the type; reaching ADD_FAILURE
        // means the text was accepted.
        try {
            (void)OdbcAttributes(text);
            ADD_FAILURE() << "accepted: " << text.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith("ODBC Advanced: ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(message)) << e.message().toStdString();
        }
    }
    // The connect builds no list from such a setting.
    TVlFDConnectionSettings *s = FDConnectionSettings();
    Clear(*s, "ODBC");
    s->ODBCAdvanced = "DSN=pg;Port";
    EXPECT_THROW((void)Other(*s), Exception);
}

TEST_F(ParameterLists, the_sql_anywhere_login_prompt_is_on_without_user_or_password)
{
    TVlFDConnectionSettings *s = FDConnectionSettings();
    Clear(*s, "ASA");
    EXPECT_TRUE(SQLAnywhereLoginPrompt(*s));
    s->User_Name = "dba";
    // A user name alone is not enough: the prompt goes away only once the password is set too.
    EXPECT_TRUE(SQLAnywhereLoginPrompt(*s));
    s->Password = "sql";
    EXPECT_FALSE(SQLAnywhereLoginPrompt(*s));
}

TEST(DatabaseKinds, come_from_the_exact_driver_identifier)
{
    EXPECT_EQ(DatabaseKindOf("ASA"), DatabaseKind::SQLAnywhere);
    EXPECT_EQ(DatabaseKindOf("MSSQL"), DatabaseKind::MSSQL);
    EXPECT_EQ(DatabaseKindOf("SQLite"), DatabaseKind::SQLite);
    EXPECT_EQ(DatabaseKindOf("ODBC"), DatabaseKind::Other);
    // Matching is case-sensitive, so sqlite is unknown and gives None, whereas ODBC is a known
    // driver and gives Other.
    EXPECT_EQ(DatabaseKindOf("sqlite"), DatabaseKind::None);
}

} // namespace

/*
 * Follows maintenance scripts from file to database: quoting of values, filling in of the &1
 * argument and of named macros, and execution statement by statement. The tests write small
 * scripts into the driver's script folders, run them on the SQLite connection and judge them by
 * the table contents and the log. RunScriptFile does the whole job in one call and logs its
 * failures, while a ScriptStatement is loaded, given its macros, prepared and then opened, and
 * raises when its file is missing. The last test holds the installed scripts against the
 * placeholder names expected of them.
 */
#include "database/maintenance/ScriptRun.h"
#include "database/maintenance/ScriptStatement.h"
#include "database/maintenance/SqlQuoting.h"
#include "tests/database/MaintenanceFixture.h"

#include "platform/data/DataError.h"
#include "system/InstallationData.h"

namespace {

struct QuotingCase
{
    const char *value;
    const char *literal;
    const char *identifier;
};

class SqlQuoting : public ::testing::TestWithParam<QuotingCase>
{
};

TEST_P(SqlQuoting, doubles_what_would_end_a_literal_or_an_identifier)
{
    EXPECT_EQ(SqlLiteralText(QString::fromUtf8(GetParam().value)), QString::fromUtf8(GetParam().literal));
    EXPECT_EQ(SqlIdentifierText(QString::fromUtf8(GetParam().value)),
              QString::fromUtf8(GetParam().identifier));
}

// A literal gets its backslashes and single quotes doubled, an identifier only its double quotes.
// In the last row \' becomes \\'' as a literal, so the backslash cannot escape anything and the
// quote cannot close the text, while the identifier form stays unchanged.
INSTANTIATE_TEST_SUITE_P(Values, SqlQuoting,
                         ::testing::Values(QuotingCase{"", "", ""},
                                           QuotingCase{R"(C:\Backups\Daily)", R"(C:\\Backups\\Daily)",
                                                       R"(C:\Backups\Daily)"},
                                           QuotingCase{"O'Brien", "O''Brien", "O'Brien"},
                                           QuotingCase{R"(a"b)", R"(a"b)", R"(a""b)"},
                                           QuotingCase{R"(\'; DROP TABLE t; --)", R"(\\''; DROP TABLE t; --)",
                                                       R"(\'; DROP TABLE t; --)"}));

class MaintenanceScripts : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        Connect();
    }
};

TEST_F(MaintenanceScripts, a_failing_statement_does_not_stop_the_ones_after_it)
{
    // Only the middle statement fails. The row with 3 can be there only if the run went on past
    // the error.
    WriteFile(DocumentsScripts() + "maintain.sql", "CREATE TABLE done (step INTEGER);\n"
                                                   "INSERT INTO no_such_table VALUES (1);\n"
                                                   "INSERT INTO done VALUES (3);\n");
    LogCapture log;
    RunScriptFile(*m_module, "maintain.sql", std::nullopt, "Maintain");

    EXPECT_EQ(Rows("SELECT step FROM done"), QStringList{"3"});
    // The last argument of RunScriptFile is the label under which the script's text appears in the
    // log.
    EXPECT_TRUE(
        log.contains("[property] Maintain = CREATE TABLE done (step INTEGER);\nINSERT INTO no_such_table"));
    EXPECT_TRUE(log.contains("no such table: no_such_table")) << log.all().toStdString();
}

TEST_F(MaintenanceScripts, argument_one_goes_into_the_literal_with_backslashes_and_quotes_doubled)
{
    WriteFile(DocumentsScripts() + "into_folder.sql",
              "CREATE TABLE folders (folder TEXT);\nINSERT INTO folders VALUES ('&1');\n");
    // The caller quotes the value and the script supplies the quotes around &1. RunScriptFile
    // inserts the text as it is, otherwise the result below would hold still more backslashes.
    RunScriptFile(*m_module, "into_folder.sql", SqlLiteralText(R"(C:\Backups\O'Brien)"), "Folder");

    // SQLite reads no backslash escapes, so the doubled backslashes arrive as they were sent;
    // the doubled quote arrives as one.
    EXPECT_EQ(Rows("SELECT folder FROM folders"), QStringList{R"(C:\\Backups\\O'Brien)"});
}

TEST_F(MaintenanceScripts, a_missing_file_or_a_closed_connection_is_logged_and_nothing_runs)
{
    {
        LogCapture log;
        RunScriptFile(*m_module, "no_such_script.sql", QString("x"), "Missing");
        EXPECT_TRUE(
            log.contains("Cannot read the script file \"" + DocumentsScripts() + "no_such_script.sql"))
            << log.all().toStdString();
        EXPECT_FALSE(m_module->FDConnection1.inTransaction()); // nothing was sent
    }
    // The script exists this time, so the closed connection is the only thing that can stop the
    // run.
    WriteFile(DocumentsScripts() + "create.sql", "CREATE TABLE t (x);");
    m_module->ActionDatabaseDisconnectExecute();
    LogCapture log;
    RunScriptFile(*m_module, "create.sql", std::nullopt, "Closed");
    EXPECT_TRUE(log.contains("the connection is not open")) << log.all().toStdString();
}

TEST_F(MaintenanceScripts, macros_are_replaced_inside_quotes_by_whole_name_and_unset_ones_stay)
{
    // The text covers the edge cases: another letter case (!Folder), a name that begins with
    // another macro's name (!folder_1), the & form inside double quotes, a macro that gets no
    // value, and a != operator that must not be taken for a macro.
    WriteFile(AppDataScripts() + "macros.sql",
              "SELECT '!Folder' AS a, '!folder_1' AS b, \"&folder\" AS c, '!unset' AS d, 1 != 2 AS e");
    ScriptStatement statement(m_module->FDConnection1, "QueryMacros");
    statement.Load(AppDataScripts() + "macros.sql");

    EXPECT_TRUE(statement.UsesMacro("folder"));
    EXPECT_TRUE(statement.UsesMacro("FOLDER_1"));
    EXPECT_FALSE(statement.UsesMacro("folder_5"));
    // The beginning of a macro's name does not count as the macro.
    EXPECT_FALSE(statement.UsesMacro("fold"));

    statement.SetMacro("folder", "/srv/x");
    statement.SetMacro("folder_1", "/srv/x/1");
    LogCapture log;
    const QString prepared = statement.Prepare();
    EXPECT_EQ(prepared, "SELECT '/srv/x' AS a, '/srv/x/1' AS b, \"/srv/x\" AS c, '!unset' AS d, 1 != 2 AS e");
    EXPECT_TRUE(log.contains("[property] QueryMacros = " + prepared));

    // A value is never read as a macro or a parameter once it is in.
    statement.SetMacro("folder", "&folder_1 :param");
    // A changed macro value reaches the statement only through another Prepare().
    statement.Prepare();
    ResultSet &rows = statement.Statement().open();
    // folder_1 does have a value, /srv/x/1, yet the text &folder_1 comes back untouched, so
    // inserted values are not scanned again.
    EXPECT_EQ(rows.text(0, 0), "&folder_1 :param");
    EXPECT_EQ(rows.text(0, 3), "!unset");
}

TEST_F(MaintenanceScripts, loading_a_missing_statement_file_raises)
{
    ScriptStatement statement(m_module->FDConnection1, "QueryMissing");
    EXPECT_THROW(statement.Load(AppDataScripts() + "no_such_file.sql"), Exception);
}

// The installed SQL Anywhere scripts use exactly the placeholders the operations fill in.
TEST(InstalledScripts, use_the_placeholders_their_operations_fill_in)
{
    const QString share = InstallationData::shareFolder();
    struct Expectation
    {
        const char *file;
        QStringList macros;
        // True when the script takes its argument as '&1', inside single quotes.
        bool usesArgument;
    };
    const Expectation expectations[] = {
        {"documents/ASA/System/backup_database.sql", {}, true},
        {"documents/ASA/System/copy_database.sql", {}, true},
        {"documents/ASA/System/truncate_log.sql", {}, false},
        {"appdata/ASA/System/triggers_by_table_name.sql", {"table_name"}, false},
        {"appdata/SQLite/System/triggers_by_table_name.sql", {"table_name"}, false},
        {"appdata/ASA/System/drop_event.sql", {"event_name"}, false},
        {"appdata/ASA/System/event_periodic_backup.sql", {"start_time", "interval", "backup_folder"}, false},
    };
    for (const Expectation &expected : expectations) {
        const QString path = share + "/" + expected.file;
        SCOPED_TRACE(path.toStdString());
        const QString text = ReadScriptLines(path).join('\n');
        EXPECT_EQ(text.contains("'&1'"), expected.usesArgument);
        // This connection is never opened: loading a script and asking for its macros sends
        // nothing to a database.
        Connection unused;
        ScriptStatement statement(unused, "Check");
        statement.Load(path);
        for (const QString &macro : expected.macros)
            EXPECT_TRUE(statement.UsesMacro(macro)) << macro.toStdString();
    }
}

} // namespace

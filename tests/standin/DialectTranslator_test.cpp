/*
 * Checks the translation of two SQL dialects into text for SQLite, the splitting of batches and
 * the date arithmetic, without opening a database. A table of Rewrite cases feeds one
 * parameterised test that compares whole statements character by character. The remaining tests
 * look at the Command that translate returns: its kind tells which of its other fields have been
 * filled in. Input that cannot be parsed arrives as a StandinError, not as a Command.
 */
#include "standin/DateArithmetic.h"
#include "standin/DialectTranslator.h"
#include "standin/StandinError.h"

#include <gtest/gtest.h>

using namespace standin;

namespace {

struct Rewrite
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    Dialect dialect;
    const char *input;
    // A std::string, unlike the other texts, because some cases join it together with
    // DialectTranslator::localTimestamp.
    std::string expected;
};

class DialectRewrite : public ::testing::TestWithParam<Rewrite>
{
};

TEST_P(DialectRewrite, plain_sql_becomes_the_sqlite_text)
{
    const Rewrite &c = GetParam();
    // These are the owner names that may be dropped from in front of a table. They match in any
    // case: Fred.t becomes t, but "SYSTRIGGER"."table_id" stays whole because SYSTRIGGER is not
    // among them.
    const DialectTranslator translator(c.dialect, {"dba", "sys", "fred"});
    const Command command = translator.translate(c.input);
    ASSERT_EQ(command.kind, Command::Kind::Sql);
    EXPECT_EQ(command.sql, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectRewrite,
    ::testing::Values(
        Rewrite{"owner_quoted", Dialect::SqlAnywhere, R"(SELECT * FROM "dba"."trvnta30_systab")",
                R"(SELECT * FROM "trvnta30_systab")"},
        Rewrite{"owner_plain_any_case", Dialect::SqlAnywhere, "SELECT * FROM SYS.SYSUSERPERM",
                "SELECT * FROM SYSUSERPERM"},
        Rewrite{"table_column_kept", Dialect::SqlAnywhere, R"(SELECT "SYSTRIGGER"."table_id" FROM t)",
                R"(SELECT "SYSTRIGGER"."table_id" FROM t)"},
        Rewrite{"user_as_owner", Dialect::SqlAnywhere, "SELECT a FROM Fred.t", "SELECT a FROM t"},
        Rewrite{"backslashes_decoded", Dialect::SqlAnywhere, R"(SELECT 'C:\\Backup\\', 'a\x41', 'C:\new')",
                "SELECT 'C:\\Backup\\', 'aA', 'C:\new'"},
        Rewrite{"quotes_doubled_again", Dialect::SqlAnywhere, "SELECT 'it''s', \"na\"\"me\"",
                "SELECT 'it''s', \"na\"\"me\""},
        Rewrite{"sql_server_keeps_backslashes", Dialect::SqlServer, R"(SELECT 'C:\\x', [a b])",
                R"(SELECT 'C:\\x', "a b")"},
        Rewrite{"current_timestamp_two_words", Dialect::SqlAnywhere, "SELECT current timestamp",
                "SELECT " + std::string(DialectTranslator::localTimestamp)},
        Rewrite{"current_user_both_spellings", Dialect::SqlAnywhere, "SELECT CURRENT USER, CURRENT_USER",
                "SELECT current_user(), current_user()"},
        Rewrite{"global_variables", Dialect::SqlAnywhere, "SELECT @@version, @@SERVERNAME",
                "SELECT standin_global('version'), standin_global('servername')"},
        Rewrite{"datediff_unit_quoted", Dialect::SqlAnywhere, "SELECT DATEdiff( minute , a, b)",
                "SELECT DATEdiff( 'minute' , a, b)"},
        Rewrite{
            "autoincrement_with_key", Dialect::SqlAnywhere,
            R"(CREATE TABLE t ("id" INTEGER DEFAULT AUTOINCREMENT, x LONG VARCHAR NULL, PRIMARY KEY("id")))",
            R"(CREATE TABLE t ("id" INTEGER , x LONG VARCHAR NULL, PRIMARY KEY("id")))"},
        Rewrite{"identity_without_key", Dialect::SqlServer,
                R"(CREATE TABLE t ("id" INTEGER IDENTITY(1,1), x INT))",
                R"(CREATE TABLE t ("id" INTEGER PRIMARY KEY, x INT))"},
        Rewrite{"default_timestamp", Dialect::SqlAnywhere, "CREATE TABLE t (m TIMESTAMP DEFAULT TIMESTAMP)",
                "CREATE TABLE t (m TIMESTAMP DEFAULT " + std::string(DialectTranslator::localTimestamp) +
                    ")"},
        Rewrite{"drop_trigger_of_table", Dialect::SqlAnywhere, R"(DROP TRIGGER "trvnta30_a"."tr""1")",
                R"(DROP TRIGGER "tr""1")"}),
    [](const ::testing::TestParamInfo<Rewrite> &param) { return std::string(param.param.name); });

TEST(DialectTranslator, splits_batches_but_not_the_bodies_of_events_and_triggers)
{
    // Of the eight semicolons only three separate statements: those after the first SELECT, after
    // the event's END and after the trigger's END. The others stand in a quoted string, in a
    // comment or inside a body. END IF must not close the event's BEGIN, nor the END of CASE the
    // trigger's.
    const auto statements = DialectTranslator::splitStatements(
        "SELECT ';'; CREATE EVENT e SCHEDULE START TIME '00:00' EVERY 60 MINUTES HANDLER BEGIN "
        "IF 1 = 1 THEN BACKUP DATABASE DIRECTORY 'x'; END IF; END; -- ;\n"
        "CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT CASE WHEN 1 THEN 2 END; END; BEGIN TRANSACTION",
        Dialect::SqlAnywhere);
    // ASSERT, because the lines below index the vector.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "SELECT ';'");
    EXPECT_NE(statements[1].find("END IF; END"), std::string::npos);
    EXPECT_NE(statements[2].find("END; END"), std::string::npos);
    // BEGIN TRANSACTION opens no body, and the last statement needs no semicolon.
    EXPECT_NE(statements[3].find("BEGIN TRANSACTION"), std::string::npos);
}

TEST(DialectTranslator, reads_the_stand_ins_own_commands)
{
    const DialectTranslator translator(Dialect::SqlAnywhere, {});
    // Owner and name keep the letter case in which they were written.
    Command c = translator.translate("SET OPTION Public.MAX_STATEMENT_COUNT = 200");
    EXPECT_EQ(c.kind, Command::Kind::SetOption);
    EXPECT_EQ(c.owner, "Public");
    EXPECT_EQ(c.name, "MAX_STATEMENT_COUNT");
    EXPECT_EQ(c.value, "200");

    // String literals are decoded on the way into the fields: doubled backslashes become single,
    // and '' becomes one quote.
    c = translator.translate(R"(CREATE DATABASE 'C:\\db\\new.db' DBA USER 'dba' DBA PASSWORD 'x''y')");
    EXPECT_EQ(c.kind, Command::Kind::CreateDatabase);
    EXPECT_EQ(c.value, "C:\\db\\new.db");
    EXPECT_EQ(c.dbaUser, "dba");
    EXPECT_EQ(c.dbaPassword, "x'y");

    c = translator.translate("BACKUP DATABASE DIRECTORY '/b' WAIT BEFORE START TRANSACTION LOG TRUNCATE");
    EXPECT_EQ(c.kind, Command::Kind::Backup);
    EXPECT_EQ(c.value, "/b");
    // TRANSACTION LOG TRUNCATE at the end of a full backup does not turn it into a backup of the
    // log alone.
    EXPECT_FALSE(c.logOnly);

    // Users and passwords pair up by position, and a password may be quoted or plain.
    c = translator.translate("GRANT CONNECT TO anna, bob IDENTIFIED BY 'a1', b2");
    ASSERT_EQ(c.kind, Command::Kind::GrantConnect);
    EXPECT_EQ(c.users, (std::vector<std::string>{"anna", "bob"}));
    EXPECT_EQ(c.passwords[1], "b2");

    c = translator.translate("GRANT DBA, RESOURCE TO anna");
    EXPECT_EQ(c.kind, Command::Kind::GrantAuthority);
    EXPECT_EQ(c.authorities, (std::vector<std::string>{"DBA", "RESOURCE"}));

    // The owner is dropped from a procedure's name even though this translator was given no
    // owners.
    EXPECT_EQ(translator.translate("call \"dba\".sa_conn_info()").name, "sa_conn_info");
    EXPECT_EQ(translator.translate("DROP EVENT IF EXISTS event_periodic_backup").ifExists, true);
    EXPECT_EQ(translator.translate("ROLLBACK WORK").kind, Command::Kind::Rollback);
    // Only a full rollback is a command of its own; a rollback to a savepoint passes through as
    // SQL.
    EXPECT_EQ(translator.translate("ROLLBACK TO SAVEPOINT s").kind, Command::Kind::Sql);
    EXPECT_EQ(translator.translate(" -- nothing\n").kind, Command::Kind::Empty);
}

TEST(DialectTranslator, malformed_input_is_a_syntax_error_with_sqlstate)
{
    const DialectTranslator translator(Dialect::SqlAnywhere, {});
    // Three texts leave a string, a quoted name or a comment open. The others lack an option's
    // value, hold an unknown backup word, or give two passwords for one user.
    for (const char *sql :
         {"SELECT 'open", "SELECT \"open", "SET OPTION x", "BACKUP DATABASE DIRECTORY '/b' SIDEWAYS",
          "GRANT CONNECT TO a IDENTIFIED BY 'a', 'b'", "/* open"}) {
        try {
            (void)translator.translate(sql);
            // Reached only when nothing was thrown; an exception of another type would leave the
            // test and fail it too.
            ADD_FAILURE() << sql;
        } catch (const StandinError &error) {
            EXPECT_EQ(error.sqlState(), "42000") << sql;
        }
    }
}

struct Difference
{
    const char *unit;
    const char *from;
    const char *to;
    long long expected;
};

TEST(DateArithmetic, datediff_counts_boundaries_for_dates_and_whole_units_for_times)
{
    // Minutes and hours count whole units and drop the rest towards zero: 90 minutes and 59.9
    // seconds give 90, and minus 90 seconds gives -1. Days and longer units count the boundaries
    // crossed: 23:59 to 00:01 is one day, though only two minutes pass. From 31 May back to 1
    // March is 30 + 30 + 31 = 91 days, hence -91.
    const Difference cases[] = {
        {"minute", "2007-12-14 16:00", "2007-12-14 17:30:59.9", 90},
        {"minute", "2007-12-14 16:00", "2007-12-14 15:58:30", -1},
        {"hour", "2020-01-01 04:00", "2020-01-01 05:50", 1},
        {"day", "2012-05-30 23:59", "2012-05-31 00:01", 1},
        {"dd", "2012-05-31", "2012-03-01", -91},
        {"month", "2020-01-31", "2020-02-01", 1},
        {"year", "2019-12-31 23:59:59", "2020-01-01", 1},
        {"week", "2024-01-06", "2024-01-07", 1}, // Saturday to Sunday
        {"millisecond", "2020-01-01 00:00:00.250", "2020-01-01 00:00:01", 750},
    };
    for (const Difference &c : cases) {
        const auto from = DateArithmetic::parse(c.from);
        const auto to = DateArithmetic::parse(c.to);
        // Both values are dereferenced below, so the test must stop here if either failed to
        // parse.
        ASSERT_TRUE(from && to) << c.from << " " << c.to;
        EXPECT_EQ(DateArithmetic::difference(c.unit, *from, *to), c.expected) << c.unit << " " << c.from;
    }
    // 2021 is not a leap year, so a well-formed text can still be no date.
    EXPECT_FALSE(DateArithmetic::parse("2021-02-29"));
    EXPECT_FALSE(DateArithmetic::parse("yesterday"));
    EXPECT_THROW((void)DateArithmetic::difference("fortnight", *DateArithmetic::parse("2020-01-01"),
                                                  *DateArithmetic::parse("2020-01-02")),
                 StandinError);
}

} // namespace

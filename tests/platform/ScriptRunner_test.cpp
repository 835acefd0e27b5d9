/*
 * Checks how a SQL script is cut into statements, how numbered markers in a statement are replaced
 * by arguments, and how whole scripts run against a SQLite database. The first two parts are
 * driven by tables of cases, each with a name, an input and the expected output. The third uses a
 * fixture with an open connection: it hands a text or a file to the runner, looks at the result
 * and the recorded failures, and reads the table back to see which statements took effect.
 */
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/data/ScriptRunner.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

namespace {

// The result becomes part of the test's name, so case names must be unique within their suite and
// consist of letters, digits and underscores.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case> &test)
{
    return test.param.name;
}

struct SplitCase
{
    const char *name;
    const char *script;
    QStringList statements;
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(ScriptSplit, cuts_at_semicolons_outside_quotes_and_comments)
{
    EXPECT_EQ(ScriptRunner::Split(QString::fromUtf8(GetParam().script)), GetParam().statements);
}

// Each piece is trimmed and loses its semicolon, while comments next to SQL remain part of the
// statement.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptSplit,
    testing::Values(
        SplitCase{"plain", "SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        SplitCase{"last_statement_without_semicolon", "SELECT 1;\n  SELECT 2  \n", {"SELECT 1", "SELECT 2"}},
        SplitCase{"semicolon_in_string_with_doubled_quotes",
                  "INSERT INTO t VALUES ('a;b', 'it''s; ok'); SELECT ''';'",
                  {"INSERT INTO t VALUES ('a;b', 'it''s; ok')", "SELECT ''';'"}},
        SplitCase{"semicolon_in_identifier",
                  "SELECT \"a;\"\"b\" FROM t; SELECT 2",
                  {"SELECT \"a;\"\"b\" FROM t", "SELECT 2"}},
        SplitCase{"semicolon_in_line_comment",
                  "SELECT 1 -- not; here\n; SELECT 2",
                  {"SELECT 1 -- not; here", "SELECT 2"}},
        SplitCase{"semicolon_in_block_comment",
                  "SELECT /* ; \n ; */ 1; SELECT 2",
                  {"SELECT /* ; \n ; */ 1", "SELECT 2"}},
        SplitCase{"quote_in_comment_opens_nothing",
                  "-- it's\nSELECT 1; /* don't */ SELECT 2",
                  {"-- it's\nSELECT 1", "/* don't */ SELECT 2"}},
        SplitCase{"comment_markers_in_strings",
                  "SELECT '--'; SELECT '/*'; SELECT 3",
                  {"SELECT '--'", "SELECT '/*'", "SELECT 3"}},
        SplitCase{"empty_and_comment_only_pieces_dropped",
                  ";; SELECT 1;;  ;\n/* header */;\n-- the end\n",
                  {"SELECT 1"}},
        SplitCase{
            "crlf_line_ends", "SELECT 1;\r\n-- note\r\nSELECT 2;\r\n", {"SELECT 1", "-- note\r\nSELECT 2"}},
        SplitCase{"unterminated_quote_runs_to_the_end", "SELECT 1; SELECT 'a;b", {"SELECT 1", "SELECT 'a;b"}},
        SplitCase{"empty_script", "  \n", {}}),
    CaseName<SplitCase>);

struct SubstituteCase
{
    const char *name;
    QStringList arguments;
    const char *statement;
    const char *expected;
};

void PrintTo(const SubstituteCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptArguments : public testing::TestWithParam<SubstituteCase>
{
};

TEST_P(ScriptArguments, replace_their_numbered_markers_everywhere)
{
    Connection connection; // never opened: substitution needs none
    ScriptRunner runner(connection);
    runner.setArguments(GetParam().arguments);
    EXPECT_EQ(runner.substitute(QString::fromUtf8(GetParam().statement)),
              QString::fromUtf8(GetParam().expected));
}

const QStringList kTen{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"};

// A marker is an ampersand with all the digits that follow it, counted from 1. If no argument has
// that number, the text stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptArguments,
    testing::Values(
        SubstituteCase{"inside_a_string_literal",
                       {"C:\\\\Backups\\\\Daily"},
                       "BACKUP DATABASE DIRECTORY '&1'",
                       "BACKUP DATABASE DIRECTORY 'C:\\\\Backups\\\\Daily'"},
        SubstituteCase{"ten_is_not_one_then_zero", kTen, "&10,&1,&1x,&2&3", "a10,a1,a1x,a2a3"},
        SubstituteCase{"beyond_the_arguments_stays", {"one", "two"}, "&10 &3 &0 & &&1", "&10 &3 &0 & &one"},
        SubstituteCase{
            "a_long_number_stays", {"one"}, "&100000000000000000000001", "&100000000000000000000001"},
        SubstituteCase{"argument_text_is_not_substituted_again", {"&2", "x"}, "'&1'", "'&2'"},
        SubstituteCase{"no_arguments", {}, "SELECT '&1'", "SELECT '&1'"}),
    CaseName<SubstituteCase>);

class ScriptRun : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_connection.setDriverId("SQLite");
        m_connection.params().add("Database", home() + "/script.sqlite");
        m_connection.open();
    }

    // Needs a table t with a column v, which the script under test creates. Ordering by rowid
    // returns the rows as they were inserted, and fetching all of them first makes rowCount()
    // complete.
    QStringList Values()
    {
        Query query(&m_connection);
        query.setSql("SELECT v FROM t ORDER BY rowid");
        ResultSet &rows = query.open();
        rows.fetchAll();
        QStringList values;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            values.append(rows.text(r, 0));
        return values;
    }

    Connection m_connection;
};

TEST_F(ScriptRun, a_failing_statement_is_kept_and_the_ones_after_it_still_run)
{
    ScriptRunner runner(m_connection);
    // The semicolon in this argument lands inside a quoted literal and must not cut the statement.
    runner.setArguments({"C:\\\\Backup;1"});
    const bool ok = runner.run("CREATE TABLE t (v TEXT);\n"
                               "INSERT INTO t VALUES ('&1');\n"
                               "INSERT INTO missing VALUES (1);\n"
                               "SELECT * FROM t; -- a result set is fine\n"
                               "INSERT INTO t VALUES ('it''s; done');\n"
                               "INSERT INTO t VALUES (;\n");
    EXPECT_FALSE(ok);
    ASSERT_EQ(runner.failures().size(), 2);
    // Indexes count statements from zero: CREATE is 0, the inserts are 1, 2, 4 and 5, and SELECT
    // is 3. The comment after SELECT belongs to the statement that follows and gets no index of
    // its own.
    EXPECT_EQ(runner.failures()[0].index, 2);
    EXPECT_EQ(runner.failures()[0].statement, "INSERT INTO missing VALUES (1)");
    EXPECT_TRUE(runner.failures()[0].message.contains("no such table"))
        << runner.failures()[0].message.toStdString();
    EXPECT_EQ(runner.failures()[1].index, 5);
    EXPECT_FALSE(runner.failures()[1].message.isEmpty());
    EXPECT_EQ(Values(), (QStringList{"C:\\\\Backup;1", "it's; done"}));

    // The next run starts with no failures.
    EXPECT_TRUE(runner.run("INSERT INTO t VALUES ('x')"));
    EXPECT_TRUE(runner.failures().isEmpty());
}

TEST_F(ScriptRun, runs_a_utf8_file_and_refuses_an_unreadable_one)
{
    const QString path = home() + "/script.sql";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text starts with a UTF-8 byte order mark. The literal is split after it because C is a
    // hex digit, and the escape \xBF would otherwise take in the first letter of CREATE.
    file.write("\xEF\xBB\xBF"
               "CREATE TABLE t (v TEXT);\r\nINSERT INTO t VALUES ('Z\xC3\xBCrich &1');\r\n");
    file.close();

    ScriptRunner runner(m_connection);
    runner.setArguments({"Süd"});
    EXPECT_TRUE(runner.runFile(path));
    EXPECT_EQ(Values(), QStringList{"Zürich Süd"});

    // An unreadable file throws instead of returning false, which stands for failed statements.
    // The message is caught here to check that it names the file.
    try {
        (void)runner.runFile(home() + "/missing.sql");
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains("missing.sql")) << e.message().toStdString();
    }
}

TEST_F(ScriptRun, a_closed_connection_refuses_the_whole_script)
{
    m_connection.close();
    ScriptRunner runner(m_connection);
    // Without a connection the runner throws at once and doesn't record a failure for each
    // statement.
    EXPECT_THROW(runner.run("SELECT 1"), DataError);
}

} // namespace

/*
 * Checks which statement of a script belongs to the cursor, with one parameterised test run over a
 * table of marked texts. Each run strips the marks while noting where they stood, asks StatementAt
 * with the plain text and compares the statement found with the bracketed part. The marks cannot
 * appear as ordinary characters in a case.
 */
#include "platform/data/SqlStatementSplitter.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A case's text marks the cursor with "|" (taken out before the search) and the statement
// expected with "[" and "]" around it; no brackets: no statement.
struct CursorCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char *marked;
};

// GoogleTest finds this by its argument's type and prints the name in place of the raw bytes.
void PrintTo(const CursorCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementUnderCursor : public testing::TestWithParam<CursorCase>
{
};

TEST_P(StatementUnderCursor, is_found_by_the_script_rules_with_blank_lines_ending_statements)
{
    QString text;
    // -1 stands for a mark that is not there.
    qsizetype start = -1, end = -1, cursor = -1;
    // Offsets are taken from the text built so far, so marks do not count: "[SELECT |1];" gives
    // start 0, cursor 7 and end 8.
    for (const QChar c : QString::fromUtf8(GetParam().marked)) {
        if (c == u'[')
            start = text.size();
        else if (c == u']')
            end = text.size();
        else if (c == u'|')
            cursor = text.size();
        else
            text += c;
    }
    ASSERT_GE(cursor, 0);
    const auto found = SqlStatementSplitter::StatementAt(text, cursor);
    if (start < 0) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    // The ASSERT must come before found is dereferenced.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(text.mid(found->start, found->end - found->start).toStdString(),
              text.mid(start, end - start).toStdString());
}

// Right after a semicolon, or on the blank line just below a statement, the cursor still belongs
// to the statement before it. One empty line further down it belongs to the next statement, or to
// the last one if none follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementUnderCursor,
    testing::Values(
        CursorCase{"first_statement", "[SELECT |1];\nSELECT 2;\nSELECT 3"},
        CursorCase{"middle_statement", "SELECT 1;\n[SELECT| 2];\nSELECT 3"},
        CursorCase{"last_statement_without_semicolon", "SELECT 1;\nSELECT 2;\n[SELECT 3|]"},
        CursorCase{"right_after_the_semicolon", "SELECT 1; [SELECT 2];|\nSELECT 3"},
        CursorCase{"at_the_start_of_a_statement", "SELECT 1;\n[|SELECT 2]"},
        CursorCase{"semicolon_in_a_string", "SELECT 1;\n[SELECT 'a;|b' FROM t];"},
        CursorCase{"semicolon_in_a_quoted_identifier", "[SELECT \"a;b\" |FROM t];\nSELECT 2"},
        CursorCase{"semicolon_in_comments", "[SELECT 1 -- not; here\n/* nor; here */ |+ 1]; SELECT 2"},
        CursorCase{"blank_line_ends_a_statement", "SELECT 1\nFROM t\n\n[SELECT |2\nFROM u]"},
        CursorCase{"blank_line_with_spaces_ends_a_statement", "[SELECT 1|\nFROM t]\n  \t \nSELECT 2"},
        CursorCase{"blank_line_inside_a_string_does_not", "[SELECT 'a\n\nb'|]\n\nSELECT 2"},
        CursorCase{"on_the_blank_line_after_a_statement", "[SELECT 1]\n|\nSELECT 2"},
        CursorCase{"on_an_empty_line_before_a_statement", "SELECT 1;\n\n|\n[SELECT 2]"},
        CursorCase{"a_comment_before_a_statement_is_part_of_it", "SELECT 1;\n[-- a |note\nSELECT 2]"},
        CursorCase{"after_the_last_statement", "[SELECT 1];\n\n|"},
        CursorCase{"only_blanks_and_comments", "  -- nothing |here\n"},
        CursorCase{"empty_text", "|"}),
    [](const testing::TestParamInfo<CursorCase> &param) { return std::string(param.param.name); });

} // namespace

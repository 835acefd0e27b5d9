#include "grid/export/DisplayWidth.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(DisplayWidth, counts_columns_not_code_units)
{
    const std::pair<const char *, qsizetype> cases[] = {
        {"", 0},
        {"plain text", 10},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},             // two CJK ideographs
        {"e\xCC\x81", 1},                            // e and a combining acute
        {"\xF0\x9F\x98\x80!", 3},                    // an emoji (a surrogate pair) and "!"
        {"a\xE2\x80\x8B" "b", 2},                    // a zero-width space between
        {"\xEF\xBD\xB1\xEF\xBC\xA1", 3},             // halfwidth katakana, fullwidth A
        {"\xED\x95\x9C\xEA\xB8\x80", 4},             // Hangul syllables
        {"\xF0\xA0\x80\x80", 2},                     // an ideograph beyond the BMP
    };
    for (const auto &[utf8, width] : cases)
        EXPECT_EQ(DisplayWidth(QString::fromUtf8(utf8)), width) << utf8;
}

} // namespace

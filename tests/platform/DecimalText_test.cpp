/*
 * Runs tables of texts through the decimal and date-time helpers and compares what comes back
 * exactly. One test checks an ordering in both directions, the next checks which decimals a double
 * may stand for, and the last checks the rewriting of offsets and bare decimal points. The tests
 * share no state, so a new case is one more table row.
 */
#include "platform/data/DecimalText.h"
#include "platform/data/OdbcValues.h"

#include <gtest/gtest.h>

namespace {

TEST(DecimalText, orders_numbers_of_any_length_exactly_and_texts_after_them)
{
    struct Case
    {
        const char *a;
        const char *b;
        int order;
    };
    const Case cases[] = {
        {"1.50", "1.5", 0},
        {"-0", "0.000", 0},
        {"2", "10", -1},
        {"-2", "-10", 1},
        {"0.1", "0.09", 1},
        {"12345678901234567890.000001", "12345678901234567890", 1}, // beyond a double's digits
        {"12345678901234567890.000001", "12345678901234567890.000002", -1},
        {"-5", "3", -1},
        {"007", "7.0", 0},
        {".5", "0.5", 0},
        {"1e3", "5", 1}, // not plain: after the numbers
        {"n/a", "NaN", 1},
    };
    // Each pair is also compared the other way round, where the sign must flip: "2" against "10"
    // gives -1, so "10" against "2" must give 1. The result is compared as a number, so a -5 would
    // fail where -1 is expected.
    for (const Case &c : cases) {
        EXPECT_EQ(DecimalText::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
            << c.a << " vs " << c.b;
        EXPECT_EQ(DecimalText::compare(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order)
            << c.b << " vs " << c.a;
    }
}

TEST(DecimalText, a_double_stands_for_a_decimal_only_when_it_reads_back_as_the_same_digits)
{
    struct Case
    {
        const char *text;
        bool exact;
        double value;
    };
    // Above 2^53 neighbouring doubles are 2 apart, so 9007199254740993 has no double of its own
    // and must be refused.
    const Case cases[] = {
        {"12345678901234.123456", false, 0}, // numeric(20,6): 20 significant digits
        {"123.450000", true, 123.45},
        {"1.5000000000000000", true, 1.5}, // avg() of 1 and 2
        {"0.1", true, 0.1},
        {"-42", true, -42},
        {"9007199254740993", false, 0}, // 2^53 + 1
        {"1234567890123456789", false, 0},
        {"9999999999999.99", true, 9999999999999.99},
        {"99999999999999.99", false, 0}, // 16 digits: the nearest double reads ...98
        {"abc", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -1, so an accepted text whose value was not written fails below.
        double value = -1;
        EXPECT_EQ(DecimalText::toExactDouble(QString::fromLatin1(c.text), value), c.exact) << c.text;
        if (c.exact) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(OdbcValues, times_keep_their_fraction_and_offsets_become_iso)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2024-02-29 18:29:59.123456+00", "2024-02-29 18:29:59.123456+00:00"},
        {"2024-02-29 18:29:59.1234567 +05:30", "2024-02-29 18:29:59.1234567+05:30"},
        {"2024-02-29 18:29:59-0800", "2024-02-29 18:29:59-08:00"},
        {"23:59:59.999", "23:59:59.999"},
        {"12:00:01.5+02", "12:00:01.5+02:00"},
        {"2024-02-29", "2024-02-29"}, // a date's hyphens are no offset
        {"2024-02-29 18:29:59", "2024-02-29 18:29:59"},
        {"not a time-12", "not a time-12"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(OdbcValues::isoDateTimeText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    // The missing zero goes after the sign, not before it.
    EXPECT_EQ(OdbcValues::decimalText(u".50"), "0.50");
    EXPECT_EQ(OdbcValues::decimalText(u"-.5"), "-0.5");
    EXPECT_EQ(OdbcValues::decimalText(u"-12.5"), "-12.5");
}

} // namespace

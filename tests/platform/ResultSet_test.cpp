/*
 * Exercises ResultSet through its interface: rows are written between beginRow() and endRow(),
 * then read back through the typed, text, blob and view accessors. Some tests write the cells
 * themselves; others hand over a RowSource, whose fetch() appends rows when fetchMore() or
 * fetchAll() asks for them and may throw DataError in the middle of a row. Sources derive each
 * cell from its row number, so the checks recompute the expected content from the same arithmetic
 * instead of keeping a copy. The memory tests compare memoryBytes() with a count of the characters
 * that went in, so their bounds depend on how cells are laid out as well as on what they hold.
 */
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"

#include <QDateTime>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace {

// Names each parameterised test after its case. GoogleTest accepts only letters, digits and
// underscores here and needs the names to be unique within a suite, so a new case must have a name
// of that form.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case> &test)
{
    return test.param.name;
}

// Builds one column per type, named by position: three types give c0, c1 and c2. The tests address
// columns by index, so the order of the list is what matters to them.
QList<Field> Fields(std::initializer_list<FieldType> types)
{
    QList<Field> fields;
    int n = 0;
    for (const FieldType type : types)
        fields.append(Field{QStringLiteral("c%1").arg(n++), {}, true, type, 0});
    return fields;
}

TEST(ResultSetStorage, every_type_reads_back_as_stored_and_unset_cells_are_null)
{
    ResultSet rows(Fields({FieldType::Integer, FieldType::Real, FieldType::Text, FieldType::Blob,
                           FieldType::Boolean, FieldType::Date, FieldType::Time, FieldType::DateTime}));
    rows.beginRow();
    // The smallest qint64 has to come back as an ordinary value, so the store cannot use it to
    // mark a null cell.
    rows.setInteger(0, std::numeric_limits<qint64>::min());
    rows.setReal(1, -2.5);
    rows.setText(2, u"zürich €");
    // The length is given explicitly because a view built from the bare literal would end at its
    // first zero byte and hold nothing.
    rows.setBlob(3, QByteArrayView("\x00\xff", 2));
    rows.setInteger(4, 1);
    // Date and time columns are filled with ISO text. value() turns it into QDate, QTime or
    // QDateTime, while text() gives the characters back as they were written.
    rows.setText(5, u"2024-02-29");
    rows.setText(6, u"13:14:15.250");
    rows.setText(7, u"2024-02-29 13:14:15");
    rows.endRow();
    rows.beginRow(); // nothing set
    rows.endRow();
    ASSERT_EQ(rows.rowCount(), 2);

    EXPECT_EQ(rows.value(0, 0), QVariant::fromValue(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(rows.value(0, 1), QVariant(-2.5));
    EXPECT_EQ(rows.value(0, 2), QVariant(QStringLiteral("zürich €")));
    EXPECT_EQ(rows.textView(0, 2), u"zürich €");
    EXPECT_EQ(rows.value(0, 3), QVariant(QByteArray("\x00\xff", 2)));
    EXPECT_EQ(rows.value(0, 4), QVariant(true));
    EXPECT_EQ(rows.value(0, 5), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(rows.value(0, 6), QVariant(QTime(13, 14, 15, 250)));
    EXPECT_EQ(rows.value(0, 7), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15))));
    EXPECT_EQ(rows.text(0, 3), "0x00ff");
    EXPECT_EQ(rows.text(0, 4), "1");
    EXPECT_EQ(rows.text(0, 7), "2024-02-29 13:14:15");

    // Row 0 has every column set and row 1 has none, so each column is checked in both states. On
    // a null cell the number accessors return 0 and the text and blob accessors return something
    // empty, which is why a caller that must tell null from zero has to ask isNull().
    for (int c = 0; c < rows.columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(rows.isNull(1, c));
        EXPECT_FALSE(rows.isNull(0, c));
        EXPECT_FALSE(rows.value(1, c).isValid());
        EXPECT_EQ(rows.integer(1, c), 0);
        EXPECT_EQ(rows.real(1, c), 0.0);
        EXPECT_TRUE(rows.text(1, c).isEmpty());
        EXPECT_TRUE(rows.blob(1, c).isEmpty());
    }
    EXPECT_TRUE(rows.text(1, 2).isNull());
    EXPECT_TRUE(rows.textView(1, 2).isNull());
    EXPECT_TRUE(rows.blob(1, 3).isNull());
}

// Callers tell null from empty by isNull() or by the null-ness of what the accessors return, also
// while a column's arena is still empty.
TEST(ResultSetStorage, empty_cells_are_not_null)
{
    ResultSet rows(Fields({FieldType::Text, FieldType::Blob}));
    for (int r = 0; r < 2; ++r) {
        rows.beginRow();
        rows.setText(0, u"");
        // The view passed here is itself a null view, yet the cell must count as empty and not as
        // null. A cell is null when it is left unset or given setNull(), whatever the null-ness of
        // the argument to another setter.
        rows.setBlob(1, {});
        rows.endRow();
    }
    for (int r = 0; r < 2; ++r) {
        EXPECT_FALSE(rows.isNull(r, 0));
        EXPECT_FALSE(rows.isNull(r, 1));
        EXPECT_FALSE(rows.text(r, 0).isNull());
        EXPECT_TRUE(rows.text(r, 0).isEmpty());
        EXPECT_FALSE(rows.textView(r, 0).isNull());
        EXPECT_FALSE(rows.value(r, 0).toString().isNull());
        EXPECT_FALSE(rows.blob(r, 1).isNull());
        EXPECT_TRUE(rows.blob(r, 1).isEmpty());
        EXPECT_EQ(rows.text(r, 1), "0x");
    }
}

// One row of the conversion table: set writes column 0 of a one-column result of type column, and
// value, text and integer are what the three accessors must then return. The cases are initialised
// by position, so a field that is moved or inserted changes the meaning of every entry.
struct ConversionCase
{
    const char *name;
    FieldType column;
    std::function<void(ResultSet &)> set; // sets column 0
    QVariant value;
    const char *text;
    qint64 integer;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Puts the type name before the value, since the number 42 and the text "42" would otherwise print
// alike in a failure message.
std::string Describe(const QVariant &v)
{
    return (QString::fromLatin1(v.metaType().name()) + " " + v.toString()).toStdString();
}

class Conversions : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(Conversions, keep_the_value_exactly_in_the_column_type_or_as_text)
{
    const ConversionCase &c = GetParam();
    ResultSet rows(Fields({c.column}));
    rows.beginRow();
    c.set(rows);
    rows.endRow();
    const QVariant value = rows.value(0, 0);
    EXPECT_STREQ(value.metaType().name(), c.value.metaType().name());
    EXPECT_EQ(value, c.value) << Describe(value);
    EXPECT_EQ(rows.text(0, 0), QString::fromUtf8(c.text));
    EXPECT_EQ(rows.integer(0, 0), c.integer);
}

// Serves as the clamped result for a real that is too large, and as an integer a double cannot
// hold: 2^63 - 1 needs 63 bits where a double has 53, so it would round up to 2^63.
const qint64 kMax = std::numeric_limits<qint64>::max();

// A value that fits the column type exactly is converted, and one that does not is kept as text,
// so nothing is lost: in an Integer column -7.0 becomes -7, but 1.5 stays "1.5" and 1e30 stays
// "1e+30". integer() still answers for such cells, by cutting toward zero (1.5 gives 1, -2.9 gives
// -2), clamping (1e30 gives kMax) or returning 0 for text that is no number. Date columns return
// the text itself from value() when it is not in ISO form, so 20240229 comes back as a string.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conversions,
    testing::Values(
        ConversionCase{"integer_from_padded_text", FieldType::Integer,
                       [](ResultSet &r) { r.setText(0, u" 42 "); }, QVariant::fromValue(qint64(42)), "42",
                       42},
        ConversionCase{"integer_keeps_a_non_number_as_text", FieldType::Integer,
                       [](ResultSet &r) { r.setText(0, u"n/a"); }, QVariant(QStringLiteral("n/a")), "n/a", 0},
        ConversionCase{"integer_from_a_whole_real", FieldType::Integer,
                       [](ResultSet &r) { r.setReal(0, -7.0); }, QVariant::fromValue(qint64(-7)), "-7", -7},
        ConversionCase{"integer_keeps_a_fraction_as_text", FieldType::Integer,
                       [](ResultSet &r) { r.setReal(0, 1.5); }, QVariant(QStringLiteral("1.5")), "1.5", 1},
        ConversionCase{"integer_keeps_a_real_beyond_its_range_as_text", FieldType::Integer,
                       [](ResultSet &r) { r.setReal(0, 1e30); }, QVariant(QStringLiteral("1e+30")), "1e+30",
                       kMax},
        ConversionCase{"integer_from_utf8_blob", FieldType::Integer,
                       [](ResultSet &r) { r.setBlob(0, QByteArrayView("12")); },
                       QVariant::fromValue(qint64(12)), "12", 12},
        ConversionCase{"boolean_from_text", FieldType::Boolean, [](ResultSet &r) { r.setText(0, u"FALSE"); },
                       QVariant(false), "0", 0},
        ConversionCase{"boolean_keeps_other_integers_as_text", FieldType::Boolean,
                       [](ResultSet &r) { r.setInteger(0, 2); }, QVariant(QStringLiteral("2")), "2", 2},
        ConversionCase{"real_from_integer", FieldType::Real, [](ResultSet &r) { r.setInteger(0, 3); },
                       QVariant(3.0), "3", 3},
        ConversionCase{"real_keeps_an_integer_a_double_cannot_hold_as_text", FieldType::Real,
                       [](ResultSet &r) { r.setInteger(0, kMax); },
                       QVariant(QStringLiteral("9223372036854775807")), "9223372036854775807", kMax},
        ConversionCase{"real_from_text", FieldType::Real, [](ResultSet &r) { r.setText(0, u"-2.75e3"); },
                       QVariant(-2750.0), "-2750", -2750},
        ConversionCase{"real_reads_as_integer_toward_zero", FieldType::Real,
                       [](ResultSet &r) { r.setReal(0, -2.9); }, QVariant(-2.9), "-2.9", -2},
        ConversionCase{"text_from_integer", FieldType::Text, [](ResultSet &r) { r.setInteger(0, -9); },
                       QVariant(QStringLiteral("-9")), "-9", -9},
        ConversionCase{"text_from_real", FieldType::Text, [](ResultSet &r) { r.setReal(0, 0.1); },
                       QVariant(QStringLiteral("0.1")), "0.1", 0},
        ConversionCase{"text_from_utf8_blob", FieldType::Text,
                       [](ResultSet &r) { r.setBlob(0, QByteArrayView("h\xc3\xa9")); },
                       QVariant(QStringLiteral("hé")), "hé", 0},
        ConversionCase{"blob_from_text_as_utf8", FieldType::Blob, [](ResultSet &r) { r.setText(0, u"é"); },
                       QVariant(QByteArray("\xc3\xa9")), "0xc3a9", 0},
        ConversionCase{"date_from_integer_keeps_the_text", FieldType::Date,
                       [](ResultSet &r) { r.setInteger(0, 20240229); }, QVariant(QStringLiteral("20240229")),
                       "20240229", 20240229},
        ConversionCase{"date_not_in_iso_form_reads_as_text", FieldType::Date,
                       [](ResultSet &r) { r.setText(0, u"29/02/2024"); },
                       QVariant(QStringLiteral("29/02/2024")), "29/02/2024", 0},
        ConversionCase{"datetime_with_t_and_milliseconds", FieldType::DateTime,
                       [](ResultSet &r) { r.setText(0, u"2024-02-29T13:14:15.250"); },
                       QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 250))),
                       "2024-02-29T13:14:15.250", 0}),
    CaseName<ConversionCase>);

// NaN compares unequal to itself, so it is not a case of the table.
TEST(ResultSetStorage, nan_reads_back_as_nan_and_as_integer_zero)
{
    ResultSet rows(Fields({FieldType::Real}));
    rows.beginRow();
    rows.setReal(0, std::nan(""));
    rows.endRow();
    EXPECT_TRUE(std::isnan(rows.value(0, 0).toDouble()));
    EXPECT_EQ(rows.text(0, 0), "nan");
    // Casting NaN to an integer is undefined in C++, so integer() has to answer with a fixed
    // value, and 0 is the one callers get.
    EXPECT_EQ(rows.integer(0, 0), 0);
}

struct RealCase
{
    double value;
    const char *text;
};

class RealText : public testing::TestWithParam<RealCase>
{
};

// Checks two things that can fail separately: the exact spelling, and that parsing it gives the
// same double again. A longer spelling such as 0.1000000000000000055 would pass the second check
// and fail the first.
TEST_P(RealText, is_the_shortest_text_that_reads_back_exactly)
{
    ResultSet rows(Fields({FieldType::Real}));
    rows.beginRow();
    rows.setReal(0, GetParam().value);
    rows.endRow();
    const QString text = rows.text(0, 0);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    bool ok = false;
    EXPECT_EQ(text.toDouble(&ok), GetParam().value);
    EXPECT_TRUE(ok);
}

// Pins where the notation changes: 1e20 is written out in full but 1e21 takes an exponent, and
// 0.000001 is plain where 1.5e-7 is not. The extremes are the smallest positive double, 5e-324,
// the largest finite one, which needs 17 digits, and an infinity.
INSTANTIATE_TEST_SUITE_P(
    Values, RealText,
    testing::Values(RealCase{0.0, "0"}, RealCase{100.0, "100"}, RealCase{-2.5, "-2.5"}, RealCase{0.1, "0.1"},
                    RealCase{1.0 / 3, "0.3333333333333333"}, RealCase{123456.789, "123456.789"},
                    RealCase{1e15, "1000000000000000"}, RealCase{1e20, "100000000000000000000"},
                    RealCase{1e21, "1e+21"}, RealCase{0.000001, "0.000001"}, RealCase{1.5e-7, "1.5e-7"},
                    RealCase{5e-324, "5e-324"},
                    RealCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                    RealCase{-std::numeric_limits<double>::infinity(), "-inf"}));

// Setting a cell again must undo the first value fully, also when the type of storage changes, as
// from the text "n/a" to the integer 5, or when the cell becomes null.
TEST(ResultSetStorage, a_cell_set_twice_keeps_only_the_second_value)
{
    ResultSet rows(Fields({FieldType::Text, FieldType::Integer, FieldType::Blob}));
    rows.beginRow();
    rows.setText(0, u"first, longer");
    rows.setText(0, u"second");
    rows.setText(1, u"n/a"); // kept as text
    rows.setInteger(1, 5);   // replaces it
    rows.setBlob(2, QByteArrayView("xyz"));
    rows.setNull(2);
    rows.endRow();
    // A second row shows that the characters dropped from row 0 do not shift what follows: if the
    // space of "first, longer" were still counted, "next" could be read from the wrong place.
    rows.beginRow();
    rows.setText(0, u"next");
    rows.endRow();
    EXPECT_EQ(rows.text(0, 0), "second");
    EXPECT_EQ(rows.text(1, 0), "next");
    EXPECT_EQ(rows.value(0, 1), QVariant::fromValue(qint64(5)));
    EXPECT_TRUE(rows.isNull(0, 2));
}

// Emits rows id = 0 .. total-1 with the name "Row <id>", null when id is a multiple of 7; can be
// told to fail in the middle of one row.
class NumberedRows : public RowSource
{
public:
    explicit NumberedRows(qsizetype total, qsizetype failAt = -1)
        : m_total(total)
        , m_failAt(failAt)
    {
    }

    // Returns how many rows it completed, which is less than maxRows near the end and 0 once
    // nothing is left. When it throws, m_next still points at the failed row, so the following
    // call emits that row again. With failAt 130, rows 0 to 129 are complete and row 130 has its
    // id set but no endRow().
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        ++*calls;
        qsizetype appended = 0;
        for (; appended < maxRows && m_next < m_total; ++appended, ++m_next) {
            into.beginRow();
            into.setInteger(0, m_next);
            if (m_next == m_failAt) {
                m_failAt = -1; // once
                throw DataError(QStringLiteral("read error"));
            }
            if (m_next % 7 != 0)
                into.setText(1, QStringLiteral("Row %1").arg(m_next));
            into.endRow();
        }
        return appended;
    }

    // Shared with the test because the source itself is moved into the ResultSet, which lets go of
    // it at the end of the data; the counter can still be read after that.
    std::shared_ptr<int> calls = std::make_shared<int>(0);

private:
    qsizetype m_total;
    qsizetype m_next = 0;
    // The default of -1 never matches, since m_next starts at 0 and only grows.
    qsizetype m_failAt;
};

// Expects the row index to equal the id, so a row that was skipped, repeated or left half written
// shows up. It checks as many rows as there are and passes on an empty result, so callers assert
// rowCount() first. A failed ASSERT here leaves this function, not the calling test.
void ExpectNumberedRows(const ResultSet &rows)
{
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        ASSERT_EQ(rows.integer(row, 0), row);
        ASSERT_EQ(rows.isNull(row, 1), row % 7 == 0) << row;
        if (row % 7 != 0) {
            ASSERT_EQ(rows.textView(row, 1), QStringLiteral("Row %1").arg(row));
        }
    }
}

TEST(ResultSetFetching, fetches_blocks_on_demand_and_drops_the_source_at_its_end)
{
    ResultSet rows(Fields({FieldType::Integer, FieldType::Text}));
    auto source = std::make_unique<NumberedRows>(600);
    const auto calls = source->calls;
    rows.setSource(std::move(source));
    EXPECT_FALSE(rows.allFetched());
    EXPECT_EQ(rows.fetchMore(256), 256);
    EXPECT_EQ(rows.fetchMore(256), 256);
    // 600 rows are two blocks of 256 and a rest of 88. A short block does not count as the end;
    // only a fetch that appends nothing does.
    EXPECT_EQ(rows.fetchMore(256), 88);
    EXPECT_FALSE(rows.allFetched()); // the source has not said so yet
    EXPECT_EQ(rows.fetchMore(256), 0);
    EXPECT_TRUE(rows.allFetched());
    // Answered without reaching the source: of the five calls to fetchMore(), the counter shows
    // four.
    EXPECT_EQ(rows.fetchMore(256), 0);
    EXPECT_EQ(*calls, 4);
    ASSERT_EQ(rows.rowCount(), 600);
    ExpectNumberedRows(rows);
}

TEST(ResultSetFetching, a_source_failing_mid_row_leaves_no_half_row_and_can_go_on)
{
    ResultSet rows(Fields({FieldType::Integer, FieldType::Text}));
    rows.setSource(std::make_unique<NumberedRows>(300, 130));
    EXPECT_THROW(rows.fetchMore(256), DataError);
    // The 130 complete rows stay although fetch() threw and so never returned a count. The row
    // that was open, with its id already stored, must be gone, or the retry would append to it or
    // duplicate it.
    EXPECT_EQ(rows.rowCount(), 130);
    EXPECT_FALSE(rows.allFetched());
    rows.fetchAll(); // the source reads the failed row again
    ASSERT_EQ(rows.rowCount(), 300);
    ExpectNumberedRows(rows);
}

// The callback receives the total number of rows so far, not the size of the block, and returning
// false stops the loop after that block is stored. Here 256 and 512 are below 600 and go on, while
// 768 is not and stops, with its rows kept. The source stays in place, so a later fetchAll()
// resumes at row 768.
TEST(ResultSetFetching, fetch_all_reports_progress_per_block_and_stops_when_told)
{
    ResultSet rows(Fields({FieldType::Integer, FieldType::Text}));
    rows.setSource(std::make_unique<NumberedRows>(2000));
    QList<qsizetype> seen;
    rows.fetchAll([&](qsizetype count) {
        seen.append(count);
        return count < 600;
    });
    EXPECT_EQ(seen, (QList<qsizetype>{256, 512, 768}));
    EXPECT_EQ(rows.rowCount(), 768);
    EXPECT_FALSE(rows.allFetched());

    rows.fetchAll();
    EXPECT_TRUE(rows.allFetched());
    ASSERT_EQ(rows.rowCount(), 2000);
    ExpectNumberedRows(rows);
}

TEST(ResultSetSearch, locate_compares_the_cell_text_ignoring_case)
{
    ResultSet rows(Fields({FieldType::Text, FieldType::Integer, FieldType::Integer}));
    // A nullptr leaves the cell unset, so row 1 is null in column 0.
    const char16_t *names[] = {u"Alpha", nullptr, u"ÄRGER", u"beta", u"alpha"};
    for (int i = 0; i < 5; ++i) {
        rows.beginRow();
        if (names[i])
            rows.setText(0, names[i]);
        rows.setInteger(1, 40 + i);
        if (i == 3)
            rows.setText(2, u"N/A");
        rows.endRow();
    }
    // locate() takes a column, the text and optionally the row to start from, and returns a row
    // index or -1. The whole cell must match, so "alph" does not find "Alpha". Numbers are
    // compared by their text: column 1 holds 40 + i, so "43" is row 3. Column 2 is an Integer
    // column whose only set cell is text that is not a number, and it is found all the same.
    EXPECT_EQ(rows.locate(0, "ALPHA"), 0);
    EXPECT_EQ(rows.locate(0, "alpha", 1), 4);
    EXPECT_EQ(rows.locate(0, "ärger"), 2);
    EXPECT_EQ(rows.locate(0, ""), -1); // null matches nothing
    EXPECT_EQ(rows.locate(0, "alph"), -1);
    EXPECT_EQ(rows.locate(1, "43"), 3);
    EXPECT_EQ(rows.locate(2, "n/a"), 3);
    EXPECT_EQ(rows.locate(0, "beta", 4), -1);
}

// Rows of two integers, a real and two short texts (the second null in every tenth row), the
// shape of a typical large result; adds the text bytes it hands over to textBytes.
class WideRows : public RowSource
{
public:
    WideRows(qsizetype total, std::size_t &textBytes)
        : m_total(total)
        , m_textBytes(textBytes)
    {
    }

    // Appends up to maxRows rows and adds to the caller's counter as it goes, so the counter
    // covers exactly the rows handed over when fetch() returns. The counter is held by reference
    // and must outlive the fetching.
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        qsizetype appended = 0;
        char16_t buffer[16];
        for (; appended < maxRows && m_next < m_total; ++appended, ++m_next) {
            const qsizetype r = m_next;
            into.beginRow();
            into.setInteger(0, r);
            into.setInteger(1, r * 37 % 1000);
            into.setReal(2, static_cast<double>(r) / 8);
            // Lengths run from 4 to 12 characters, which fits the buffer of 16; a larger spread
            // would need a larger buffer.
            const qsizetype length = 4 + r % 9;
            for (qsizetype i = 0; i < length; ++i)
                buffer[i] = static_cast<char16_t>(u'a' + (r + i) % 26);
            into.setText(3, QStringView(buffer, length));
            m_textBytes += static_cast<std::size_t>(length) * sizeof(char16_t);
            if (r % 10 != 0) {
                into.setText(4, QStringView(buffer, 3));
                m_textBytes += 3 * sizeof(char16_t);
            }
            into.endRow();
        }
        return appended;
    }

private:
    qsizetype m_total;
    qsizetype m_next = 0;
    std::size_t &m_textBytes;
};

TEST(ResultSetMemory, holds_well_under_40_bytes_per_cell_beyond_the_text)
{
    constexpr qsizetype kRows = 1'000'000;
    ResultSet rows(
        Fields({FieldType::Integer, FieldType::Integer, FieldType::Real, FieldType::Text, FieldType::Text}));
    std::size_t textBytes = 0;
    rows.setSource(std::make_unique<WideRows>(kRows, textBytes));
    // Spreads what memoryBytes() reports beyond the counted text over the five cells of each row,
    // nulls included. Both figures must describe the same rows, which holds inside the progress
    // callback because it runs between blocks, after the source has updated textBytes.
    auto perCell = [&](qsizetype count) {
        return static_cast<double>(rows.memoryBytes() - textBytes) / (count * 5.0);
    };
    double peak = 0; // the first rows pay for each column's first chunk and block
    rows.fetchAll([&](qsizetype count) {
        peak = std::max(peak, perCell(count));
        return true;
    });
    ASSERT_TRUE(rows.allFetched());
    ASSERT_EQ(rows.rowCount(), kRows);
    const double done = perCell(kRows);
    std::printf("[ memory   ] bytes per cell beyond the text: %.2f at most while fetching, %.2f when done\n",
                peak, done);
    EXPECT_LT(peak, 20.0);
    EXPECT_LT(done, 7.0);
    // Row 999,999 is divisible by 9, so its text has the shortest length, 4.
    EXPECT_EQ(rows.text(999'999, 3).size(), 4 + 999'999 % 9);
}

// Bounds what a column costs before it holds much: ten rows in eight columns, five of them never
// set, must stay under 16 KiB in all. Storage that reserves generous space per column up front
// would break this even though large results would not notice.
TEST(ResultSetMemory, a_small_result_stays_small)
{
    ResultSet rows(Fields({FieldType::Integer, FieldType::Integer, FieldType::Real, FieldType::Real,
                           FieldType::Text, FieldType::Text, FieldType::Blob, FieldType::Boolean}));
    for (int r = 0; r < 10; ++r) {
        rows.beginRow();
        rows.setInteger(0, r);
        rows.setText(4, u"ten letters");
        rows.setBlob(6, QByteArrayView("bytes"));
        rows.endRow();
    }
    EXPECT_LT(rows.memoryBytes(), 16u * 1024);
}

// Rows whose cells cross every storage boundary: values past the first chunk (which grows) and
// over whole chunks; texts and blobs that fill a block exactly (runs of quarter-block cells, which
// start blocks that they fill up), that get a block of their own (longer than a block), and short
// ones, empty ones and nulls between them. Every fifth row sets its text and blob twice, the first
// time with another row's size, so that undoing a cell meets every kind of allocation. The source
// can fail in the middle of given rows, once each, after the large cells are stored.
qsizetype CellLength(qsizetype row)
{
    constexpr qsizetype kQuarter = ResultSet::kTextBlockUnits / 4;
    switch (row % 997) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return kQuarter;
    case 20:
        return ResultSet::kTextBlockUnits + 1;
    case 21:
        return ResultSet::kTextBlockUnits;
    case 22:
        return kQuarter + 1;
    case 23:
        return 3 * ResultSet::kTextBlockUnits;
    default:
        return row % 13;
    }
}

// Applies to the large cells too when the remainders coincide, so any row picked by its length for
// a check must also be tested against this.
bool TextIsNull(qsizetype row)
{
    return row % 13 == 5;
}

// Fills the cell with letters that run on from a start depending on the row: row 10 starts at 70 %
// 26 = 18, the letter s. Neighbouring rows start seven letters apart, so a cell read from a wrong
// offset or a neighbour does not match. The template makes the text as char16_t and the blob as
// char from the same letters.
template <typename Char> std::basic_string<Char> CellContent(qsizetype row, qsizetype length)
{
    std::basic_string<Char> content(static_cast<std::size_t>(length), Char());
    for (qsizetype i = 0; i < length; ++i)
        content[static_cast<std::size_t>(i)] = static_cast<Char>('a' + (row * 7 + i) % 26);
    return content;
}

class BoundaryRows : public RowSource
{
public:
    BoundaryRows(qsizetype total, QList<qsizetype> failAt)
        : m_total(total)
        , m_failAt(std::move(failAt))
    {
    }

    // Stores every cell of a row before it may throw, so a failure has the most to undo. m_next
    // moves only after endRow(), so a failed row is built again from the start on the next call.
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        qsizetype appended = 0;
        for (; appended < maxRows && m_next < m_total; ++appended, ++m_next) {
            const qsizetype r = m_next;
            into.beginRow();
            if (r % 7 != 3) {
                into.setInteger(0, r);
                into.setReal(1, static_cast<double>(r) / 4);
                into.setInteger(2, r % 3 == 0 ? 2 : r % 2); // 2 is kept as text
            }
            // Comes after the integer on purpose of order: in most such rows it replaces a stored
            // number by text, and in rows like 66, where 66 % 7 is 3, it fills a cell that was
            // still null.
            if (r % 11 == 0)
                into.setText(0, u"n/a");
            // Row 20, for example, first gets the text of row 21, which is exactly one block, and
            // then its own, which is one unit longer than a block.
            if (r % 5 == 0) {
                const qsizetype decoy = CellLength(r + 1);
                into.setText(3, CellContent<char16_t>(r + 1, decoy));
                into.setBlob(4, QByteArrayView(CellContent<char>(r + 1, decoy)));
            }
            // The explicit setNull() matters where a first value was already stored: row 5 gets
            // six characters and must still end up null.
            if (TextIsNull(r)) {
                into.setNull(3);
                into.setNull(4);
            } else {
                into.setText(3, CellContent<char16_t>(r, CellLength(r)));
                into.setBlob(4, QByteArrayView(CellContent<char>(r, CellLength(r))));
            }
            // removeOne() reports whether the row was listed and strikes it off in the same step,
            // so the second attempt at that row goes through.
            if (m_failAt.removeOne(r))
                throw DataError(QStringLiteral("read error"));
            into.endRow();
        }
        return appended;
    }

private:
    qsizetype m_total;
    qsizetype m_next = 0;
    QList<qsizetype> m_failAt;
};

void ExpectBoundaryRow(const ResultSet &rows, qsizetype r)
{
    SCOPED_TRACE(r);
    // Column 0 is null less often than columns 1 and 2, because the later "n/a" fills it: row 66
    // has text in column 0 and nulls in the other two.
    const bool numbersNull = r % 7 == 3 && r % 11 != 0;
    ASSERT_EQ(rows.isNull(r, 0), numbersNull);
    if (r % 11 == 0) {
        ASSERT_EQ(rows.textView(r, 0), u"n/a");
    } else if (!numbersNull) {
        ASSERT_EQ(rows.integer(r, 0), r);
    }
    ASSERT_EQ(rows.isNull(r, 1), r % 7 == 3);
    if (r % 7 != 3) {
        ASSERT_EQ(rows.real(r, 1), static_cast<double>(r) / 4);
        ASSERT_EQ(rows.text(r, 2), r % 3 == 0 ? "2" : r % 2 ? "1" : "0");
    }
    ASSERT_EQ(rows.isNull(r, 3), TextIsNull(r));
    ASSERT_EQ(rows.isNull(r, 4), TextIsNull(r));
    if (!TextIsNull(r)) {
        const QAnyStringView text = rows.textView(r, 3);
        ASSERT_FALSE(text.isNull());
        // Compared inside ASSERT_TRUE so that a mismatch prints only the size; the text can be
        // three blocks long.
        ASSERT_TRUE(text == CellContent<char16_t>(r, CellLength(r))) << text.size();
        ASSERT_EQ(rows.blob(r, 4).toStdString(), CellContent<char>(r, CellLength(r)));
    }
}

TEST(ResultSetChunks, cells_read_back_across_chunk_and_block_boundaries_after_failed_rows)
{
    constexpr qsizetype kRows = 2 * ResultSet::kRowsPerChunk + 1000;
    // Fails on the first row of the second and third chunks, on rows with a cell of its own and
    // with quarter-block cells, and where the first chunk grows.
    const QList<qsizetype> failAt{64,
                                  ResultSet::kRowsPerChunk,
                                  ResultSet::kRowsPerChunk + 997 + 14,
                                  2 * ResultSet::kRowsPerChunk,
                                  2 * 997 + 20,
                                  20 * 997 + 23};
    ResultSet rows(
        Fields({FieldType::Integer, FieldType::Real, FieldType::Boolean, FieldType::Text, FieldType::Blob}));
    rows.setSource(std::make_unique<BoundaryRows>(kRows, failAt));
    int failures = 0;
    QList<std::pair<qsizetype, QAnyStringView>> early; // must stay valid while rows are appended
    // An exception from the source passes through fetchMore() and leaves the result usable, so the
    // loop simply asks again. It ends only when a fetch finds nothing more.
    while (!rows.allFetched()) {
        try {
            rows.fetchMore(ResultSet::kBlockSize);
        } catch (const DataError &) {
            ++failures;
        }
        // Taken once, as soon as the rows exist. They cover a quarter block, a cell longer than a
        // block, one of exactly a block, one of three blocks and a short one, and none of the five
        // is null. The views own nothing, so comparing them after the last fetch shows that stored
        // text never moved.
        if (early.isEmpty() && rows.rowCount() > 30)
            for (const qsizetype r : {10, 20, 21, 23, 24})
                early.append({r, rows.textView(r, 3)});
    }
    EXPECT_EQ(failures, failAt.size());
    ASSERT_EQ(rows.rowCount(), kRows);
    for (qsizetype r = 0; r < kRows; ++r)
        ExpectBoundaryRow(rows, r);
    for (const auto &[r, view] : std::as_const(early))
        EXPECT_TRUE(view == CellContent<char16_t>(r, CellLength(r))) << r;
    // Rows 23 and 23 + 26 * 997 hold the same text of three blocks.
    const QString large = QString::fromStdU16String(CellContent<char16_t>(23, CellLength(23)));
    EXPECT_EQ(rows.locate(3, large), 23);
    // The start letter moves by 997 * 7 % 26 = 11 from one period to the next and returns only
    // after 26 periods. The rows between have cells of the same length but other letters, or null,
    // so the search has to compare content and not just length.
    EXPECT_EQ(rows.locate(3, large, 24), 23 + 26 * 997);

    // Held bytes cover the cells and no more than a few percent besides: the ASCII text a byte a
    // character, the blob's bytes.
    std::size_t cellBytes = 0;
    // The factor 2 stands for two cells, not for UTF-16: text and blob have the same length, and
    // each takes one byte a character.
    for (qsizetype r = 0; r < kRows; ++r)
        if (!TextIsNull(r))
            cellBytes += static_cast<std::size_t>(CellLength(r)) * 2;
    cellBytes += static_cast<std::size_t>(kRows) * (8 + 8 + 8 + 2 + 2);
    EXPECT_GT(rows.memoryBytes(), cellBytes);
    EXPECT_LT(rows.memoryBytes(), cellBytes + cellBytes / 4);
}

// A Text column holds its ASCII cells a byte a character, and goes on in UTF-16 from the first
// cell that is not ASCII: every cell reads back as it came, whichever way it came (QString or
// UTF-8, and a row dropped at the change), views taken before stay valid, and locate() looks in
// both parts.
TEST(ResultSetStorage, a_text_column_keeps_ascii_a_byte_a_character_until_a_cell_is_not)
{
    // The order of the tests decides the overlaps: row 0 is divisible by both 97 and 89 and is
    // null, not empty. Other rows repeat their label one to five times, so row 2999 has it five
    // times and row 3001 twice.
    const auto textOf = [](qsizetype row) {
        if (row == 3000)
            return QString::fromUtf8("Zoë 日本 😀");
        if (row % 97 == 0)
            return QString(); // null
        if (row % 89 == 0)
            return QStringLiteral("");
        return QStringLiteral("row %1 ").arg(row).repeated(1 + row % 5);
    };
    constexpr qsizetype kRows = 2 * ResultSet::kRowsPerChunk + 300;
    ResultSet rows(Fields({FieldType::Text, FieldType::Date}));
    QAnyStringView early;
    for (qsizetype row = 0; row < kRows; ++row) {
        const QString text = textOf(row);
        rows.beginRow();
        if (row == 3000) { // dropped once, after its cell went in as the first non-ASCII one
            rows.setText(0, text);
            // A second beginRow() without endRow() discards the open row, so the row count does
            // not grow. The discarded cell is the one that made the column change its form, and
            // the same cell is then stored again.
            rows.beginRow();
        }
        if (!text.isNull()) {
            // Odd rows come in as UTF-8 and even ones as QString, so both setters write into both
            // the ASCII part and the UTF-16 part.
            if (row % 2)
                rows.setUtf8Text(0, text.toUtf8());
            else
                rows.setText(0, text);
        }
        rows.setText(1, QStringLiteral("2024-02-29"));
        rows.endRow();
        if (row == 10)
            early = rows.textView(10, 0);
    }
    ASSERT_EQ(rows.rowCount(), kRows);
    std::size_t asciiBytes = 0;
    for (qsizetype row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        const QString text = textOf(row);
        ASSERT_EQ(rows.isNull(row, 0), text.isNull());
        ASSERT_EQ(rows.text(row, 0), text);
        ASSERT_EQ(rows.textView(row, 0), text);
        ASSERT_EQ(rows.textView(row, 0).isNull(), text.isNull());
        ASSERT_EQ(rows.value(row, 0), text.isNull() ? QVariant() : QVariant(text));
        ASSERT_EQ(rows.utf16View(row, 1), u"2024-02-29");
        if (row < 3000)
            asciiBytes += static_cast<std::size_t>(text.size());
    }
    // The view was taken at row 10, long before the column changed over at row 3000, and must
    // still read the same.
    EXPECT_EQ(early, QStringLiteral("row 10 "));
    EXPECT_EQ(rows.locate(0, QStringLiteral("ROW 2999 ROW 2999 ROW 2999 ROW 2999 ROW 2999 ")), 2999);
    EXPECT_EQ(rows.locate(0, QString::fromUtf8("zoë 日本 😀")), 3000);
    EXPECT_EQ(rows.locate(0, QStringLiteral("row 3001 row 3001 ")), 3001);
    // Row 1 holds this text, but the search starts at row 2 and no later row has it.
    EXPECT_EQ(rows.locate(0, QStringLiteral("row 1 row 1 "), 2), -1);
    // The first 3,000 rows take a byte a character: the whole result less than if all were UTF-16.
    std::size_t wideBytes = 0;
    for (qsizetype row = 3000; row < kRows; ++row)
        wideBytes += static_cast<std::size_t>(textOf(row).size()) * 2;
    // Allows a tenth above the counted characters and 40 bytes a row. The latter has to cover the
    // second column as well, whose ten-character dates are in neither sum.
    EXPECT_LT(rows.memoryBytes(), (asciiBytes + wideBytes) * 11 / 10 + static_cast<std::size_t>(kRows) * 40);
}

// All-ASCII text-heavy rows take about one byte a character.
TEST(ResultSetStorage, ascii_texts_take_a_byte_a_character)
{
    constexpr qsizetype kRows = 100'000;
    ResultSet rows(Fields({FieldType::Text}));
    std::size_t characters = 0;
    for (qsizetype row = 0; row < kRows; ++row) {
        const QByteArray text = QByteArray("customer name ") + QByteArray::number(row);
        characters += static_cast<std::size_t>(text.size());
        rows.beginRow();
        rows.setUtf8Text(0, text);
        rows.endRow();
    }
    // The texts have 1,888,890 characters in all, so the limit is about 2.28 million bytes: one a
    // character, two a row and a tenth in reserve. At two bytes a character the texts alone would
    // take 3.78 million and fail.
    EXPECT_LT(rows.memoryBytes(), characters + static_cast<std::size_t>(kRows) * 2 + characters / 10);
    EXPECT_EQ(rows.text(kRows - 1, 0), QStringLiteral("customer name 99999"));
}

// Feeds the same bytes to two results, one through setUtf8Text() and one decoded first and passed
// to setText(), and expects equal cells. The inputs include malformed and cut-off sequences, a
// byte order mark in front and inside, and a text that decodes to one unit more than a block.
TEST(ResultSetStorage, utf8_text_is_stored_as_its_decoded_text)
{
    const QByteArray inputs[] = {"",
                                 "plain",
                                 " 42 ",
                                 "z\xc3\xbcrich \xe2\x82\xac",
                                 "\xf0\x9f\x98\x80 four bytes",
                                 "\xef\xbb\xbfmark first",
                                 "a\xef\xbb\xbf mark inside",
                                 "bad \xff\xfe bytes",
                                 "cut \xe2\x82",
                                 "overlong \xc0\xaf",
                                 QByteArray(ResultSet::kTextBlockUnits, 'x') + "\xc3\xa9",
                                 QByteArray(ResultSet::kTextBlockUnits / 2, '\xc3')};
    // The three types take different paths: the Integer column must turn " 42 " into a number and
    // keep the rest as text, and the Blob column must hold the decoded text encoded again, so
    // malformed bytes do not arrive there unchanged.
    for (const FieldType type : {FieldType::Text, FieldType::Blob, FieldType::Integer}) {
        ResultSet viaUtf8(Fields({type}));
        ResultSet viaQString(Fields({type}));
        for (const QByteArray &input : inputs) {
            viaUtf8.beginRow();
            viaUtf8.setUtf8Text(0, input);
            viaUtf8.endRow();
            viaQString.beginRow();
            // As QString::fromUtf8(), but a leading byte order mark is part of the value.
            QStringDecoder keepingMark(QStringDecoder::Utf8,
                                       QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            viaQString.setText(0, QString(keepingMark.decode(input)));
            viaQString.endRow();
        }
        // Both results got one row per input in the same order, so row r is input r on either
        // side. The empty input must give an empty cell and not a null one, in the Integer and
        // Blob columns too.
        for (qsizetype r = 0; r < viaUtf8.rowCount(); ++r) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << ", input " << r);
            EXPECT_FALSE(viaUtf8.isNull(r, 0));
            EXPECT_EQ(viaUtf8.value(r, 0), viaQString.value(r, 0));
            EXPECT_EQ(viaUtf8.textView(r, 0).isNull(), viaQString.textView(r, 0).isNull());
        }
    }
}

} // namespace

/*
 * Converts between what an ODBC driver delivers and what a ResultSet stores. planColumn() picks
 * the C type and buffer size for a column from its declared SQL type, and storeFixed() later
 * decodes a buffer by that same plan, so a C type added to one needs a matching case in the other.
 * Dates and times end up as text, either formatted from the ODBC structures or normalised by
 * isoDateTimeText(). The functions hold no state.
 */
#include "platform/data/OdbcValues.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace OdbcValues {

namespace {

// T must be trivially copyable, and bytes must point to at least sizeof(T) readable bytes.
template <typename T> T readValue(const char *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value); // buffers hold values at offsets of any alignment
    return value;
}

QString dateText(const SQL_DATE_STRUCT &date)
{
    return QString::asprintf("%04d-%02u-%02u", int(date.year), unsigned(date.month), unsigned(date.day));
}

QString timeText(unsigned hour, unsigned minute, unsigned second, SQLUINTEGER nanoseconds)
{
    QString text = QString::asprintf("%02u:%02u:%02u", hour, minute, second);
    // As many fraction digits as the value needs: milli-, micro- or nanoseconds.
    if (nanoseconds % 1000000 == 0) {
        // Zero also divides evenly by 1000000 but adds no fraction; 500000000 gives ".500" and
        // 123456000 gives ".123456".
        if (nanoseconds != 0)
            text += QString::asprintf(".%03u", unsigned(nanoseconds / 1000000));
    } else if (nanoseconds % 1000 == 0) {
        text += QString::asprintf(".%06u", unsigned(nanoseconds / 1000));
    } else {
        text += QString::asprintf(".%09u", unsigned(nanoseconds));
    }
    return text;
}

} // namespace

QString decimalText(QStringView text)
{
    // SQL Server writes 0.5 as ".5" and -0.5 as "-.5".
    if (text.startsWith(QLatin1Char('.')))
        return QStringLiteral("0") + text.toString();
    // mid(1) drops the minus and keeps the point, so "-.5" becomes "-0" followed by ".5".
    if (text.startsWith(QLatin1String("-.")))
        return QStringLiteral("-0") + text.mid(1).toString();
    return text.toString();
}

QString isoDateTimeText(QStringView text)
{
    text = text.trimmed();
    // A zone offset after the time: "+00", "+0530", " +05:30" (SQL Server) become "+00:00", "+05:30".
    qsizetype sign = -1;
    // Searching the last seven characters is enough for a six-character offset such as "+05:30".
    for (qsizetype i = text.size() - 1; i >= 0 && i >= text.size() - 7; --i) {
        if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
            sign = i;
            break;
        }
    }
    // After a date the time starts at index 11, past "2024-02-29 "; a bare time starts at 0. A
    // date alone is ten characters long and takes the 0 branch, where the missing colon before its
    // last hyphen makes the function return it unchanged.
    const qsizetype timeStart = text.size() > 10 && text[4] == QLatin1Char('-') ? 11 : 0;
    if (sign <= timeStart || text.left(sign).indexOf(QLatin1Char(':'), timeStart) < 0)
        return text.toString(); // no time before it: a date's own hyphen
    QStringView zone = text.mid(sign + 1);
    QString digits;
    for (const QChar c : zone) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char(':'))
            return text.toString();
    }
    // Hours alone or hours and minutes are accepted; an offset of any other length leaves the
    // whole text as it came.
    if (digits.size() != 2 && digits.size() != 4)
        return text.toString();
    if (digits.size() == 2)
        digits += QLatin1String("00");
    // trimmed() removes the blank some drivers put before the sign: "18:29:59 +0530" is cut at the
    // plus and rebuilt as "18:29:59+05:30".
    return text.left(sign).trimmed().toString() + text[sign] + digits.left(2) + QLatin1Char(':') + digits.mid(2);
}

ColumnPlan planColumn(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits)
{
    // bytes is the room for one value, including the terminator where the C type is text.
    auto fixed = [](FieldType type, SQLSMALLINT cType, std::size_t bytes) {
        return ColumnPlan{type, cType, true, static_cast<SQLLEN>(bytes)};
    };
    switch (sqlType) {
    case SQL_BIT:
        return fixed(FieldType::Boolean, SQL_C_BIT, sizeof(unsigned char));
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        // Every integer width is read as 64 bits, so storeFixed() needs a single integer case.
        return fixed(FieldType::Integer, SQL_C_SBIGINT, sizeof(SQLBIGINT));
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return fixed(FieldType::Real, SQL_C_DOUBLE, sizeof(SQLDOUBLE));
    // Eighteen nines fit a signed 64-bit integer, nineteen do not. A numeric(10,0) is therefore
    // read as SQLBIGINT, while numeric(10,2) and numeric(28,0) come as text.
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Exact: whole numbers of up to 18 digits as integers, anything else as the driver's
        // digits. Not bound to a buffer: drivers declare a precision that values exceed
        // (psqlODBC says 28 for an unconstrained numeric).
        if (digits == 0 && size >= 1 && size <= 18)
            return fixed(FieldType::Integer, SQL_C_SBIGINT, sizeof(SQLBIGINT));
        return ColumnPlan{FieldType::Decimal, SQL_C_WCHAR, false, 0};
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return fixed(FieldType::Date, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT));
    case SQL_TYPE_TIME:
    case SQL_TIME:
        // The time structure has no fraction: times that have one come as text.
        if (digits > 0)
            return fixed(FieldType::Time, SQL_C_WCHAR, (kTimeChars + 1) * sizeof(SQLWCHAR));
        return fixed(FieldType::Time, SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT));
    case kSqlServerTime:
        return fixed(FieldType::Time, SQL_C_WCHAR, (kTimeChars + 1) * sizeof(SQLWCHAR));
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return fixed(FieldType::DateTime, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
    case kSqlServerTimestampOffset: // the structure would drop the offset
        return fixed(FieldType::DateTime, SQL_C_WCHAR, (kTimestampChars + 1) * sizeof(SQLWCHAR));
    case SQL_GUID:
        // A GUID's text is 32 hex digits and 4 hyphens, plus the terminator.
        return fixed(FieldType::Text, SQL_C_WCHAR, (36 + 1) * sizeof(SQLWCHAR));
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ColumnPlan{FieldType::Blob, SQL_C_BINARY, false, 0};
    // With two-byte SQLWCHARs a VARCHAR(10) gets (2 * 10 + 1) * 2 = 42 bytes. A size of 0 or above
    // kBoundedTextChars gets no buffer size and is not marked bounded.
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        // Room for every character as two UTF-16 units (outside the BMP) and the terminator.
        if (size >= 1 && size <= kBoundedTextChars)
            return ColumnPlan{FieldType::Text, SQL_C_WCHAR, false,
                              static_cast<SQLLEN>((2 * size + 1) * sizeof(SQLWCHAR)), true};
        return ColumnPlan{FieldType::Text, SQL_C_WCHAR, false, 0};
    default:
        return ColumnPlan{FieldType::Text, SQL_C_WCHAR, false, 0};
    }
}

// value must hold what plan.cType describes; with a null indicator it is not read at all.
void storeFixed(ResultSet &into, int column, const ColumnPlan &plan, const char *value, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA) {
        into.setNull(column);
        return;
    }
    switch (plan.cType) {
    case SQL_C_BIT:
        into.setInteger(column, readValue<unsigned char>(value) != 0 ? 1 : 0);
        break;
    case SQL_C_SBIGINT:
        into.setInteger(column, readValue<SQLBIGINT>(value));
        break;
    case SQL_C_DOUBLE:
        into.setReal(column, readValue<SQLDOUBLE>(value));
        break;
    case SQL_C_TYPE_DATE:
        into.setText(column, dateText(readValue<SQL_DATE_STRUCT>(value)));
        break;
    case SQL_C_TYPE_TIME: {
        const auto time = readValue<SQL_TIME_STRUCT>(value);
        into.setText(column, timeText(time.hour, time.minute, time.second, 0));
        break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        const auto stamp = readValue<SQL_TIMESTAMP_STRUCT>(value);
        // The fraction field counts nanoseconds, which is the unit timeText() expects.
        into.setText(column, dateText(SQL_DATE_STRUCT{stamp.year, stamp.month, stamp.day}) +
                                 QLatin1Char(' ') +
                                 timeText(stamp.hour, stamp.minute, stamp.second, stamp.fraction));
        break;
    }
    default: { // SQL_C_WCHAR of bounded length
        // The last unit of the buffer is the terminator and never part of the text.
        const SQLLEN capacity = plan.valueBytes - SQLLEN(sizeof(SQLWCHAR));
        // The indicator gives the value's full length in bytes, which can exceed the buffer, so it
        // is capped to keep the view inside. SQL_NO_TOTAL is a negative marker rather than a
        // length and has to be tested before std::min.
        const SQLLEN bytes = indicator == SQL_NO_TOTAL ? capacity : std::min(indicator, capacity);
        const QStringView text(reinterpret_cast<const QChar *>(value), bytes / SQLLEN(sizeof(SQLWCHAR)));
        // GUIDs also arrive here and must skip the offset handling, which is meant for times only.
        if (plan.type == FieldType::Time || plan.type == FieldType::DateTime)
            into.setText(column, isoDateTimeText(text));
        else
            into.setText(column, text);
        break;
    }
    }
}

} // namespace OdbcValues

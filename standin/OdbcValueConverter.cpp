/*
 * Moves values between the driver's cells and the C buffers an ODBC application binds. Outbound,
 * toC settles nulls and the default C type, then either passes characters and bytes to writePiece,
 * which can deliver one cell over several calls, or converts through integerOf, realOf or momentOf
 * and stores the result whole with writeNumber. The caller's offset is the only state kept between
 * calls, so it must start at zero for a new cell and stay with the same value and C type until
 * that cell is finished. Inbound, fromParameter copies the application's memory into a Value, with
 * dates and times turned into text. Failed conversions leave as StandinError carrying an SQLSTATE.
 */
#include "standin/OdbcValueConverter.h"

#include "standin/DateArithmetic.h"
#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace standin {

namespace {

StandinError notANumber(const std::string &text)
{
    return {"22018", -157, "Cannot convert '" + text + "' to a number"};
}

StandinError outOfRange()
{
    return {"22003", -158, "Value out of range for destination"};
}

StandinError noConversion()
{
    return {"07006", -1, "Restricted data type attribute violation"};
}

// Without a precision, std::to_chars gives the shortest text that reads back as the same double,
// so 0.1 becomes "0.1". It adds no terminating zero, which is why the string is built from the end
// pointer it returns.
std::string realText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string hexText(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The unsigned loop variable matters: a plain char may be negative for bytes from 0x80 up and
    // would then index outside digits. Byte 0x4F gives "4F", so the text is twice as long as the
    // data.
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The value as text, the way a client shows it.
std::string textOf(const Value &value)
{
    switch (value.type) {
    case Value::Type::Integer:
        return std::to_string(value.integer);
    case Value::Type::Real:
        return realText(value.real);
    case Value::Type::Blob:
        return hexText(value.bytes);
    // Only Text is meant to arrive here, since toC deals with nulls before it asks for a text.
    default:
        return value.bytes;
    }
}

// Texts and blobs are both parsed as numbers here. The whole trimmed text has to be consumed, so
// "12abc" and an empty text end in 22018, and so does a text whose number a double cannot hold.
double realOf(const Value &value)
{
    switch (value.type) {
    case Value::Type::Integer:
        return static_cast<double>(value.integer);
    case Value::Type::Real:
        return value.real;
    default: {
        const std::string text = trim(value.bytes);
        double number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            throw notANumber(value.bytes);
        return number;
    }
    }
}

// Integers pass through unchanged and texts are tried as whole numbers first, because going
// through double would lose digits beyond 2^53: "9007199254740993" stays exact. Whatever that
// attempt rejects goes through realOf and loses its fraction towards zero, so "12.7" gives 12 and
// "-12.7" gives -12.
std::int64_t integerOf(const Value &value)
{
    if (value.type == Value::Type::Integer)
        return value.integer;
    if (value.type == Value::Type::Text) {
        const std::string text = trim(value.bytes);
        std::int64_t number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size())
            return number;
    }
    const double real = std::trunc(realOf(value));
    // The literal is 2^63 as a double, so the lower bound is included and the upper one is not;
    // casting a double outside this range to int64 is undefined. Writing the test as a negation
    // also rejects NaN, for which both comparisons are false.
    if (!(real >= -9.2233720368547758e18 && real < 9.2233720368547758e18))
        throw outOfRange();
    return static_cast<std::int64_t>(real);
}

// Stores a fixed-size value whole; the size comes from T and no buffer length is consulted, so
// target must have room for a T. It is copied with memcpy because an application's pointer need
// not be aligned. A null target still gets its size reported through indicator.
template <typename T> SQLRETURN writeNumber(T number, SQLPOINTER target, SQLLEN *indicator)
{
    if (target)
        std::memcpy(target, &number, sizeof number);
    if (indicator)
        *indicator = sizeof number;
    return SQL_SUCCESS;
}

// Narrows to T only after checking the range in 64 bits, so nothing wraps silently: for SQLCHAR,
// 255 is written, while 256 and -1 raise 22003.
template <typename T> SQLRETURN writeInteger(const Value &value, SQLPOINTER target, SQLLEN *indicator)
{
    const std::int64_t number = integerOf(value);
    if constexpr (std::is_unsigned_v<T>) {
        // The negative test has to come first, as the cast to unsigned would turn -1 into the
        // largest 64-bit value, which passes the limit check when T is 64 bits wide.
        if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<T>::max())
            throw outOfRange();
    } else {
        if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max())
            throw outOfRange();
    }
    return writeNumber(static_cast<T>(number), target, indicator);
}

// Only text cells can hold a date or time here; a number or blob is refused with 07006 before any
// parsing, while a text that does not parse gives 22007.
DateArithmetic::Moment momentOf(const Value &value)
{
    if (value.type != Value::Type::Text)
        throw noConversion();
    const auto moment = DateArithmetic::parse(value.bytes);
    if (!moment)
        throw StandinError("22007", -157, "Cannot convert '" + value.bytes + "' to a timestamp");
    return *moment;
}

// Writes bytes [*offset, end) of data into target, cut to fit with room for terminator bytes.
SQLRETURN writePiece(const char *data, std::size_t size, std::size_t unit, std::size_t terminator,
                     SQLPOINTER target, SQLLEN bufferLength, SQLLEN *indicator, SQLLEN *offset)
{
    // Example with the 5 bytes of "Hello", a 4-byte buffer and a 1-byte terminator: the first call
    // writes "Hel" and a zero, reports 5 and moves the offset to 3; the second writes "lo" and a
    // zero, reports 2 and moves it to 5; the third returns SQL_NO_DATA.
    const std::size_t taken = offset ? static_cast<std::size_t>(*offset) : 0;
    if (offset && taken > 0 && taken >= size)
        return SQL_NO_DATA;
    const std::size_t left = size - std::min(taken, size);
    // The length reported is what was left before this piece is copied, not the size of the piece,
    // so the application can size its next buffer from it.
    if (indicator)
        *indicator = static_cast<SQLLEN>(left);
    // With nowhere to write, the call only reports the length. The offset stays where it was, so
    // the data can still be fetched afterwards.
    if (!target || bufferLength < 0) {
        return SQL_SUCCESS_WITH_INFO;
    }
    std::size_t room = static_cast<std::size_t>(bufferLength) >= terminator
                           ? static_cast<std::size_t>(bufferLength) - terminator
                           : 0;
    // Keeps a piece from ending inside a UTF-16 unit: a 7-byte buffer less the 2-byte terminator
    // leaves 5, which is rounded down to 4 bytes, or two units.
    room -= room % unit;
    const std::size_t copied = std::min(room, left);
    std::memcpy(target, data + taken, copied);
    // A buffer too small for even the terminator is left untouched; room is 0 in that case, so no
    // data was copied either.
    if (terminator && static_cast<std::size_t>(bufferLength) >= terminator)
        std::memset(static_cast<char *>(target) + copied, 0, terminator);
    // An empty value would leave the offset at 0 and be delivered again on each call. Moving it to
    // 1 marks the value as taken, and the next call returns SQL_NO_DATA.
    if (offset)
        *offset = static_cast<SQLLEN>(taken + (copied == 0 && left == 0 ? 1 : copied));
    return copied < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

} // namespace

// Result columns and catalogue rows rely on this one mapping, so a change here alters both. The
// declared size decides between the two integer types (10 is still SQL_INTEGER, 11 is SQL_BIGINT)
// and between the two binary types.
SQLSMALLINT OdbcValueConverter::sqlType(const ColumnInfo &column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return column.size <= 10 ? SQL_INTEGER : SQL_BIGINT;
    case ColumnType::Real:
        return SQL_DOUBLE;
    case ColumnType::Numeric:
        return SQL_NUMERIC;
    case ColumnType::LongText:
        return SQL_WLONGVARCHAR;
    case ColumnType::Blob:
        return column.size > 32767 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    case ColumnType::Date:
        return SQL_TYPE_DATE;
    case ColumnType::Time:
        return SQL_TYPE_TIME;
    case ColumnType::Timestamp:
        return SQL_TYPE_TIMESTAMP;
    case ColumnType::Bit:
        return SQL_BIT;
    case ColumnType::Text:
        break;
    }
    return SQL_WVARCHAR;
}

// Resolves SQL_C_DEFAULT in both directions, for cells and for parameters. The ODBC 2 date and
// time codes share the branches of their ODBC 3 counterparts. SQL_NUMERIC has no case of its own
// and ends as SQL_C_CHAR, so its default form is text.
SQLSMALLINT OdbcValueConverter::defaultCType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_INTEGER:
        return SQL_C_SLONG;
    case SQL_SMALLINT:
        return SQL_C_SSHORT;
    case SQL_TINYINT:
        return SQL_C_STINYINT;
    case SQL_BIGINT:
        return SQL_C_SBIGINT;
    case SQL_DOUBLE:
    case SQL_FLOAT:
        return SQL_C_DOUBLE;
    case SQL_REAL:
        return SQL_C_FLOAT;
    case SQL_BIT:
        return SQL_C_BIT;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SQL_C_BINARY;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return SQL_C_WCHAR;
    default:
        return SQL_C_CHAR;
    }
}

SQLRETURN OdbcValueConverter::toC(const Value &value, const ColumnInfo &column, SQLSMALLINT cType,
                                  SQLPOINTER target, SQLLEN bufferLength, SQLLEN *indicator, SQLLEN *offset)
{
    // Nulls come before any look at the C type, as they are reported the same way for each. The
    // indicator is the only place to say so, hence 22002 without one; the offset then becomes 1 so
    // that a repeated call sees the cell as finished.
    if (value.isNull()) {
        if (offset && *offset > 0)
            return SQL_NO_DATA;
        if (!indicator)
            throw StandinError("22002", -1, "Indicator variable required but not supplied");
        *indicator = SQL_NULL_DATA;
        if (offset)
            *offset = 1;
        return SQL_SUCCESS;
    }
    // This must precede the piecewise test: a text column asked for with SQL_C_DEFAULT becomes
    // SQL_C_WCHAR here and would otherwise be treated as a fixed-size value.
    if (cType == SQL_C_DEFAULT)
        cType = defaultCType(sqlType(column));
    const bool piecewise = cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
    // Fixed-size values go out in one call, so for them the offset is a mere flag: 0 means not yet
    // delivered, anything above means SQL_NO_DATA.
    if (!piecewise && offset) {
        if (*offset > 0)
            return SQL_NO_DATA;
        *offset = 1;
    }
    switch (cType) {
    case SQL_C_CHAR: {
        const std::string text = textOf(value);
        return writePiece(text.data(), text.size(), 1, 1, target, bufferLength, indicator, offset);
    }
    case SQL_C_WCHAR: {
        // The text is converted afresh on each call and the offset counts bytes of the UTF-16
        // form, not of the stored UTF-8.
        const std::u16string text = utf8ToUtf16(textOf(value));
        return writePiece(reinterpret_cast<const char *>(text.data()), text.size() * 2, 2, 2, target,
                          bufferLength, indicator, offset);
    }
    case SQL_C_BINARY: {
        // Numbers do not keep their content in bytes, so their text form is sent instead: the
        // integer 42 arrives as the two characters "42", without a terminator.
        if (value.type == Value::Type::Integer || value.type == Value::Type::Real) {
            const std::string text = textOf(value);
            return writePiece(text.data(), text.size(), 1, 0, target, bufferLength, indicator, offset);
        }
        return writePiece(value.bytes.data(), value.bytes.size(), 1, 0, target, bufferLength, indicator,
                          offset);
    }
    case SQL_C_SBIGINT:
        return writeInteger<SQLBIGINT>(value, target, indicator);
    case SQL_C_UBIGINT:
        return writeInteger<SQLUBIGINT>(value, target, indicator);
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return writeInteger<SQLINTEGER>(value, target, indicator);
    case SQL_C_ULONG:
        return writeInteger<SQLUINTEGER>(value, target, indicator);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return writeInteger<SQLSMALLINT>(value, target, indicator);
    case SQL_C_USHORT:
        return writeInteger<SQLUSMALLINT>(value, target, indicator);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return writeInteger<SQLSCHAR>(value, target, indicator);
    case SQL_C_UTINYINT:
        return writeInteger<SQLCHAR>(value, target, indicator);
    case SQL_C_BIT: {
        // The fraction is cut before the check, so 0.9 counts as 0, while 2 raises 22003.
        const std::int64_t number = integerOf(value);
        if (number != 0 && number != 1)
            throw outOfRange();
        return writeNumber(static_cast<unsigned char>(number), target, indicator);
    }
    case SQL_C_DOUBLE:
        return writeNumber(static_cast<SQLDOUBLE>(realOf(value)), target, indicator);
    case SQL_C_FLOAT:
        return writeNumber(static_cast<SQLREAL>(realOf(value)), target, indicator);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        const DateArithmetic::Moment moment = momentOf(value);
        return writeNumber(SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(moment.year),
                                           static_cast<SQLUSMALLINT>(moment.month),
                                           static_cast<SQLUSMALLINT>(moment.day)},
                           target, indicator);
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        const DateArithmetic::Moment moment = momentOf(value);
        // The remainder below a second is dropped, as SQL_TIME_STRUCT has no field for it. For
        // 3723000000 microseconds this gives 3723 seconds, hence 1 hour, 2 minutes and 3 seconds.
        const std::int64_t seconds = moment.microseconds / 1000000;
        return writeNumber(SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(seconds / 3600),
                                           static_cast<SQLUSMALLINT>(seconds / 60 % 60),
                                           static_cast<SQLUSMALLINT>(seconds % 60)},
                           target, indicator);
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const DateArithmetic::Moment moment = momentOf(value);
        const std::int64_t seconds = moment.microseconds / 1000000;
        SQL_TIMESTAMP_STRUCT stamp{};
        stamp.year = static_cast<SQLSMALLINT>(moment.year);
        stamp.month = static_cast<SQLUSMALLINT>(moment.month);
        stamp.day = static_cast<SQLUSMALLINT>(moment.day);
        stamp.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
        stamp.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
        stamp.second = static_cast<SQLUSMALLINT>(seconds % 60);
        // ODBC counts the fraction in nanoseconds: a moment 250000 microseconds past the second
        // gives 250000000.
        stamp.fraction = static_cast<SQLUINTEGER>(moment.microseconds % 1000000 * 1000);
        return writeNumber(stamp, target, indicator);
    }
    default:
        throw noConversion();
    }
}

Value OdbcValueConverter::fromParameter(SQLSMALLINT cType, SQLSMALLINT type, SQLPOINTER data,
                                        SQLLEN bufferLength, const SQLLEN *indicator)
{
    // Without an indicator the data is taken as zero-terminated; fixed-size C types ignore the
    // length apart from the null and data-at-execution marks.
    const SQLLEN length = indicator ? *indicator : SQL_NTS;
    if (length == SQL_NULL_DATA || !data)
        return Value::null();
    // SQL_LEN_DATA_AT_EXEC encodes a length n as -n - 100, so 500 arrives as -600. The comparison
    // catches all such values before they could be taken for a byte count.
    if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET)
        throw StandinError("HYC00", -1, "Data at execution is not supported by the stand-in driver");
    if (cType == SQL_C_DEFAULT)
        cType = defaultCType(type);
    // The argument serves only to deduce T, and its value is ignored. Copying with memcpy avoids
    // any demand on the alignment of the application's pointer.
    auto read = [data]<typename T>(T) {
        T value;
        std::memcpy(&value, data, sizeof value);
        return value;
    };
    switch (cType) {
    case SQL_C_CHAR: {
        const char *text = static_cast<const char *>(data);
        std::size_t size = length == SQL_NTS ? std::strlen(text) : static_cast<std::size_t>(length);
        if (length == SQL_NTS && bufferLength > 0)
            size = ::strnlen(text, static_cast<std::size_t>(bufferLength));
        return Value::ofText(std::string(text, size));
    }
    case SQL_C_WCHAR: {
        const auto *text = static_cast<const char16_t *>(data);
        std::size_t units = 0;
        if (length == SQL_NTS) {
            while (text[units] != 0)
                ++units;
        } else {
            // The indicator counts bytes even for wide text, so 8 bytes are 4 units.
            units = static_cast<std::size_t>(length) / 2;
        }
        return Value::ofText(utf16ToUtf8(std::u16string_view(text, units)));
    }
    case SQL_C_BINARY: {
        // Binary data has no terminator to search for, so without an explicit length the buffer
        // length decides, and a negative one counts as empty.
        const std::size_t size = length == SQL_NTS
                                     ? static_cast<std::size_t>(std::max<SQLLEN>(bufferLength, 0))
                                     : static_cast<std::size_t>(length);
        return Value::ofBlob(std::string(static_cast<const char *>(data), size));
    }
    case SQL_C_SBIGINT:
        return Value::ofInteger(read(SQLBIGINT()));
    case SQL_C_UBIGINT:
        return Value::ofInteger(static_cast<std::int64_t>(read(SQLUBIGINT())));
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return Value::ofInteger(read(SQLINTEGER()));
    case SQL_C_ULONG:
        return Value::ofInteger(read(SQLUINTEGER()));
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return Value::ofInteger(read(SQLSMALLINT()));
    case SQL_C_USHORT:
        return Value::ofInteger(read(SQLUSMALLINT()));
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return Value::ofInteger(read(SQLSCHAR()));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return Value::ofInteger(read(SQLCHAR()));
    case SQL_C_DOUBLE:
        return Value::ofReal(read(SQLDOUBLE()));
    case SQL_C_FLOAT:
        return Value::ofReal(read(SQLREAL()));
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        // Dates are passed on as zero-padded text, with the year first, so that comparing texts
        // follows the calendar for four-digit years: 5 March 2024 becomes "2024-03-05".
        const auto date = read(SQL_DATE_STRUCT());
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year), unsigned(date.month),
                      unsigned(date.day));
        return Value::ofText(text);
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        const auto time = read(SQL_TIME_STRUCT());
        char text[32];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(time.hour), unsigned(time.minute),
                      unsigned(time.second));
        return Value::ofText(text);
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const auto stamp = read(SQL_TIMESTAMP_STRUCT());
        char text[64];
        // The nanoseconds are cut to milliseconds, not rounded: a fraction of 123456789 is written
        // as ".123". The final remainder keeps the field to three digits.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%03u", int(stamp.year),
                      unsigned(stamp.month), unsigned(stamp.day), unsigned(stamp.hour),
                      unsigned(stamp.minute), unsigned(stamp.second),
                      unsigned(stamp.fraction / 1000000 % 1000));
        return Value::ofText(text);
    }
    default:
        throw StandinError("HY003", -1, "Program type out of range");
    }
}

} // namespace standin

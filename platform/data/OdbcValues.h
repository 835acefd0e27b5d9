#pragma once

#include "platform/data/Field.h"
#include "platform/data/ResultSet.h"

#include <QByteArray>

#include <sql.h>
#include <sqlext.h>

// How values cross the ODBC boundary: the plan by which a result column is read, storing a fixed
// column's value into a result set, and the form parameters are bound in.
namespace OdbcValues {

// How one result column is read. Fixed columns have values of a known, bounded size (numbers,
// dates, booleans, GUIDs) and can be bound to the buffers of a block cursor. The others (texts,
// binaries and anything unknown) come through SQLGetData piece by piece: drivers report sizes that
// values exceed (psqlODBC says 255 for an unbounded varchar, the SQLite driver 255 for any
// expression), and a bound buffer would cut them off without a way to read the rest.
struct ColumnPlan
{
    FieldType type = FieldType::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    bool fixed = false;
    SQLLEN valueBytes = 0; // size of one value in a buffer: fixed and bounded columns
    // A text of a declared length up to kBoundedTextChars: read through a buffer of valueBytes,
    // which the value may still exceed (SQLite keeps longer texts in a VARCHAR(10)); such a value
    // is read again in full.
    bool bounded = false;
};

// The longest declared text length read through a buffer.
constexpr SQLULEN kBoundedTextChars = 255;

// SQL Server's own types: time(n) and datetimeoffset(n).
constexpr SQLSMALLINT kSqlServerTime = -154;
constexpr SQLSMALLINT kSqlServerTimestampOffset = -155;
// Room for the longest time and timestamp texts drivers write ("2024-02-29 18:29:59.1234567 +05:30").
constexpr int kTimeChars = 24;
constexpr int kTimestampChars = 48;

// The plan for a column of this SQL type, declared size and decimal digits.
[[nodiscard]] ColumnPlan planColumn(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits);

// A decimal number as the driver wrote it, with the 0 before a leading point that some leave out.
[[nodiscard]] QString decimalText(QStringView text);

// A time or timestamp as a driver wrote it, with its zone offset (if any) in ISO form right after
// the time: "18:29:59.5+00" and "2024-02-29 18:29:59 +05:30" become "18:29:59.5+00:00" and
// "2024-02-29 18:29:59+05:30". Anything else stays as it is.
[[nodiscard]] QString isoDateTimeText(QStringView text);

// Stores a value of a fixed column (from a bound buffer or a SQLGetData into such a buffer).
void storeFixed(ResultSet &into, int column, const ColumnPlan &plan, const char *value, SQLLEN indicator);

// A parameter value in the form SQLBindParameter takes; the buffer stays put until the next bind.
struct Parameter
{
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    QByteArray data;
    SQLLEN indicator = 0;
};

template <typename T> QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Longer texts and binaries are passed as LONG types: drivers reject plain VARCHARs beyond their limit.
constexpr qsizetype longTextChars = 4000;
constexpr qsizetype longBinaryBytes = 8000;


} // namespace OdbcValues

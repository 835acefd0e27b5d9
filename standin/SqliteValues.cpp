/*
 * Translates between SQLite statements and the engine's own Value and ColumnInfo types. A result
 * column is described from its declared type, or from a storage class when an expression has no
 * declared type. Cells are then read from the statement's current row into a Value, and parameters
 * travel the other way from a Value into a statement. The functions keep no state of their own and
 * leave preparing, stepping and finalizing the statement to the caller.
 */
#include "standin/SqliteValues.h"

#include "standin/TextUtilities.h"

#include <sqlite3.h>

#include <algorithm>

namespace standin {

namespace {

// "CHAR(128)" gives 128, "NUMERIC(10,2)" gives 10 and 2.
std::pair<std::uint32_t, std::uint8_t> typeArguments(const std::string &declared)
{
    // Without a parenthesis the result is 0 and 0, which describeDeclared takes as "no size given"
    // and replaces with a default where the type needs one.
    const std::size_t open = declared.find('(');
    if (open == std::string::npos)
        return {0, 0};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool comma = false;
    // Characters other than digits and the comma are skipped, so "NUMERIC(10, 2)" gives 10 and 2
    // despite the space. The scan ends at the closing parenthesis or at the end of the text.
    for (std::size_t i = open + 1; i < declared.size() && declared[i] != ')'; ++i) {
        const char c = declared[i];
        if (c == ',')
            comma = true;
        else if (c >= '0' && c <= '9')
            (comma ? second : first) = (comma ? second : first) * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // The scale has to fit the 8-bit digits field, so a larger one is capped at 255 instead of
    // wrapping around.
    return {first, static_cast<std::uint8_t>(std::min<std::uint32_t>(second, 255))};
}

} // namespace

ColumnInfo describeDeclared(const std::string &name, const std::string &declaredType)
{
    ColumnInfo column;
    column.name = name;
    const std::string type = upper(declaredType);
    const auto [size, digits] = typeArguments(type);
    auto has = [&type](const char *part) { return type.find(part) != std::string::npos; };
    // The tests look for substrings, so their order decides. TIMESTAMP and DATETIME contain TIME,
    // and DATETIME also contains DATE; tested later, they would be described as a plain date or
    // time.
    if (has("TIMESTAMP") || has("DATETIME")) {
        column.type = ColumnType::Timestamp;
        column.size = 23;
        column.digits = 3;
    } else if (has("DATE")) {
        column.type = ColumnType::Date;
        column.size = 10;
    } else if (has("TIME")) {
        column.type = ColumnType::Time;
        column.size = 8;
    } else if (has("LONG") && (has("CHAR") || has("BINARY"))) {
        // Must come before the plain CHAR and BINARY tests below, which would give LONG VARCHAR
        // and LONG BINARY the 32767 default.
        column.type = has("BINARY") ? ColumnType::Blob : ColumnType::LongText;
        column.size = 2147483647;
    } else if (has("BIT") || has("BOOL")) {
        column.type = ColumnType::Bit;
        column.size = 1;
    } else if (has("INT")) {
        column.type = ColumnType::Integer;
        // Precision in decimal digits: 10 cover a 32-bit integer, 19 a signed 64-bit one.
        column.size = has("BIG") ? 19 : 10;
    } else if (has("CHAR") || has("TEXT") || has("CLOB") || has("STRING") || has("XML")) {
        column.type = has("TEXT") || has("CLOB") ? ColumnType::LongText : ColumnType::Text;
        column.size = size > 0 ? size : 32767;
    } else if (has("BLOB") || has("BINARY") || has("IMAGE")) {
        column.type = ColumnType::Blob;
        column.size = size > 0 ? size : 32767;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        column.type = ColumnType::Real;
        column.size = 15;
    } else if (has("NUMERIC") || has("DECIMAL") || has("MONEY")) {
        // A bare NUMERIC names no precision, so it is described as a floating-point column with 15
        // digits. NUMERIC(10,2) keeps size 10 and digits 2.
        if (size > 0) {
            column.type = ColumnType::Numeric;
            column.size = size;
            column.digits = digits;
        } else {
            column.type = ColumnType::Real;
            column.size = 15;
        }
    } else {
        column.type = ColumnType::Text;
        column.size = 32767;
    }
    return column;
}

ColumnInfo describeByValue(const std::string &name, int storageClass)
{
    ColumnInfo column;
    column.name = name;
    switch (storageClass) {
    case SQLITE_INTEGER:
        column.type = ColumnType::Integer;
        column.size = 19;
        break;
    case SQLITE_FLOAT:
        column.type = ColumnType::Real;
        column.size = 15;
        break;
    case SQLITE_BLOB:
        column.type = ColumnType::Blob;
        column.size = 32767;
        break;
    // SQLITE_TEXT and SQLITE_NULL both end here, so a column whose first value is NULL is
    // described as text.
    default:
        column.type = ColumnType::Text;
        column.size = 32767;
        break;
    }
    return column;
}

Value readValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Value::ofInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return Value::ofReal(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, because sqlite3_column_bytes reports the size of
        // the representation last produced. Passing the length keeps embedded zero characters.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return Value::ofText(
            std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        // SQLite returns a null pointer for a zero-length blob, and a std::string must not be
        // built from one. The result is still a Blob, not a Null.
        return Value::ofBlob(bytes ? std::string(bytes, size) : std::string());
    }
    default:
        return Value::null();
    }
}

void bindValue(sqlite3_stmt *statement, int index, const Value &value)
{
    switch (value.type) {
    case Value::Type::Null:
        sqlite3_bind_null(statement, index);
        break;
    case Value::Type::Integer:
        sqlite3_bind_int64(statement, index, value.integer);
        break;
    case Value::Type::Real:
        sqlite3_bind_double(statement, index, value.real);
        break;
    case Value::Type::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the Value may be
        // changed or destroyed before the statement is stepped.
        sqlite3_bind_text(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    case Value::Type::Blob:
        sqlite3_bind_blob(statement, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    }
}

} // namespace standin

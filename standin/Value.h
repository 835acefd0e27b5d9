#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// One cell or parameter value in SQLite's storage classes. Texts are UTF-8.
struct Value
{
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };

    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes; // Text and Blob

    [[nodiscard]] static Value null() { return {}; }
    [[nodiscard]] static Value ofInteger(std::int64_t v)
    {
        Value value;
        value.type = Type::Integer;
        value.integer = v;
        return value;
    }
    [[nodiscard]] static Value ofReal(double v)
    {
        Value value;
        value.type = Type::Real;
        value.real = v;
        return value;
    }
    [[nodiscard]] static Value ofText(std::string v)
    {
        Value value;
        value.type = Type::Text;
        value.bytes = std::move(v);
        return value;
    }
    [[nodiscard]] static Value ofBlob(std::string v)
    {
        Value value;
        value.type = Type::Blob;
        value.bytes = std::move(v);
        return value;
    }
    [[nodiscard]] bool isNull() const { return type == Type::Null; }
};

using Row = std::vector<Value>;

// The type a result column is described with; the ODBC layer maps it to an SQL type.
enum class ColumnType : std::uint8_t {
    Integer,
    Real,
    Numeric,
    Text,
    LongText,
    Blob,
    Date,
    Time,
    Timestamp,
    Bit
};

struct ColumnInfo
{
    std::string name;
    ColumnType type = ColumnType::Text;
    std::uint32_t size = 0;  // characters for texts, bytes for binaries, precision for numbers
    std::uint8_t digits = 0; // scale of a numeric, fraction digits of a timestamp
    bool nullable = true;
};

// What executing one statement gave: a result set (columns) or a count of changed rows.
struct ResultInfo
{
    std::vector<ColumnInfo> columns;
    std::int64_t rowsAffected = -1;

    [[nodiscard]] bool hasColumns() const { return !columns.empty(); }
};

} // namespace standin

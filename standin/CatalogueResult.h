#pragma once

#include "standin/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A result the driver builds itself (the answer of a catalogue function), served by the
// statement's fetch functions like any result from the database.
struct CatalogueResult
{
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;

    // Adds a result column of character data (described as SQL_WVARCHAR).
    void textColumn(std::string name, bool nullable = true)
    {
        columns.push_back(ColumnInfo{std::move(name), ColumnType::Text, 128, 0, nullable});
    }
    // Adds a result column of integers (described as SQL_INTEGER).
    void integerColumn(std::string name, bool nullable = true)
    {
        columns.push_back(ColumnInfo{std::move(name), ColumnType::Integer, 10, 0, nullable});
    }
};

// Cells of catalogue rows.
[[nodiscard]] inline Value textCell(std::string text)
{
    return Value::ofText(std::move(text));
}
[[nodiscard]] inline Value integerCell(std::int64_t number)
{
    return Value::ofInteger(number);
}

} // namespace standin

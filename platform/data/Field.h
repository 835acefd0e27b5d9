#pragma once

#include <QString>

// The type of a result column as the data layer stores it.
enum class FieldType {
    Integer,  // 64-bit signed
    Real,     // double
    Decimal,  // exact decimal number of any precision: its text "-123.450000" in storage
    Text,     // UTF-16 text
    Blob,     // bytes
    Boolean,
    Date,     // ISO text "YYYY-MM-DD" in storage
    Time,     // ISO text "HH:MM:SS[.fff]" in storage
    DateTime, // ISO text "YYYY-MM-DD HH:MM:SS[.fff]" in storage
};

// Numbers: shown right-aligned, summed, sorted by value.
[[nodiscard]] constexpr bool IsNumberType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Real || type == FieldType::Decimal;
}

// Dates and times: ISO text in storage, shown in the display formats.
[[nodiscard]] constexpr bool IsDateOrTimeType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

// A result column: its name in the result, the label to show, whether it is shown, its type and
// the size the data source declared (0 when unknown).
struct Field
{
    QString name;
    QString displayLabel;
    bool visible = true;
    FieldType type = FieldType::Text;
    int size = 0;
};

#pragma once

#include <QString>
#include <QStringView>

// Exact decimal numbers kept as their text ("-123.450000", "42", "0.5"), as data sources send
// NUMERIC and DECIMAL values of any precision.
namespace DecimalText {

// Whether the text is a plain decimal number: an optional sign, digits, and an optional point with
// digits after it (".5" and "5." too); no exponent, no spaces, no group separators.
[[nodiscard]] bool isPlain(QStringView text);

// Orders two plain decimal numbers by value (-1, 0, 1), exactly, whatever their length:
// "1.50" equals "1.5", "-0" equals "0". Texts that are not plain order after every number, among
// themselves as texts.
[[nodiscard]] int compare(QStringView a, QStringView b);

// The double that holds the plain decimal number exactly as written, in the sense that it reads
// back as the same decimal value (123.450000 -> 123.45; 0.1 -> 0.1); false when it needs more
// significant digits than a double keeps (12345678901234567.89), or the text is not plain.
[[nodiscard]] bool toExactDouble(QStringView text, double &value);

} // namespace DecimalText

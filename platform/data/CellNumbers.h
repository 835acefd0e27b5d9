#pragma once

#include <QStringView>
#include <QtGlobal>

#include <string_view>

// Numbers as a result set keeps, shows and reads them: conversions between qint64 and double
// without undefined behaviour or silent rounding, texts of numbers without the heap or the locale,
// and numbers read from cell texts.
namespace CellNumbers {

// Converts without undefined behaviour: NaN gives 0, values beyond the range give its ends.
[[nodiscard]] qint64 ClampToInteger(double value);
// The double that equals value exactly, if there is one.
[[nodiscard]] bool ExactReal(qint64 value, double &out);
// The qint64 that equals value exactly, if there is one.
[[nodiscard]] bool ExactInteger(double value, qint64 &out);

// A fixed-size ASCII rendering of a number; no heap.
struct NumberText
{
    char chars[40];
    int length = 0;
    [[nodiscard]] std::string_view view() const { return {chars, static_cast<std::size_t>(length)}; }
    void append(char c) { chars[length++] = c; }
    void append(std::string_view s)
    {
        for (const char c : s)
            append(c);
    }
};

[[nodiscard]] NumberText FormatInteger(qint64 value);
// The shortest decimal text that reads back as the same double, in plain notation for magnitudes
// from 1e-6 up to 1e21 and in exponent notation (1.5e+30, 2e-7) outside, always with "." as the
// decimal point whatever the locale. NaN and infinities read "nan", "inf", "-inf", which
// QString::toDouble() reads back.
[[nodiscard]] NumberText FormatReal(double value);

// A text read as an integer: a whole number as it is, a real number truncated toward zero,
// anything else 0.
[[nodiscard]] qint64 ParseInteger(QStringView text);
// A text read as a real; anything that is not a number 0.
[[nodiscard]] double ParseReal(QStringView text);
// "1"/"true" and "0"/"false" (any case, spaces around); false for anything else.
[[nodiscard]] bool ParseBoolean(QStringView text, bool &out);

} // namespace CellNumbers

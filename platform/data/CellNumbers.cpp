/*
 * Converts between qint64 and double, and between both and text, through stateless functions that
 * report inexact or unreadable input by a false result or a fallback value instead of throwing.
 * FormatReal takes its digits from std::to_chars and places the decimal point itself, using
 * FormatInteger for a written exponent. ParseInteger falls back on ClampToInteger for texts that
 * are not a qint64.
 */
#include "platform/data/CellNumbers.h"

#include <QString> // QStringView's number readers

#include <charconv>
#include <cmath>
#include <limits>

namespace CellNumbers {

namespace {

// 2^63 as a double: the first value above every qint64.
constexpr double kInt64Limit = 9223372036854775808.0;

} // namespace

qint64 ClampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest qint64, 2^63 - 1, has no double of its own, so the test is against 2^63; -2^63
    // is exact and may be cast.
    if (value >= kInt64Limit)
        return std::numeric_limits<qint64>::max();
    if (value < -kInt64Limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool ExactReal(qint64 value, double &out)
{
    const double d = static_cast<double>(value);
    // Values near the top round up to 2^63, which must be caught before the cast back, as that
    // would be undefined. 9007199254740993 becomes 9007199254740992 and fails the comparison.
    if (d >= kInt64Limit || static_cast<qint64>(d) != value)
        return false;
    out = d;
    return true;
}

bool ExactInteger(double value, qint64 &out)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(value >= -kInt64Limit && value < kInt64Limit) || std::trunc(value) != value)
        return false;
    out = static_cast<qint64>(value);
    return true;
}

NumberText FormatInteger(qint64 value)
{
    NumberText out;
    const char *end = std::to_chars(out.chars, out.chars + sizeof out.chars, value).ptr;
    out.length = static_cast<int>(end - out.chars);
    return out;
}

NumberText FormatReal(double value)
{
    NumberText out;
    // NaN and infinities must leave here: their texts have no 'e', where the digit loop below
    // stops.
    if (std::isnan(value)) {
        out.append("nan");
        return out;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-inf" : "inf");
        return out;
    }
    char scientific[40];
    const char *end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    // scientific is [-]d[.ddd]e(+|-)xx
    const char *p = scientific;
    if (*p == '-') {
        out.append('-');
        ++p;
    }
    char digits[24];
    int k = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[k++] = *p;
    ++p; // 'e'
    // from_chars() accepts no '+', so the sign is read by hand.
    const bool negativeExponent = *p == '-';
    ++p; // sign
    int exponent = 0;
    std::from_chars(p, end, exponent);
    if (negativeExponent)
        exponent = -exponent;
    const std::string_view digitView(digits, static_cast<std::size_t>(k));
    const int n = exponent + 1; // position of the decimal point relative to the digits
    // 1500 is 1.5e+03: digits "15", k = 2, n = 4, so two zeros follow.
    if (k <= n && n <= 21) {
        out.append(digitView);
        for (int i = k; i < n; ++i)
            out.append('0');
    } else if (0 < n && n <= 21) {
        out.append(digitView.substr(0, static_cast<std::size_t>(n)));
        out.append('.');
        out.append(digitView.substr(static_cast<std::size_t>(n)));
    } else if (-6 < n && n <= 0) {
        // 0.00015 is 1.5e-04: n = -3 puts three zeros before "15".
        out.append("0.");
        for (int i = n; i < 0; ++i)
            out.append('0');
        out.append(digitView);
    } else {
        out.append(digits[0]);
        if (k > 1) {
            out.append('.');
            out.append(digitView.substr(1));
        }
        out.append(exponent < 0 ? "e-" : "e+");
        out.append(FormatInteger(exponent < 0 ? -exponent : exponent).view());
    }
    return out;
}

qint64 ParseInteger(QStringView text)
{
    bool ok = false;
    // Tried first because a double would lose digits of whole numbers beyond 2^53.
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    const double real = text.toDouble(&ok);
    return ok ? ClampToInteger(real) : 0;
}

double ParseReal(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

bool ParseBoolean(QStringView text, bool &out)
{
    const QStringView t = text.trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    // out keeps its old value here.
    return false;
}

} // namespace CellNumbers

/*
 * Checks, compares and converts decimal numbers held as text. Split reduces a plain number to a
 * sign, whole digits and fraction digits, and both compare and toExactDouble work on that reduced
 * form, so different spellings of one value look alike. The parts are views into the text they
 * came from, which must outlive them.
 */
#include "platform/data/DecimalText.h"

#include <QLocale>

namespace {

bool IsDigit(QChar c)
{
    // ASCII digits only; QChar::isDigit would also accept digits of other scripts, which the
    // comparison by code unit could not order by value.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A plain number split into its sign and its significant digits around the point, without
// leading zeros in the whole part and trailing zeros in the fraction.
struct Parts
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
};

bool Split(QStringView text, Parts &parts)
{
    if (!DecimalText::isPlain(text))
        return false;
    qsizetype at = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        parts.negative = text[0] == QLatin1Char('-');
        ++at;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'), at);
    QStringView whole = text.mid(at, point < 0 ? text.size() - at : point - at);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // "-007.50" ends as negative, "7" and "5"; "0.00" ends as two empty views.
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    parts.whole = whole;
    parts.fraction = fraction;
    if (whole.isEmpty() && fraction.isEmpty())
        parts.negative = false; // -0 is 0
    return true;
}

// Orders the magnitudes.
int CompareMagnitudes(const Parts &a, const Parts &b)
{
    // Without leading zeros the longer whole part is the larger number, as 100 is to 99.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int order = a.whole.compare(b.whole); order != 0)
        return order < 0 ? -1 : 1;
    // If the shared digits agree, the longer fraction is larger, because its last digit is not
    // zero: 0.25 against 0.2.
    const qsizetype common = std::min(a.fraction.size(), b.fraction.size());
    if (const int order = a.fraction.left(common).compare(b.fraction.left(common)); order != 0)
        return order < 0 ? -1 : 1;
    if (a.fraction.size() == b.fraction.size())
        return 0;
    return a.fraction.size() < b.fraction.size() ? -1 : 1;
}

} // namespace

namespace DecimalText {

bool isPlain(QStringView text)
{
    qsizetype at = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')))
        ++at;
    qsizetype digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (IsDigit(text[at]))
            ++digits;
        else if (text[at] == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

int compare(QStringView a, QStringView b)
{
    Parts left;
    Parts right;
    const bool plainA = Split(a, left);
    const bool plainB = Split(b, right);
    if (!plainA || !plainB) {
        if (plainA != plainB)
            return plainA ? -1 : 1;
        const int order = a.compare(b);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // Split has taken the sign off zeros, so different signs here mean different values.
    if (left.negative != right.negative)
        return left.negative ? -1 : 1;
    const int magnitude = CompareMagnitudes(left, right);
    return left.negative ? -magnitude : magnitude;
}

bool toExactDouble(QStringView text, double &value)
{
    Parts parts;
    if (!Split(text, parts))
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return false;
    // The shortest text that reads back as this double names the decimal value it stands for.
    const QString shortest = QString::number(number, 'f', QLocale::FloatingPointShortest);
    // 12345678901234567.89 comes back as 12345678901234568, whose parts differ, so the result is
    // false and the caller's value stays untouched.
    Parts back;
    if (!Split(shortest, back) || back.negative != parts.negative || back.whole != parts.whole ||
        back.fraction != parts.fraction)
        return false;
    value = number;
    return true;
}

} // namespace DecimalText

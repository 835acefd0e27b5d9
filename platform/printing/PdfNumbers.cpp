/*
 * Writes numbers, points, paths and UTF-16 text as PDF syntax at the end of a caller's buffer.
 * Paths go through points and points through append(), so each coordinate gets the same rounding
 * to hundredths. Nothing is kept between calls.
 */
#include "platform/printing/PdfNumbers.h"

#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace PdfNumbers {

void append(QByteArray &out, double value)
{
    // NaN, infinity and huge values become 0, which is still a valid operand; the bound also keeps
    // the product below within the range of long long.
    if (!std::isfinite(value) || std::fabs(value) > 1e12) {
        out.append('0');
        return;
    }
    // Rounding to an integer first means that no exponent or locale can get in: -0.256 becomes -26
    // and is written -0.26, while -0.004 becomes 0 and gets no sign.
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out.append('-');
        hundredths = -hundredths;
    }
    char digits[24];
    int length = 0;
    long long whole = hundredths / 100;
    do {
        digits[length++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (length > 0)
        out.append(digits[--length]);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        out.append('.');
        out.append(static_cast<char>('0' + fraction / 10));
        // 250 hundredths give 2.5, but 205 give 2.05.
        if (fraction % 10 != 0)
            out.append(static_cast<char>('0' + fraction % 10));
    }
}

void appendUtf16Hex(QByteArray &out, QStringView text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(kHex[(u >> 12) & 15])
            .append(kHex[(u >> 8) & 15])
            .append(kHex[(u >> 4) & 15])
            .append(kHex[u & 15]);
    }
}

void appendPoint(QByteArray &out, const QPointF &point)
{
    append(out, point.x());
    out.append(' ');
    append(out, point.y());
    out.append(' ');
}

void appendPath(QByteArray &out, const QPainterPath &path, const QTransform &transform)
{
    const auto point = [&](const QPointF &p) { appendPoint(out, transform.map(p)); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            point(element);
            out.append("m\n");
            break;
        case QPainterPath::LineToElement:
            point(element);
            out.append("l\n");
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a curve as three elements: this one is the first control point, the next
            // two are the second control point and the end. All are used here, so the loop skips
            // the two data elements.
            point(element);
            point(path.elementAt(i + 1));
            point(path.elementAt(i + 2));
            out.append("c\n");
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

} // namespace PdfNumbers

#pragma once

#include <QByteArray>

class QPainterPath;
class QPointF;
class QTransform;

#include <QStringView>

// Numbers, paths and text as a PDF writes them: numbers with at most two decimals, no trailing
// zeros and no exponent.
namespace PdfNumbers {

void append(QByteArray &out, double value);
// The UTF-16 code units of text as hex digits (four a unit), as a PDF's hex strings hold them.
void appendUtf16Hex(QByteArray &out, QStringView text);
// A point's x and y, each followed by a space.
void appendPoint(QByteArray &out, const QPointF &point);
// The path's elements, mapped by transform, as m/l/c operators (no painting operator).
void appendPath(QByteArray &out, const QPainterPath &path, const QTransform &transform);

} // namespace PdfNumbers

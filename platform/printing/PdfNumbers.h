#pragma once

#include <QByteArray>

class QPainterPath;
class QTransform;

// Numbers and paths as a PDF page's content writes them: at most two decimals, no trailing zeros,
// no exponent.
namespace PdfNumbers {

void append(QByteArray &out, double value);
// The path's elements, mapped by transform, as m/l/c operators (no painting operator).
void appendPath(QByteArray &out, const QPainterPath &path, const QTransform &transform);

} // namespace PdfNumbers

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

class QRawFont;

// A TrueType font program holding only some glyphs of a font, for embedding in a PDF as a simple
// font of up to 256 codes: glyph 0 stays the font's missing glyph, the glyphs of the codes follow
// (and the parts that composite glyphs are built of), and the font's character map is replaced by
// one from codes to those glyphs (Macintosh Roman and, at 0xF000 + code, Microsoft symbol, which is
// where PDF readers look in a symbolic font). Hinting programs are kept.
class PdfTrueTypeSubset
{
public:
    // glyphs[code] is the font's glyph for that code, 0 where the code is unused.
    // Empty when the font has no TrueType outlines (a CFF font) or its tables do not read.
    [[nodiscard]] static QByteArray make(const QRawFont &font, const std::array<quint32, 256> &glyphs);
};

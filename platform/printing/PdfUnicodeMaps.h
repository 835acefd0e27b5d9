#pragma once

#include <QByteArray>

// The ToUnicode maps of a PDF that Qt's PDF writer made: how a reader turns the glyphs of the text
// layer back into characters (for search, copy and pdftotext). The writer finds the character of
// each glyph by looking for the lowest code point the font maps to it, and fonts that cover the
// Kangxi radicals (U+2F00..) draw the ideograph 日 (U+65E5) and the radical ⽇ (U+2F47) with one
// glyph: CJK text would read back as radicals.
namespace PdfUnicodeMaps {

// Rewrites, in place, every radical a ToUnicode map gives as a glyph's character into the unified
// ideograph it stands for (its compatibility decomposition). The maps are uncompressed and each
// code keeps its length, so no offset in the file moves. Returns how many codes it changed.
int unifyRadicals(QByteArray &pdf);

} // namespace PdfUnicodeMaps

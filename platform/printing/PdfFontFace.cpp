/*
 * Packs the glyphs of one typeface into as many PDF fonts of single-byte codes as they need. Plain
 * characters go through encodeSimple() and its per-character cache; code() takes a glyph with its
 * text and records both, with the advance, under a code. At the end write() turns each of those
 * fonts into a TrueType subset or, where none comes back, into drawn outlines. Font objects are
 * numbered when first needed, so they can be referred to before they are in the file, and write()
 * has to come after the last code is given.
 */
#include "platform/printing/PdfFontFace.h"

#include "platform/printing/PdfFileWriter.h"
#include "platform/printing/PdfNumbers.h"
#include "platform/printing/PdfTrueTypeSubset.h"

#include <QPainterPath>

#include <cmath>

namespace {

// Characters that are drawn one glyph each, with no shaping: no marks, joiners or controls, and
// only scripts whose letters never change form with their neighbours.
bool DrawnAlone(char16_t c)
{
    if (c < 0x20 || QChar::isSurrogate(c))
        return false;
    if (c < 0x7f)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    case QChar::Script_Hangul:
        return c >= 0xac00; // syllables; the jamo combine
    default:
        return false;
    }
}

// A PostScript name: letters, digits and hyphens.
QByteArray PostScriptName(const QRawFont &font)
{
    // DejaVu Sans with the style Bold becomes DejaVuSans-Bold. An empty style leaves a hyphen at
    // the end, which is cut; if nothing is left, the name is Font.
    QByteArray name;
    const QString full = font.familyName() + QLatin1Char('-') + font.styleName();
    for (const QChar c : full)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            name.append(static_cast<char>(c.unicode()));
    if (name.endsWith('-'))
        name.chop(1);
    return name.isEmpty() ? QByteArray("Font") : name;
}

// Six capital letters naming a subset (PDF's "ABCDEF+Name"), from a number unique in the document.
QByteArray SubsetTag(int number)
{
    // Base 26 with A as zero, filled from the right: 28 leaves 2 and carries 1, giving AAAABC.
    QByteArray tag(6, 'A');
    for (int i = 5; i >= 0 && number > 0; --i) {
        tag[i] = static_cast<char>('A' + number % 26);
        number /= 26;
    }
    return tag;
}

// Font tables are big-endian: FF 38 reads as -200. The bytes go through quint8 since a signed char
// would spread its sign over the high bits. A value past the end, as in a missing table, reads as
// 0.
qint16 S16(const QByteArray &data, qsizetype at)
{
    if (at + 2 > data.size())
        return 0;
    return static_cast<qint16>((static_cast<quint8>(data[at]) << 8) | static_cast<quint8>(data[at + 1]));
}

} // namespace

PdfFontFace::PdfFontFace(const QRawFont &font, PdfFileWriter &file)
    : m_font(font)
    , m_file(file)
{
    m_unitsPerEm = font.unitsPerEm() > 0 ? font.unitsPerEm() : 1000;
    // With the pixel size equal to the units per em, advances and outlines come out in the font's
    // own design units, whatever size the text was painted in.
    m_font.setPixelSize(m_unitsPerEm);
    m_baseName = PostScriptName(font);
}

PdfFontFace::~PdfFontFace() = default;

// The size is left out, so one typeface painted in several sizes shares a face; the bytes of the
// head table tell apart different files that carry the same names.
QByteArray PdfFontFace::keyOf(const QRawFont &font)
{
    const QByteArray head = font.fontTable("head");
    return font.familyName().toUtf8() + '\n' + font.styleName().toUtf8() + '\n' +
           QByteArray::number(font.weight()) + '\n' + QByteArray::number(font.style()) + '\n' +
           head.mid(8, 4).toHex() + head.mid(28, 8).toHex(); // checkSumAdjustment, modified date
}

// Code 0 is never handed out. The first font has 160 free codes (1 to 31, then 127 to 255) besides
// its ASCII range, each later font 255. The object number and name are fixed here so that they can
// be used before write().
void PdfFontFace::addFont()
{
    auto font = std::make_unique<SimpleFont>();
    font->object = m_file.reserve();
    font->name = "F" + QByteArray::number(font->object);
    // The first font keeps 32..126 for ASCII; codes are given from the top of the stack.
    for (int code = 255; code >= 1; --code)
        if (!m_fonts.empty() || code < 32 || code > 126)
            font->free.push_back(static_cast<quint8>(code));
    m_fonts.push_back(std::move(font));
}

PdfFontFace::Code PdfFontFace::code(quint32 glyph, const QString &chars)
{
    // The text is part of the key, so one glyph standing for two different characters gets two
    // codes, and each copies out of the PDF as its own text.
    const auto key = std::make_pair(glyph, chars);
    if (const auto found = m_codes.find(key); found != m_codes.end())
        return found->second;
    if (m_fonts.empty())
        addFont();
    Code code;
    // An ASCII character takes its own code in the first font if nothing else holds it: A goes to
    // 65, while a second form of A, or a ligature of two letters, takes the next free code in the
    // last font.
    if (chars.size() == 1 && chars[0].unicode() >= 32 && chars[0].unicode() <= 126 &&
        m_fonts.front()->glyphs[chars[0].unicode()] == 0 &&
        m_fonts.front()->texts[chars[0].unicode()].isEmpty()) {
        code = {0, static_cast<quint8>(chars[0].unicode())};
    } else {
        if (m_fonts.back()->free.empty())
            addFont();
        SimpleFont &last = *m_fonts.back();
        code = {static_cast<int>(m_fonts.size()) - 1, last.free.back()};
        last.free.pop_back();
    }
    SimpleFont &font = *m_fonts[static_cast<std::size_t>(code.font)];
    font.used[code.code] = true;
    font.glyphs[code.code] = glyph;
    font.texts[code.code] = chars;
    font.advances[code.code] = advance(glyph);
    m_codes.emplace(key, code);
    return code;
}

double PdfFontFace::advance(quint32 glyph) const
{
    const QList<QPointF> advances =
        m_font.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    return advances.isEmpty() ? 0 : advances.front().x();
}

const PdfFontFace::CharEntry &PdfFontFace::entry(char16_t c)
{
    if (m_chars.empty())
        m_chars.resize(0x10000);
    CharEntry &entry = m_chars[c];
    if (entry.font != kUnknown)
        return entry;
    // Set before the tests, so that every early return below leaves a remembered refusal and the
    // tests run once per character.
    entry.font = kNeedsLayout;
    if (!DrawnAlone(c))
        return entry;
    const QChar ch(c);
    quint32 glyph = 0;
    int count = 1;
    // Glyph 0 is the font's missing glyph; such a character is refused so that it isn't encoded as
    // an empty box.
    if (!m_font.glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1 || glyph == 0)
        return entry;
    const Code code = this->code(glyph, QString(ch));
    entry.font = code.font;
    entry.code = code.code;
    entry.advance = static_cast<float>(m_fonts[static_cast<std::size_t>(code.font)]->advances[code.code]);
    return entry;
}

// All or nothing: one refused character takes back the codes appended so far and leaves advance as
// it was. Codes already assigned inside the fonts stay and serve later text.
bool PdfFontFace::encodeSimple(QStringView text, std::vector<Code> &codes, double &advance)
{
    const std::size_t start = codes.size();
    double sum = 0;
    for (const QChar c : text) {
        const CharEntry &found = entry(c.unicode());
        if (found.font < 0) {
            codes.resize(start);
            return false;
        }
        codes.push_back({found.font, found.code});
        sum += found.advance;
    }
    advance += sum;
    return true;
}

QByteArray PdfFontFace::widths(const SimpleFont &font) const
{
    QByteArray out("/FirstChar 0/LastChar 255/Widths[");
    // PDF widths are in thousandths of an em: an advance of 1024 at 2048 units per em becomes 500.
    const double scale = 1000.0 / m_unitsPerEm;
    for (int code = 0; code < 256; ++code) {
        if (code > 0)
            out.append(' ');
        PdfNumbers::append(out, font.used[static_cast<std::size_t>(code)] ? font.advances[code] * scale : 0);
    }
    out.append(']');
    return out;
}

QByteArray PdfFontFace::unicodeMap(const SimpleFont &font)
{
    QByteArray map("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                   "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<00><FF>\nendcodespacerange\n");
    std::vector<int> mapped;
    for (int code = 0; code < 256; ++code)
        if (!font.texts[code].isEmpty())
            mapped.push_back(code);
    // A bfchar block may hold at most 100 entries, so 250 codes are written as blocks of 100, 100
    // and 50.
    for (std::size_t from = 0; from < mapped.size(); from += 100) {
        const std::size_t to = std::min(mapped.size(), from + 100);
        map.append(QByteArray::number(static_cast<qulonglong>(to - from))).append(" beginbfchar\n");
        for (std::size_t i = from; i < to; ++i) {
            const int code = mapped[i];
            map.append('<')
                .append(QByteArray::number(code, 16).rightJustified(2, '0').toUpper())
                .append("><");
            PdfNumbers::appendUtf16Hex(map, font.texts[code]);
            map.append(">\n");
        }
        map.append("endbfchar\n");
    }
    map.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return map;
}

void PdfFontFace::write(PdfFileWriter &file) const
{
    for (const auto &font : m_fonts) {
        const QByteArray program = PdfTrueTypeSubset::make(m_font, font->glyphs);
        if (program.isEmpty())
            writeOutlines(file, *font);
        else
            writeTrueType(file, *font, program);
    }
}

void PdfFontFace::writeTrueType(PdfFileWriter &file, const SimpleFont &font, const QByteArray &program) const
{
    const int descriptor = file.reserve();
    const int fontFile = file.reserve();
    const int toUnicode = file.reserve();
    const QByteArray name = SubsetTag(font.object) + '+' + m_baseName;
    QByteArray dictionary = "<</Type/Font/Subtype/TrueType/BaseFont/" + name + widths(font) +
                            "/FontDescriptor " + QByteArray::number(descriptor) + " 0 R/ToUnicode " +
                            QByteArray::number(toUnicode) + " 0 R>>";
    file.writeObject(font.object, dictionary);

    const QByteArray head = m_font.fontTable("head");
    const QByteArray hhea = m_font.fontTable("hhea");
    const double scale = 1000.0 / m_unitsPerEm;
    QByteArray box;
    // Offsets 36 to 42 of head hold xMin, yMin, xMax and yMax, and 4 and 6 of hhea the ascender
    // and descender, in design units.
    for (const qsizetype at : {36, 38, 40, 42}) {
        if (!box.isEmpty())
            box.append(' ');
        PdfNumbers::append(box, S16(head, at) * scale);
    }
    // Flags 4 marks the font symbolic and there is no /Encoding, so a reader looks codes up in the
    // font program's own table.
    QByteArray described =
        "<</Type/FontDescriptor/FontName/" + name + "/Flags 4/FontBBox[" + box + "]/ItalicAngle 0/Ascent ";
    PdfNumbers::append(described, S16(hhea, 4) * scale);
    described.append("/Descent ");
    PdfNumbers::append(described, S16(hhea, 6) * scale);
    described.append("/CapHeight ");
    PdfNumbers::append(described, S16(hhea, 4) * scale);
    described.append("/StemV 80/FontFile2 ").append(QByteArray::number(fontFile)).append(" 0 R>>");
    file.writeObject(descriptor, described);
    file.writeStream(fontFile, "/Length1 " + QByteArray::number(program.size()), program);
    file.writeStream(toUnicode, {}, unicodeMap(font));
}

void PdfFontFace::writeOutlines(PdfFileWriter &file, const SimpleFont &font) const
{
    const int toUnicode = file.reserve();
    QByteArray procs("/CharProcs<<");
    QByteArray differences("/Encoding<</Type/Encoding/Differences[0");
    std::vector<std::pair<int, QByteArray>> glyphs;
    for (int code = 0; code < 256; ++code) {
        // Every code gets a name, g0 to g255, but only the used ones get a drawing.
        differences.append("/g").append(QByteArray::number(code));
        if (!font.used[static_cast<std::size_t>(code)])
            continue;
        QByteArray drawing;
        const QPainterPath path = m_font.pathForGlyph(font.glyphs[code]);
        const QRectF bounds = path.boundingRect();
        PdfNumbers::append(drawing, font.advances[code]);
        drawing.append(" 0 ");
        // Turning the axis swaps top and bottom: a glyph from y -700 to 0 in the path has the box
        // 0 to 700.
        for (const double value : {bounds.left(), -bounds.bottom(), bounds.right(), -bounds.top()}) {
            PdfNumbers::append(drawing, value);
            drawing.append(' ');
        }
        drawing.append("d1\n");
        // The outline is in the face's pixels, y down; glyph space is y up.
        PdfNumbers::appendPath(drawing, path, QTransform(1, 0, 0, -1, 0, 0));
        drawing.append("f\n"); // outlines are made for the non-zero winding rule
        const int object = file.reserve();
        procs.append("/g")
            .append(QByteArray::number(code))
            .append(' ')
            .append(QByteArray::number(object))
            .append(" 0 R");
        glyphs.emplace_back(object, drawing);
    }
    procs.append(">>");
    differences.append("]>>");
    // A font box of zeros claims nothing about glyph sizes; each drawing carries its own box in
    // d1.
    QByteArray dictionary("<</Type/Font/Subtype/Type3/FontBBox[0 0 0 0]/FontMatrix[");
    const double unit = 1.0 / m_unitsPerEm;
    dictionary.append(QByteArray::number(unit, 'g', 10))
        .append(" 0 0 ")
        .append(QByteArray::number(unit, 'g', 10));
    dictionary.append(" 0 0]").append(procs).append(differences);
    // Widths stay in design units here, unlike in widths(): the font matrix already scales a Type
    // 3 font's glyph space.
    QByteArray ownWidths("/FirstChar 0/LastChar 255/Widths[");
    for (int code = 0; code < 256; ++code) {
        if (code > 0)
            ownWidths.append(' ');
        PdfNumbers::append(ownWidths, font.advances[code]);
    }
    dictionary.append(ownWidths)
        .append("]/Resources<<>>/ToUnicode ")
        .append(QByteArray::number(toUnicode))
        .append(" 0 R>>");
    file.writeObject(font.object, dictionary);
    for (const auto &[object, drawing] : glyphs)
        file.writeStream(object, {}, drawing);
    file.writeStream(toUnicode, {}, unicodeMap(font));
}

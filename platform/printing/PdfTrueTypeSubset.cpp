/*
 * Builds a smaller TrueType font file out of a font's own tables. make() gives the wanted glyphs
 * new numbers, copies their outlines and widths while it pulls in the parts of composite glyphs,
 * then writes glyf, loca, hmtx and cmap anew, patches the counts in hhea and maxp, and joins the
 * tables behind a directory with checksums. Numbers are big-endian, as the format wants them. A
 * read past the end of a table gives 0 instead of failing.
 */
#include "platform/printing/PdfTrueTypeSubset.h"

#include <QHash>
#include <QRawFont>

#include <algorithm>
#include <map>
#include <vector>

namespace {

quint16 U16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return static_cast<quint16>((static_cast<quint8>(data[at]) << 8) | static_cast<quint8>(data[at + 1]));
}

quint32 U32(const QByteArray &data, qsizetype at)
{
    return (static_cast<quint32>(U16(data, at)) << 16) | U16(data, at + 2);
}

void Put16(QByteArray &data, qsizetype at, quint16 value)
{
    data[at] = static_cast<char>(value >> 8);
    data[at + 1] = static_cast<char>(value & 0xff);
}

void Append16(QByteArray &data, quint32 value)
{
    data.append(static_cast<char>((value >> 8) & 0xff));
    data.append(static_cast<char>(value & 0xff));
}

void Append32(QByteArray &data, quint32 value)
{
    Append16(data, value >> 16);
    Append16(data, value & 0xffff);
}

// A short last word counts as if filled up with zeros, which matches the padding make() adds
// between tables; the sum wraps at 32 bits. The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000
// = 0x06020304.
quint32 Checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word = (word << 8) | (i + b < table.size() ? static_cast<quint8>(table[i + b]) : 0u);
        sum += word;
    }
    return sum;
}

// Flags of a composite glyph's component.
constexpr quint16 kArgsAreWords = 0x0001;
constexpr quint16 kHaveScale = 0x0008;
constexpr quint16 kMoreComponents = 0x0020;
constexpr quint16 kHaveXYScale = 0x0040;
constexpr quint16 kHaveTwoByTwo = 0x0080;

struct Source
{
    QByteArray loca;
    QByteArray glyf;
    bool longLoca = false;
    quint32 count = 0;

    [[nodiscard]] QByteArray glyph(quint32 index) const
    {
        if (index >= count)
            return {};
        // A short entry holds half the offset, so 50 means byte 100. Two equal neighbours mark a
        // glyph without an outline, such as a space, and give an empty array, as does a range that
        // leaves glyf.
        const quint32 from = longLoca ? U32(loca, index * 4) : U16(loca, index * 2) * 2u;
        const quint32 to = longLoca ? U32(loca, (index + 1) * 4) : U16(loca, (index + 1) * 2) * 2u;
        if (to <= from || to > static_cast<quint32>(glyf.size()))
            return {};
        return glyf.mid(from, to - from);
    }
};

// The component glyphs a composite glyph refers to, each with the offset of its index.
std::vector<std::pair<qsizetype, quint32>> Components(const QByteArray &glyph)
{
    std::vector<std::pair<qsizetype, quint32>> parts;
    // The header takes 10 bytes and starts with the number of contours, which is negative in a
    // composite glyph; others have no parts.
    if (glyph.size() < 10 || static_cast<qint16>(U16(glyph, 0)) >= 0)
        return parts;
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > glyph.size())
            break;
        const quint16 flags = U16(glyph, at);
        parts.emplace_back(at + 2, U16(glyph, at + 2));
        // Flags and index take 4 bytes, the two arguments 4 or 2, and a scale 2, 4 or 8 more. Word
        // arguments with a single scale make the next component start 4 + 4 + 2 = 10 bytes on.
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        if (!(flags & kMoreComponents))
            break;
    }
    return parts;
}

// Codes 0..255 to glyphs: format 6 for Macintosh Roman, format 4 at 0xF000 for the symbol map.
QByteArray CharacterMap(const std::array<quint16, 256> &glyphs)
{
    QByteArray mac;
    Append16(mac, 6);
    Append16(mac, 10 + 256 * 2);
    Append16(mac, 0);
    Append16(mac, 0);
    Append16(mac, 256);
    for (const quint16 glyph : glyphs)
        Append16(mac, glyph);

    QByteArray symbol;
    const quint16 segments = 2;
    Append16(symbol, 4);
    Append16(symbol, 16 + segments * 8 + 256 * 2);
    Append16(symbol, 0);
    Append16(symbol, segments * 2);
    Append16(symbol, 4); // searchRange
    Append16(symbol, 1); // entrySelector
    Append16(symbol, 0); // rangeShift
    Append16(symbol, 0xF0FF);
    Append16(symbol, 0xFFFF); // end codes
    Append16(symbol, 0);      // reserved pad
    Append16(symbol, 0xF000);
    Append16(symbol, 0xFFFF); // start codes
    // Delta 0 leaves the array's numbers as they are; delta 1 takes the closing segment's 0xFFFF
    // round to 0, the missing glyph.
    Append16(symbol, 0);
    Append16(symbol, 1); // deltas
    Append16(symbol, 4); // idRangeOffset of the first segment: from itself to the glyph array
    Append16(symbol, 0);
    for (const quint16 glyph : glyphs)
        Append16(symbol, glyph);

    QByteArray map;
    Append16(map, 0);
    Append16(map, 2);
    Append16(map, 1); // Macintosh
    Append16(map, 0); // Roman
    // The header and two records fill 20 bytes, so the Macintosh map starts there and, being 522
    // bytes long, puts the symbol map at 542.
    Append32(map, 4 + 2 * 8);
    Append16(map, 3); // Microsoft
    Append16(map, 0); // symbol
    Append32(map, 4 + 2 * 8 + static_cast<quint32>(mac.size()));
    return map + mac + symbol;
}

} // namespace

QByteArray PdfTrueTypeSubset::make(const QRawFont &font, const std::array<quint32, 256> &glyphs)
{
    Source source;
    source.glyf = font.fontTable("glyf");
    source.loca = font.fontTable("loca");
    QByteArray head = font.fontTable("head");
    QByteArray hhea = font.fontTable("hhea");
    QByteArray maxp = font.fontTable("maxp");
    const QByteArray hmtx = font.fontTable("hmtx");
    if (source.glyf.isEmpty() || source.loca.isEmpty() || head.size() < 54 || hhea.size() < 36 ||
        maxp.size() < 6 || hmtx.isEmpty())
        return {};
    source.longLoca = U16(head, 50) == 1;
    source.count = U16(maxp, 4);
    // How many glyphs have a width of their own; later ones share the last width. At least 1,
    // since metrics - 1 below is unsigned and would wrap.
    const quint32 metrics = std::max<quint32>(1, U16(hhea, 34));

    // New glyph numbers: 0, the codes' glyphs, then the parts of composites as they are met.
    std::vector<quint32> order{0};
    QHash<quint32, quint16> renumbered{{0, 0}};
    // A glyph met again keeps its number, so one shared by several codes or composites is stored
    // once.
    const auto add = [&](quint32 glyph) {
        const auto found = renumbered.constFind(glyph);
        if (found != renumbered.constEnd())
            return found.value();
        const auto number = static_cast<quint16>(order.size());
        renumbered.insert(glyph, number);
        order.push_back(glyph);
        return number;
    };
    std::array<quint16, 256> codes{};
    for (std::size_t code = 0; code < glyphs.size(); ++code)
        if (glyphs[code] != 0)
            codes[code] = add(glyphs[code]);

    QByteArray glyf;
    QByteArray loca;
    QByteArray widths;
    // order grows while it is walked: a part added in this round gets its own later, so composites
    // within composites are followed too.
    for (std::size_t i = 0; i < order.size() && order.size() < 0xffff; ++i) {
        const quint32 original = order[i];
        QByteArray glyph = source.glyph(original);
        for (const auto &[at, part] : Components(glyph))
            Put16(glyph, at, add(part));
        Append32(loca, static_cast<quint32>(glyf.size()));
        glyf.append(glyph);
        while (glyf.size() % 4 != 0)
            glyf.append('\0');
        // With 3 full entries, glyph 7 takes its width from entry 2 and its side bearing from byte
        // 3 * 4 + (7 - 3) * 2 = 20.
        const quint32 metric = std::min(original, metrics - 1);
        Append16(widths, U16(hmtx, metric * 4));
        Append16(widths, original < metrics ? U16(hmtx, original * 4 + 2)
                                            : U16(hmtx, metrics * 4 + (original - metrics) * 2));
    }
    // One entry more than there are glyphs, as a glyph's length is the distance to the next entry.
    Append32(loca, static_cast<quint32>(glyf.size()));

    const auto count = static_cast<quint16>(order.size());
    Put16(head, 50, 1);                          // long offsets
    head[8] = head[9] = head[10] = head[11] = 0; // checkSumAdjustment, set below
    Put16(hhea, 34, count);
    Put16(maxp, 4, count);
    QByteArray post = font.fontTable("post").left(32);
    if (post.size() == 32) {
        Put16(post, 0, 3); // version 3: no glyph names
        Put16(post, 2, 0);
    }

    // The map sorts by tag, which is the order readers expect in the directory.
    std::map<QByteArray, QByteArray> tables{{"cmap", CharacterMap(codes)},
                                            {"glyf", glyf},
                                            {"head", head},
                                            {"hhea", hhea},
                                            {"hmtx", widths},
                                            {"loca", loca},
                                            {"maxp", maxp}};
    if (post.size() == 32)
        tables.emplace("post", post);
    for (const char *tag : {"cvt ", "fpgm", "prep", "OS/2"}) {
        const QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(tag, table);
    }

    const auto numTables = static_cast<quint16>(tables.size());
    // For 11 tables the largest power of two is 8 and the selector 3, which gives a search range
    // of 128 and a range shift of 176 - 128 = 48.
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= numTables) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    Append32(out, 0x00010000);
    Append16(out, numTables);
    Append16(out, power * 16);
    Append16(out, selector);
    Append16(out, numTables * 16 - power * 16);
    quint32 offset = 12 + numTables * 16u;
    QByteArray body;
    qsizetype headAt = -1;
    for (const auto &[tag, table] : tables) {
        out.append(tag);
        Append32(out, Checksum(table));
        Append32(out, offset + static_cast<quint32>(body.size()));
        Append32(out, static_cast<quint32>(table.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body.append(table);
        while (body.size() % 4 != 0)
            body.append('\0');
    }
    out.append(body);
    if (headAt >= 0) {
        // Summed while the field in head is still 0; with the adjustment in place the whole file
        // adds up to 0xB1B0AFBA.
        const quint32 adjustment = 0xB1B0AFBAu - Checksum(out);
        Put16(out, headAt + 8, static_cast<quint16>(adjustment >> 16));
        Put16(out, headAt + 10, static_cast<quint16>(adjustment & 0xffff));
    }
    return out;
}

#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <array>
#include <bitset>
#include <map>
#include <memory>
#include <vector>

class PdfFileWriter;

// One face of a font (a font file, or one font of a collection) as a PDF uses it. Its glyphs get
// one-byte codes in simple fonts of 256 codes each, made as they are needed: the first gives the
// printable ASCII characters their own codes, so that the page streams carry ASCII text as it is.
// At the end each of those fonts is written with a subset of the face's TrueType program, or, for
// a face without TrueType outlines, with the glyphs' outlines as drawing procedures; either way
// with a map from its codes back to the characters, for search and copy.
class PdfFontFace
{
public:
    struct Code
    {
        int font = 0; // which of the face's simple fonts
        quint8 code = 0;
    };

    // file hands out the object numbers of the face's fonts.
    PdfFontFace(const QRawFont &font, PdfFileWriter &file);
    ~PdfFontFace();
    PdfFontFace(const PdfFontFace &) = delete;
    PdfFontFace &operator=(const PdfFontFace &) = delete;

    // A key telling faces apart: family, style and the font program's checksum.
    [[nodiscard]] static QByteArray keyOf(const QRawFont &font);

    [[nodiscard]] double unitsPerEm() const { return m_unitsPerEm; }
    // Appends the codes of text drawn without shaping and adds its advance in font units; false,
    // and nothing appended, when a character of it needs shaping or is not in the face (then Qt's
    // layout, with its fallback fonts, places it).
    [[nodiscard]] bool encodeSimple(QStringView text, std::vector<Code> &codes, double &advance);
    // The code of a glyph that stands for chars (empty when it stands for no character of its own,
    // as a mark's part of a ligature).
    [[nodiscard]] Code code(quint32 glyph, const QString &chars);
    // In font units.
    [[nodiscard]] double advance(quint32 glyph) const;
    // The resource name and object number of one of the face's simple fonts.
    [[nodiscard]] const QByteArray &resourceName(int font) const
    {
        return m_fonts[static_cast<std::size_t>(font)]->name;
    }
    [[nodiscard]] int objectNumber(int font) const { return m_fonts[static_cast<std::size_t>(font)]->object; }
    [[nodiscard]] int fontCount() const { return static_cast<int>(m_fonts.size()); }
    // Writes every simple font made so far.
    void write(PdfFileWriter &file) const;

private:
    struct SimpleFont
    {
        int object = 0;
        QByteArray name;
        std::bitset<256> used;
        std::array<quint32, 256> glyphs{}; // 0, the missing glyph, may be used too
        std::array<QString, 256> texts;
        std::array<double, 256> advances{};
        std::vector<quint8> free; // codes still to give, last first
    };
    struct CharEntry
    {
        int font = kUnknown;
        quint8 code = 0;
        float advance = 0;
    };
    static constexpr int kUnknown = -1;
    static constexpr int kNeedsLayout = -2;

    [[nodiscard]] const CharEntry &entry(char16_t c);
    void addFont();
    void writeTrueType(PdfFileWriter &file, const SimpleFont &font, const QByteArray &program) const;
    void writeOutlines(PdfFileWriter &file, const SimpleFont &font) const;
    [[nodiscard]] QByteArray widths(const SimpleFont &font) const;
    [[nodiscard]] static QByteArray unicodeMap(const SimpleFont &font);

    QRawFont m_font; // at a pixel size of one em, so that its measures are font units
    PdfFileWriter &m_file;
    double m_unitsPerEm = 1000;
    QByteArray m_baseName;
    std::vector<std::unique_ptr<SimpleFont>> m_fonts;
    std::map<std::pair<quint32, QString>, Code> m_codes;
    std::vector<CharEntry> m_chars; // by UTF-16 unit, made on first use
};

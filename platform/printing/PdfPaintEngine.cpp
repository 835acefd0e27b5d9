/*
 * Turns a QPainter's drawing into PDF operators, appended to the current page's buffer in the
 * document. updateState() keeps the painter's state, and the drawing functions map shapes to page
 * coordinates themselves; just text and images carry a matrix. m_graphics mirrors what the page
 * has been told so far, so that the setters write only differences, and it has to be reset
 * whenever a Q drops that state. A text object stays open from one text call to the next, so
 * shapes, images and clip changes end it first. Text becomes one-byte codes of a PdfFontFace,
 * directly when it is simple, otherwise by way of Qt's layout.
 */
#include "platform/printing/PdfPaintEngine.h"

#include "platform/printing/PdfDocument.h"
#include "platform/printing/PdfNumbers.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {

// What Qt's own PDF engine leaves out: the painter emulates those.
QPaintEngine::PaintEngineFeatures Features()
{
    return QPaintEngine::PaintEngineFeatures(QPaintEngine::AllFeatures) &
           ~(QPaintEngine::PorterDuff | QPaintEngine::PerspectiveTransform |
             QPaintEngine::ObjectBoundingModeGradients | QPaintEngine::ConicalGradientFill);
}

// Fills are written as one plain colour: a gradient counts as the colour of its first stop, any
// other brush as its own colour.
QColor BrushColor(const QBrush &brush)
{
    if (const QGradient *gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
        return gradient->stops().front().second;
    return brush.color();
}

// The results are PDF's operands for J: 0 butt, 1 round, 2 projecting square.
int CapOf(Qt::PenCapStyle cap)
{
    switch (cap) {
    case Qt::FlatCap:
        return 0;
    case Qt::RoundCap:
        return 1;
    default:
        return 2;
    }
}

// The results are PDF's operands for j; both of Qt's miter joins fall to 0, the miter join.
int JoinOf(Qt::PenJoinStyle join)
{
    switch (join) {
    case Qt::RoundJoin:
        return 1;
    case Qt::BevelJoin:
        return 2;
    default:
        return 0;
    }
}

// A font whose text is its characters' glyphs side by side: no spacing, capitals or stretching
// that Qt's layout would apply.
bool PlainFont(const QFont &font)
{
    // As a percentage, normal spacing can read as 0 or as 100; as an absolute distance it is 0
    // only.
    const bool normalSpacing = font.letterSpacingType() == QFont::PercentageSpacing
                                   ? (font.letterSpacing() == 0 || font.letterSpacing() == 100)
                                   : font.letterSpacing() == 0;
    return normalSpacing && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase &&
           (font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched);
}

} // namespace

PdfPaintEngine::PdfPaintEngine(PdfDocument &document)
    : QPaintEngine(Features())
    , m_document(document)
{
}

PdfPaintEngine::~PdfPaintEngine() = default;

// Null when the painter has no engine or another kind of engine. User is the type of custom
// engines in general, so the cast has to decide whether it is this one.
PdfPaintEngine *PdfPaintEngine::of(QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::User)
        return nullptr;
    return dynamic_cast<PdfPaintEngine *>(engine);
}

bool PdfPaintEngine::begin(QPaintDevice *device)
{
    m_device = device;
    beginPageContent();
    setActive(true);
    return true;
}

// Closes the page's content but not the document, which is finished separately; false means that a
// write of the document has failed.
bool PdfPaintEngine::end()
{
    endPageContent();
    setActive(false);
    return !m_document.failed();
}

// Starts a page from nothing: the buffer is fetched anew, the mirror of the written state is
// reset, and the clip is written again, because the painter's clip carries over to the next page
// while the PDF's does not.
void PdfPaintEngine::beginPageContent()
{
    m_out = &m_document.content();
    m_out->append("q\n"); // the clip's level, replaced whenever the clip changes
    m_graphics = Graphics();
    m_inText = false;
    applyClip();
}

void PdfPaintEngine::endPageContent()
{
    if (!m_out)
        return;
    // The text object has to end before the Q, as PDF does not allow a restore inside one.
    endText();
    m_out->append("Q\n");
}

// Takes over only what the flags mark as changed. The transformation comes first because a clip
// changed in the same call is mapped with it.
void PdfPaintEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if ((flags & DirtyFont) && !(state.font() == m_font)) {
        m_font = state.font();
        // The face is looked up again by the next drawText() that needs it, not here, so a font
        // that is set but never drawn with costs nothing.
        m_faceKnown = false;
    }
    bool clipChanged = false;
    if (flags & DirtyClipEnabled) {
        clipChanged = m_clipEnabled != state.isClipEnabled();
        m_clipEnabled = state.isClipEnabled();
    }
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        QPainterPath clip;
        if (flags & DirtyClipPath) {
            // Clips are stored in page coordinates, so a later change of the transformation does
            // not move them.
            clip = m_transform.map(state.clipPath());
        } else {
            QPainterPath region;
            region.addRegion(state.clipRegion());
            clip = m_transform.map(region);
        }
        // Worked out on a copy, so that the comparison below can tell whether the page's clip
        // needs writing again at all.
        std::vector<QPainterPath> clips = m_clips;
        switch (state.clipOperation()) {
        case Qt::NoClip:
            clips.clear();
            break;
        case Qt::ReplaceClip:
            clips = {clip};
            break;
        case Qt::IntersectClip:
            clips.push_back(clip);
            break;
        }
        if (state.clipOperation() != Qt::NoClip)
            m_clipEnabled = true;
        clipChanged = clipChanged || clips != m_clips;
        m_clips = std::move(clips);
    }
    if (clipChanged && m_out) {
        // A PDF clip can only be narrowed, so a new one starts from the unclipped state saved at
        // the page's start: Q returns to it and q saves it again. The text object must end first,
        // and as Q also drops colours, font and line settings, the mirror is reset with it.
        endText();
        m_out->append("Q q\n");
        m_graphics = Graphics();
        applyClip();
    }
}

void PdfPaintEngine::applyClip()
{
    if (!m_clipEnabled)
        return;
    // Each W intersects its path with the clip so far, so writing the clips one after another
    // gives their intersection; n ends the path without painting it. The paths are in page
    // coordinates already, hence the identity transformation.
    for (const QPainterPath &clip : m_clips) {
        PdfNumbers::appendPath(*m_out, clip, QTransform());
        m_out->append(clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
    }
}

// A font set in points reports no pixel size (-1); its size then follows from the resolution, 12
// points at 1200 dots per inch being 200.
double PdfPaintEngine::pixelSize(const QFont &font) const
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * m_document.resolution() / 72.0;
}

PdfFontFace *PdfPaintEngine::primaryFace(const QFont &font)
{
    return m_document.face(QRawFont::fromFont(font));
}

// Encodes text for drawPrepared() and returns its width in the font's pixels, or -1 when the text
// has to be drawn through the painter instead. An advance of 1500 units at size 200 and 1000 units
// per em gives 300. The font's face, size and plainness are kept for the next call with an equal
// font.
double PdfPaintEngine::prepareSimpleText(const QFont &font, QStringView text)
{
    if (!m_fastFace || !(font == m_fastFont)) {
        m_fastFont = font;
        m_fastFace = primaryFace(font);
        m_fastSize = pixelSize(font);
        m_fastPlain = PlainFont(font) && !font.underline() && !font.overline() && !font.strikeOut();
    }
    // encodeSimple() appends nothing when it fails, so after a result of -1 the list is empty and
    // drawPrepared() draws nothing.
    m_prepared.clear();
    double advance = 0;
    // Lines the painter draws under, over or through text are its own: it only draws them for
    // the text it lays out.
    if (!m_fastFace || !m_fastPlain || !m_fastFace->encodeSimple(text, m_prepared, advance))
        return -1;
    return advance * m_fastSize / m_fastFace->unitsPerEm();
}

// Draws the text of the latest prepareSimpleText(), with the baseline starting at point. The codes
// are kept, so the same text can be drawn again elsewhere.
void PdfPaintEngine::drawPrepared(QPainter &painter, const QPointF &point)
{
    if (m_prepared.empty() || !m_fastFace)
        return;
    // The painter passes a clip on as it is set; its transformation and pen only at its next
    // drawing, so they are read here as they will then reach the engine.
    m_transform = painter.combinedTransform();
    m_pen = painter.pen();
    if (hasPen())
        showCodes(point, *m_fastFace, m_fastSize, m_prepared);
}

void PdfPaintEngine::drawTextItem(const QPointF &point, const QTextItem &item)
{
    // Only the item's characters and font are used; drawText() decides itself whether they need
    // laying out.
    drawText(point, item.text(), item.font());
}

// Tries the direct way first, one code per character in a single call. Failing that, it has Qt lay
// the text out on one line and shows each glyph at the position the layout gives it.
void PdfPaintEngine::drawText(const QPointF &point, const QString &text, const QFont &font)
{
    if (text.isEmpty() || !hasPen())
        return;
    PdfFontFace *face = nullptr;
    // The painter's current font has its face cached; another font, as an item may bring, is
    // looked up each time.
    if (font == m_font) {
        if (!m_faceKnown) {
            m_face = primaryFace(m_font);
            m_faceKnown = true;
        }
        face = m_face;
    } else {
        face = primaryFace(font);
    }
    m_codes.clear();
    double advance = 0;
    if (face && PlainFont(font) && face->encodeSimple(text, m_codes, advance)) {
        showCodes(point, *face, pixelSize(font), m_codes);
        return;
    }

    // Shaped text, or characters from fallback fonts: Qt's layout says which glyph of which font
    // goes where. Shaped whatever the font prefers: Qt skips shaping Arabic when told to prefer
    // none, and the text simple enough to do without never comes here.
    QFont shaped = font;
    shaped.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    QTextLayout layout(text, shaped, m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); // from the point, right-to-left text too
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // Far wider than any text, so that the whole of it stays on this one line.
    line.setLineWidth(1e9);
    layout.endLayout();
    // The layout measures from the line's top, but point lies on the baseline: with an ascent of
    // 180 and point at y 1000 the origin is at 820, and a glyph at 180 lands on 1000 again.
    const QPointF origin = point - QPointF(0, line.ascent());
    bool unmapped = false;
    // Glyphs are collected before anything is written, since only after the last run is it known
    // whether the text needs an ActualText around it.
    struct Placed
    {
        PdfFontFace *face;
        double size;
        PdfFontFace::Code code;
        QPointF at;
    };
    std::vector<Placed> placed;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        PdfFontFace *runFace = m_document.face(raw);
        if (!runFace) {
            // No font has these characters: where Qt draws its boxes, the font's own missing-glyph
            // box, and the text as it reads in the text layer.
            if (face) {
                const QList<QPointF> positions = run.positions();
                for (const QPointF &position : positions)
                    placed.push_back({face, pixelSize(font), face->code(0, QString()), origin + position});
                unmapped = unmapped || !positions.isEmpty();
            }
            continue;
        }
        // Which characters each glyph stands for, as far as the font's own map tells.
        QHash<quint32, QString> chars;
        for (qsizetype i = 0; i < text.size();) {
            // A high surrogate is taken together with the unit after it, so that a character
            // beyond U+FFFF is looked up whole.
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString one = text.mid(i, length);
            const QList<quint32> glyphs = raw.glyphIndexesForString(one);
            // When several characters share a glyph, the first in the text wins; characters that
            // give more than one glyph are passed over.
            if (glyphs.size() == 1 && !chars.contains(glyphs.front()))
                chars.insert(glyphs.front(), one);
            i += length;
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QString of = chars.value(glyphs[i]);
            // Ligatures and contextual forms usually belong to no single character, so their text
            // is empty; one such glyph is enough to have the whole text written as ActualText.
            unmapped = unmapped || of.isEmpty();
            placed.push_back({runFace, raw.pixelSize(), runFace->code(glyphs[i], of), origin + positions[i]});
        }
    }
    if (placed.empty())
        return;
    if (unmapped) {
        // The text as it reads, for search and copy, where the glyphs do not tell it.
        beginTextAt(placed.front().at);
        m_out->append("/Span<</ActualText<FEFF");
        PdfNumbers::appendUtf16Hex(*m_out, text);
        m_out->append(">>>BDC\n");
    }
    std::vector<PdfFontFace::Code> one(1);
    for (const Placed &glyph : placed) {
        // One glyph per string, because each has its own position from the layout instead of
        // following the advance of the one before.
        one[0] = glyph.code;
        showCodes(glyph.at, *glyph.face, glyph.size, one);
    }
    if (unmapped)
        m_out->append("EMC\n");
}

// A PDF string uses one font, so the codes are split into stretches of the same simple font: fonts
// 0, 0, 1 give two strings. Only the first needs a position, as each Tj leaves the text position
// behind its last glyph for the next.
void PdfPaintEngine::showCodes(const QPointF &point, PdfFontFace &face, double size,
                               const std::vector<PdfFontFace::Code> &codes)
{
    beginTextAt(point);
    // Qt draws text in the pen's colour, whereas PDF fills glyphs, so the pen's colour becomes the
    // fill colour.
    setFill(m_pen.color());
    std::size_t from = 0;
    while (from < codes.size()) {
        std::size_t to = from + 1;
        while (to < codes.size() && codes[to].font == codes[from].font)
            ++to;
        selectFont(face, codes[from].font, size);
        appendString(codes, from, to);
        from = to;
    }
}

// Moves to point, with a short Td when the text object is open and its matrix differs only in
// position, otherwise with a whole Tm.
void PdfPaintEngine::beginTextAt(const QPointF &point)
{
    // Text space: the painter's transformation with y upwards, at the point.
    const double a = m_transform.m11();
    const double b = m_transform.m12();
    const double c = -m_transform.m21();
    const double d = -m_transform.m22();
    const QPointF origin = m_transform.map(point);
    QByteArray &out = *m_out;
    if (m_inText && a == m_textLinear[0] && b == m_textLinear[1] && c == m_textLinear[2] &&
        d == m_textLinear[3]) {
        // Td counts in text space from the start of the current line, so the page offset from
        // m_lineOrigin goes through the inverse of the matrix. With a 1, b 0, c 0, d -1, a move by
        // (50, 30) on the page becomes 50 -30 Td. A matrix without an inverse gets a Tm instead.
        const double det = a * d - b * c;
        if (det != 0) {
            const double dx = origin.x() - m_lineOrigin.x();
            const double dy = origin.y() - m_lineOrigin.y();
            PdfNumbers::append(out, (dx * d - dy * c) / det);
            out.append(' ');
            PdfNumbers::append(out, (a * dy - b * dx) / det);
            out.append(" Td\n");
            m_lineOrigin = origin;
            return;
        }
    }
    if (!m_inText) {
        out.append("BT\n");
        m_inText = true;
    }
    for (const double value : {a, b, c, d}) {
        // Two decimals would be too coarse for a scale, turning 0.0125 into 0.01, so these four
        // numbers keep six significant digits.
        out.append(QByteArray::number(value, 'g', 6));
        out.append(' ');
    }
    PdfNumbers::appendPoint(out, origin);
    out.append("Tm\n");
    m_textLinear[0] = a;
    m_textLinear[1] = b;
    m_textLinear[2] = c;
    m_textLinear[3] = d;
    m_lineOrigin = origin;
}

// The font outlasts the text object, so it is written again only when face, simple font or size
// changes, or after the mirror was reset. The size is the untransformed one; the text matrix does
// the scaling.
void PdfPaintEngine::selectFont(const PdfFontFace &face, int font, double size)
{
    if (m_graphics.face == &face && m_graphics.font == font && m_graphics.size == size)
        return;
    m_graphics.face = &face;
    m_graphics.font = font;
    m_graphics.size = size;
    m_out->append('/').append(face.resourceName(font)).append(' ');
    PdfNumbers::append(*m_out, size);
    m_out->append(" Tf\n");
}

// Shows the codes from from up to but not including to, which must all belong to the selected
// font. Parentheses and backslashes would end or alter the string, and a bare carriage return
// would be read as a line feed, so these are escaped: the bytes a(b are written (a\(b)Tj.
void PdfPaintEngine::appendString(const std::vector<PdfFontFace::Code> &codes, std::size_t from,
                                  std::size_t to)
{
    QByteArray &out = *m_out;
    out.append('(');
    for (std::size_t i = from; i < to; ++i) {
        const char code = static_cast<char>(codes[i].code);
        switch (code) {
        case '(':
        case ')':
        case '\\':
            out.append('\\').append(code);
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\n':
            out.append("\\n");
            break;
        default:
            out.append(code);
        }
    }
    out.append(")Tj\n");
}

// Paths, images, q and Q may not stand inside a text object, so whatever writes them calls this
// first. The next text then begins with BT and a whole Tm.
void PdfPaintEngine::endText()
{
    if (!m_inText)
        return;
    m_out->append("ET\n");
    m_inText = false;
}

// op is rg for filling or RG for stroking. Components run from 0 to 1 with two decimals: 128
// becomes 0.5.
void PdfPaintEngine::appendColor(QRgb rgb, const char *op)
{
    QByteArray &out = *m_out;
    PdfNumbers::append(out, qRed(rgb) / 255.0);
    out.append(' ');
    PdfNumbers::append(out, qGreen(rgb) / 255.0);
    out.append(' ');
    PdfNumbers::append(out, qBlue(rgb) / 255.0);
    out.append(' ').append(op).append('\n');
}

void PdfPaintEngine::setFill(const QColor &color)
{
    // Alpha is left out of both the comparison and the output; only red, green and blue matter
    // here.
    const QRgb rgb = color.rgb() & RGB_MASK;
    if (rgb == (m_graphics.fill & RGB_MASK))
        return;
    m_graphics.fill = rgb;
    appendColor(rgb, "rg");
}

// Brings the page's stroke colour, width, cap, join and dashes in line with pen, writing only
// those that differ. Must not be called inside a path, where PDF allows no such operators.
void PdfPaintEngine::setStroke(const QPen &pen)
{
    QByteArray &out = *m_out;
    const QRgb rgb = pen.color().rgb() & RGB_MASK;
    if (rgb != (m_graphics.stroke & RGB_MASK)) {
        m_graphics.stroke = rgb;
        appendColor(rgb, "RG");
    }
    // A cosmetic pen is as wide in device units whatever the transformation; 0 is the thinnest
    // line the output can show.
    const double scale = pen.isCosmetic() ? 1.0 : std::sqrt(std::fabs(m_transform.determinant()));
    const double width = pen.widthF() * scale;
    if (width != m_graphics.width) {
        m_graphics.width = width;
        PdfNumbers::append(out, width);
        out.append(" w\n");
    }
    const int cap = CapOf(pen.capStyle());
    if (cap != m_graphics.cap) {
        m_graphics.cap = cap;
        out.append(QByteArray::number(cap)).append(" J\n");
    }
    const int join = JoinOf(pen.joinStyle());
    if (join != m_graphics.join) {
        m_graphics.join = join;
        out.append(QByteArray::number(join)).append(" j\n");
    }
    // Empty is PDF's own solid line.
    QByteArray dash;
    if (pen.style() != Qt::SolidLine) {
        // Qt counts dashes in pen widths, PDF in the units of the page: a pattern of 4 and 2 with
        // width 3 becomes [12 6 ] 0 d. Widths below 1 count as 1, so that a hairline's dashes do
        // not shrink to nothing.
        const double unit = std::max(width, 1.0);
        dash.append('[');
        for (const qreal length : pen.dashPattern()) {
            PdfNumbers::append(dash, length * unit);
            dash.append(' ');
        }
        dash.append("] 0 d\n");
    }
    if (dash != m_graphics.dash) {
        m_graphics.dash = dash;
        out.append(dash.isEmpty() ? QByteArray("[] 0 d\n") : dash);
    }
}

void PdfPaintEngine::appendPoint(const QPointF &point)
{
    PdfNumbers::appendPoint(*m_out, m_transform.map(point));
}

// Ends the path just built. The starred operators fill by the even-odd rule, the others by the
// nonzero winding rule.
void PdfPaintEngine::paintPath(bool fill, bool stroke, bool oddEven)
{
    if (fill && stroke)
        m_out->append(oddEven ? "B*\n" : "B\n");
    else if (fill)
        m_out->append(oddEven ? "f*\n" : "f\n");
    else if (stroke)
        m_out->append("S\n");
    else
        m_out->append("n\n");
}

void PdfPaintEngine::drawLines(const QLineF *lines, int count)
{
    if (!hasPen() || count <= 0)
        return;
    endText();
    // Written before the first m, since no state may change between a path's start and its
    // painting.
    setStroke(m_pen);
    for (int i = 0; i < count; ++i) {
        appendPoint(lines[i].p1());
        m_out->append("m ");
        appendPoint(lines[i].p2());
        m_out->append("l\n");
    }
    m_out->append("S\n");
}

void PdfPaintEngine::drawRects(const QRectF *rects, int count)
{
    const bool fill = hasBrush();
    const bool stroke = hasPen();
    if ((!fill && !stroke) || count <= 0)
        return;
    endText();
    if (fill)
        setFill(BrushColor(m_brush));
    if (stroke)
        setStroke(m_pen);
    // Without rotation or shear a rectangle stays parallel to the axes and fits into a single re:
    // position (1, 2) and size 3 by 4, scaled by 2, give 2 4 6 8 re. Otherwise its four corners
    // are mapped and joined.
    const bool upright = m_transform.type() <= QTransform::TxScale;
    for (int i = 0; i < count; ++i) {
        const QRectF &rect = rects[i];
        if (upright) {
            const QRectF mapped = m_transform.mapRect(rect);
            PdfNumbers::appendPoint(*m_out, mapped.topLeft());
            PdfNumbers::appendPoint(*m_out, QPointF(mapped.width(), mapped.height()));
            m_out->append("re\n");
        } else {
            appendPoint(rect.topLeft());
            m_out->append("m ");
            appendPoint(rect.topRight());
            m_out->append("l ");
            appendPoint(rect.bottomRight());
            m_out->append("l ");
            appendPoint(rect.bottomLeft());
            m_out->append("l h\n");
        }
    }
    // All the rectangles form one path, painted once by the winding rule.
    paintPath(fill, stroke, false);
}

void PdfPaintEngine::drawPath(const QPainterPath &path)
{
    const bool fill = hasBrush();
    const bool stroke = hasPen();
    if ((!fill && !stroke) || path.isEmpty())
        return;
    endText();
    if (fill)
        setFill(BrushColor(m_brush));
    if (stroke)
        setStroke(m_pen);
    PdfNumbers::appendPath(*m_out, path, m_transform);
    paintPath(fill, stroke, path.fillRule() == Qt::OddEvenFill);
}

void PdfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count <= 0)
        return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // A polyline stays open and is never filled, whatever the brush; the other modes are closed
    // and go through drawPath(), where convex polygons use the winding rule.
    if (mode == PolylineMode) {
        if (!hasPen())
            return;
        endText();
        setStroke(m_pen);
        PdfNumbers::appendPath(*m_out, path, m_transform);
        m_out->append("S\n");
        return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
}

void PdfPaintEngine::drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source)
{
    drawImage(target, pixmap.toImage(), source);
}

void PdfPaintEngine::drawImage(const QRectF &target, const QImage &image, const QRectF &source,
                               Qt::ImageConversionFlags)
{
    // The whole image is passed on without copying. A part is cut at whole pixels, rounded
    // outwards: a source from x 0.5 to 2.5 takes three columns, and these fill the target.
    const QImage part = source == QRectF(image.rect()) ? image : image.copy(source.toAlignedRect());
    if (part.isNull() || target.isEmpty())
        return;
    endText();
    const QByteArray name = m_document.addImage(part);
    // The image's unit square onto the target: its top row at the target's top.
    const QPointF bottomLeft = m_transform.map(target.bottomLeft());
    const QPointF bottomRight = m_transform.map(target.bottomRight());
    const QPointF topLeft = m_transform.map(target.topLeft());
    QByteArray &out = *m_out;
    out.append("q ");
    // The matrix takes the unit square's sides to the target's bottom and left edges and its
    // corner to the bottom left, so rotation works too. Untransformed, a target at (10, 20) of 100
    // by 50 gives 100 0 0 -50 10 70 cm. The q and Q keep the matrix to this image and leave
    // m_graphics valid.
    for (const double value :
         {bottomRight.x() - bottomLeft.x(), bottomRight.y() - bottomLeft.y(), topLeft.x() - bottomLeft.x(),
          topLeft.y() - bottomLeft.y(), bottomLeft.x(), bottomLeft.y()}) {
        PdfNumbers::append(out, value);
        out.append(' ');
    }
    out.append("cm /").append(name).append(" Do Q\n");
}

#pragma once

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <vector>

#include "platform/printing/PdfFontFace.h"

class PdfDocument;
class QPainter;

// Paints on the pages of a PdfDocument: lines, rectangles, paths, images and text, in the
// painter's pens, brushes (solid colours; a gradient or pattern paints in its colour), fonts,
// transformation and clipping. Text becomes real text in the fonts it is drawn in, embedded.
//
// A report that draws many short texts draws them through prepareSimpleText() and drawPrepared(): a text that
// needs no shaping (Latin, Greek, Cyrillic, CJK ideographs ... without combining marks) and is all in the
// painter's font is measured and written without Qt's text layout, which is most of the cost of
// a page of table cells.
class PdfPaintEngine final : public QPaintEngine
{
public:
    explicit PdfPaintEngine(PdfDocument &document);
    ~PdfPaintEngine() override;

    // The engine a painter paints with when it paints on a PdfPageDevice, else null.
    [[nodiscard]] static PdfPaintEngine *of(QPainter &painter);

    // Gets text in font ready for drawPrepared() and returns its width in the painter's units, when
    // it is simple text: no character needs shaping and all are in the font itself. Negative
    // otherwise (draw it with QPainter::drawText()).
    [[nodiscard]] double prepareSimpleText(const QFont &font, QStringView text);
    // Draws the text prepared last with its baseline starting at point, in the painter's pen
    // colour and transformation.
    void drawPrepared(QPainter &painter, const QPointF &point);

    // Called by the document's device before and after each page.
    void beginPageContent();
    void endPageContent();

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override;
    void drawImage(const QRectF &target, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;
    void drawTextItem(const QPointF &point, const QTextItem &item) override;
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

private:
    struct Graphics // what the page's content has set, since the clip's "q"
    {
        QRgb fill = qRgb(0, 0, 0);
        QRgb stroke = qRgb(0, 0, 0);
        double width = 1;
        int cap = 0;
        int join = 0;
        QByteArray dash;
        const PdfFontFace *face = nullptr;
        int font = -1;
        double size = 0;
    };

    [[nodiscard]] PdfFontFace *primaryFace(const QFont &font);
    [[nodiscard]] double pixelSize(const QFont &font) const;
    void drawText(const QPointF &point, const QString &text, const QFont &font);
    void showCodes(const QPointF &point, PdfFontFace &face, double size,
                   const std::vector<PdfFontFace::Code> &codes);
    void beginTextAt(const QPointF &point);
    void selectFont(const PdfFontFace &face, int font, double size);
    void appendString(const std::vector<PdfFontFace::Code> &codes, std::size_t from, std::size_t to);
    void endText();
    void setFill(const QColor &color);
    void setStroke(const QPen &pen);
    void appendColor(QRgb rgb, const char *op);
    void appendPoint(const QPointF &point);
    void paintPath(bool fill, bool stroke, bool oddEven);
    void applyClip();
    [[nodiscard]] bool hasPen() const { return m_pen.style() != Qt::NoPen; }
    [[nodiscard]] bool hasBrush() const { return m_brush.style() != Qt::NoBrush; }

    PdfDocument &m_document;
    QByteArray *m_out = nullptr;
    QPaintDevice *m_device = nullptr;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    PdfFontFace *m_face = nullptr; // m_font's own face, once looked up
    bool m_faceKnown = false;
    QFont m_fastFont; // the font of the last prepareSimpleText, and its face
    PdfFontFace *m_fastFace = nullptr;
    double m_fastSize = 0;
    bool m_fastPlain = false;
    std::vector<PdfFontFace::Code> m_prepared;
    QTransform m_transform;
    std::vector<QPainterPath> m_clips; // in device units; all apply
    bool m_clipEnabled = false;
    Graphics m_graphics;
    bool m_inText = false;
    double m_textLinear[4] = {0, 0, 0, 0}; // the text matrix's a b c d
    QPointF m_lineOrigin;                  // where the text matrix's line starts, in device units
    std::vector<PdfFontFace::Code> m_codes;
};

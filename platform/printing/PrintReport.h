#pragma once

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <any>
#include <functional>

class QFontMetricsF;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;

// A report printed on pages: a header band with the title at its left, the body, and a footer band
// with the page number. Pages are Letter (215.9 x 279.4 mm), portrait, with 12.7 mm margins on all
// four sides; both bands are 5.08 mm high unless set otherwise. The caption and the creator are the
// document's metadata (a PDF's title and creator, a print job's name). Grey shading (bands and rows
// a report marks) is printed unless switched off.
//
// A derived report paints its body one page at a time, going on where the previous page stopped:
// it keeps its position between pages, never a copy of everything it prints.
class PrintReport
{
    friend class ReportPages; // pages one at a time, for a preview

public:
    PrintReport();
    virtual ~PrintReport();
    PrintReport(const PrintReport &) = delete;
    PrintReport &operator=(const PrintReport &) = delete;

    void setTitle(const QString &title) { m_title = title; }
    [[nodiscard]] const QString &title() const { return m_title; }
    void setReportCaption(const QString &caption) { m_caption = caption; }
    [[nodiscard]] const QString &reportCaption() const { return m_caption; }
    void setCreator(const QString &creator) { m_creator = creator; }
    [[nodiscard]] const QString &creator() const { return m_creator; }
    void setHeaderHeightMm(double mm) { m_headerMm = mm; }
    [[nodiscard]] double headerHeightMm() const { return m_headerMm; }
    void setFooterHeightMm(double mm) { m_footerMm = mm; }
    [[nodiscard]] double footerHeightMm() const { return m_footerMm; }
    void setShadingPrinted(bool printed) { m_shading = printed; }
    [[nodiscard]] bool isShadingPrinted() const { return m_shading; }

    static constexpr double kDefaultBandMm = 5.08;
    // Letter, portrait, 12.7 mm margins.
    [[nodiscard]] static QPageLayout pageLayout();

    // Prints every page on the printer, after giving it the report's page layout, the caption as
    // the job's name and the creator. Throws Exception when the printer cannot start the job (with
    // the system's reason when it prints to a file) or reports a failure at its end.
    void print(QPrinter &printer);
    // Writes the report to a PDF file titled documentTitle (the report caption when empty); false
    // when the progress function stopped it, and then no file is written. Throws Exception with the
    // system's reason when the file cannot be written; then no file is left behind, and a file
    // that was there before is left as it was.
    bool writePdf(const QString &path, const QString &documentTitle = {});
    // Paints every page on the device the painter is active on, whose page layout is already set;
    // returns the number of pages (at least one), or 0 when the progress function stopped it.
    int render(QPainter &painter, QPagedPaintDevice &device);
    // Called after each page with the number of pages painted; false stops the report there.
    void setProgress(std::function<bool(int pages)> progress) { m_progress = std::move(progress); }

protected:
    // Called once before the first page. body is the area between the bands, in device units.
    virtual void beginPages(QPainter &painter, const QRectF &body) = 0;
    // Paints the next page's body (the painter clips to it); returns whether anything is left for
    // a further page. Each call must place something, so that printing ends.
    [[nodiscard]] virtual bool paintPage(QPainter &painter, const QRectF &body) = 0;
    // Called after the last page, also when painting failed.
    virtual void endPages() {}
    // Where the next page begins, for a preview that shows pages out of order: a small value
    // (never a copy of what is printed) that setPagePosition takes back during the same pages.
    // Empty when the report cannot go back; a preview then begins the pages again.
    [[nodiscard]] virtual std::any pagePosition() const { return {}; }
    // Goes to a position pagePosition() gave since the last beginPages.
    virtual void setPagePosition(const std::any &position) { (void)position; }

    // Fills a band with the report's grey, unless shading is not printed.
    void shade(QPainter &painter, const QRectF &area) const;
    // Paints text on one line in a table's cell, padding kept free on both sides, vertically
    // centred in the alignment's horizontal part; line breaks become spaces and what does not fit
    // is cut with an ellipsis.
    static void paintCellText(QPainter &painter, const QFontMetricsF &metrics, const QRectF &cell, double padding,
                              const QString &text, Qt::Alignment alignment);
    // A screen font (of a widget on `screen`) as a font of the same printed size: a font set in
    // pixels gets the point size those pixels have on the screen.
    [[nodiscard]] static QFont printFont(const QFont &font, const QPaintDevice *screen);
    // Device units per millimetre.
    [[nodiscard]] static double unitsPerMm(const QPaintDevice &device);
    // A thin line, for rules and cell borders.
    [[nodiscard]] static double hairline(const QPaintDevice &device) { return unitsPerMm(device) * 0.1; }

private:
    int renderPages(QPainter &painter, const QPaintDevice &device, const std::function<void()> &newPage);
    // The area between the bands on a page of the device.
    [[nodiscard]] QRectF bodyOf(const QPaintDevice &device) const;
    // Paints the bands and the body of page number; returns whether a further page follows.
    bool paintOnePage(QPainter &painter, const QRectF &body, int number);
    void paintBands(QPainter &painter, const QRectF &page, int number) const;

    std::function<bool(int pages)> m_progress;
    QString m_title;
    QString m_caption;
    QString m_creator;
    double m_headerMm = kDefaultBandMm;
    double m_footerMm = kDefaultBandMm;
    bool m_shading = true;
};

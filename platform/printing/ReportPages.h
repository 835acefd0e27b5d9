#pragma once

#include <QPageLayout>
#include <QPicture>
#include <QRectF>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PrintReport;

// A report's pages painted one at a time as they are asked for, for a preview: the first page is
// there at once however long the report is. A page is recorded as a picture in the printer's
// units (so it lays out as it prints) and only the few pages asked for last are kept. Of every
// page reached, the report's position where it begins is kept, a small value, so that going back
// repaints that page alone; a report that cannot give its position begins again from the first
// page instead.
//
// The report is in its pages (between beginPages and endPages) for the life of this object, so
// it cannot print meanwhile: end this object first, or restart() after printing.
class ReportPages
{
public:
    // The report must outlive this object. Begins the report's pages: a grid report loads the
    // grid's remaining rows here.
    ReportPages(PrintReport &report, const QPageLayout &layout, int resolution);
    ~ReportPages();
    ReportPages(const ReportPages &) = delete;
    ReportPages &operator=(const ReportPages &) = delete;

    // Page number (from 1), painting the pages before it that were never reached; null when the
    // report has fewer pages or the progress function stopped on the way. The picture is in
    // device units of the page's paintable area (paintSize()) and stays until the next call.
    [[nodiscard]] const QPicture *page(int number);
    // The pages known to exist: every page reached, and the next one when the last page reached
    // said that more follows.
    [[nodiscard]] int knownPageCount() const;
    // Whether the last page has been reached, so that knownPageCount() is the report's length.
    [[nodiscard]] bool isComplete() const { return m_complete; }
    // Pages painted so far, each repaint counted.
    [[nodiscard]] int pagesPainted() const { return m_painted; }
    // Called after each page painted on the way to the page asked for, with its number; false
    // stops there.
    void setProgress(std::function<bool(int page)> progress) { m_progress = std::move(progress); }
    // Forgets every page and begins the report's pages again (after it printed elsewhere).
    void restart();

    [[nodiscard]] const QPageLayout &pageLayout() const { return m_layout; }
    [[nodiscard]] int resolution() const { return m_resolution; }
    // The paintable area in device units.
    [[nodiscard]] QSizeF paintSize() const;

private:
    // A picture that measures like the printer's page, so that the report lays out its pages
    // as they print. One object records every page: reports keep their device between pages.
    class Canvas : public QPicture
    {
    public:
        Canvas(const QPageLayout &layout, int resolution);

    protected:
        int metric(PaintDeviceMetric metric) const override;

    private:
        QSize m_size;
        QSize m_millimetres;
        int m_resolution;
    };

    void begin();
    void end();
    void keep(int number);

    PrintReport &m_report;
    QPageLayout m_layout;
    int m_resolution;
    std::unique_ptr<Canvas> m_canvas;
    QRectF m_body;
    bool m_begun = false;
    std::vector<std::any> m_starts; // where page i + 1 begins
    int m_next = 1;                 // the page the report paints next; 0 after the last
    bool m_complete = false;
    int m_count = 0; // once complete
    int m_painted = 0;
    std::map<int, QPicture> m_kept;
    std::function<bool(int)> m_progress;
};

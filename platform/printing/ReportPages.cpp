#include "platform/printing/ReportPages.h"

#include "platform/printing/PrintReport.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Pages kept painted: the one shown and those around it.
constexpr std::size_t kKeptPages = 6;

QSize Rounded(const QSizeF &size)
{
    return QSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
}

} // namespace

ReportPages::Canvas::Canvas(const QPageLayout &layout, int resolution)
    : m_size(layout.paintRectPixels(resolution).size())
    , m_millimetres(Rounded(layout.paintRect(QPageLayout::Millimeter).size()))
    , m_resolution(resolution)
{
}

int ReportPages::Canvas::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return m_millimetres.width();
    case PdmHeightMM:
        return m_millimetres.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_resolution;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPicture::metric(metric);
    }
}

ReportPages::ReportPages(PrintReport &report, const QPageLayout &layout, int resolution)
    : m_report(report)
    , m_layout(layout)
    , m_resolution(resolution)
    , m_canvas(std::make_unique<Canvas>(layout, resolution))
{
    begin();
}

ReportPages::~ReportPages()
{
    end();
}

QSizeF ReportPages::paintSize() const
{
    return QSizeF(m_canvas->width(), m_canvas->height());
}

void ReportPages::begin()
{
    m_body = m_report.bodyOf(*m_canvas);
    QPainter painter(m_canvas.get());
    m_begun = true;
    m_report.beginPages(painter, m_body);
    if (m_starts.empty())
        m_starts.push_back(m_report.pagePosition());
    m_next = 1;
}

void ReportPages::end()
{
    if (m_begun)
        m_report.endPages();
    m_begun = false;
}

void ReportPages::restart()
{
    end();
    m_starts.clear();
    m_kept.clear();
    m_complete = false;
    m_count = 0;
    begin();
}

int ReportPages::knownPageCount() const
{
    return m_complete ? m_count : static_cast<int>(m_starts.size());
}

const QPicture *ReportPages::page(int number)
{
    if (const auto kept = m_kept.find(number); kept != m_kept.end())
        return &kept->second;
    if (number < 1 || (m_complete && number > m_count))
        return nullptr;
    // Go to the nearest known beginning of a page at or before this one, unless the report is
    // nearer already; a report that cannot go back begins again when it is past the page.
    const int nearest = std::min(number, static_cast<int>(m_starts.size()));
    const bool behind = m_next == 0 || m_next > number;
    if (m_starts[nearest - 1].has_value() && (behind || m_next < nearest)) {
        m_report.setPagePosition(m_starts[nearest - 1]);
        m_next = nearest;
    } else if (behind) {
        end();
        begin();
    }
    for (;;) {
        const int painting = m_next;
        QPainter painter(m_canvas.get());
        const bool more = m_report.paintOnePage(painter, m_body, painting);
        painter.end();
        ++m_painted;
        if (more && static_cast<int>(m_starts.size()) == painting)
            m_starts.push_back(m_report.pagePosition());
        if (!more) {
            m_complete = true;
            m_count = painting;
            keep(painting); // asked for next, as the last page, when a page past it was asked for
        }
        m_next = more ? painting + 1 : 0;
        if (painting == number) {
            if (more)
                keep(number);
            return &m_kept[number];
        }
        if (!more || (m_progress && !m_progress(painting)))
            return nullptr;
    }
}

void ReportPages::keep(int number)
{
    // A copy of the recording's bytes: the canvas records the next page over them.
    QPicture picture;
    picture.setData(m_canvas->data(), m_canvas->size());
    m_kept[number] = picture;
    while (m_kept.size() > kKeptPages) {
        // The page farthest from the one just asked for goes.
        auto farthest = m_kept.begin();
        if (std::abs(m_kept.rbegin()->first - number) > std::abs(farthest->first - number))
            farthest = std::prev(m_kept.end());
        m_kept.erase(farthest);
    }
}

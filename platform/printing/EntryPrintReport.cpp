/*
 * Lays out one text entry at a time and draws its lines down the page until the page is full.
 * beginPages() takes the measures and loads the first entry, and paintPage() calls advance() when
 * an entry is used up. Between pages m_layout and m_line hold the place to go on from; an empty
 * m_layout means that nothing is left.
 */
#include "platform/printing/EntryPrintReport.h"

#include <QPainter>
#include <QTextLayout>

EntryPrintReport::EntryPrintReport() = default;

EntryPrintReport::~EntryPrintReport() = default;

void EntryPrintReport::beginPages(QPainter &painter, const QRectF &body)
{
    m_device = painter.device();
    m_font = entryFont();
    m_width = body.width();
    m_tabStop = tabStopDistance();
    // advance() takes an empty layout as the sign that the entry it loads is the first.
    m_layout.reset();
    m_firstEntry = true;
    rewind();
    advance();
}

void EntryPrintReport::endPages()
{
    m_layout.reset();
    m_device = nullptr;
}

bool EntryPrintReport::advance()
{
    const bool first = !m_layout;
    m_layout.reset();
    m_line = 0;
    std::optional<QString> entry = nextEntry();
    if (!entry)
        return false;
    m_firstEntry = first;
    // QTextLayout breaks lines at U+2028, not at '\n'. With '\r' removed below, "a\r\nb" gives one
    // break.
    entry->replace(QLatin1Char('\n'), QChar::LineSeparator);
    entry->remove(QLatin1Char('\r'));
    m_layout = std::make_unique<QTextLayout>(*entry, m_font, m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (m_tabStop > 0)
        option.setTabStopDistance(m_tabStop);
    m_layout->setTextOption(option);
    // Keeps the shaped text after endLayout(), since the lines are drawn later, perhaps over
    // several pages.
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    return true;
}

// Returns true when another page is needed. The separator is left out at the top of a page.
bool EntryPrintReport::paintPage(QPainter &painter, const QRectF &body)
{
    const double gap = m_separated ? unitsPerMm(*m_device) * 1.5 : 0;
    double y = body.top();
    painter.setPen(Qt::black);
    while (m_layout) {
        if (m_line == 0 && !m_firstEntry && gap > 0 && y > body.top()) {
            // The separator needs its gap and the entry's first line below it on this page.
            const double first = m_layout->lineCount() > 0 ? m_layout->lineAt(0).height() : 0;
            if (y + gap + first > body.bottom())
                return true;
            painter.save();
            painter.setPen(QPen(Qt::gray, hairline(*m_device)));
            painter.drawLine(QPointF(body.left(), y + gap / 2), QPointF(body.right(), y + gap / 2));
            painter.restore();
            y += gap;
        }
        while (m_line < m_layout->lineCount()) {
            const QTextLine line = m_layout->lineAt(m_line);
            // A line taller than a page still goes on a page of its own, cut off.
            if (y + line.height() > body.bottom() && y > body.top())
                return true;
            // draw() adds the line's own position within the entry. For y = 300 and line.y() = 40
            // the offset is 260, which puts the line at 300.
            line.draw(&painter, QPointF(body.left(), y - line.y()));
            y += line.height();
            ++m_line;
        }
        if (!advance())
            return false;
    }
    return false;
}

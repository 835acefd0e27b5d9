/*
 * Prints a table view page by page. beginPages() takes the columns, fonts and measures from the
 * view and resets the row cursor, paintPage() draws the caption row and then as many rows as fit
 * from that cursor on, and endPages() lets go of the model. The cursor is also the page position,
 * so setting it back makes the next page start at an earlier row.
 */
#include "platform/printing/TablePrintReport.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>

namespace {

const QColor kRule(0x80, 0x80, 0x80);

} // namespace

TablePrintReport::TablePrintReport(QTableView *view)
    : m_view(view)
{
}

TablePrintReport::~TablePrintReport() = default;

void TablePrintReport::beginPages(QPainter &painter, const QRectF &body)
{
    QPaintDevice *device = painter.device();
    m_model = nullptr;
    m_columns.clear();
    m_nextRow = 0;
    m_rowCount = 0;
    m_scale = 1;
    m_tableWidth = 0;
    if (!m_view || !m_view->model())
        return;
    m_model = m_view->model();
    // A model that loads in steps counts only the rows fetched so far, so the rest is fetched
    // before the row count is fixed for the whole run.
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_rowCount = m_model->rowCount();

    m_font = printFont(m_view->font(), m_view);
    m_bold = m_font;
    m_bold.setBold(true);
    const QFontMetricsF metrics(m_font, device);
    m_rowHeight = metrics.height() * 1.4;
    m_padding = metrics.averageCharWidth() * 0.5;

    // Widths are the view's pixels on its screen.
    const double toDevice = static_cast<double>(device->logicalDpiX()) / m_view->logicalDpiX();
    const QHeaderView *header = m_view->horizontalHeader();
    double x = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        Column shown;
        shown.column = column;
        shown.caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        shown.x = x;
        shown.width = header->sectionSize(column) * toDevice;
        x += shown.width;
        m_columns << shown;
    }
    m_tableWidth = x;
    // Example: a table 1000 units wide on a body of 500 gets a scale of 0.5; a narrower table
    // keeps 1 and is not enlarged.
    if (m_tableWidth > body.width())
        m_scale = body.width() / m_tableWidth;
    // Rules stay as thin as the page's, however the table is scaled.
    m_line = hairline(*device) / m_scale;
}

void TablePrintReport::endPages()
{
    m_model = nullptr;
    m_columns.clear();
}

void TablePrintReport::setPagePosition(const std::any &position)
{
    // The pointer form of any_cast yields null for another type, and the cursor then stays where
    // it is.
    if (const int *row = std::any_cast<int>(&position))
        m_nextRow = *row;
}

bool TablePrintReport::paintPage(QPainter &painter, const QRectF &body)
{
    if (m_columns.isEmpty())
        return false;
    const QFontMetricsF metrics(m_font, painter.device());
    const QFontMetricsF bold(m_bold, painter.device());
    painter.save();
    painter.translate(body.topLeft());
    painter.scale(m_scale, m_scale);
    // The painter is scaled, so the body height is converted to table units: at 0.5, a body of 700
    // holds 1400.
    const double height = body.height() / m_scale;

    shade(painter, QRectF(0, 0, m_tableWidth, m_rowHeight));
    paintRules(painter, 0);
    painter.setPen(QPen(kRule, m_line));
    painter.drawLine(QPointF(0, 0), QPointF(m_tableWidth, 0));
    painter.setPen(Qt::black);
    painter.setFont(m_bold);
    for (const Column &column : m_columns)
        paintCellText(painter, bold, QRectF(column.x, 0, column.width, m_rowHeight), m_padding, column.caption,
                      Qt::AlignLeft);

    double y = m_rowHeight;
    bool painted = false;
    painter.setFont(m_font);
    while (m_nextRow < m_rowCount) {
        // The first row is drawn even when it does not fit; otherwise a very short body would
        // print no row and ask for pages without end.
        if (painted && y + m_rowHeight > height)
            break;
        paintRules(painter, y);
        painter.setPen(Qt::black);
        for (const Column &column : m_columns) {
            const QModelIndex cell = m_model->index(m_nextRow, column.column);
            paintCellText(painter, metrics, QRectF(column.x, y, column.width, m_rowHeight), m_padding,
                          cell.data(Qt::DisplayRole).toString(), cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>());
        }
        ++m_nextRow;
        y += m_rowHeight;
        painted = true;
    }
    painter.restore();
    return m_nextRow < m_rowCount;
}

// Draws the bottom, left and column edges. The top edge comes from the row above, and paintPage()
// draws it for the caption row.
void TablePrintReport::paintRules(QPainter &painter, double y) const
{
    painter.setPen(QPen(kRule, m_line));
    painter.drawLine(QPointF(0, y + m_rowHeight), QPointF(m_tableWidth, y + m_rowHeight));
    painter.drawLine(QPointF(0, y), QPointF(0, y + m_rowHeight));
    for (const Column &column : m_columns)
        painter.drawLine(QPointF(column.x + column.width, y), QPointF(column.x + column.width, y + m_rowHeight));
}

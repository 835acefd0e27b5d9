/*
 * Prints a grid as a table, with captions on each page, group rows, data rows and a footer after
 * the last row. beginPages() loads the remaining rows, fixes column widths and scale, and puts the
 * top level of rows on m_walk, a stack of levels with the next row of each. paintPage() takes rows
 * from that stack through nextRow() until the page is full, so the stack is also the place where
 * the next page starts. Positions are in unscaled table units, which the painter's scale fits to
 * the page.
 */
#include "platform/printing/GridPrintReport.h"

#include "platform/printing/PdfPaintEngine.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kRule(0x80, 0x80, 0x80);

} // namespace

GridPrintReport::GridPrintReport(DataGridView *grid)
    : m_grid(grid)
{
}

GridPrintReport::~GridPrintReport() = default;

// State is reset before the check for a grid, so that without one m_columns is empty and
// paintPage() ends at once without touching the null model.
void GridPrintReport::beginPages(QPainter &painter, const QRectF &body)
{
    m_device = painter.device();
    m_model = nullptr;
    m_columns.clear();
    m_walk.clear();
    m_rowsPainted = 0;
    m_rules.clear();
    m_runTop = -1;
    m_footerPending = false;
    m_scale = 1;
    if (!m_grid)
        return;
    DataGridView *grid = m_grid;
    m_model = grid->model();
    // A cancelled or failed load leaves the rows that came; those are printed.
    if (m_model->hasMoreRows() && !m_model->fetchError())
        grid->loadAllRows(QStringLiteral("to print"));

    m_font = printFont(grid->font(), grid);
    m_bold = m_font;
    m_bold.setBold(true);
    // Measured for the printing device, so heights and text widths are in its units and not the
    // screen's.
    m_metrics.emplace(m_font, m_device);
    m_boldMetrics.emplace(m_bold, m_device);
    const QFontMetricsF &metrics = *m_metrics;
    m_rowHeight = metrics.height() * 1.4;
    m_padding = metrics.averageCharWidth() * 0.5;
    m_indent = metrics.averageCharWidth() * 2;

    // Widths are the grid's pixels on its screen.
    const double toDevice = static_cast<double>(m_device->logicalDpiX()) / grid->logicalDpiX();
    const QList<GridColumn> columns = grid->columns();
    const bool footer = grid->isFooterVisible();
    double x = 0;
    for (const QString &name : grid->shownOrder()) {
        // The index in the grid's column list differs from the model's, which is looked up below
        // for reading cells.
        const int index = grid->columnIndex(name);
        if (index < 0 || !columns[index].visible)
            continue;
        const GridColumn &shown = columns[index];
        Column column;
        column.column = m_model->columnIndex(name);
        column.caption = shown.caption.isEmpty() ? shown.fieldName : shown.caption;
        column.x = x;
        column.width = std::max(shown.width, shown.minWidth) * toDevice;
        if (footer) {
            column.footer = grid->footerText(name);
            // One column with footer text is enough to print the footer row.
            m_footerPending = m_footerPending || !column.footer.isEmpty();
        }
        x += column.width;
        m_columns << column;
    }
    if (m_wholeValues && !m_columns.isEmpty()) {
        std::vector<double> widest(static_cast<std::size_t>(m_columns.size()), 0.0);
        // A PDF's own writer measures most values without Qt's text layout.
        PdfPaintEngine *pdf = PdfPaintEngine::of(painter);
        m_model->forEachShownRow([&](qsizetype row) {
            for (qsizetype i = 0; i < m_columns.size(); ++i) {
                const QString text = m_model->wholeText(row, m_columns[i].column);
                double width = pdf ? pdf->prepareSimpleText(m_font, text) : -1;
                // A negative width means that the value was not measured, either because there is
                // no PDF engine or because the engine returned no width.
                if (width < 0)
                    width = metrics.horizontalAdvance(text);
                widest[static_cast<std::size_t>(i)] = std::max(widest[static_cast<std::size_t>(i)], width);
            }
        });
        // Widening a column moves those to its right, so the positions are worked out anew.
        x = 0;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            Column &column = m_columns[i];
            const double needed = widest[static_cast<std::size_t>(i)] + 2 * m_padding + 1;
            column.x = x;
            // Columns only grow here, and no further than the page width: with a width of 300, a
            // need of 900 and a page of 700 the result is 700.
            column.width = std::max(column.width, std::min(needed, body.width()));
            x += column.width;
        }
    }
    m_tableWidth = x;
    // The table is only ever shrunk: 1500 units on a page 1000 wide give a scale of 2/3.
    if (m_tableWidth > body.width())
        m_scale = body.width() / m_tableWidth;
    // Rules stay as thin as the page's, however the table is scaled.
    m_line = hairline(*m_device) / m_scale;
    if (!m_columns.isEmpty())
        m_walk.push_back({QModelIndex(), 0, m_model->rowCount()});
}

void GridPrintReport::endPages()
{
    m_walk.clear();
    m_model = nullptr;
    m_metrics.reset();
    m_boldMetrics.reset();
    m_device = nullptr;
}

std::any GridPrintReport::pagePosition() const
{
    // The pending row rules need no place here, because paintPage() draws them before it returns.
    return Position{m_walk, m_rowsPainted, m_footerPending};
}

void GridPrintReport::setPagePosition(const std::any &position)
{
    // A value of another type, or an empty one, leaves the position unchanged.
    if (const auto *at = std::any_cast<Position>(&position)) {
        m_walk = at->walk;
        m_rowsPainted = at->rowsPainted;
        m_footerPending = at->footerPending;
    }
}

// Walks the rows depth first. Returns an invalid index when none are left.
QModelIndex GridPrintReport::nextRow()
{
    // One row may end several nested levels, so finished ones are removed until a level with rows
    // remains.
    while (!m_walk.empty() && m_walk.back().next >= m_walk.back().count)
        m_walk.pop_back();
    if (m_walk.empty())
        return {};
    Level &level = m_walk.back();
    // The level moves past this row before a group's children are pushed, so the walk goes on with
    // the next sibling once they are done. The push may move the stack's elements, so level must
    // not be used after it.
    const QModelIndex row = m_model->index(level.next++, 0, level.parent);
    // Everything under a group row follows it, whether the view shows it expanded or not.
    if (m_model->isGroupRow(row))
        m_walk.push_back({row, 0, m_model->rowCount(row)});
    return row;
}

bool GridPrintReport::paintPage(QPainter &painter, const QRectF &body)
{
    if (m_columns.isEmpty())
        return false;
    painter.save();
    painter.translate(body.topLeft());
    painter.scale(m_scale, m_scale);
    // The page height in table units: at a scale of 0.5 twice as much fits.
    const double height = body.height() / m_scale;
    double y = 0;
    paintCaptions(painter, y);
    y += m_rowHeight;
    bool painted = false;
    bool more = false;
    for (;;) {
        // Looks at the next row without taking it, which nextRow() would do; a row that does not
        // fit must stay for the next page.
        while (!m_walk.empty() && m_walk.back().next >= m_walk.back().count)
            m_walk.pop_back();
        if (m_walk.empty())
            break;
        // A group row starts a page rather than end one without any of its rows.
        const Level &level = m_walk.back();
        const bool group = m_model->isGroupRow(m_model->index(level.next, 0, level.parent));
        // With rows of 20, a height of 100 and y at 80, a data row still fits but a group row
        // needs 40 and moves on. The first row is painted whatever its height, so each page makes
        // progress.
        if (painted && y + m_rowHeight * (group ? 2 : 1) > height) {
            more = true;
            break;
        }
        const QModelIndex row = nextRow();
        if (m_model->isGroupRow(row)) {
            // Ends the run of data rows above, as a group row draws its own borders.
            paintRowRules(painter);
            paintGroupRow(painter, row, y);
        } else {
            paintDataRow(painter, row, y);
        }
        y += m_rowHeight;
        painted = true;
    }
    // Closes the run on this page; its positions would be wrong on the next.
    paintRowRules(painter);
    if (!more && m_footerPending) {
        // Without room the footer gets a further page. There no row is painted first, so it is
        // drawn without this check and the report ends.
        if (painted && y + m_rowHeight > height) {
            more = true;
        } else {
            paintFooter(painter, y);
            m_footerPending = false;
        }
    }
    painter.restore();
    return more;
}

void GridPrintReport::paintCaptions(QPainter &painter, double y) const
{
    shade(painter, QRectF(0, y, m_tableWidth, m_rowHeight));
    painter.setPen(QPen(kRule, m_line));
    painter.drawRect(QRectF(0, y, m_tableWidth, m_rowHeight));
    painter.setFont(m_bold);
    for (const Column &column : m_columns) {
        const QRectF cell(column.x, y, column.width, m_rowHeight);
        painter.setPen(QPen(kRule, m_line));
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(Qt::black);
        paintCellText(painter, *m_boldMetrics, cell, m_padding, column.caption, Qt::AlignLeft);
    }
}

// The bold caption comes first, and the row count and summaries share what width is left.
void GridPrintReport::paintGroupRow(QPainter &painter, const QModelIndex &row, double y) const
{
    const QRectF band(0, y, m_tableWidth, m_rowHeight);
    shade(painter, band);
    painter.setPen(QPen(kRule, m_line));
    // No top edge is drawn, because the row or captions above already have a line there.
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    painter.drawLine(band.topLeft(), band.bottomLeft());
    painter.drawLine(band.topRight(), band.bottomRight());

    const int level = row.data(DataGridModel::GroupLevelRole).toInt();
    // Each group level is indented by one more step: with a padding of 5 and an indent of 20,
    // level 2 starts at 45.
    const QRectF area = band.adjusted(m_padding + level * m_indent, 0, -m_padding, 0);
    painter.setPen(Qt::black);
    painter.setFont(m_bold);
    const QFontMetricsF &bold = *m_boldMetrics;
    const QString caption =
        bold.elidedText(row.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    const double used = bold.horizontalAdvance(caption) + m_indent / 2;
    // The caption has used up the width, so the count and summaries are dropped.
    if (used >= area.width())
        return;
    QString detail = QStringLiteral("(%1)").arg(row.data(DataGridModel::GroupCountRole).toLongLong());
    if (const QString summaries = row.data(DataGridModel::GroupSummaryRole).toString(); !summaries.isEmpty())
        detail += QStringLiteral("   ") + summaries;
    painter.setFont(m_font);
    const QRectF rest = area.adjusted(used, 0, 0, 0);
    painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_metrics->elidedText(detail, Qt::ElideRight, rest.width()));
}

void GridPrintReport::paintDataRow(QPainter &painter, const QModelIndex &row, double y) const
{
    ++m_rowsPainted;
    // The rules of consecutive data rows are drawn together when the run ends: one line down
    // each column border for the whole run rather than one a row, and all of them as one path.
    if (m_runTop < 0)
        m_runTop = y;
    m_runBottom = y + m_rowHeight;
    m_rules.append(QLineF(0, m_runBottom, m_tableWidth, m_runBottom));
    painter.setPen(Qt::black);
    painter.setFont(m_font);
    // wholeText() takes a row number of the result, not a model index, so the row is translated
    // once for all its cells.
    const qsizetype resultRow = m_wholeValues ? m_model->resultRow(row) : -1;
    for (const Column &column : m_columns) {
        const QModelIndex cell = row.siblingAtColumn(column.column);
        // Paper shows a null as nothing, as it always has; "(null)" is the screen's grey mark.
        QString text;
        if (m_wholeValues)
            text = m_model->wholeText(resultRow, column.column);
        else if (!cell.data(DataGridModel::NullRole).toBool())
            text = cell.data(Qt::DisplayRole).toString();
        paintCellText(painter, *m_metrics, QRectF(column.x, y, column.width, m_rowHeight), m_padding, text,
                  cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>());
    }
}

// Adds the column borders to the horizontal lines collected by paintDataRow() and draws them
// together: 40 rows of 3 columns take 40 + 1 + 3 = 44 lines. Without an open run it does nothing,
// so it may be called before any group row.
void GridPrintReport::paintRowRules(QPainter &painter) const
{
    if (m_runTop < 0)
        return;
    m_rules.append(QLineF(0, m_runTop, 0, m_runBottom));
    for (const Column &column : m_columns)
        m_rules.append(QLineF(column.x + column.width, m_runTop, column.x + column.width, m_runBottom));
    painter.setPen(QPen(kRule, m_line));
    painter.drawLines(m_rules);
    // Both are reset together, so the next data row starts a new run at its own top.
    m_rules.clear();
    m_runTop = -1;
}

void GridPrintReport::paintFooter(QPainter &painter, double y) const
{
    const QRectF band(0, y, m_tableWidth, m_rowHeight);
    shade(painter, band);
    painter.setPen(QPen(kRule, m_line));
    painter.drawRect(band);
    painter.setPen(Qt::black);
    painter.setFont(m_font);
    for (const Column &column : m_columns)
        paintCellText(painter, *m_metrics, QRectF(column.x, y, column.width, m_rowHeight), m_padding, column.footer,
                      Qt::AlignLeft);
}

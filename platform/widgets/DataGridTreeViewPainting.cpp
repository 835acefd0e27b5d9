/*
 * Paints the rows that meet the dirty rectangle. paintEvent turns the rectangle's top and bottom
 * into positions among the shown rows, walks the runs to get each row's model index and depth, and
 * passes the row to drawGroupRow or drawDataRow with a style option that already holds its
 * rectangle and selection. Sideways scrolling reaches data cells through the header's section
 * positions and the expand button of group rows through horizontalOffset().
 */
#include "platform/widgets/DataGridTreeView.h"

#include "platform/widgets/DataGridModel.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

// How the data grid's tree view paints its rows: the data rows and the group rows of the shown
// window.

void DataGridTreeView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const QRect dirty = event->rect();
    const qsizetype top = topPosition();
    const qsizetype firstShown = top + std::max(0, dirty.top()) / height;
    const qsizetype lastShown = std::min(m_shownRows - 1, top + std::max(0, dirty.bottom()) / height);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // One lookup is enough: m_runs is in position order and the loop only moves forward. A null
    // run skips the loop.
    const Run *run = runAt(firstShown);
    for (qsizetype position = firstShown; run && position <= lastShown; ++position) {
        // A run covers start to start + count - 1. With a run of 3 rows from position 0, position
        // 3 moves on to the next run, whose start is 3, and gives its row first + 0.
        while (position >= run->start + run->count)
            ++run;
        const QModelIndex index = model()->index(run->first + static_cast<int>(position - run->start), 0, run->parent);
        QStyleOptionViewItem option = base;
        // The difference is taken before the cast to int, so only the small distance from the top
        // row is narrowed. With rows of 20 pixels and top 100, position 103 is drawn at y = 60.
        option.rect = QRect(0, static_cast<int>((position - top) * height), viewport()->width(), height);
        // Stripes follow the shown position and not the row number in the parent, so they
        // alternate evenly across groups.
        if (alternatingRowColors() && position % 2 == 1)
            option.features |= QStyleOptionViewItem::Alternate;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (isGroupRow(index))
            drawGroupRow(&painter, option, index, run->depth);
        else
            drawDataRow(&painter, option, index, run->depth);
    }
}

void DataGridTreeView::drawDataRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, int depth) const
{
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, this);
    const int indent = m_itemsExpandable ? depth * indentation() : 0;
    // The first shown column makes room for the group rows' expand buttons.
    int firstColumn = -1;
    // Finds the first visible section in shown order but keeps its logical index, since the user
    // may have moved columns.
    for (int visual = 0; visual < m_header->count() && firstColumn < 0; ++visual)
        if (const int logical = m_header->logicalIndex(visual); !m_header->isSectionHidden(logical))
            firstColumn = logical;
    // Starts at the section under the left edge of the viewport, skipping those scrolled out.
    // visualIndexAt gives -1 where there is no section, hence the lower bound of 0.
    for (int visual = std::max(0, m_header->visualIndexAt(0)); visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        const int x = m_header->sectionViewportPosition(logical);
        if (x > option.rect.right())
            break;
        QStyleOptionViewItem cell = option;
        cell.rect = QRect(x, option.rect.top(), m_header->sectionSize(logical), option.rect.height());
        // The indent is capped at the cell's width: an indent of 40 in a column of 30 leaves an
        // empty cell and does not reach into the next column.
        if (logical == firstColumn)
            cell.rect.setLeft(cell.rect.left() + std::min(indent, cell.rect.width()));
        itemDelegate()->paint(painter, cell, index.siblingAtColumn(logical));
    }
    // The current index may lie in any column while index is in column 0, so both are compared
    // there. The frame goes round the whole row.
    if (hasFocus() && currentIndex().isValid() && currentIndex().siblingAtColumn(0) == index) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = option.rect.adjusted(0, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
}

void DataGridTreeView::drawGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, int depth) const
{
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The painter is shared by all rows of this paint event, so the pen and bold font set here
    // must not reach the next row.
    painter->save();
    painter->fillRect(row, selected ? palette().brush(QPalette::Highlight) : palette().brush(QPalette::AlternateBase));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // The background spans the viewport, but the button scrolls with the columns: depth 2 with an
    // indentation of 20 and an offset of 15 puts it at x = 25.
    const QRect branch(depth * indentation() - horizontalOffset(), row.top(), indentation(), row.height());
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = branch;
    arrow.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
    if (isExpanded(index))
        arrow.state |= QStyle::State_Open;
    if (selected)
        arrow.state |= QStyle::State_Selected;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, this);

    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The width is held at 0 or more, since a deep group can have its button beyond the right
    // edge.
    const QRect textArea(branch.right() + 4, row.top(), std::max(0, row.right() - branch.right() - 4), row.height());
    const QString caption = index.data(Qt::DisplayRole).toString();
    const QString text = QFontMetrics(font).elidedText(caption, Qt::ElideRight, textArea.width());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
    // Measured in the bold font the caption was drawn with. In an area 300 wide, a caption of 120
    // uses 128 and leaves 172 for the count and summaries; with nothing left they are not drawn.
    const int used = QFontMetrics(font).horizontalAdvance(text) + 8;
    if (used < textArea.width()) {
        painter->setFont(this->font());
        painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        QString detail = QStringLiteral("(%1)").arg(index.data(DataGridModel::GroupCountRole).toLongLong());
        if (const QString summaries = index.data(DataGridModel::GroupSummaryRole).toString(); !summaries.isEmpty())
            detail += QStringLiteral("   ") + summaries;
        const QRect detailArea = textArea.adjusted(used, 0, 0, 0);
        painter->drawText(detailArea, Qt::AlignLeft | Qt::AlignVCenter,
                          fontMetrics().elidedText(detail, Qt::ElideRight, detailArea.width()));
    }
    if (hasFocus() && currentIndex().isValid() && currentIndex().siblingAtColumn(0) == index) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = row.adjusted(0, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

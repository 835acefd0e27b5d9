#include "platform/widgets/DataGridTreeView.h"

#include "platform/widgets/DataGridModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

DataGridTreeView::DataGridTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setUniformRowHeights(true); // row positions by arithmetic, whatever the number of rows
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setExpandsOnDoubleClick(true);
    setRootIsDecorated(false);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
}

void DataGridTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(DataGridModel::GroupRowRole).toBool()) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    const int level = index.data(DataGridModel::GroupLevelRole).toInt();
    const QRect row = option.rect;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->fillRect(row, selected ? palette().brush(QPalette::Highlight) : palette().brush(QPalette::AlternateBase));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    const int left = row.left() - horizontalOffset();
    const QRect branch(left + level * indentation(), row.top(), indentation(), row.height());
    drawBranches(painter, QRect(left, row.top(), branch.right() - left + 1, row.height()), index);

    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textArea(branch.right() + 4, row.top(), std::max(0, row.right() - branch.right() - 4), row.height());
    const QString caption = index.data(Qt::DisplayRole).toString();
    const QString text = fontMetrics().elidedText(caption, Qt::ElideRight, textArea.width());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
    const int used = QFontMetrics(font).horizontalAdvance(text) + 8;
    if (used < textArea.width()) {
        painter->setFont(this->font());
        painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(textArea.adjusted(used, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("(%1)").arg(index.data(DataGridModel::GroupCountRole).toLongLong()));
    }
    if (hasFocus() && currentIndex().row() == index.row() && currentIndex().parent() == index.parent()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = row.adjusted(0, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

QString DataGridTreeView::selectionText() const
{
    if (!selectionModel() || !model())
        return {};
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    // In the order the grid shows them: by their path from the top.
    std::vector<std::pair<QList<int>, QModelIndex>> ordered;
    ordered.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex &row : rows) {
        QList<int> path;
        for (QModelIndex at = row; at.isValid(); at = at.parent())
            path.prepend(at.row());
        ordered.emplace_back(std::move(path), row);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QList<int> columns;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(logical))
            columns << logical;
    }
    QStringList lines;
    lines.reserve(rows.size());
    for (const auto &[path, row] : ordered) {
        if (row.data(DataGridModel::GroupRowRole).toBool()) {
            lines << row.data(Qt::DisplayRole).toString();
            continue;
        }
        QStringList cells;
        for (const int column : columns)
            cells << row.siblingAtColumn(column).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void DataGridTreeView::copySelection() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectionText());
}

void DataGridTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void DataGridTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    Q_EMIT currentRowChanged();
}

void DataGridTreeView::moveCurrent(Step step)
{
    const CursorAction action = step == Step::First ? MoveHome
                                : step == Step::Prior ? MoveUp
                                : step == Step::Next  ? MoveDown
                                                      : MoveEnd;
    const QModelIndex target = moveCursor(action, Qt::NoModifier);
    if (!target.isValid())
        return;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

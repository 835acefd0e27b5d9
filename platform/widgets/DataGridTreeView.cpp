/*
 * Shows a tree model as a grid of equally high rows under a horizontal header, scrolling
 * vertically by whole rows. relayout() turns the model and the set of expanded rows into a list of
 * runs, stretches of sibling rows that stand next to each other on screen. Painting geometry, hit
 * testing, selection and cursor moves then convert between a row's position in the grid and its
 * model index through that list. Whatever changes the rows or the expanded set must end in
 * relayout(), which also refreshes the scroll bars. Updating those may start a timer that fetches
 * further rows while the model has more.
 */
#include "platform/widgets/DataGridTreeView.h"

#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/TabSeparatedText.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

// Row positions times row height can exceed int: 100 million rows of 24 pixels make 2.4 billion.
// Half the int range is the limit so that later sums still fit; even the span between the two
// limits, 1073741823 + 1073741824, is exactly the largest int.
int ClampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min() / 2,
                                                std::numeric_limits<int>::max() / 2));
}

} // namespace

DataGridTreeView::DataGridTreeView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // setModel() and the geometry code use m_header without a null check, so a header has to exist
    // from construction on.
    setHeader(new QHeaderView(Qt::Horizontal, this));
    // A single shot of zero length gathers the requests of one event pass into one fetch, run from
    // the event loop and not from inside a layout.
    m_fetchTimer.setSingleShot(true);
    m_fetchTimer.setInterval(0);
    connect(&m_fetchTimer, &QTimer::timeout, this, &DataGridTreeView::fetchMoreRows);
}

DataGridTreeView::~DataGridTreeView() = default;

void DataGridTreeView::setModel(QAbstractItemModel *newModel)
{
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    // The stored indexes belong to the old model and mean nothing in the new one.
    m_expanded.clear();
    QAbstractItemView::setModel(newModel);
    m_header->setModel(newModel);
    if (newModel) {
        // The base class follows these without asking the view to lay its rows out again.
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
        connect(newModel, &QAbstractItemModel::rowsMoved, this, [this] { relayout(); });
    }
    // The cached height was measured on a row of the previous model, so the next rowHeight() has
    // to measure again.
    m_rowHeight = 0;
    relayout();
}

void DataGridTreeView::setHeader(QHeaderView *header)
{
    // A null header is ignored, which keeps m_header usable once the constructor has set it.
    if (!header || header == m_header)
        return;
    // Only a header that is still this view's child is disposed of. deleteLater() lets the old
    // header finish if the call came from one of its own signals.
    if (m_header && m_header->parent() == this)
        m_header->deleteLater();
    m_header = header;
    m_header->setParent(this);
    m_header->setModel(model());
    // Column changes move cells sideways but leave the rows alone, so the scroll range and a
    // repaint are enough and the runs stay.
    auto changed = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, changed);
    connect(m_header, &QHeaderView::sectionMoved, this, changed);
    connect(m_header, &QHeaderView::sectionCountChanged, this, changed);
    connect(m_header, &QHeaderView::geometriesChanged, this, changed);
    m_header->show();
    updateGeometries();
}

void DataGridTreeView::setItemsExpandable(bool expandable)
{
    if (expandable == m_itemsExpandable)
        return;
    // m_expanded is left as it is: switching expansion off shows just the rows under the root, and
    // switching it on again brings the earlier expanded rows back.
    m_itemsExpandable = expandable;
    relayout();
}

int DataGridTreeView::indentation() const
{
    return style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
}

bool DataGridTreeView::isExpanded(const QModelIndex &index) const
{
    // Expansion belongs to the row, and m_expanded is keyed by column 0, so an index in another
    // column has to be mapped there first.
    return index.isValid() && m_expanded.contains(QPersistentModelIndex(index.siblingAtColumn(0)));
}

bool DataGridTreeView::canExpand(const QModelIndex &index) const
{
    // The model comparison keeps an index of some other model from being passed to hasChildren().
    return m_itemsExpandable && index.isValid() && index.model() == model() && model()->hasChildren(index);
}

void DataGridTreeView::setExpanded(const QModelIndex &index, bool expand)
{
    const QModelIndex first = index.siblingAtColumn(0);
    // Asking for the state a row already has does nothing and emits no signal.
    if (!canExpand(first) || isExpanded(first) == expand)
        return;
    if (expand)
        m_expanded.insert(QPersistentModelIndex(first));
    else
        m_expanded.remove(QPersistentModelIndex(first));
    // The layout comes before the signal, so a slot connected to it already finds the new
    // positions.
    relayout();
    if (expand)
        Q_EMIT expanded(first);
    else
        Q_EMIT collapsed(first);
}

// Walks the tree with an explicit stack and lays out once at the end. Unlike setExpanded() it
// emits no expanded() for the rows it opens. Only rows the model reports through rowCount() at
// this moment are reached.
void DataGridTreeView::expandAll()
{
    if (!model() || !m_itemsExpandable)
        return;
    std::vector<QModelIndex> parents{rootIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        // Only the flags of row 0 speak for its siblings: if it carries ItemNeverHasChildren, the
        // whole parent is skipped. A model that put such a row before siblings with children would
        // leave those collapsed.
        const int rows = model()->rowCount(parent);
        // Data rows come together and have no children: one look tells.
        if (rows == 0 || model()->flags(model()->index(0, 0, parent)).testFlag(Qt::ItemNeverHasChildren))
            continue;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = model()->index(row, 0, parent);
            if (model()->hasChildren(child)) {
                m_expanded.insert(QPersistentModelIndex(child));
                parents.push_back(child);
            }
        }
    }
    relayout();
}

void DataGridTreeView::collapseAll()
{
    m_expanded.clear();
    relayout();
}

// One height serves every row; it is taken from the first row under the root, but is at least the
// font height plus 4. The position arithmetic throughout the view depends on rows being equally
// high.
int DataGridTreeView::rowHeight() const
{
    if (m_rowHeight > 0)
        return m_rowHeight;
    int height = fontMetrics().height() + 4;
    const QModelIndex sample = model() ? model()->index(0, 0, rootIndex()) : QModelIndex();
    if (sample.isValid() && itemDelegate()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        height = std::max(height, itemDelegate()->sizeHint(option, sample).height());
        // Cached only once a real row was measured. While the model is empty the font-based value
        // is worked out anew on each call, so the first row to arrive still decides.
        m_rowHeight = height;
    }
    return std::max(1, height);
}

// ---------------------------------------------------------------------------------------------
// The shown rows

void DataGridTreeView::relayout()
{
    m_runs.clear();
    m_runsOf.clear();
    m_shownRows = 0;
    if (model()) {
        // Expanded rows are grouped by parent and sorted, because addRuns() cuts the parent's rows
        // at them from top to bottom. Persistent indexes whose rows were removed have become
        // invalid and are passed over.
        QHash<QModelIndex, std::vector<int>> open;
        if (m_itemsExpandable) {
            for (const QPersistentModelIndex &index : std::as_const(m_expanded))
                if (index.isValid())
                    open[index.parent()].push_back(index.row());
            for (std::vector<int> &rows : open)
                std::sort(rows.begin(), rows.end());
        }
        // Only what is reachable from the root through expanded rows gets a run. A row expanded
        // below a collapsed one stays in m_expanded and reappears when its ancestor is opened.
        addRuns(rootIndex(), 0, open);
    }
    updateGeometries();
    viewport()->update();
}

// Splits the rows of one parent after each expanded row and puts the children's runs in between.
// With three rows at the root and row 1 expanded to four children, the runs are root rows 0 to 1
// starting at position 0, the children starting at 2, and root row 2 starting at 6, seven shown
// rows in total.
void DataGridTreeView::addRuns(const QModelIndex &parent, int depth, const QHash<QModelIndex, std::vector<int>> &open)
{
    const int count = model()->rowCount(parent);
    auto addRun = [&](int first, int rows) {
        // When the last row is expanded nothing remains after it. Leaving out such empty runs
        // keeps the start values strictly increasing, which the binary search in runAt() relies
        // on.
        if (rows <= 0)
            return;
        // The run's number is noted under its parent before the run is appended, when the list
        // size is still that number. Per parent the numbers come in row order, as positionOf()
        // needs.
        m_runsOf[parent].push_back(m_runs.size());
        m_runs.push_back({parent, first, rows, depth, m_shownRows});
        m_shownRows += rows;
    };
    int from = 0;
    if (const auto at = open.constFind(parent); at != open.cend()) {
        for (const int row : *at) {
            // The rows are sorted, so once one lies past the end the remaining ones do too.
            if (row >= count)
                break;
            addRun(from, row - from + 1);
            addRuns(model()->index(row, 0, parent), depth + 1, open);
            from = row + 1;
        }
    }
    addRun(from, count - from);
}

const DataGridTreeView::Run *DataGridTreeView::runAt(qsizetype position) const
{
    if (position < 0 || position >= m_shownRows)
        return nullptr;
    // Finds the first run starting after the position and steps back one. With starts 0, 2 and 6,
    // position 4 finds the run at 6 and returns the one at 2. The first run starts at 0 and the
    // position is not negative, so there is a run to step back to.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                                        [](qsizetype p, const Run &run) { return p < run.start; });
    return &*(after - 1);
}

QModelIndex DataGridTreeView::indexAtPosition(qsizetype position, int column) const
{
    const Run *run = runAt(position);
    if (!run)
        return {};
    const int row = run->first + static_cast<int>(position - run->start);
    const QModelIndex index = model()->index(row, 0, run->parent);
    // A group row is represented by its column 0 index whatever column was asked for, as it spans
    // the full width.
    return column == 0 || isGroupRow(index) ? index : index.siblingAtColumn(column);
}

// The inverse of indexAtPosition(), or -1 for a row that is not laid out, such as one below a
// collapsed parent. It searches only the parent's own runs: in the example at addRuns(), root row
// 2 finds the run whose first row is 2 and gives position 6. The column plays no part.
qsizetype DataGridTreeView::positionOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model())
        return -1;
    const auto at = m_runsOf.constFind(index.parent());
    if (at == m_runsOf.cend())
        return -1;
    const std::vector<std::size_t> &runs = *at;
    const auto after = std::upper_bound(runs.begin(), runs.end(), index.row(),
                                        [this](int row, std::size_t run) { return row < m_runs[run].first; });
    if (after == runs.begin())
        return -1;
    const Run &run = m_runs[*(after - 1)];
    // The row lies beyond what the last relayout() saw.
    if (index.row() >= run.first + run.count)
        return -1;
    return run.start + (index.row() - run.first);
}

int DataGridTreeView::depthOf(const QModelIndex &index) const
{
    int depth = 0;
    // Rows directly under the root have depth 0, also when the view is rooted at an inner index.
    for (QModelIndex at = index.parent(); at.isValid() && at != rootIndex(); at = at.parent())
        ++depth;
    return depth;
}

bool DataGridTreeView::isGroupRow(const QModelIndex &index) const
{
    return index.data(DataGridModel::GroupRowRole).toBool();
}

qsizetype DataGridTreeView::topPosition() const
{
    // The vertical scroll bar counts rows, not pixels; its value is the position of the topmost
    // row.
    return verticalScrollBar()->value();
}

int DataGridTreeView::visibleRowsInViewport() const
{
    // A row cut off at the bottom is not counted, but the result is at least 1 so that paging and
    // scrolling still move in a very low viewport.
    return std::max(1, viewport()->height() / rowHeight());
}

// ---------------------------------------------------------------------------------------------
// Geometry

void DataGridTreeView::updateGeometries()
{
    // Changing the margins, the header or the scroll bars can lead back here through resize events
    // and header signals; the flag ends that recursion.
    if (m_inGeometries || !m_header)
        return;
    m_inGeometries = true;
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    setViewportMargins(0, headerHeight, 0, 0);
    // Read after the margins were set, so the area already starts below the strip into which the
    // header is placed.
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

    const int page = visibleRowsInViewport();
    // The last top row is the one that leaves the final page full: 100 rows with 20 to a page give
    // a range of 0 to 80.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, m_shownRows - page)));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setSingleStep(20);
    m_header->setOffset(horizontalScrollBar()->value());
    m_inGeometries = false;
    QAbstractItemView::updateGeometries();
    requestMoreRows();
}

void DataGridTreeView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    // Repaints everything instead of shifting pixels, because dy is counted in rows here.
    viewport()->update();
    if (dy != 0)
        requestMoreRows();
}

// Merely starts the timer. A fetch made directly would insert rows, lay them out and come back
// here while the first layout was still running.
void DataGridTreeView::requestMoreRows()
{
    if (model() && model()->canFetchMore(rootIndex()) && !m_fetchTimer.isActive())
        m_fetchTimer.start();
}

void DataGridTreeView::fetchMoreRows()
{
    // The rows that came end less than two screens below the top row: ask for more. The model's
    // insertion lays the rows out again, which asks again while they still fall short.
    if (!model() || !model()->canFetchMore(rootIndex()))
        return;
    // With 20 rows to a page and the view at the top, fetching goes on until at least 40 rows are
    // shown or the model has no more.
    if (m_shownRows < topPosition() + 2 * qsizetype(visibleRowsInViewport()))
        model()->fetchMore(rootIndex());
}

int DataGridTreeView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int DataGridTreeView::verticalOffset() const
{
    return ClampToInt(topPosition() * rowHeight());
}

bool DataGridTreeView::isIndexHidden(const QModelIndex &index) const
{
    // Only hidden columns count; rows under a collapsed parent are not reported as hidden, though
    // visualRect() gives them an empty rectangle.
    return m_header->isSectionHidden(index.column());
}

QRect DataGridTreeView::visualRect(const QModelIndex &index) const
{
    const qsizetype position = positionOf(index);
    if (position < 0)
        return {};
    const int height = rowHeight();
    const int y = ClampToInt((position - topPosition()) * height);
    // Group rows start at the left edge of the viewport even when the columns are scrolled
    // sideways.
    if (isGroupRow(index))
        return {0, y, std::max(viewport()->width(), m_header->length() - horizontalOffset()), height};
    const int column = index.column();
    if (m_header->isSectionHidden(column))
        return {};
    return {m_header->sectionViewportPosition(column), y, m_header->sectionSize(column), height};
}

void DataGridTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const qsizetype position = positionOf(index);
    if (position < 0)
        return;
    const qsizetype page = visibleRowsInViewport();
    qsizetype top = topPosition();
    switch (hint) {
    case EnsureVisible:
        // Scrolls the least distance needed. With the top at 10, a page of 20 and a target at 35,
        // the new top is 16, which makes the target the last full row.
        if (position < top)
            top = position;
        else if (position >= top + page)
            top = position - page + 1;
        break;
    case PositionAtTop:
        top = position;
        break;
    case PositionAtBottom:
        top = position - page + 1;
        break;
    case PositionAtCenter:
        top = position - page / 2;
        break;
    }
    verticalScrollBar()->setValue(static_cast<int>(std::max<qsizetype>(0, top)));
    // Rows are selected whole: moving up and down keeps the columns the user scrolled to.
    if (selectionBehavior() != SelectRows && !isGroupRow(index) && !m_header->isSectionHidden(index.column())) {
        const int x = m_header->sectionPosition(index.column());
        const int width = m_header->sectionSize(index.column());
        int left = horizontalOffset();
        // A column wider than the viewport is aligned by its left edge: at x 300 with width 500 in
        // a viewport of 400, the smaller of 300 and 400 is taken.
        if (x < left)
            left = x;
        else if (x + width > left + viewport()->width())
            left = std::min(x, x + width - viewport()->width());
        horizontalScrollBar()->setValue(left);
    }
}

QModelIndex DataGridTreeView::indexAt(const QPoint &point) const
{
    // Division truncates toward zero, so without this test a point just above the viewport would
    // hit the top row.
    if (point.y() < 0)
        return {};
    const qsizetype position = topPosition() + point.y() / rowHeight();
    const QModelIndex row = indexAtPosition(position);
    if (!row.isValid() || isGroupRow(row))
        return row;
    const int column = m_header->logicalIndexAt(point.x());
    return column < 0 ? QModelIndex() : row.siblingAtColumn(column);
}

void DataGridTreeView::reset()
{
    // Persistent indexes do not outlive a model reset, so all rows start out collapsed.
    m_expanded.clear();
    m_rowHeight = 0;
    QAbstractItemView::reset();
    relayout();
}

void DataGridTreeView::doItemsLayout()
{
    relayout();
    QAbstractItemView::doItemsLayout();
}

void DataGridTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    relayout();
}

void DataGridTreeView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Font and style both enter into the row height, which must be measured again before the
        // geometry is worked out from it.
        m_rowHeight = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Selection

QItemSelection DataGridTreeView::selectionForPositions(qsizetype from, qsizetype to) const
{
    QItemSelection selection;
    // Without rows the upper limit for the clamps below would be -1, less than the lower one.
    if (!model() || m_shownRows == 0)
        return selection;
    from = std::clamp<qsizetype>(from, 0, m_shownRows - 1);
    to = std::clamp<qsizetype>(to, 0, m_shownRows - 1);
    if (from > to)
        std::swap(from, to);
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    for (const Run *run = runAt(from); run != m_runs.data() + m_runs.size() && run->start <= to; ++run) {
        const qsizetype begin = std::max(from, run->start);
        const qsizetype end = std::min(to, run->start + run->count - 1);
        const int firstRow = run->first + static_cast<int>(begin - run->start);
        const int lastRow = run->first + static_cast<int>(end - run->start);
        selection.select(model()->index(firstRow, 0, run->parent), model()->index(lastRow, lastColumn, run->parent));
    }
    return selection;
}

void DataGridTreeView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    const int height = rowHeight();
    const qsizetype top = topPosition();
    // Rounds down for negative coordinates too, where plain division would round toward zero. With
    // rows of 20 pixels, y -1 and -20 both give -1 and y -21 gives -2.
    const qsizetype from = top + (area.top() < 0 ? (area.top() - height + 1) / height : area.top() / height);
    const qsizetype to = top + (area.bottom() < 0 ? (area.bottom() - height + 1) / height : area.bottom() / height);
    // A rectangle wholly outside the rows must not reach selectionForPositions(), which would
    // clamp it to the nearest row. The empty selection still carries the command, so a clearing
    // flag takes effect.
    if (m_shownRows == 0 || to < 0 || from >= m_shownRows) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(selectionForPositions(from, to), command);
}

QRegion DataGridTreeView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    const int height = rowHeight();
    const qsizetype top = topPosition();
    // Each range becomes one full-width strip from its first to its last row. Child rows shown
    // between the two are inside the strip, so the region can cover more than the selection.
    for (const QItemSelectionRange &range : selection) {
        const qsizetype first = positionOf(QModelIndex(range.topLeft()).siblingAtColumn(0));
        const qsizetype last = positionOf(QModelIndex(range.bottomRight()).siblingAtColumn(0));
        if (first < 0 || last < 0)
            continue;
        const int y = ClampToInt((first - top) * height);
        const int bottom = ClampToInt((last - top + 1) * height);
        const QRect rows = QRect(0, y, shown.width(), bottom - y).intersected(shown);
        if (!rows.isEmpty())
            region += rows;
    }
    return region;
}

void DataGridTreeView::selectAll()
{
    if (selectionModel() && selectionMode() != NoSelection && selectionMode() != SingleSelection)
        selectionModel()->select(selectionForPositions(0, m_shownRows - 1),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
        // The path holds the row numbers from the top level down. Lists compare element by
        // element, so [1] sorts before [1, 2] and that before [2], which puts a parent ahead of
        // its children.
        QList<int> path;
        for (QModelIndex at = row; at.isValid(); at = at.parent())
            path.prepend(at.row());
        ordered.emplace_back(std::move(path), row);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // Columns are gathered in the order the user sees them, without the hidden ones.
    QList<int> columns;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (!m_header->isSectionHidden(logical))
            columns << logical;
    }
    QStringList lines;
    lines.reserve(rows.size());
    for (const auto &[path, row] : ordered) {
        // A group row has one text for its whole width and so yields a single field.
        if (isGroupRow(row)) {
            lines << TabSeparatedField(row.data(Qt::DisplayRole).toString());
            continue;
        }
        QStringList cells;
        for (const int column : columns)
            cells << TabSeparatedField(
                row.siblingAtColumn(column).data(DataGridModel::WholeTextRole).toString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void DataGridTreeView::copySelection() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectionText());
}

// ---------------------------------------------------------------------------------------------
// Moving

QModelIndex DataGridTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    if (m_shownRows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const qsizetype position = positionOf(current);
    // There is no current row, or it is not laid out, so movement starts at the first row.
    if (position < 0)
        return indexAtPosition(0);
    const int column = isGroupRow(current) ? 0 : current.column();
    // One row less than a full page, so that a row of the old page stays in sight: 20 visible rows
    // move by 19.
    const qsizetype page = std::max(1, visibleRowsInViewport() - 1);
    qsizetype target = position;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = position - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = position + 1;
        break;
    case MovePageUp:
        target = position - page;
        break;
    case MovePageDown:
        target = position + page;
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = m_shownRows - 1;
        break;
    case MoveLeft:
        // Left first collapses an open group, then goes to the parent if the columns are at their
        // left edge, and otherwise scrolls sideways.
        if (isGroupRow(current) && isExpanded(current)) {
            setExpanded(current, false);
            return current;
        }
        if (current.parent().isValid() && current.parent() != rootIndex() && horizontalOffset() == 0)
            return current.parent();
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return current;
    case MoveRight:
        if (canExpand(current) && !isExpanded(current)) {
            setExpanded(current, true);
            return current;
        }
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return current;
    }
    target = std::clamp<qsizetype>(target, 0, m_shownRows - 1);
    return indexAtPosition(target, column);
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

void DataGridTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The focus frame goes round the whole row.
    for (const QModelIndex &row : {previous, current})
        if (const qsizetype position = positionOf(row); position >= 0)
            viewport()->update(0, ClampToInt((position - topPosition()) * rowHeight()), viewport()->width(), rowHeight());
    // Also emitted when only the column of the current index changes.
    Q_EMIT currentRowChanged();
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

QRect DataGridTreeView::branchRect(const QModelIndex &index, int y) const
{
    const int indent = indentation();
    // The expander's square moves right with depth and left with scrolling: at depth 2, an
    // indentation of 20 and an offset of 10 it starts at x 30.
    return {depthOf(index) * indent - horizontalOffset(), y, indent, rowHeight()};
}

void DataGridTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && canExpand(index)) {
        const QRect row = visualRect(index);
        // A click on the expander is used up here and does not reach the base class, so current
        // row and selection stay as they were.
        if (branchRect(index, row.top()).contains(pos)) {
            setExpanded(index, !isExpanded(index));
            event->accept();
            return;
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

void DataGridTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && canExpand(index)) {
        // The whole row reacts to a double click, not just the expander. The base class is
        // bypassed, hence doubleClicked() is emitted here.
        setExpanded(index, !isExpanded(index));
        event->accept();
        Q_EMIT doubleClicked(index);
        return;
    }
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void DataGridTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    // The last shown row is not the last record while the model can fetch more, so the jump is
    // handed to whoever listens to the signal.
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) && model() &&
        model()->canFetchMore(rootIndex())) {
        event->accept();
        Q_EMIT lastRecordRequested();
        return;
    }
    const QModelIndex current = currentIndex();
    if (canExpand(current)) {
        switch (event->key()) {
        case Qt::Key_Plus:
            setExpanded(current, true);
            event->accept();
            return;
        case Qt::Key_Minus:
            setExpanded(current, false);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            setExpanded(current, !isExpanded(current));
            break; // and activated() as always
        default:
            break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

/*
 * Joins a grid model, its row view, header, footer, navigator and the grouping, find and filter
 * boxes into one widget. The model holds the sorting, grouping, filter and find text; methods that
 * change one of these do so through arrange(), which reports data errors as a signal and then lets
 * refreshArrangementViews() copy the model's state to the widgets. m_columns holds the column
 * definitions, its index being the header's logical index; while m_columnsDirty is set it is ahead
 * of the header until applyColumns() runs. beginUpdate() and endUpdate() put that off for a batch
 * of changes, and footer texts are computed later from a timer.
 */
#include "platform/widgets/DataGridView.h"

#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"
#include "platform/widgets/CellComparison.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/GridCellDelegate.h"
#include "platform/widgets/GridCustomizationDialog.h"
#include "platform/widgets/GridFilterBox.h"
#include "platform/widgets/GridFindPanel.h"
#include "platform/widgets/GridFooter.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/GridRowLoader.h"
#include "platform/widgets/GroupByBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// The header is built on the tree, the footer on the header and the row loader on the tree and
// navigator. Members are initialised in the order of their declaration, so the class must declare
// them in that order too.
DataGridView::DataGridView(QWidget *parent)
    : QWidget(parent)
    , m_model(new DataGridModel(this))
    , m_groupByBox(new GroupByBox(this))
    , m_findPanel(new GridFindPanel(this))
    , m_tree(new DataGridTreeView(this))
    , m_header(new GridHeaderView(m_tree))
    , m_footer(new GridFooter(m_header, this))
    , m_filterBox(new GridFilterBox(this))
    , m_navigator(new GridNavigator(this))
    , m_footerTimer(new QTimer(this))
    , m_cellDelegate(new GridCellDelegate(this))
    , m_rowLoader(new GridRowLoader(m_tree, m_navigator))
{
    m_tree->setObjectName(QStringLiteral("GridRows"));
    m_groupByBox->setObjectName(QStringLiteral("GroupByBox"));
    m_footer->setObjectName(QStringLiteral("GridFooter"));
    m_navigator->setObjectName(QStringLiteral("GridNavigator"));
    m_tree->setHeader(m_header);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(m_cellDelegate);
    m_header->setSectionsClickable(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupByBox);
    layout->addWidget(m_findPanel);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_filterBox);
    layout->addWidget(m_navigator);
    m_findPanel->hide();
    m_footer->hide();
    m_filterBox->hide();

    // The result is looked up at each call, so the loader works on the rows the model holds at
    // that moment and not on those it had here.
    m_model->setRowLoader(
        [this](const QString &reason) { return m_rowLoader->loadAll(m_model->resultSet(), reason); });
    // Fetches only while rows is the model's current result; for another object the callback does
    // nothing.
    m_model->setBlockFetcher([this](ResultSet &rows, qsizetype maxRows) {
        // The loader shares the model's result: a fetch given up mid-way keeps it alive.
        if (const std::shared_ptr<ResultSet> &shared = m_model->resultSet(); shared.get() == &rows)
            (void)m_rowLoader->fetch(shared, maxRows, QStringLiteral("to scroll"));
    });
    connect(m_rowLoader, &GridRowLoader::progress, this, &DataGridView::loadProgress);
    // The moving window: rows are fetched while those loaded end less than two screens below the
    // top row shown, and never while the grid is being rebuilt.
    m_model->setFetchGate([this](qsizetype loadedRows) {
        if (isUpdating())
            return false;
        // With a viewport of 400 pixels and rows of 20, a screen counts as 21 rows. With the top
        // row at position 100, rows are fetched while fewer than 142 are loaded.
        const qsizetype screen = m_tree->viewport()->height() / m_tree->rowHeight() + 1;
        // In a grouped grid positions count group rows and leave out collapsed ones, so they
        // cannot be compared with the number of loaded rows; the window is then measured from 0.
        const qsizetype top = m_model->grouping().isEmpty() ? m_tree->topPosition() : 0;
        return loadedRows < top + 2 * screen;
    });
    // The notice set here is taken away by arrange() once the change that needed the rows is over.
    connect(m_model, &DataGridModel::loadingAllRows, this, [this](const QString &reason) {
        const QString text = QStringLiteral("Loading all rows %1...").arg(reason);
        m_navigator->setNotice(text);
        Q_EMIT notice(text);
    });
    connect(m_model, &DataGridModel::fetchFailed, this, &DataGridView::fetchFailed);
    connect(m_model, &DataGridModel::rowsChanged, this, [this] {
        refreshNavigator();
        scheduleFooter();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGroupRowsDecoration(); });
    connect(m_tree, &DataGridTreeView::currentRowChanged, this, &DataGridView::refreshNavigator);

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGridView::onHeaderClicked);
    connect(m_header, &GridHeaderView::columnDropped, this, &DataGridView::onColumnDropped);
    connect(m_header, &GridHeaderView::filterEdited, this, &DataGridView::onFilterEdited);
    connect(m_header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = headerMenu(m_header->logicalIndexAt(pos), this);
        // popup() returns at once, so the menu has to outlive this handler; it deletes itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->mapToGlobal(pos));
    });
    // Holds a dragged column at its minimum width. Size 0 is let through because hiding a section
    // reports it. The resize made here emits the signal again, but with a size that passes the
    // test, so it goes no deeper.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < m_columns.size() && size > 0 && size < m_columns[logical].minWidth)
            m_header->resizeSection(logical, m_columns[logical].minWidth);
    });
    // The footer is built on the header's sections, which move when the tree scrolls sideways, so
    // it has to be painted again.
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_tree->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu *menu = rowsMenu(index, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_tree->viewport()->mapToGlobal(pos));
    });

    connect(m_groupByBox, &GroupByBox::groupRequested, this, &DataGridView::onGroupRequested);
    connect(m_groupByBox, &GroupByBox::ungroupRequested, this, [this](int column) {
        if (column >= 0 && column < m_columns.size())
            ungroup(m_columns[column].name);
    });
    connect(m_groupByBox, &GroupByBox::sortToggleRequested, this, [this](int column) {
        if (column < 0 || column >= m_columns.size())
            return;
        // A grouped column without a sort key is shown as ascending, so the first toggle gives
        // descending; only a key that is already descending turns back. Passing true to sortBy()
        // keeps the other keys.
        Qt::SortOrder order = Qt::DescendingOrder;
        for (const DataGridModel::SortKey &key : m_model->sortKeys())
            if (key.columnName == m_columns[column].name && key.order == Qt::DescendingOrder)
                order = Qt::AscendingOrder;
        sortBy(m_columns[column].name, order, true);
    });
    connect(m_groupByBox, &GroupByBox::contextMenuRequested, this, [this](const QPoint &globalPos) {
        QMenu *menu = groupByBoxMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    });
    connect(m_footer, &GridFooter::contextMenuRequested, this, [this](int logical, const QPoint &globalPos) {
        QMenu *menu = footerMenu(logical, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    });
    connect(m_findPanel, &GridFindPanel::findRequested, this, [this](const QString &text) { setFindText(text); });
    connect(m_filterBox, &GridFilterBox::clearRequested, this, [this] { clearFilter(); });

    connect(m_navigator, &GridNavigator::firstRequested, this, [this] { m_tree->moveCurrent(DataGridTreeView::Step::First); });
    connect(m_navigator, &GridNavigator::priorRequested, this, [this] { m_tree->moveCurrent(DataGridTreeView::Step::Prior); });
    connect(m_navigator, &GridNavigator::nextRequested, this, [this] { m_tree->moveCurrent(DataGridTreeView::Step::Next); });
    // The rows have to be loaded before the move, or Last would stop at the last row fetched so
    // far. That is also where it stops if loading fails, since the move is made either way.
    const auto goToLastRecord = [this] {
        arrange([this] { return m_model->loadAllRows(QStringLiteral("to go to the last record")); });
        m_tree->moveCurrent(DataGridTreeView::Step::Last);
    };
    connect(m_navigator, &GridNavigator::lastRequested, this, goToLastRecord);
    connect(m_tree, &DataGridTreeView::lastRecordRequested, this, goToLastRecord);

    // With an interval of 0 the timer fires once control is back in the event loop, so a burst of
    // changes costs one footer computation.
    m_footerTimer->setSingleShot(true);
    m_footerTimer->setInterval(0);
    connect(m_footerTimer, &QTimer::timeout, this, &DataGridView::updateFooter);
    refreshArrangementViews();
}

DataGridView::~DataGridView()
{
    // The callbacks use this object and its row loader. The model is a child and is destroyed only
    // after this class's own members, so it must not be left holding them.
    m_model->setRowLoader({});
    m_model->setFetchGate({});
    m_model->setBlockFetcher({});
}

void DataGridView::beginUpdate()
{
    // Updates nest: painting stops at the outermost beginUpdate() and resumes at the matching
    // endUpdate().
    if (m_updateDepth++ == 0)
        m_tree->setUpdatesEnabled(false);
}

void DataGridView::endUpdate()
{
    // An endUpdate() without a beginUpdate() is ignored, which keeps the depth from going below 0;
    // inner calls only count down.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // Pending columns are applied while painting is still off, so the half-built header and rows
    // are not drawn.
    if (m_columnsDirty)
        applyColumns();
    m_tree->setUpdatesEnabled(true);
    refreshArrangementViews();
}

void DataGridView::setResultSet(std::shared_ptr<ResultSet> rows)
{
    m_model->setResultSet(std::move(rows));
    refreshArrangementViews();
}

const std::shared_ptr<ResultSet> &DataGridView::resultSet() const
{
    return m_model->resultSet();
}

QList<GridColumn> DataGridView::columns() const
{
    // The definitions hold the widths and visibility last applied; what the user has changed since
    // is known only to the header and is merged in here.
    QList<GridColumn> columns = m_columns;
    // While changes are pending the header still has the old sections, whose sizes may belong to
    // other columns.
    if (m_columnsDirty)
        return columns;
    for (int i = 0; i < columns.size() && i < m_header->count(); ++i) {
        columns[i].visible = !m_header->isSectionHidden(i);
        // A hidden section has size 0, so a hidden column keeps its stored width.
        if (columns[i].visible)
            columns[i].width = m_header->sectionSize(i);
    }
    return columns;
}

// Names are compared exactly, case included; the first match counts and -1 means there is none.
int DataGridView::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == name)
            return i;
    return -1;
}

void DataGridView::addColumn(const GridColumn &column)
{
    // While columns are pending, m_columns is what columns() gives: no copy per column.
    if (!m_columnsDirty)
        m_columns = columns();
    m_columns.append(column);
    m_columnsDirty = true;
    // Within an update the header waits for endUpdate(), so adding many columns sets up the
    // sections once.
    if (!isUpdating())
        applyColumns();
}

void DataGridView::setColumn(int index, const GridColumn &column)
{
    if (index < 0 || index >= m_columns.size())
        return;
    // Takes over the user's widths and visibility first; otherwise applyColumns() would put the
    // other columns back to their stored ones.
    if (!m_columnsDirty)
        m_columns = columns();
    m_columns[index] = column;
    m_columnsDirty = true;
    if (!isUpdating())
        applyColumns();
}

void DataGridView::removeAllColumns()
{
    // What belonged to the columns goes with them, also when columns of the same names follow
    // within the same update (a rebuild of the grid starts afresh).
    const bool grouped = isGrouped();
    m_columns.clear();
    m_columnsDirty = true;
    m_footerSummaries.clear();
    m_groupSummaries.clear();
    m_model->setGroupSummaries(m_groupSummaries);
    m_model->clearArrangement();
    m_findPanel->setText(QString());
    scheduleFooter();
    if (!isUpdating())
        applyColumns();
    // Whether the grid was grouped is read before the arrangement is cleared, and the signal goes
    // out last, so a listener finds the columns already gone.
    if (grouped)
        Q_EMIT groupingChanged();
}

void DataGridView::applyColumns()
{
    // Pending columns come in creation order. Without any, as when onFilterEdited() only wants the
    // header renewed, the user's order is read before the sections change and put back at the end.
    const QStringList order = m_columnsDirty ? QStringList() : shownOrder();
    m_columnsDirty = false;
    m_model->setColumns(m_columns);
    // A fresh set of sections in creation order.
    for (int visual = 0; visual < m_header->count(); ++visual)
        if (m_header->logicalIndex(visual) != visual) {
            m_header->reset();
            break;
        }
    for (int i = 0; i < m_columns.size(); ++i) {
        // The width is set for hidden columns too: the header remembers it and uses it when the
        // section is shown again.
        m_header->setSectionHidden(i, !m_columns[i].visible);
        m_header->resizeSection(i, std::max(m_columns[i].width, m_columns[i].minWidth));
    }
    if (!order.isEmpty())
        setShownOrder(order);
    refreshArrangementViews();
}

QStringList DataGridView::shownOrder() const
{
    // Hidden columns are listed too, so that setShownOrder() can put them back in their places.
    QStringList names;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical >= 0 && logical < m_columns.size())
            names << m_columns[logical].name;
    }
    return names;
}

void DataGridView::setShownOrder(const QStringList &names)
{
    // Places the names one after another from the left. With A, B, C shown, the names C, A give C,
    // A, B: columns not named end up behind. A name without a column is skipped and uses up no
    // place.
    int visual = 0;
    for (const QString &name : names) {
        const int logical = columnIndex(name);
        if (logical < 0 || logical >= m_header->count())
            continue;
        m_header->moveSection(m_header->visualIndex(logical), visual++);
    }
}

// Needs a valid column, which bestFit() and bestFitAll() see to. A caption 80 pixels wide asks for
// 108; a value 150 wide then raises that to 162, and the column's minimum width is applied last.
int DataGridView::fittedWidth(int column, qsizetype sampleRows) const
{
    int width = m_header->fontMetrics().horizontalAdvance(captionOf(column)) + 28;
    // The first rows loaded are enough to judge, and of each value what a cell shows, cut to 200
    // characters: a huge value costs no more than a short one.
    const ResultSet *rows = m_model->resultSet().get();
    // Rows must not be read during a fetch, and a column without a field has no values; the
    // caption alone then decides.
    if (rows && m_model->fieldOf(column) >= 0 && !m_model->isFetching()) {
        const QFontMetrics metrics = m_tree->fontMetrics();
        const qsizetype count = std::min(rows->rowCount(), sampleRows);
        for (qsizetype row = 0; row < count; ++row)
            width =
                std::max(width, metrics.horizontalAdvance(m_model->shownText(row, column).left(200)) + 12);
    }
    return std::max(width, m_columns[column].minWidth);
}

void DataGridView::bestFit(int column)
{
    if (column >= 0 && column < m_columns.size())
        m_header->resizeSection(column, fittedWidth(column, kBestFitRows));
}

// Each column is judged on kBestFitCells divided by the number of shown columns, held between 50
// and kBestFitRows, so kBestFitRows must not be set below 50.
void DataGridView::bestFitAll()
{
    QList<int> shown;
    for (int i = 0; i < m_columns.size() && i < m_header->count(); ++i)
        if (!m_header->isSectionHidden(i))
            shown << i;
    // The number of shown columns is the divisor below, so it must not be 0.
    if (shown.isEmpty())
        return;
    // Every column judged on fewer rows the more columns there are, so that a wide result takes
    // about as long as a narrow one; the widths are all known before the first changes.
    const qsizetype sample = std::clamp<qsizetype>(kBestFitCells / shown.size(), 50, kBestFitRows);
    QList<int> widths;
    for (const int column : std::as_const(shown))
        widths << fittedWidth(column, sample);
    // Keeps the tree from painting after each single resize.
    beginUpdate();
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_header->resizeSection(shown[i], widths[i]);
    endUpdate();
}

QString DataGridView::captionOf(int column) const
{
    const GridColumn &c = m_columns[column];
    return c.caption.isEmpty() ? c.fieldName : c.caption;
}

// ---------------------------------------------------------------------------------------------
// Summaries

void DataGridView::addFooterSummary(const GridSummaryItem &item)
{
    m_footerSummaries.append(item);
    scheduleFooter();
}

// Leaves the column with one summary at most, replacing those it had. Kind None or an unknown
// column only removes. The loop runs backwards so that removing an item does not shift those still
// to be looked at.
void DataGridView::setFooterSummary(const QString &columnName, SummaryKind kind)
{
    const int column = columnIndex(columnName);
    for (qsizetype i = m_footerSummaries.size() - 1; i >= 0; --i)
        if (m_footerSummaries[i].columnName == columnName)
            m_footerSummaries.removeAt(i);
    if (kind != SummaryKind::None && column >= 0)
        m_footerSummaries.append({columnName, m_columns[column].fieldName, kind, DefaultSummaryFormat(kind)});
    scheduleFooter();
}

void DataGridView::clearFooterSummaries()
{
    m_footerSummaries.clear();
    scheduleFooter();
}

// The model is given the whole list after each change, so m_groupSummaries stays the one place
// where it is edited.
void DataGridView::addGroupSummary(const GridSummaryItem &item)
{
    m_groupSummaries.append(item);
    m_model->setGroupSummaries(m_groupSummaries);
}

// Replaces like setFooterSummary(), but the result goes to the model at once instead of through
// the footer timer.
void DataGridView::setGroupSummary(const QString &columnName, SummaryKind kind)
{
    const int column = columnIndex(columnName);
    for (qsizetype i = m_groupSummaries.size() - 1; i >= 0; --i)
        if (m_groupSummaries[i].columnName == columnName)
            m_groupSummaries.removeAt(i);
    if (kind != SummaryKind::None && column >= 0)
        m_groupSummaries.append({columnName, m_columns[column].fieldName, kind, DefaultSummaryFormat(kind)});
    m_model->setGroupSummaries(m_groupSummaries);
}

void DataGridView::clearGroupSummaries()
{
    m_groupSummaries.clear();
    m_model->setGroupSummaries(m_groupSummaries);
}

QString DataGridView::footerText(const QString &columnName) const
{
    // A running timer means the texts are out of date, so they are computed now. During a fetch
    // updateFooter() puts the work off, and the caller gets the earlier text.
    if (m_footerTimer->isActive())
        const_cast<DataGridView *>(this)->updateFooter();
    return m_footerTexts.value(columnName);
}

void DataGridView::scheduleFooter()
{
    // Leftover texts count as well: after the last summary is removed one more run is needed to
    // clear them from the footer.
    if (!m_footerSummaries.isEmpty() || !m_footerTexts.isEmpty())
        m_footerTimer->start();
}

void DataGridView::updateFooter()
{
    // footerText() can call this before the timer fires; stopping it avoids computing the same
    // texts twice.
    m_footerTimer->stop();
    if (m_model->isFetching()) {
        // The rows are not to be read until the fetch is over: look again a little later.
        QTimer::singleShot(100, this, &DataGridView::scheduleFooter);
        return;
    }
    m_footerTexts.clear();
    const ResultSet *rows = m_model->resultSet().get();
    // A summary over part of the rows would mislead, so the rest is loaded first, but only for a
    // visible footer. A hidden one is computed from the rows loaded so far.
    if (rows && m_footer->isVisible() && !m_footerSummaries.isEmpty() && m_model->hasMoreRows())
        arrange([this] { return m_model->loadAllRows(QStringLiteral("to summarise")); });
    QHash<int, QString> byColumn;
    if (rows) {
        for (const GridSummaryItem &item : m_footerSummaries) {
            const int column = columnIndex(item.columnName);
            int field = -1;
            // Fields are matched without regard to case, unlike column names, and the first match
            // is taken. An item without a column or field is passed over.
            for (int i = 0; i < rows->columnCount() && field < 0; ++i)
                if (rows->fields()[i].name.compare(item.fieldName, Qt::CaseInsensitive) == 0)
                    field = i;
            if (column < 0 || field < 0)
                continue;
            // The values come from the rows the model visits as shown, not from a plain walk
            // through the result.
            const QVariant value = ComputeSummary(*rows, field, item.kind, [this](const auto &visit) {
                m_model->forEachShownRow(visit);
            });
            QString text = FormatSummary(item.format, item.kind, value);
            // Several summaries of one column share a cell: the texts 3 and 10 become "3; 10".
            // byColumn is overwritten each time with the longer text.
            QString &shown = m_footerTexts[item.columnName];
            shown = shown.isEmpty() ? text : shown + QStringLiteral("; ") + text;
            byColumn[column] = shown;
        }
    }
    m_footer->setTexts(byColumn);
}

void DataGridView::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    if (visible) {
        // The tree's frame shifts its columns to the right, so the footer starts as far in to stay
        // under them.
        m_footer->setLeftMargin(m_tree->frameWidth());
        // Showing the footer may call for rows that were left unloaded while it was hidden.
        scheduleFooter();
    }
}

bool DataGridView::isFooterVisible() const
{
    // isVisible() would be false while the window itself is not shown; isHidden() tells what was
    // asked for. The other boxes are queried in the same way.
    return !m_footer->isHidden();
}

void DataGridView::setNavigatorVisible(bool visible, bool infoPanel)
{
    m_navigator->setVisible(visible);
    m_navigator->setInfoPanelVisible(infoPanel);
}

void DataGridView::setGroupByBoxVisible(bool visible)
{
    m_groupByBox->setVisible(visible);
}

bool DataGridView::isGroupByBoxVisible() const
{
    return !m_groupByBox->isHidden();
}

// ---------------------------------------------------------------------------------------------
// Arrangement

bool DataGridView::arrange(const std::function<bool()> &change)
{
    // Stays false when change throws, so callers see a data error and a refused change alike.
    // Exceptions other than DataError pass through.
    bool done = false;
    try {
        done = change();
    } catch (const DataError &e) {
        Log().exception(e);
        Q_EMIT fetchFailed(e.message());
    }
    // Reached after success and failure alike, so a loading notice does not stay behind.
    m_navigator->setNotice(QString());
    Q_EMIT notice(QString());
    // Needed after a failure too: the widgets may show what the user asked for, and this puts back
    // what the model kept.
    refreshArrangementViews();
    return done;
}

bool DataGridView::sortBy(const QString &columnName, Qt::SortOrder order, bool add)
{
    if (columnIndex(columnName) < 0)
        return false;
    QList<DataGridModel::SortKey> keys = add ? m_model->sortKeys() : QList<DataGridModel::SortKey>();
    bool replaced = false;
    // A column that already sorts keeps its rank and only changes direction: adding B descending
    // to A, B leaves A first.
    for (DataGridModel::SortKey &key : keys)
        if (key.columnName == columnName) {
            key.order = order;
            replaced = true;
        }
    if (!replaced)
        keys.append({columnName, order});
    if (!add) {
        // Grouped columns keep their own sort order when another column becomes the sort key.
        for (const DataGridModel::SortKey &key : m_model->sortKeys())
            if (key.columnName != columnName)
                for (const QStringList &level : m_model->grouping())
                    if (level.contains(key.columnName))
                        keys.prepend(key);
    }
    return arrange([this, &keys] { return m_model->setSortKeys(keys); });
}

bool DataGridView::removeSort(const QString &columnName)
{
    QList<DataGridModel::SortKey> keys = m_model->sortKeys();
    keys.removeIf([&columnName](const DataGridModel::SortKey &key) { return key.columnName == columnName; });
    return arrange([this, &keys] { return m_model->setSortKeys(keys); });
}

bool DataGridView::clearSorting()
{
    // Drops the sort keys of grouped columns as well, which sortBy() would keep.
    return arrange([this] { return m_model->setSortKeys({}); });
}

bool DataGridView::groupBy(const QString &columnName, int level, bool merge)
{
    if (columnIndex(columnName) < 0)
        return false;
    QList<QStringList> levels = m_model->grouping();
    // A column groups at one place only: regrouping moves it.
    int removedAt = -1;
    for (int i = 0; i < levels.size(); ++i)
        if (levels[i].removeAll(columnName) > 0 && levels[i].isEmpty())
            removedAt = i;
    // Only a level left empty disappears and shifts those behind it. With levels A, B, C, moving A
    // to level 2 removes level 0, so the target becomes 1 and the result is B, A, C. A column
    // taken out of a merged level leaves the numbering as it was.
    if (removedAt >= 0) {
        levels.removeAt(removedAt);
        if (level > removedAt)
            --level;
    }
    // Merging needs an existing level. A negative level or one past the end appends a new level,
    // even when merge is set.
    if (merge && level >= 0 && level < levels.size())
        levels[level].append(columnName);
    else if (level < 0 || level >= levels.size())
        levels.append(QStringList{columnName});
    else
        levels.insert(level, QStringList{columnName});
    const bool done = arrange([this, &levels] { return m_model->setGrouping(levels); });
    if (done)
        Q_EMIT groupingChanged();
    return done;
}

bool DataGridView::ungroup(const QString &columnName)
{
    QList<QStringList> levels = m_model->grouping();
    bool found = false;
    // removeAll() stands before the || so that it runs for each level, even after the column has
    // been found.
    for (QStringList &level : levels)
        found = level.removeAll(columnName) > 0 || found;
    if (!found)
        return false;
    levels.removeIf([](const QStringList &level) { return level.isEmpty(); });
    const bool done = arrange([this, &levels] { return m_model->setGrouping(levels); });
    if (done)
        Q_EMIT groupingChanged();
    return done;
}

bool DataGridView::clearGrouping()
{
    // With nothing to clear this counts as success, without touching the model or sending
    // groupingChanged.
    if (m_model->grouping().isEmpty())
        return true;
    const bool done = arrange([this] { return m_model->setGrouping({}); });
    if (done)
        Q_EMIT groupingChanged();
    return done;
}

bool DataGridView::isGrouped() const
{
    return !m_model->grouping().isEmpty();
}

void DataGridView::expandAll()
{
    m_tree->expandAll();
}

void DataGridView::collapseAll()
{
    m_tree->collapseAll();
}

void DataGridView::setFindPanelAvailable(bool available)
{
    m_findAvailable = available;
    if (!available)
        setFindPanelVisible(false);
}

void DataGridView::setFindPanelVisible(bool visible)
{
    // While the panel is not available, a request to show it works as one to hide it.
    visible = visible && m_findAvailable;
    m_findPanel->setVisible(visible);
    if (visible) {
        m_findPanel->focusEditor();
    } else if (!m_model->findText().isEmpty()) {
        // Hiding the panel also ends the search, or the cell delegate would keep a find text that
        // no editor shows. The test above spares the model a change when there was no search.
        m_findPanel->setText(QString());
        setFindText(QString());
    }
}

bool DataGridView::isFindPanelVisible() const
{
    return !m_findPanel->isHidden();
}

bool DataGridView::setFindText(const QString &text)
{
    const bool done = arrange([this, &text] { return m_model->setFindText(text); });
    // After a failure the editor goes back to the text that is still in effect.
    if (!done)
        m_findPanel->setText(m_model->findText());
    return done;
}

void DataGridView::setFilterBoxVisible(bool visible)
{
    m_filterBox->setVisible(visible);
}

bool DataGridView::isFilterBoxVisible() const
{
    return !m_filterBox->isHidden();
}

void DataGridView::setFilterRowVisible(bool visible)
{
    m_header->setFilterRowVisible(visible);
}

void DataGridView::setFilterOperatorsEnabled(bool enabled)
{
    m_header->setFilterOperatorsEnabled(enabled);
}

bool DataGridView::setFilterCondition(const QString &columnName, FilterOperator op, const QString &value)
{
    const int column = columnIndex(columnName);
    if (column < 0)
        return false;
    // The condition is set on a copy, so the model's own filter is untouched until setFilter() is
    // called with the new one.
    GridFilter filter = m_model->filter();
    filter.setCondition({columnName, captionOf(column), m_model->fieldOf(column), op, value});
    return arrange([this, &filter] { return m_model->setFilter(filter); });
}

bool DataGridView::clearFilter()
{
    if (m_model->filter().isEmpty())
        return true;
    return arrange([this] { return m_model->setFilter(GridFilter()); });
}

void DataGridView::onHeaderClicked(int logical)
{
    if (logical < 0 || logical >= m_columns.size())
        return;
    const QString name = m_columns[logical].name;
    // The signal carries no modifiers, so they are asked for here. Ctrl removes the column's sort
    // and wins over Shift; Shift adds the column to the other keys; a plain click replaces them.
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        removeSort(name);
        return;
    }
    // Repeated clicks go from unsorted to ascending, then descending, then ascending again.
    Qt::SortOrder order = Qt::AscendingOrder;
    for (const DataGridModel::SortKey &key : m_model->sortKeys())
        if (key.columnName == name && key.order == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
    sortBy(name, order, modifiers & Qt::ShiftModifier);
}

void DataGridView::onColumnDropped(int logical, int visual)
{
    if (logical < 0 || logical >= m_columns.size())
        return;
    // From the group-by box: the column stops grouping and takes its place among the headers.
    ungroup(m_columns[logical].name);
    const int from = m_header->visualIndex(logical);
    // The drop place is counted with the column still where it was. Dropping A of A, B, C, D at
    // place 3 means in front of D; without A that is place 2, giving B, C, A, D.
    if (visual > from)
        --visual;
    m_header->moveSection(from, std::clamp(visual, 0, m_header->count() - 1));
}

void DataGridView::onGroupRequested(int column, int level, bool merge)
{
    if (column >= 0 && column < m_columns.size())
        groupBy(m_columns[column].name, level, merge);
}

void DataGridView::onFilterEdited(int logical, FilterOperator op, const QString &text)
{
    if (logical < 0 || logical >= m_columns.size())
        return;
    if (!setFilterCondition(m_columns[logical].name, op, text))
        applyColumns(); // shows the filter that stays
}

void DataGridView::updateGroupRowsDecoration()
{
    const bool grouped = !m_model->grouping().isEmpty();
    m_tree->setItemsExpandable(grouped);
}

void DataGridView::refreshArrangementViews()
{
    // The comparison keeps the rows from being painted again at each refresh when the find text is
    // the same.
    if (m_cellDelegate->findText() != m_model->findText()) {
        m_cellDelegate->setFindText(m_model->findText());
        m_tree->viewport()->update();
    }
    QHash<int, Qt::SortOrder> marks;
    for (const DataGridModel::SortKey &key : m_model->sortKeys())
        if (const int column = columnIndex(key.columnName); column >= 0)
            marks.insert(column, key.order);
    m_header->setSortMarks(marks);

    QList<GroupByBox::Level> levels;
    for (const QStringList &names : m_model->grouping()) {
        GroupByBox::Level level;
        for (const QString &name : names) {
            // Names without a column, as can occur while columns are being replaced, are left out,
            // and a level left with none is not shown.
            const int column = columnIndex(name);
            if (column < 0)
                continue;
            level.captions << captionOf(column);
            level.columns << column;
            // A grouped column without a sort key of its own is shown as ascending, which the sort
            // toggle of the box relies on.
            level.orders << marks.value(column, Qt::AscendingOrder);
        }
        if (!level.columns.isEmpty())
            levels << level;
    }
    m_groupByBox->setLevels(levels);
    m_filterBox->setFilterText(m_model->filter().text());
    // Listed in logical order, the order of the header's sections before any are moved.
    QList<QString> names;
    for (const GridColumn &c : m_columns)
        names << c.name;
    m_header->showFilter(m_model->filter(), names);
    updateGroupRowsDecoration();
    refreshNavigator();
}

void DataGridView::refreshNavigator()
{
    const QModelIndex current = m_tree->currentIndex();
    const qsizetype position = current.isValid() ? m_model->shownPosition(current) : -1;
    // Positions count from 0 but the navigator is given them from 1: the third row has position 2
    // and is passed as 3. Without a current row it gets 0.
    m_navigator->setPosition(position + 1, m_model->shownRowCount(), m_model->hasMoreRows());
}

bool DataGridView::loadAllRows(const QString &reason)
{
    // Through arrange(), a data error comes back as false and a fetchFailed signal instead of an
    // exception.
    return arrange([this, &reason] { return m_model->loadAllRows(reason); });
}

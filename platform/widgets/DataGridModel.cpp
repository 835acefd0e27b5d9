/*
 * Presents a result set to Qt views as a flat list or as a tree of group rows. The arrangement
 * setters first have missing rows fetched, then store the new setting and call rebuild(), which
 * makes the order and the Node tree afresh inside a model reset. An index carries the Node that
 * contains its row; from it data() works out a position and, through orderAt(), a result row.
 * Field numbers come from bindFields(), which must run before rebuild() when the result, columns,
 * grouping or filter change. Without an arrangement, positions are result rows and fetchMore()
 * appends blocks.
 */
#include "platform/widgets/DataGridModel.h"

#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"
#include "platform/widgets/CellComparison.h"
#include "platform/widgets/DisplayFormats.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>
#include <type_traits>

// A group row, or the root. Its data rows are positions [first, last) of the grid's order; its
// children are further group rows unless it is on the last grouping level (or it is the root of
// an ungrouped grid), where its children are those data rows.
struct DataGridModel::Node
{
    // Not owned: each node is owned by its parent's groups, and the root by the model.
    Node *parent = nullptr;
    int row = 0;   // position among its parent's groups
    int level = -1; // -1 for the root
    // Positions, not result rows: orderAt() turns one into the other. A group's range spans the
    // ranges of its subgroups, so counts and summaries need no walk down the tree.
    qsizetype first = 0;
    qsizetype last = 0;
    std::vector<std::unique_ptr<Node>> groups;
    bool leaves = true; // children are data rows
    mutable std::optional<QString> summaries; // the group summaries, once shown
};

DataGridModel::DataGridModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>())
{
    // With this as the receiver, Qt ends the connection when the model is destroyed.
    connect(&DisplayFormats::instance(), &DisplayFormats::changed, this,
            &DataGridModel::displayFormatsChanged);
}

void DataGridModel::displayFormatsChanged()
{
    // One range over everything: the view repaints what it shows, nothing is read here.
    const int rows = rowCount();
    // Without rows or columns the last corner would be -1, for which index() gives an invalid
    // index.
    if (rows > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, static_cast<int>(m_columns.size()) - 1),
                           {Qt::DisplayRole});
}

// Defaulted here because destroying m_root needs the complete Node, which the header only
// declares.
DataGridModel::~DataGridModel() = default;

// Columns and arrangement stay and are applied to the new rows. The BLOB texts go because their
// keys are result rows of the old set, and the error because it belonged to the old cursor. Fields
// are bound before rebuild(), which filters and sorts by them.
void DataGridModel::setResultSet(std::shared_ptr<ResultSet> rows)
{
    m_rows = std::move(rows);
    m_blobTexts.clear();
    m_fetchError.reset();
    bindFields();
    rebuild();
}

void DataGridModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    // Arrangements on columns that went no longer apply.
    QList<SortKey> keys;
    for (const SortKey &key : m_sortKeys)
        if (columnIndex(key.columnName) >= 0)
            keys << key;
    m_sortKeys = keys;
    // A level loses the columns that went and vanishes when none is left: with B gone, the levels
    // {A, B}, {B} become {A}.
    QList<QStringList> levels;
    for (const QStringList &level : m_grouping) {
        QStringList kept;
        for (const QString &name : level)
            if (columnIndex(name) >= 0)
                kept << name;
        if (!kept.isEmpty())
            levels << kept;
    }
    m_grouping = levels;
    // Built anew from the conditions that still have a column, then given its field numbers by
    // bindFields().
    GridFilter filter;
    for (const GridFilter::Condition &condition : m_filter.conditions())
        if (columnIndex(condition.columnName) >= 0)
            filter.setCondition(condition);
    m_filter = filter;
    bindFields();
    rebuild();
}

// Names must match exactly, letter case included, unlike field names, which bindFields() compares
// without regard to case. With duplicates the first column wins.
int DataGridModel::columnIndex(const QString &columnName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == columnName)
            return i;
    return -1;
}

int DataGridModel::fieldOf(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields[column] : -1;
}

// Resolves names to field numbers once, so that painting, filtering and sorting need not search by
// name for each cell. Call it after any change to m_rows, m_columns, m_grouping or m_filter, and
// before rebuild().
void DataGridModel::bindFields()
{
    m_fields.clear();
    for (const GridColumn &column : m_columns) {
        int field = -1;
        if (m_rows)
            for (int i = 0; i < m_rows->columnCount() && field < 0; ++i)
                if (m_rows->fields()[i].name.compare(column.fieldName, Qt::CaseInsensitive) == 0)
                    field = i;
        // A column without a field is stored as -1 rather than skipped, so that m_fields keeps one
        // entry per column and can be indexed by column.
        m_fields << field;
    }
    m_groupFields.clear();
    for (const QStringList &level : m_grouping) {
        QList<int> fields;
        for (const QString &name : level)
            if (const int field = fieldOf(columnIndex(name)); field >= 0)
                fields << field;
        // Appended even when empty: the index into m_groupFields has to stay the level in
        // m_grouping.
        m_groupFields << fields;
    }
    // A copy, because setCondition() changes m_filter while the loop runs.
    QList<GridFilter::Condition> conditions = m_filter.conditions();
    for (GridFilter::Condition &condition : conditions) {
        condition.field = fieldOf(columnIndex(condition.columnName));
        m_filter.setCondition(condition);
    }
}

// Takes the arrangement as arguments so that a setter can ask about the one it is going to apply,
// before storing it. Removing the last sort key, for example, needs no load when nothing else is
// set.
bool DataGridModel::needsAllRows(const QList<SortKey> &keys, const QList<QStringList> &grouping,
                                 const GridFilter &filter, const QString &findText) const
{
    return !keys.isEmpty() || !grouping.isEmpty() || !filter.isEmpty() || !findText.isEmpty();
}

bool DataGridModel::hasMoreRows() const
{
    // A cursor that failed is not tried again: what came is all there is.
    return m_rows && !m_rows->allFetched() && !m_fetchError;
}

bool DataGridModel::loadAllRows(const QString &reason)
{
    return ensureAllRows(reason);
}

// Returns true when the rows at hand are all there will be, which includes a cursor that failed
// earlier. False means that the load was cancelled, fell short or is already running, and the
// setters then leave their setting alone. A DataError is passed on after the rows that came have
// been announced.
bool DataGridModel::ensureAllRows(const QString &reason)
{
    if (!hasMoreRows() || m_fetchError)
        return true;
    // The window's events go on during a load, so a second request can arrive here before the
    // first has ended. It is turned down instead of starting another fetch on the same cursor.
    if (m_loading)
        return false;
    // Set before the signal, so that a slot that asks for a rearrangement is turned down too. The
    // guard clears it on each way out, the exception included.
    m_loading = true;
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    Q_EMIT loadingAllRows(reason);
    // The rows being loaded stay while the load runs, even if the model is given others meanwhile
    // (the window's events go on during a load); those others were announced when they came.
    const std::shared_ptr<ResultSet> loading = m_rows;
    // Announce what came, whether the load completed, was cancelled or failed.
    auto announce = [this, &loading] {
        // Rows can be appended only to a flat list, where a position is a result row. In an
        // arranged model a new row's place comes from rebuild(). If the model was given another
        // result meanwhile, these rows are not its own.
        if (!m_identity || m_rows != loading || m_rows->rowCount() <= m_loadedRows)
            return;
        beginInsertRows({}, static_cast<int>(m_loadedRows), static_cast<int>(m_rows->rowCount() - 1));
        m_loadedRows = m_rows->rowCount();
        m_root->last = m_loadedRows;
        endInsertRows();
        Q_EMIT rowsChanged();
    };
    bool complete = true;
    try {
        m_fetching = true;
        // Lives inside the try block, so it is cleared before announce() runs on either path.
        // Otherwise views told of the new rows would read empty cells, since data() gives nothing
        // while m_fetching is set.
        const auto fetched = qScopeGuard([this] { m_fetching = false; });
        if (m_loader)
            complete = m_loader(reason);
        else
            loading->fetchAll();
    } catch (const DataError &e) {
        // As in fetchMore: the cursor is not tried again, and what came is all there is.
        m_fetchError = e;
        announce();
        Q_EMIT rowsChanged(); // the count is final now
        throw;
    }
    announce();
    // A loader's word is not enough: if it reports success but rows are still to come, the answer
    // is false.
    return complete && !hasMoreRows();
}

bool DataGridModel::setSortKeys(const QList<SortKey> &keys)
{
    if (needsAllRows(keys, m_grouping, m_filter, m_findText) && !ensureAllRows(QStringLiteral("to sort")))
        return false;
    // Stored only after the load, so a cancelled or failed load leaves the old order in place.
    // Sort keys need no bindFields(), as rebuild() looks up their fields itself.
    m_sortKeys = keys;
    rebuild();
    return true;
}

bool DataGridModel::setGrouping(const QList<QStringList> &levels)
{
    if (needsAllRows(m_sortKeys, levels, m_filter, m_findText) && !ensureAllRows(QStringLiteral("to group")))
        return false;
    m_grouping = levels;
    // The levels changed, so m_groupFields must follow before rebuild() groups by it.
    bindFields();
    rebuild();
    return true;
}

bool DataGridModel::setFilter(const GridFilter &filter)
{
    if (needsAllRows(m_sortKeys, m_grouping, filter, m_findText) && !ensureAllRows(QStringLiteral("to filter")))
        return false;
    m_filter = filter;
    // The conditions in the given filter may carry field numbers from elsewhere; this sets them
    // for the current result.
    bindFields();
    rebuild();
    return true;
}

bool DataGridModel::setFindText(const QString &text)
{
    // Spares a load and a model reset, which would invalidate the view's indexes, when the text
    // has not changed.
    if (text == m_findText)
        return true;
    if (needsAllRows(m_sortKeys, m_grouping, m_filter, text) && !ensureAllRows(QStringLiteral("to find")))
        return false;
    m_findText = text;
    rebuild();
    return true;
}

// Drops the cached text of every group, at any depth, using a stack of its own instead of
// recursion. Nothing is computed here: groupSummaryText() makes a text again when it is next asked
// for.
void DataGridModel::setGroupSummaries(const QList<GridSummaryItem> &items)
{
    m_groupSummaries = items;
    std::vector<Node *> nodes{m_root.get()};
    while (!nodes.empty()) {
        Node *node = nodes.back();
        nodes.pop_back();
        node->summaries.reset();
        for (const std::unique_ptr<Node> &group : node->groups)
            nodes.push_back(group.get());
    }
    if (!m_root->groups.empty())
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(m_root->groups.size()) - 1, 0), {GroupSummaryRole});
}

// Looks through all fields of the result, since a summary may be over a field that no column
// shows.
int DataGridModel::fieldNamed(const QString &fieldName) const
{
    if (m_rows)
        for (int i = 0; i < m_rows->columnCount(); ++i)
            if (m_rows->fields()[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

// Computed on first request and kept in the node. No other invalidation is needed when rows or
// columns change, because rebuild() replaces the nodes. An empty text is kept as well: the
// optional tells it from one not yet made.
QString DataGridModel::groupSummaryText(const Node &node) const
{
    if (node.summaries)
        return *node.summaries;
    QStringList parts;
    for (const GridSummaryItem &item : m_groupSummaries) {
        const int column = columnIndex(item.columnName);
        const int field = fieldNamed(item.fieldName);
        if (column < 0 || field < 0 || item.kind == SummaryKind::None)
            continue;
        // The callback hands ComputeSummary the result rows of this group, subgroups included, in
        // the grid's order.
        const QVariant value = ComputeSummary(*m_rows, field, item.kind, [this, &node](const auto &visit) {
            for (qsizetype i = node.first; i < node.last; ++i)
                visit(orderAt(i));
        });
        const GridColumn &c = m_columns[column];
        parts << (c.caption.isEmpty() ? c.fieldName : c.caption) + QLatin1Char(' ') + FormatSummary(item.format, item.kind, value);
    }
    node.summaries = parts.join(QStringLiteral("   "));
    return *node.summaries;
}

// Clears everything before a single rebuild(), where the separate setters would reset the model
// once each. It loads nothing, and the model is flat afterwards, so block fetching can go on.
void DataGridModel::clearArrangement()
{
    m_sortKeys.clear();
    m_grouping.clear();
    m_filter.clear();
    m_findText.clear();
    bindFields();
    rebuild();
}

// Searches the result set's own text, so a date matches as it is stored and not as it is
// displayed. Null cells are skipped: looking for "null" does not find their placeholder. Hidden
// columns do not count.
bool DataGridModel::matchesFind(qsizetype row) const
{
    for (int column = 0; column < m_columns.size(); ++column) {
        const int field = m_fields[column];
        if (field < 0 || !m_columns[column].visible || m_rows->isNull(row, field))
            continue;
        const QAnyStringView view = m_rows->textView(row, field);
        bool found = false;
        if (view.isNull())
            found = m_rows->text(row, field).contains(m_findText, Qt::CaseInsensitive);
        else
            found = view.visit([this](auto text) {
                // QUtf8StringView has no search without regard to case, so this text is converted
                // first; the other kinds are searched in place.
                if constexpr (std::is_same_v<decltype(text), QUtf8StringView>)
                    return text.toString().contains(m_findText, Qt::CaseInsensitive);
                else
                    return text.contains(m_findText, Qt::CaseInsensitive);
            });
        if (found)
            return true;
    }
    return false;
}

// Makes the tree and order from scratch for the rows fetched so far. It all happens between
// beginResetModel() and endResetModel(), because existing indexes point to the old nodes, which
// are freed here.
void DataGridModel::rebuild()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_order.clear();
    // clear() keeps the capacity; a flat list should not hold on to the memory of an earlier
    // arrangement.
    m_order.shrink_to_fit();
    m_loadedRows = m_rows ? m_rows->rowCount() : 0;
    m_identity = !needsAllRows(m_sortKeys, m_grouping, m_filter, m_findText);
    if (m_identity || !m_rows) {
        m_root->last = m_loadedRows;
    } else {
        m_order.reserve(static_cast<std::size_t>(m_loadedRows));
        // Collects the matching rows in result order, which the stable sort below keeps among
        // equal rows.
        for (qsizetype row = 0; row < m_loadedRows; ++row)
            if (m_filter.matches(*m_rows, row) && (m_findText.isEmpty() || matchesFind(row)))
                m_order.push_back(static_cast<qint32>(row));

        // Group levels first (ascending unless the column is also a sort key), then the sort keys.
        struct Key
        {
            int field;
            bool descending;
        };
        // buildGroups() compares neighbours only, so rows of one group must be adjacent; that is
        // why the group fields come before the sort keys. A column in both lists does no harm the
        // second time, as its values are equal by then.
        std::vector<Key> keys;
        auto orderOf = [this](const QString &columnName) {
            for (const SortKey &key : m_sortKeys)
                if (key.columnName == columnName)
                    return key.order;
            return Qt::AscendingOrder;
        };
        for (int level = 0; level < m_grouping.size(); ++level)
            for (const QString &name : m_grouping[level])
                if (const int field = fieldOf(columnIndex(name)); field >= 0)
                    keys.push_back({field, orderOf(name) == Qt::DescendingOrder});
        for (const SortKey &key : m_sortKeys)
            if (const int field = fieldOf(columnIndex(key.columnName)); field >= 0)
                keys.push_back({field, key.order == Qt::DescendingOrder});
        if (!keys.empty()) {
            const ResultSet &rows = *m_rows;
            // The first key that differs decides. Equal rows must give false in both directions,
            // or the comparison would not be a valid ordering for std::stable_sort.
            std::stable_sort(m_order.begin(), m_order.end(), [&rows, &keys](qint32 a, qint32 b) {
                for (const Key &key : keys) {
                    const int order = CompareCells(rows, key.field, a, b);
                    if (order != 0)
                        return key.descending ? order > 0 : order < 0;
                }
                return false;
            });
        }
        // The range covers only the rows that passed: if 4 of 10 match, it is [0, 4). It has to be
        // set before buildGroups(), which splits it.
        m_root->last = static_cast<qsizetype>(m_order.size());
        buildGroups(*m_root, 0);
    }
    endResetModel();
    // Sent after the reset has ended, so that listeners see the finished tree.
    Q_EMIT rowsChanged();
}

// Takes result rows, not positions. All fields of the level have to be equal.
bool DataGridModel::sameGroup(int level, qsizetype a, qsizetype b) const
{
    for (const int field : m_groupFields[level])
        if (CompareCells(*m_rows, field, a, b) != 0)
            return false;
    return true;
}

// Splits the node's range into runs of equal values and does the same to each run for the next
// level. It relies on the order made in rebuild(). For the values A A B in [0, 3), a difference at
// i = 2 closes [0, 2) and the end at i = 3 closes [2, 3).
void DataGridModel::buildGroups(Node &node, int level)
{
    // Past the last level the children are data rows. A level with no bound field ends the
    // grouping as well, deeper levels included.
    if (level >= m_groupFields.size() || m_groupFields[level].isEmpty()) {
        node.leaves = true;
        return;
    }
    node.leaves = false;
    qsizetype start = node.first;
    // Runs one past the last row so that the final run is closed too; the check of i < node.last
    // keeps that step from reading beyond the range.
    for (qsizetype i = node.first + 1; i <= node.last; ++i) {
        if (i < node.last && sameGroup(level, m_order[static_cast<std::size_t>(start)], m_order[static_cast<std::size_t>(i)]))
            continue;
        if (start < i) {
            auto child = std::make_unique<Node>();
            // The address stays good: moving the unique_ptr into groups does not move the node
            // itself.
            child->parent = &node;
            child->row = static_cast<int>(node.groups.size());
            child->level = level;
            child->first = start;
            child->last = i;
            buildGroups(*child, level + 1);
            node.groups.push_back(std::move(child));
        }
        start = i;
    }
}

// With m_order = {7, 2}, position 0 is result row 7. In a flat list m_order is empty and must not
// be read. The position has to be within the shown rows; it is not checked.
qsizetype DataGridModel::orderAt(qsizetype position) const
{
    return m_identity ? position : m_order[static_cast<std::size_t>(position)];
}

// Gives the node that contains the index's row, not the row's own node. For a group row,
// groupNode() goes one step further.
DataGridModel::Node *DataGridModel::container(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

// The root for an invalid index, the row's own node for a group row, and null for a data row,
// which has no node.
DataGridModel::Node *DataGridModel::groupNode(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root.get();
    Node *parentNode = container(index);
    if (!parentNode || parentNode->leaves || index.row() < 0
        || index.row() >= static_cast<int>(parentNode->groups.size()))
        return nullptr;
    return parentNode->groups[static_cast<std::size_t>(index.row())].get();
}

bool DataGridModel::isGroupRow(const QModelIndex &index) const
{
    const Node *parentNode = container(index);
    return parentNode && !parentNode->leaves;
}

qsizetype DataGridModel::resultRow(const QModelIndex &index) const
{
    const Node *parentNode = container(index);
    if (!parentNode || !parentNode->leaves)
        return -1;
    // The row counts within its group: row 2 of a group over [5, 9) is position 7.
    return orderAt(parentNode->first + index.row());
}

qsizetype DataGridModel::shownPosition(const QModelIndex &index) const
{
    const Node *parentNode = container(index);
    if (!parentNode || !parentNode->leaves)
        return -1;
    return parentNode->first + index.row();
}

qsizetype DataGridModel::shownRowCount() const
{
    return m_root->last - m_root->first;
}

void DataGridModel::forEachShownRow(const std::function<void(qsizetype)> &visit) const
{
    for (qsizetype i = m_root->first; i < m_root->last; ++i)
        visit(orderAt(i));
}

// An index on a data row has no node, so nothing is visited.
void DataGridModel::forEachRowUnder(const QModelIndex &index, const std::function<void(qsizetype)> &visit) const
{
    const Node *node = groupNode(index);
    if (!node)
        return;
    for (qsizetype i = node->first; i < node->last; ++i)
        visit(orderAt(i));
}

QModelIndex DataGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    Node *node = groupNode(parent);
    // Only column 0 has children, the usual Qt convention, which rowCount() and hasChildren() keep
    // to as well.
    if (!node || (parent.isValid() && parent.column() != 0))
        return {};
    const qsizetype count = node->leaves ? node->last - node->first : static_cast<qsizetype>(node->groups.size());
    if (row >= count)
        return {};
    // Stores the containing node. Data rows thus need no object of their own, and parent() can
    // find its way up. The pointer holds until the next rebuild().
    return createIndex(row, column, node);
}

// The containing node is itself the parent row, at node->row within its own parent. Rows directly
// under the root have no parent index.
QModelIndex DataGridModel::parent(const QModelIndex &child) const
{
    const Node *node = container(child);
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, node->parent);
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node *node = groupNode(parent);
    if (!node)
        return 0;
    return static_cast<int>(node->leaves ? node->last - node->first : static_cast<qsizetype>(node->groups.size()));
}

int DataGridModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(m_columns.size());
}

// Answered from the range alone. A group is never empty, so being a group row is enough.
bool DataGridModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root->last > m_root->first;
    return parent.column() == 0 && isGroupRow(parent);
}

QString DataGridModel::cellText(qsizetype row, int column) const
{
    const int field = fieldOf(column);
    if (!m_rows || field < 0 || m_rows->isNull(row, field))
        return {};
    return displayText(row, field);
}

QString DataGridModel::wholeText(qsizetype row, int column) const
{
    const int field = fieldOf(column);
    if (!m_rows || field < 0 || m_rows->isNull(row, field))
        return {};
    // Dates and times bypass DisplayFormats here, which could drop part of the stored value; the
    // other types read the same as in cellText().
    const FieldType type = m_rows->fields().at(field).type;
    if (IsDateOrTimeType(type))
        return m_rows->text(row, field);
    return displayText(row, field);
}

QVariant DataGridModel::wholeValue(qsizetype row, int column) const
{
    const int field = fieldOf(column);
    if (!m_rows || field < 0 || m_rows->isNull(row, field))
        return {};
    if (isBlobCell(row, field))
        return m_rows->blob(row, field);
    return wholeText(row, column);
}

QString DataGridModel::shownText(qsizetype row, int column) const
{
    const int field = fieldOf(column);
    if (!m_rows || field < 0 || m_rows->isNull(row, field))
        return {};
    return boundedText(row, field);
}

// "ab\ncd" becomes "ab …", and a text that starts with a line break becomes "…" alone. A text
// without a break that fits the limit comes back unchanged, with no mark.
QString DataGridModel::shownLine(QStringView text)
{
    const qsizetype limit = std::min(text.size(), kShownChars);
    qsizetype end = 0;
    while (end < limit) {
        const char16_t c = text[end].unicode();
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            break;
        ++end;
    }
    if (end == text.size())
        return text.toString();
    return end == 0 ? QStringLiteral("\u2026") : text.first(end).toString() + QStringLiteral(" \u2026");
}

QString DataGridModel::shownLineOf(QAnyStringView text)
{
    return text.visit([](auto view) -> QString {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            // Only as much as is shown becomes a QString.
            const qsizetype limit = std::min(view.size(), kShownChars);
            qsizetype end = 0;
            // Latin-1 cannot hold the Unicode line and paragraph separators, so these two breaks
            // are enough here.
            while (end < limit && view[end] != QLatin1Char('\n') && view[end] != QLatin1Char('\r'))
                ++end;
            if (end == view.size())
                return QString(view);
            return end == 0 ? QStringLiteral("\u2026") : QString(view.first(end)) + QStringLiteral(" \u2026");
        } else if constexpr (std::is_same_v<View, QStringView>) {
            return shownLine(view);
        } else {
            return shownLine(QStringView(view.toString()));
        }
    });
}

bool DataGridModel::isBlobCell(qsizetype row, int field) const
{
    // A BLOB column keeps its values as bytes, except a value it could only keep as text.
    return m_rows->fields().at(field).type == FieldType::Blob && m_rows->textView(row, field).isNull();
}

QString DataGridModel::blobText(qsizetype row, int field) const
{
    // Row and field packed into one key, the field in the low 16 bits: row 3, field 2 gives 3 *
    // 65536 + 2 = 196610. Field numbers must stay below 65536 for keys to be distinct. Sorting and
    // filtering leave result rows as they are, so entries outlive a rebuild().
    const quint64 key = (static_cast<quint64>(row) << 16) | static_cast<quint64>(field);
    if (const auto cached = m_blobTexts.constFind(key); cached != m_blobTexts.cend())
        return *cached;
    const QByteArray bytes = m_rows->blob(row, field);
    QString text =
        bytes.size() == 1
            ? QStringLiteral("(BLOB 1 byte)")
            : QStringLiteral("(BLOB %1 bytes)").arg(QLocale().toString(static_cast<qlonglong>(bytes.size())));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype shown = std::min(bytes.size(), kShownBlobBytes);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += QLatin1Char(' ');
        // High half of the byte first: 0x4E adds "4", then "E".
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0xF]);
    }
    if (bytes.size() > shown)
        text += QStringLiteral(" \u2026");
    // Reading a BLOB copies it: the texts of large ones are kept for the next paint.
    static constexpr qsizetype kKeptFrom = 64 * 1024;
    if (bytes.size() >= kKeptFrom) {
        // Bounds the memory by starting over at 256 texts; one that is dropped is simply made
        // again at its next paint.
        if (m_blobTexts.size() >= 256)
            m_blobTexts.clear();
        m_blobTexts.insert(key, text);
    }
    return text;
}

QString DataGridModel::boundedText(qsizetype row, int field) const
{
    const FieldType type = m_rows->fields().at(field).type;
    if (type == FieldType::Blob && isBlobCell(row, field))
        return blobText(row, field);
    if (!IsDateOrTimeType(type)) {
        // Texts are read in place; the rest are numbers, short and on one line.
        const QAnyStringView stored = m_rows->textView(row, field);
        return stored.isNull() ? m_rows->text(row, field) : shownLineOf(stored);
    }
    return shownLine(displayText(row, field));
}

QString DataGridModel::displayText(qsizetype row, int field) const
{
    const FieldType type = m_rows->fields().at(field).type;
    if (!IsDateOrTimeType(type))
        return m_rows->text(row, field);
    QStringView stored = m_rows->utf16View(row, field); // dates and times are kept as UTF-16
    // Declared outside the branch because stored points into it until the return.
    QString copy;
    if (stored.isNull()) {
        copy = m_rows->text(row, field);
        stored = copy;
    }
    return DisplayFormats::instance().displayText(type, stored);
}

QString DataGridModel::groupText(const Node &node) const
{
    // The first row can speak for the group, since all its rows are equal in the grouping fields.
    // Groups are never empty, so there is one.
    const qsizetype row = orderAt(node.first);
    QStringList parts;
    for (const QString &name : m_grouping.value(node.level)) {
        const int column = columnIndex(name);
        if (column < 0)
            continue;
        const GridColumn &c = m_columns[column];
        const int field = fieldOf(column);
        const QString value =
            field < 0 || m_rows->isNull(row, field) ? QStringLiteral("<null>") : boundedText(row, field);
        parts << (c.caption.isEmpty() ? c.fieldName : c.caption) + QStringLiteral(" : ") + value;
    }
    return parts.join(QStringLiteral("; "));
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    const Node *parentNode = container(index);
    // A fetch may be running on another thread, so the result set is left alone until it ends.
    if (!parentNode || !m_rows || m_fetching)
        return {};
    if (!parentNode->leaves) {
        const Node *node = groupNode(index);
        if (!node)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? groupText(*node) : QVariant();
        case GroupRowRole:
            return true;
        case GroupLevelRole:
            return node->level;
        case GroupCountRole:
            return static_cast<qint64>(node->last - node->first);
        case GroupSummaryRole:
            return groupSummaryText(*node);
        case ResultRowRole:
            return qint64(-1);
        default:
            return {};
        }
    }
    const qsizetype row = orderAt(parentNode->first + index.row());
    const int field = fieldOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (field < 0)
            return QString();
        return m_rows->isNull(row, field) ? QStringLiteral("(null)") : boundedText(row, field);
    case WholeTextRole:
        return field < 0 || m_rows->isNull(row, field) ? QString() : displayText(row, field);
    case Qt::ForegroundRole:
        if (field >= 0 && m_rows->isNull(row, field))
            return QGuiApplication::palette().brush(QPalette::PlaceholderText);
        return {};
    case Qt::ToolTipRole: {
        // The start of a value the cell cannot show whole.
        if (field < 0 || m_rows->isNull(row, field))
            return {};
        if (isBlobCell(row, field))
            return blobText(row, field);
        static constexpr qsizetype kTipChars = 4000;
        // The start of a text kept a byte a character becomes UTF-16 here: no more of it.
        const QAnyStringView any = m_rows->textView(row, field);
        const QStringView stored = m_rows->utf16View(row, field);
        const QString copy =
            !stored.isNull() ? QString()
            : any.isNull()
                ? m_rows->text(row, field)
                : any.visit([](auto view) {
                      // One character more than the tip shows, so that the size check below still
                      // notices the cut: a Latin-1 text of 5000 gives a copy of 4001, of which
                      // 4000 are shown with the mark.
                      return QAnyStringView(view.first(std::min(view.size(), kTipChars + 1))).toString();
                  });
        const QStringView text = stored.isNull() ? QStringView(copy) : stored;
        const QStringView head = text.first(std::min(text.size(), kTipChars));
        // A short text on one line gets no tip. One with a line break does, however short, because
        // the cell shows only its first line.
        if (text.size() <= 40 && !head.contains(QLatin1Char('\n')))
            return {};
        return text.size() > kTipChars ? head.toString() + QStringLiteral(" \u2026") : head.toString();
    }
    case Qt::EditRole:
        return field < 0 ? QVariant() : m_rows->value(row, field);
    case Qt::TextAlignmentRole:
        if (field >= 0 && IsNumericField(*m_rows, field))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case GroupRowRole:
        return false;
    case ResultRowRole:
        return static_cast<qint64>(row);
    case NullRole:
        return field < 0 || m_rows->isNull(row, field);
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const GridColumn &column = m_columns[section];
    if (role == Qt::DisplayRole)
        return column.caption.isEmpty() ? column.fieldName : column.caption;
    if (role == Qt::ToolTipRole)
        return column.caption.isEmpty() ? column.fieldName : column.caption;
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Tells views that a data row can never be expanded, so they need not ask for its children.
    if (!isGroupRow(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

bool DataGridModel::canFetchMore(const QModelIndex &parent) const
{
    // Blocks can only be added at the end of a flat list; an arranged model has to load everything
    // and rebuild. The two flags keep a view that asks again during a load or fetch from starting
    // another.
    return !parent.isValid() && m_identity && hasMoreRows() && !m_fetchError && !m_loading && !m_fetching;
}

void DataGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent) || (m_fetchGate && !m_fetchGate(m_loadedRows)))
        return;
    // As in ensureAllRows: the rows being fetched stay while the fetch runs.
    const std::shared_ptr<ResultSet> fetching = m_rows;
    try {
        m_fetching = true;
        const auto fetched = qScopeGuard([this] { m_fetching = false; });
        if (m_blockFetcher)
            m_blockFetcher(*fetching, kFetchBlock);
        else
            fetching->fetchMore(kFetchBlock);
    } catch (const DataError &e) {
        // Does not return: rows that arrived before the failure are still announced below.
        m_fetchError = e;
        Log().exception(e);
        Q_EMIT fetchFailed(e.message());
        Q_EMIT rowsChanged(); // the count is final now
    }
    // If the model got another result during the fetch, rebuild() has already announced that one,
    // and these rows do not belong to it. The order of the checks also keeps a null m_rows from
    // being read.
    if (m_rows != fetching || m_rows->rowCount() <= m_loadedRows)
        return;
    // The last row is inclusive: going from 1024 to 2048 rows inserts 1024 to 2047. rowCount()
    // reads m_root->last, so it may change only between the begin and end calls.
    beginInsertRows({}, static_cast<int>(m_loadedRows), static_cast<int>(m_rows->rowCount() - 1));
    m_loadedRows = m_rows->rowCount();
    m_root->last = m_loadedRows;
    endInsertRows();
    Q_EMIT rowsChanged();
}

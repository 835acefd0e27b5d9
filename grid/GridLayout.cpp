/*
 * Turns the arrangement of a grid view into a plain value and puts such a value back on a view.
 * Capture folds the view's separate lists, the shown order, sort keys and grouping levels, into
 * numbers on each column, and ApplyTo sorts the columns by those numbers to rebuild the lists.
 * ApplyTo creates missing columns first, because the order, sorting, grouping, summaries and
 * filter that follow refer to columns by name.
 */
#include "grid/GridLayout.h"

#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"

#include <QSet>

#include <algorithm>

GridLayout GridLayout::Capture(const DataGridView &view, Content content)
{
    GridLayout layout;
    const QStringList order = view.shownOrder();
    const DataGridModel &model = *view.model();
    for (const GridColumn &gridColumn : view.columns()) {
        Column column;
        column.column = gridColumn;
        column.position = static_cast<int>(order.indexOf(gridColumn.name));
        // A column missing from the shown order is placed behind all others. Several such columns
        // share the number, and the stable sort in ApplyTo keeps them in creation order.
        if (column.position < 0)
            column.position = static_cast<int>(order.size());
        // The place in the key list becomes the number: with keys City, Date, the Date column gets
        // sortIndex 1. Columns without a key keep -1.
        const QList<DataGridModel::SortKey> &keys = model.sortKeys();
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i].columnName == gridColumn.name) {
                column.sortIndex = i;
                column.sortOrder = keys[i].order;
            }
        // With levels {A, B} and {C}, B gets groupIndex 0 and groupPosition 1, while C gets 1 and
        // 0.
        const QList<QStringList> &levels = model.grouping();
        for (int level = 0; level < levels.size(); ++level)
            if (const qsizetype at = levels[level].indexOf(gridColumn.name); at >= 0) {
                column.groupIndex = level;
                column.groupPosition = static_cast<int>(at);
            }
        layout.columns.append(column);
    }
    // Parts not asked for stay unset rather than empty, which ApplyTo tells apart.
    if (content != Content::ColumnsOnly) {
        layout.footerSummaries = view.footerSummaries();
        layout.groupSummaries = view.groupSummaries();
    }
    if (content == Content::WithSummariesAndFilter) {
        QList<FilterCondition> conditions;
        for (const GridFilter::Condition &condition : model.filter().conditions())
            conditions.append({condition.columnName, condition.op, condition.value});
        layout.filter = conditions;
    }
    return layout;
}

void GridLayout::ApplyTo(DataGridView &view) const
{
    // Tells the layout's columns from the view's others in the order, sorting and grouping steps
    // below.
    QSet<QString> named;
    for (const Column &column : columns)
        named.insert(column.column.name);

    // Changing columns within an update resets the shown order, so it is settled afterwards.
    const QStringList previousOrder = view.shownOrder();
    view.beginUpdate();
    for (const Column &column : columns) {
        const int index = view.columnIndex(column.column.name);
        if (index < 0) {
            view.addColumn(column.column);
            continue;
        }
        // A column the view already has takes only width and visibility from the layout; its
        // caption, field and minimum width stay as the view has them.
        GridColumn existing = view.columns().at(index);
        existing.width = column.column.width;
        existing.visible = column.column.visible;
        view.setColumn(index, existing);
    }
    view.endUpdate();

    // Positions need not be unique or consecutive: 0, 5, 5 works, with the two equal ones kept in
    // layout order.
    QList<Column> byPosition = columns;
    std::stable_sort(byPosition.begin(), byPosition.end(),
                     [](const Column &a, const Column &b) { return a.position < b.position; });
    QStringList order;
    for (const Column &column : byPosition)
        order << column.column.name;
    for (const QString &name : previousOrder)
        if (!named.contains(name))
            order << name;
    view.setShownOrder(order);

    QList<Column> sorted;
    for (const Column &column : columns)
        if (column.sortIndex >= 0)
            sorted.append(column);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Column &a, const Column &b) { return a.sortIndex < b.sortIndex; });
    QList<DataGridModel::SortKey> keys;
    for (const Column &column : sorted)
        keys.append({column.column.name, column.sortOrder});
    // If the layout sorts by City and the view by Date, which the layout does not name, the keys
    // become City, Date.
    for (const DataGridModel::SortKey &key : view.model()->sortKeys())
        if (!named.contains(key.columnName))
            keys.append(key);
    // The sorting is rebuilt only when the keys differ, so applying an equal layout does not sort
    // again.
    if (keys != view.model()->sortKeys()) {
        view.clearSorting();
        for (const DataGridModel::SortKey &key : keys)
            view.sortBy(key.columnName, key.order, true);
    }

    QList<Column> grouped;
    for (const Column &column : columns)
        if (column.groupIndex >= 0)
            grouped.append(column);
    std::stable_sort(grouped.begin(), grouped.end(), [](const Column &a, const Column &b) {
        return a.groupIndex != b.groupIndex ? a.groupIndex < b.groupIndex : a.groupPosition < b.groupPosition;
    });
    QList<QStringList> levels;
    // A change of groupIndex opens a new level, so gaps close: indexes 0, 2, 2 give two levels,
    // the second holding two columns.
    int lastIndex = -1;
    for (const Column &column : grouped) {
        if (levels.isEmpty() || column.groupIndex != lastIndex)
            levels.append(QStringList());
        levels.last() << column.column.name;
        lastIndex = column.groupIndex;
    }
    // Each level is a copy, so removing the named columns leaves the model's own grouping
    // untouched for the comparison below. Levels left empty are dropped.
    for (QStringList level : view.model()->grouping()) {
        level.removeIf([&named](const QString &name) { return named.contains(name); });
        if (!level.isEmpty())
            levels.append(level);
    }
    // The last argument of groupBy is false for the column that opens a level and true for those
    // that join it.
    if (levels != view.model()->grouping()) {
        view.clearGrouping();
        for (int level = 0; level < levels.size(); ++level)
            for (int i = 0; i < levels[level].size(); ++i)
                view.groupBy(levels[level][i], level, i > 0);
    }

    // A list that is present but empty clears the view's summaries; an unset one leaves them.
    if (footerSummaries) {
        view.clearFooterSummaries();
        for (const GridSummaryItem &item : *footerSummaries)
            view.addFooterSummary(item);
    }
    if (groupSummaries) {
        view.clearGroupSummaries();
        for (const GridSummaryItem &item : *groupSummaries)
            view.addGroupSummary(item);
    }
    if (filter) {
        view.clearFilter();
        for (const FilterCondition &condition : *filter)
            view.setFilterCondition(condition.columnName, condition.op, condition.value);
    }
}

QStringList GridLayout::StoredProperties() const
{
    QStringList properties{
        QStringLiteral("Name"),       QStringLiteral("FieldName"),    QStringLiteral("Caption"),
        QStringLiteral("Width"),      QStringLiteral("MinWidth"),     QStringLiteral("Visible"),
        QStringLiteral("Position"),   QStringLiteral("SortIndex"),    QStringLiteral("SortOrder"),
        QStringLiteral("GroupIndex"), QStringLiteral("GroupPosition")};
    // One name stands for both kinds of summaries, whichever the layout holds.
    if (footerSummaries || groupSummaries)
        properties << QStringLiteral("Summaries");
    if (filter)
        properties << QStringLiteral("Filter");
    return properties;
}

/*
 * Adds a count summary to a grid's footer, preferring the column's own field to the one passed in.
 */
#include "grid/GridFunctions.h"

#include "platform/widgets/DataGridView.h"

GridSummaryItem AddCountSummary(DataGridView *view, const QString &columnName, const QString &fieldName)
{
    GridSummaryItem item;
    item.columnName = columnName;
    const int column = view->columnIndex(columnName);
    // An unknown column is treated like one without a field: fieldName is used.
    const QString bound = column >= 0 ? view->columns().at(column).fieldName : QString();
    item.fieldName = bound.isEmpty() ? fieldName : bound;
    item.kind = SummaryKind::Count;
    item.format = QStringLiteral("Count: 0");
    view->addFooterSummary(item);
    return item;
}

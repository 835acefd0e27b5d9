#pragma once

#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridFilter.h"
#include "platform/widgets/GridSummary.h"

#include <QList>
#include <QStringList>

#include <optional>

class DataGridView;

// The arrangement of a data grid's view as a value: its columns with their order, widths and
// visibility, sorting and grouping, and optionally its summary items and filter conditions. A
// layout is taken from a view (Capture), kept in memory or in a layout file (GridLayoutFile), and
// put back on a view (ApplyTo).
class GridLayout
{
public:
    struct Column
    {
        GridColumn column;  // name, bound field, caption, widths, visibility
        int position = 0;   // place among the shown columns, hidden ones included
        int sortIndex = -1; // place among the sort keys; -1 when not sorted
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        int groupIndex = -1;   // grouping level from the outermost; -1 when not grouped
        int groupPosition = 0; // place within a level of merged columns
    };
    struct FilterCondition
    {
        QString columnName;
        FilterOperator op = FilterOperator::Contains;
        QString value;
    };
    enum class Content { ColumnsOnly, WithSummaries, WithSummariesAndFilter };

    // The view's current arrangement; summaries and filter only when content asks for them (a
    // layout without them leaves the view's own alone when applied).
    [[nodiscard]] static GridLayout Capture(const DataGridView &view, Content content);

    // Puts the layout on the view. Columns the layout names but the view lacks are created; columns
    // the view has but the layout does not name keep their settings and follow the named ones. The
    // sort keys and grouping levels of the named columns replace theirs (those of other columns
    // stay, after them). Summaries and filter are replaced only when the layout holds them. When
    // rows must be loaded to sort, group or filter and the user cancels, that part is not applied.
    void ApplyTo(DataGridView &view) const;

    // The names of the properties a layout stores, for the log.
    [[nodiscard]] QStringList StoredProperties() const;

    QList<Column> columns; // in the view's creation order
    std::optional<QList<GridSummaryItem>> footerSummaries;
    std::optional<QList<GridSummaryItem>> groupSummaries;
    std::optional<QList<FilterCondition>> filter;
};

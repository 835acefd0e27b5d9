#pragma once

#include "platform/widgets/GridSummary.h"

#include <QString>

class DataGridView;

// Adds a footer summary of the count kind under the column, formatted "Count: 0", for the column's
// field (or fieldName when the column has none); returns the item.
GridSummaryItem AddCountSummary(DataGridView *view, const QString &columnName, const QString &fieldName);

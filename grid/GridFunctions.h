#pragma once

#include "platform/widgets/GridSummary.h"

#include <QString>

class DataGridView;

// Removes every column and every footer and group summary of the grid, and lets go of its rows
// (a grid without columns shows nothing, and the result set it read may be about to go). Callers
// wrap it in beginUpdate/endUpdate so that the grid repaints once.
void ClearGrid(DataGridView *grid);

// Adds a footer summary of the count kind under the column, formatted "Count: 0", for the column's
// field (or fieldName when the column has none); returns the item.
GridSummaryItem AddCountSummary(DataGridView *view, const QString &columnName, const QString &fieldName);

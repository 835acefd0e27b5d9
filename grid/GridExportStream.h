#pragma once

#include "grid/export/ExportWriter.h"

#include <QList>

#include <functional>

class DataGridView;

// Streams what a data grid shows through an export writer: its visible columns in their shown
// order under their captions, every row in the grid's order (filtered and sorted as the grid is)
// with every group row followed by everything under it, expanded in the view or not, and the
// footer texts when the grid shows its footer. Cells are read from the result set as they are
// written; nothing is copied, so the export needs memory for one row whatever the rows.
//
// Rows the grid has not fetched yet (grid mode) are loaded first through the grid's own loader,
// which shows progress and lets the user cancel with Esc.
class GridExportStream
{
public:
    // Called every kProgressRows rows written with the rows written so far; false stops the
    // export.
    using Progress = std::function<bool(qsizetype rowsWritten)>;
    static constexpr qsizetype kProgressRows = 1024;

    // The grid must outlive the stream and keep its columns meanwhile.
    explicit GridExportStream(DataGridView &grid);

    [[nodiscard]] const QList<ExportColumn> &columns() const { return m_columns; }

    // Writes the grid to out: writer.begin() ... writer.end(). Returns false when the user
    // cancelled the loading of the rows or progress returned false; the writer has then not
    // ended and what is in out is incomplete. Throws DataError when fetching the rows fails (now
    // or before), and what the writer throws.
    [[nodiscard]] bool write(ExportWriter &writer, QIODevice &out, const QString &title, const Progress &progress = {});

private:
    // Every group row and data row in the grid's order; false when progress stopped it.
    bool walk(const std::function<void(int level, const QString &text)> &onGroup,
              const std::function<void(const ExportRow &cells)> &onRow, const Progress &progress) const;

    DataGridView &m_grid;
    QList<ExportColumn> m_columns;
    QList<int> m_modelColumns; // per export column
    QList<int> m_fields;       // per export column, -1 where the result lacks the field
    QStringList m_names;       // the grid's column names
};

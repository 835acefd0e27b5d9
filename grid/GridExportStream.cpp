/*
 * Resolves the grid's visible columns once, at construction, into four parallel lists, and later
 * streams the model's rows through an export writer. write() first sees that the rows are loaded,
 * collects the footer texts and then runs walk() once, or twice for a writer that measures first.
 * walk() passes one GridRow object to its callback for every data row and only moves it on between
 * calls, so a writer has to take what it needs from the cells during the call.
 */
#include "grid/GridExportStream.h"

#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"

#include <QFontMetrics>

#include <vector>

namespace {

// One data row of the grid, read from the result set on demand.
class GridRow final : public ExportRow
{
public:
    // Dereferences the model's result set, so the model must have one; walk() checks that before
    // it builds a GridRow. The two lists are held by reference and must outlive the row.
    GridRow(const DataGridModel &model, const QList<int> &modelColumns, const QList<int> &fields)
        : m_model(model)
        , m_rows(*model.resultSet())
        , m_modelColumns(modelColumns)
        , m_fields(fields)
    {
    }

    void setRow(qsizetype row) { m_row = row; }

    [[nodiscard]] int size() const override { return static_cast<int>(m_fields.size()); }
    [[nodiscard]] bool isNull(int column) const override
    {
        // A column without a field in the result, marked -1, reads as null.
        const int field = m_fields[column];
        return field < 0 || m_rows.isNull(m_row, field);
    }
    [[nodiscard]] QString text(int column) const override
    {
        // The text goes through the model by model column, while value() goes to the result set by
        // field index, hence the two index lists.
        return m_fields[column] < 0 ? QString() : m_model.wholeText(m_row, m_modelColumns[column]);
    }
    [[nodiscard]] QVariant value(int column) const override
    {
        return isNull(column) ? QVariant() : m_rows.value(m_row, m_fields[column]);
    }

private:
    const DataGridModel &m_model;
    const ResultSet &m_rows;
    const QList<int> &m_modelColumns;
    const QList<int> &m_fields;
    qsizetype m_row = 0;
};

} // namespace

GridExportStream::GridExportStream(DataGridView &grid)
    : m_grid(grid)
{
    const DataGridModel *model = grid.model();
    const ResultSet *rows = model->resultSet().get();
    const QList<GridColumn> columns = grid.columns();
    const QFontMetrics metrics = grid.fontMetrics();
    // Export widths count characters. With an average of 7 pixels, a column 108 pixels wide gives
    // (108 - 8) / 7 = 14. The lower bound of 1 keeps the division from failing.
    const int charWidth = std::max(1, metrics.averageCharWidth());
    for (const QString &name : grid.shownOrder()) {
        const int index = grid.columnIndex(name);
        if (index < 0 || !columns[index].visible)
            continue;
        const GridColumn &shown = columns[index];
        const int modelColumn = model->columnIndex(name);
        // Without a result set or a matching model column the field is -1: the column is still
        // exported, with empty cells and the default type.
        const int field = rows && modelColumn >= 0 ? model->fieldOf(modelColumn) : -1;
        ExportColumn column;
        column.caption = shown.caption.isEmpty() ? shown.fieldName : shown.caption;
        if (field >= 0)
            column.type = rows->fields().at(field).type;
        column.alignment = IsNumberType(column.type) ? Qt::AlignRight : Qt::AlignLeft;
        // The text a cell shows leaves room for the cell's padding.
        column.width = std::max(1, (std::max(shown.width, shown.minWidth) - 8) / charWidth);
        // These four lists grow together, so one index means the same column in each.
        m_columns << column;
        m_modelColumns << modelColumn;
        m_fields << field;
        m_names << name;
    }
}

bool GridExportStream::write(ExportWriter &writer, QIODevice &out, const QString &title, const Progress &progress)
{
    // When loading returns false, the fetch error is asked for again: if there is one, control
    // goes on to the throw below, otherwise the user cancelled and nothing has been written yet.
    DataGridModel *model = m_grid.model();
    // A load that failed is an error of the export; one the user cancelled ends it quietly.
    if (model->hasMoreRows() && !model->fetchError() && !m_grid.loadAllRows(QStringLiteral("to export")) &&
        !model->fetchError())
        return false;
    if (const DataError *error = model->fetchError())
        throw DataError(*error);

    QStringList footer;
    if (m_grid.isFooterVisible()) {
        // One non-empty text keeps the whole list, empty entries included, so that the texts still
        // line up with the columns. If all are empty there is no footer.
        bool any = false;
        for (const QString &name : m_names) {
            footer << m_grid.footerText(name);
            any = any || !footer.back().isEmpty();
        }
        if (!any)
            footer.clear();
    }

    // The measuring pass walks the same rows before begin(), because the writer needs its
    // measurements by then; group texts are not measured. Progress counts from zero again in the
    // second pass.
    if (writer.measuresFirst()) {
        if (!walk([&](int, const QString &) {}, [&](const ExportRow &cells) { writer.measure(cells); }, progress))
            return false;
        if (!footer.isEmpty())
            writer.measureFooter(footer);
    }
    writer.begin(out, m_columns, title);
    if (!walk([&](int level, const QString &text) { writer.groupRow(level, text); },
              [&](const ExportRow &cells) { writer.row(cells); }, progress))
        return false;
    if (!footer.isEmpty())
        writer.footer(footer);
    writer.end();
    return true;
}

bool GridExportStream::walk(const std::function<void(int level, const QString &text)> &onGroup,
                            const std::function<void(const ExportRow &cells)> &onRow, const Progress &progress) const
{
    DataGridModel *model = m_grid.model();
    // With nothing to walk this counts as finished, so write() still calls begin() and end().
    if (!model->resultSet() || m_columns.isEmpty())
        return true;
    qsizetype visited = 0;
    // Counts data rows only, after they are handed over: progress is called at 1024, 2048 and so
    // on, and not at all for 1000 rows.
    auto advance = [&] {
        ++visited;
        return !progress || visited % kProgressRows != 0 || progress(visited);
    };
    GridRow cells(*model, m_modelColumns, m_fields);
    if (model->grouping().isEmpty()) {
        bool going = true;
        // forEachShownRow cannot stop early; after a stop it only skips the rest.
        model->forEachShownRow([&](qsizetype row) {
            if (!going)
                return;
            cells.setRow(row);
            onRow(cells);
            going = advance();
        });
        return going;
    }
    // Depth-first through the group rows: each followed by everything under it.
    struct Level
    {
        QModelIndex parent;
        int next = 0;
        int count = 0;
    };
    // An explicit stack replaces recursion; its last entry is the level being walked.
    std::vector<Level> levels{{QModelIndex(), 0, model->rowCount()}};
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next >= level.count) {
            levels.pop_back();
            continue;
        }
        // next moves on before the push below, which can reallocate the vector and invalidate the
        // level reference. On return the walk continues with the following sibling.
        const QModelIndex index = model->index(level.next++, 0, level.parent);
        if (model->isGroupRow(index)) {
            // A group shown as Paris with 3 rows becomes "Paris (3)", followed by its summaries if
            // it has some.
            QString text = QStringLiteral("%1 (%2)").arg(index.data(Qt::DisplayRole).toString())
                               .arg(index.data(DataGridModel::GroupCountRole).toLongLong());
            if (const QString summaries = index.data(DataGridModel::GroupSummaryRole).toString(); !summaries.isEmpty())
                text += QStringLiteral("   ") + summaries;
            onGroup(index.data(DataGridModel::GroupLevelRole).toInt(), text);
            levels.push_back({index, 0, model->rowCount(index)});
            continue;
        }
        cells.setRow(model->resultRow(index));
        onRow(cells);
        if (!advance())
            return false;
    }
    return true;
}

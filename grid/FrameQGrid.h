#pragma once

#include "platform/widgets/GridColumn.h"

#include <QFrame>
#include <QStringList>

#include <memory>
#include <optional>

class DataGridView;
class GridExportCommand;
class GridLayoutCommands;
class GridPrintReport;
class QAction;
class QCheckBox;
class Query;

// The results grid frame: one data grid over the result set of a query, with the commands the
// owner places (expand and collapse all group rows, grid mode, export) and those it may place (print
// preview, find panel, filter box, column customisation, reset). The owner binds its query with
// SetDataSource and calls BuildColumns once a result set is open. The grid shares that result set
// with the query: the query may close, run again or go while the grid still shows it.
//
// Grid mode (the default) shows the result through a moving window: rows are fetched as the user
// scrolls. With grid mode off, BuildColumns loads every row of the result into the grid.
class TFrameQGrid : public QFrame
{
    Q_OBJECT
public:
    // With an owner the layout file is the owner's object name followed by "_grid.ini" in the grid
    // layout folder; without one the frame has no layout file.
    explicit TFrameQGrid(QWidget *owner = nullptr);
    // Writes the layout to the current layout file (a failure is only logged).
    ~TFrameQGrid() override;

    // The query whose result the grid shows; not owned: the owner keeps it while it is bound.
    // Binding another query lets go of the rows the grid showed.
    void SetDataSource(Query *query);
    [[nodiscard]] Query *DataSource() const { return m_query; }

    // Empties the grid with one repaint: no columns (and so no sorting, grouping or filter), no
    // footer or group summaries, and no rows (the grid lets go of the result set).
    void Clear();

    // Rebuilds the columns from the fields of the query's open result set and binds the grid to it
    // (no columns and no rows when it is not open); with grid mode off, loads every row first.
    // Throws DataError when fetching fails meanwhile (not reported through errorOccurred then), or
    // of kind Cancelled when the user stops a long load with Esc; either way the grid shows the
    // rows that came.
    void BuildColumns();

    // The number of views of the grid control: always one, a table view.
    [[nodiscard]] int ViewCount() const { return 1; }
    [[nodiscard]] static QString ViewName() { return QStringLiteral("cxGridFrameQGridDBTableView1"); }
    // The default layout is taken by the first BuildColumns (and again by every RestoreLayout).
    [[nodiscard]] bool HasDefaultLayout() const;

    // Layout files, all in the grid layout folder (see GridLayoutCommands): a bare file name, or ""
    // for none.
    void SetLayoutFileName(const QString &fileName);
    [[nodiscard]] QString LayoutFileName() const;
    void RestoreLayout();
    void SaveLayout();
    // The layout files and default layout; its AskFileName hook answers the layout file dialogs.
    [[nodiscard]] GridLayoutCommands &Layouts() const { return *m_layouts; }

    void GridGridModeExecute();
    void GridExpandAllExecute();
    void GridCollapseAllExecute();
    void GridFindPanelVisibleExecute();
    void GridFilterBoxVisibleExecute();
    void GridCustomizeExecute();
    void GridResetExecute();
    // Shows the print preview of the grid report, modally.
    void GridPrintExecute();
    // The export (GridExport, Ctrl+E): the save dialog, the file, the offer to open it. Throws what
    // writing the file throws (see GridExportCommand).
    void GridExportExecute();
    // The export command; its hooks answer the export's dialogs in tests.
    [[nodiscard]] GridExportCommand &Exporter() const { return *m_exporter; }
    // The name the export dialog suggests; empty unless an owner sets it.
    QString ExportFileName;

    // The report of the grid ("Grid", captioned "Grid Report"), owned by the frame: the owner
    // makes it its current report, prints it or exports it.
    [[nodiscard]] GridPrintReport &GridReport() const { return *m_gridReport; }

    DataGridView *cxGridFrameQGrid = nullptr;
    // The grid-mode check box the frame offers; an owner may show its own instead (it sets the
    // state of GridGridMode, then triggers it).
    QCheckBox *GridModeCheckBox = nullptr;

    QAction *GridExpandAll = nullptr;
    QAction *GridCollapseAll = nullptr;
    QAction *GridGridMode = nullptr;
    QAction *GridExport = nullptr;
    QAction *GridFindPanelVisible = nullptr;
    QAction *GridFilterBoxVisible = nullptr;
    QAction *GridCustomize = nullptr;
    QAction *GridReset = nullptr;
    QAction *GridPrint = nullptr;
    QAction *GridLayoutOpen = nullptr;
    QAction *GridLayoutSave = nullptr;
    QAction *GridLayoutSaveAs = nullptr;
    QAction *GridLayoutReset = nullptr;

Q_SIGNALS:
    // A passing message for the owner's status bar ("" when it is over), and load progress.
    void notice(const QString &text);
    // Fetching rows for the grid failed after BuildColumns, as the user scrolled or rearranged.
    void errorOccurred(const QString &message);

protected:
    // Called for every column BuildColumns creates, before widths are settled; a derived frame
    // adjusts its columns here.
    virtual void ColumnCreated(GridColumn &column, const QString &fieldName);

private:
    void GroupingChanged();
    [[nodiscard]] int SuggestedWidth(int field) const;
    QAction *AddCommand(const char *name, const QString &caption, const QString &hint);

    Query *m_query = nullptr;
    std::unique_ptr<GridPrintReport> m_gridReport;
    GridExportCommand *m_exporter; // a child of the frame
    GridLayoutCommands *m_layouts; // a child of the grid control
    bool m_building = false; // inside BuildColumns
};

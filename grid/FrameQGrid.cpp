/*
 * Wraps a data grid in a frame that adds commands, stored layouts, printing and export. The owner
 * passes a query to SetDataSource() and then calls BuildColumns(), which makes the columns from
 * the query's fields, shows the rows and, outside grid mode, loads them all. In grid mode the
 * remaining rows are left unloaded. The mode is held by the checked state of GridGridMode, and
 * GridModeCheckBox is kept equal to it. While columns are being built, fetch failures are thrown
 * to the caller; at other times they go out through errorOccurred().
 */
#include "grid/FrameQGrid.h"

#include "grid/GridExportCommand.h"
#include "grid/GridFunctions.h"
#include "grid/GridLayoutCommands.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/printing/GridPrintReport.h"
#include "platform/printing/PrintPreview.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/OverrideCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QScopeGuard>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Limits for the columns BuildColumns() adds; a width set in ColumnCreated() is held to them too.
constexpr int kMinimumColumnWidth = 80;
constexpr int kMaximumColumnWidth = 200;

} // namespace

// The default layout file name is made from the owner's object name at this moment: an owner named
// "Orders" gives "Orders_grid.ini". An owner that gets its name later has to call
// SetLayoutFileName(). Without an owner the name starts empty.
TFrameQGrid::TFrameQGrid(QWidget *owner)
    : QFrame(owner)
    , cxGridFrameQGrid(new DataGridView(this))
    , GridModeCheckBox(new QCheckBox(QStringLiteral("Grid Mode"), this))
    , m_gridReport(std::make_unique<GridPrintReport>(cxGridFrameQGrid))
    , m_exporter(new GridExportCommand(*this))
    , m_layouts(new GridLayoutCommands(cxGridFrameQGrid,
                                       owner ? owner->objectName() + QStringLiteral("_grid.ini") : QString(), this))
{
    setObjectName(QStringLiteral("FrameQGrid"));
    cxGridFrameQGrid->setObjectName(QStringLiteral("cxGridFrameQGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGridFrameQGrid);
    GridModeCheckBox->hide(); // the main window shows its own

    GridExpandAll = AddCommand("GridExpandAll", QStringLiteral("Expand All"), QStringLiteral("Expand All"));
    GridCollapseAll = AddCommand("GridCollapseAll", QStringLiteral("Collapse All"), QStringLiteral("Collapse All"));
    GridGridMode = AddCommand("GridGridMode", QStringLiteral("Grid Mode"), QStringLiteral("Grid Mode"));
    GridExport = AddCommand("GridExport", QStringLiteral("Export..."), QStringLiteral("Export"));
    GridFindPanelVisible = AddCommand("GridFindPanelVisible", QStringLiteral("Find"), QStringLiteral("Find Panel"));
    GridFilterBoxVisible = AddCommand("GridFilterBoxVisible", QStringLiteral("Filter Box"), QStringLiteral("Filter Panel"));
    GridCustomize = AddCommand("GridCustomize", QStringLiteral("Customize..."), QStringLiteral("Customize"));
    GridReset = AddCommand("GridReset", QStringLiteral("Reset"), QStringLiteral("Reset"));
    GridPrint = AddCommand("GridPrint", QStringLiteral("&Print"), QStringLiteral("Print"));
    GridPrint->setStatusTip(QStringLiteral("Print"));
    GridLayoutOpen = AddCommand("GridLayoutOpen", QStringLiteral("Open..."), QString());
    GridLayoutSave = AddCommand("GridLayoutSave", QStringLiteral("Save"), QString());
    GridLayoutSaveAs = AddCommand("GridLayoutSaveAs", QStringLiteral("Save As..."), QString());
    GridLayoutReset = AddCommand("GridLayoutReset", QStringLiteral("Reset"), QString());
    GridExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    GridExport->setShortcutContext(Qt::WindowShortcut);
    // The grid-mode command applies its checked state; the owner's check box sets that state first.
    GridGridMode->setCheckable(true);
    GridFindPanelVisible->setCheckable(true);
    GridFilterBoxVisible->setCheckable(true);

    connect(GridExpandAll, &QAction::triggered, this, &TFrameQGrid::GridExpandAllExecute);
    connect(GridCollapseAll, &QAction::triggered, this, &TFrameQGrid::GridCollapseAllExecute);
    // If the owner checked the action and then triggers it, Qt first flips it to unchecked and
    // passes false, and setting !false restores the owner's choice. setChecked() emits toggled but
    // not triggered, so this handler does not start itself again.
    connect(GridGridMode, &QAction::triggered, this, [this](bool checked) {
        // Triggering flipped the checked state; the command applies the state its owner set.
        GridGridMode->setChecked(!checked);
        GridGridModeExecute();
    });
    connect(GridExport, &QAction::triggered, this, &TFrameQGrid::GridExportExecute);
    connect(GridFindPanelVisible, &QAction::triggered, this, &TFrameQGrid::GridFindPanelVisibleExecute);
    connect(GridFilterBoxVisible, &QAction::triggered, this, &TFrameQGrid::GridFilterBoxVisibleExecute);
    connect(GridCustomize, &QAction::triggered, this, &TFrameQGrid::GridCustomizeExecute);
    connect(GridReset, &QAction::triggered, this, &TFrameQGrid::GridResetExecute);
    connect(GridPrint, &QAction::triggered, this, &TFrameQGrid::GridPrintExecute);
    connect(GridLayoutOpen, &QAction::triggered, m_layouts, &GridLayoutCommands::OpenExecute);
    connect(GridLayoutSave, &QAction::triggered, m_layouts, &GridLayoutCommands::SaveExecute);
    connect(GridLayoutSaveAs, &QAction::triggered, m_layouts, &GridLayoutCommands::SaveAsExecute);
    connect(GridLayoutReset, &QAction::triggered, m_layouts, &GridLayoutCommands::ResetExecute);
    // The action must take over the state first, because GridGridModeExecute() reads the mode from
    // the action. It may also write another state back to the box when the user stops the load.
    connect(GridModeCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        GridGridMode->setChecked(checked);
        GridGridModeExecute();
    });

    // Ctrl+F shows the find panel on request, where it is available.
    auto *find = new QShortcut(QKeySequence::Find, cxGridFrameQGrid);
    // Works only while the grid or one of its child widgets has the focus.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (!cxGridFrameQGrid->isFindPanelAvailable())
            return;
        // Setting the check mark does not trigger the action, so the panel is shown by a separate
        // call. Pressing the keys again leaves the panel open instead of toggling it.
        GridFindPanelVisible->setChecked(true);
        cxGridFrameQGrid->setFindPanelVisible(true);
    });

    connect(cxGridFrameQGrid, &DataGridView::groupingChanged, this, &TFrameQGrid::GroupingChanged);
    connect(cxGridFrameQGrid, &DataGridView::notice, this, &TFrameQGrid::notice);
    connect(cxGridFrameQGrid, &DataGridView::fetchFailed, this, [this](const QString &message) {
        if (!m_building) // BuildColumns throws it instead
            Q_EMIT errorOccurred(message);
    });
    connect(cxGridFrameQGrid, &DataGridView::loadProgress, this, [this](qsizetype rows) {
        Q_EMIT notice(QStringLiteral("Loading rows... %1 (Esc cancels)").arg(QLocale().toString(static_cast<qlonglong>(rows))));
    });
    cxGridFrameQGrid->setGroupByBoxVisible(true);

    m_gridReport->setTitle(QStringLiteral("Grid"));
    m_gridReport->setReportCaption(QStringLiteral("Grid Report"));
    m_gridReport->setCreator(QStringLiteral("Trevanta"));
}

TFrameQGrid::~TFrameQGrid()
{
    // The grid and m_layouts are child objects and are deleted only after this body, so the layout
    // can still be read from them.
    SaveLayout();
}

bool TFrameQGrid::HasDefaultLayout() const
{
    return m_layouts->HasDefaultLayout();
}

void TFrameQGrid::SetLayoutFileName(const QString &fileName)
{
    m_layouts->SetLayoutFileName(fileName);
}

QString TFrameQGrid::LayoutFileName() const
{
    return m_layouts->LayoutFileName();
}

void TFrameQGrid::RestoreLayout()
{
    m_layouts->RestoreLayout();
}

void TFrameQGrid::SaveLayout()
{
    m_layouts->SaveLayout();
}

QAction *TFrameQGrid::AddCommand(const char *name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    // An action's shortcut works only once the action belongs to a widget; being the parent alone
    // is not enough.
    addAction(action);
    return action;
}

void TFrameQGrid::SetDataSource(Query *query)
{
    // Another query means the rows on show are no longer the right ones, so they are detached at
    // once. The same query leaves the grid untouched. New rows appear only with BuildColumns().
    if (m_query != query)
        cxGridFrameQGrid->setResultSet(nullptr);
    m_query = query;
}

void TFrameQGrid::Clear()
{
    DataGridView *grid = cxGridFrameQGrid;
    // Groups the removals into one update. m_query is kept, so BuildColumns() can fill the grid
    // again without another SetDataSource().
    grid->beginUpdate();
    grid->removeAllColumns();
    grid->clearGroupSummaries();
    grid->clearFooterSummaries();
    grid->setResultSet(nullptr);
    grid->endUpdate();
}

// Estimates a column width in pixels from the field's type and caption. It needs m_query to be set
// and open; BuildColumns() calls it only when there is a result set.
int TFrameQGrid::SuggestedWidth(int field) const
{
    const ResultSet *rows = m_query->resultSet();
    const Field &f = rows->fields().at(field);
    const QFontMetrics metrics = cxGridFrameQGrid->fontMetrics();
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    int chars = 20;
    switch (f.type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        chars = 11;
        break;
    case FieldType::Real:
    case FieldType::Decimal:
        chars = 16;
        break;
    case FieldType::Date:
        chars = 10;
        break;
    case FieldType::Time:
        chars = 12;
        break;
    case FieldType::DateTime:
        chars = 23;
        break;
    case FieldType::Text:
    case FieldType::Blob:
        // A text field without a known size is treated as 30 characters long.
        chars = f.size > 0 ? f.size : 30;
        break;
    }
    const QString caption = f.displayLabel.isEmpty() ? f.name : f.displayLabel;
    // The wider of content and caption wins, with content capped at 60 characters. With digits 7
    // pixels wide, an integer field needs 11 * 7 + 12 = 89; a caption of 100 pixels needs 124, so
    // 124 is returned. A text of size 200 counts as 60 characters and gives 432, which
    // BuildColumns() later cuts to its maximum.
    return std::max(std::min(chars, 60) * digit + 12, metrics.horizontalAdvance(caption) + 24);
}

// Leaves the column as it is. BuildColumns() passes each column by reference before adding it, so
// a change made here to its caption or width reaches the grid; minWidth is set only afterwards.
void TFrameQGrid::ColumnCreated(GridColumn &, const QString &)
{
}

void TFrameQGrid::BuildColumns()
{
    const OverrideCursor cursor(Qt::WaitCursor);
    // Runs on each way out, exceptions included, so m_building cannot stay set and silence later
    // fetch errors. The layout is restored here because it needs the columns to exist, and a
    // cancelled load gets its layout as well.
    const auto always = qScopeGuard([this] {
        m_building = false;
        if (!HasDefaultLayout())
            RestoreLayout();
    });
    m_building = true;

    DataGridView *grid = cxGridFrameQGrid;
    const bool gridMode = GridGridMode->isChecked();
    // Shares ownership, so the result stays alive until this method ends. It is null without a
    // query or a result, and the grid is then just emptied.
    const std::shared_ptr<ResultSet> rows = m_query ? m_query->sharedResultSet() : nullptr;
    grid->beginUpdate();
    try {
        grid->removeAllColumns();
        grid->setResultSet(rows);
        if (rows) {
            const QList<Field> &fields = rows->fields();
            for (int i = 0; i < fields.size(); ++i) {
                if (!fields[i].visible)
                    continue;
                GridColumn column;
                // Numbered by field, not by visible column: if field 1 is hidden, the names end in
                // Column0 and Column2, and showing it later does not rename the others.
                column.name = ViewName() + QStringLiteral("Column") + QString::number(i);
                column.fieldName = fields[i].name;
                column.caption = fields[i].displayLabel.isEmpty() ? fields[i].name : fields[i].displayLabel;
                column.width = SuggestedWidth(i);
                ColumnCreated(column, fields[i].name);
                column.minWidth = kMinimumColumnWidth;
                // Comes after ColumnCreated() so that its width is limited too: 50 becomes 80, 124
                // stays and 432 becomes 200.
                column.width = std::clamp(column.width, kMinimumColumnWidth, kMaximumColumnWidth);
                grid->addColumn(column);
                // The row count hangs on the first field, so a hidden first field means no count.
                // Grid mode gets none, as its rows need not all be loaded.
                if (i == 0 && !gridMode)
                    AddCountSummary(grid, column.name, fields[i].name);
            }
        }
    } catch (...) {
        // beginUpdate() needs its matching endUpdate() on this way out too, or the grid would stay
        // in its update state.
        grid->endUpdate();
        throw;
    }
    grid->endUpdate();
    grid->setFindPanelAvailable(!gridMode);
    // The first record has the focus, as the navigator shows.
    if (rows && grid->model()->rowCount() > 0)
        grid->tree()->setCurrentIndex(grid->model()->index(0, 0));

    // The view fetches as it lays itself out, so a fetch may fail before the load does: either
    // way the failure is the caller's to handle.
    const bool loaded = !rows || gridMode || rows->allFetched() || grid->loadAllRows(QStringLiteral("into the grid"));
    // Tested before loaded, so that a failed fetch is reported with its own error and not as a
    // cancelled load. The model keeps its error; a copy is thrown.
    if (const DataError *error = rows ? grid->model()->fetchError() : nullptr)
        throw DataError(*error);
    // The rows fetched so far stay in the grid. The kind Cancelled lets the caller tell this from
    // a real failure.
    if (!loaded) {
        const QLocale locale;
        throw DataError(QStringLiteral("Loading the grid was cancelled after %1 rows; the grid shows the rows loaded so far.")
                            .arg(locale.toString(static_cast<qlonglong>(rows->rowCount()))),
                        QString(), 0, DataError::Kind::Cancelled);
    }
}

void TFrameQGrid::GridGridModeExecute()
{
    const OverrideCursor cursor(Qt::BusyCursor);
    DataGridView *grid = cxGridFrameQGrid;
    const bool gridMode = GridGridMode->isChecked();
    // Leaving grid mode requires the complete result, so the remaining rows are loaded first.
    // Without a result set, or with one already complete, the mode changes at once.
    if (!gridMode && grid->resultSet() && !grid->resultSet()->allFetched()
        && !grid->loadAllRows(QStringLiteral("into the grid"))) {
        // The user stopped the load: the grid stays in grid mode.
        GridGridMode->setChecked(true);
    }
    {
        // Without the blocker, setChecked() would emit toggled, whose handler calls this method
        // again.
        const QSignalBlocker block(GridModeCheckBox);
        GridModeCheckBox->setChecked(GridGridMode->isChecked());
    }
    // Reads the action again instead of gridMode, because a stopped load may have changed it
    // above. The find panel is closed on each run, and its command is unchecked to match.
    grid->setFindPanelAvailable(!GridGridMode->isChecked());
    GridFindPanelVisible->setChecked(false);
    grid->setFindPanelVisible(false);
}

void TFrameQGrid::GroupingChanged()
{
    const bool grouped = cxGridFrameQGrid->isGrouped();
    if (grouped && GridGridMode->isChecked())
        GridGridModeExecute();
    // The command is disabled while the grid is grouped and comes back when the grouping is gone.
    GridGridMode->setEnabled(!grouped);
}

void TFrameQGrid::GridExpandAllExecute()
{
    cxGridFrameQGrid->expandAll();
}

void TFrameQGrid::GridCollapseAllExecute()
{
    cxGridFrameQGrid->collapseAll();
}

void TFrameQGrid::GridFindPanelVisibleExecute()
{
    cxGridFrameQGrid->setFindPanelVisible(GridFindPanelVisible->isChecked());
    // Reads back what the grid really did, so the check mark does not claim a panel that could not
    // be shown, for instance in grid mode.
    GridFindPanelVisible->setChecked(cxGridFrameQGrid->isFindPanelVisible());
}

void TFrameQGrid::GridFilterBoxVisibleExecute()
{
    // The action toggled its own checked state before this runs.
    const bool visible = GridFilterBoxVisible->isChecked();
    // The filter goes before its controls are hidden; otherwise rows would stay filtered out with
    // nothing on screen to show why.
    if (!visible)
        cxGridFrameQGrid->clearFilter();
    cxGridFrameQGrid->setFilterBoxVisible(visible);
    cxGridFrameQGrid->setFilterRowVisible(visible);
    cxGridFrameQGrid->setFilterOperatorsEnabled(visible);
}

void TFrameQGrid::GridCustomizeExecute()
{
    cxGridFrameQGrid->showCustomizationForm();
}

void TFrameQGrid::GridResetExecute()
{
    // Not the same as GridLayoutReset, which has the same caption but is connected to
    // ResetExecute().
    m_layouts->GridResetExecute();
}

void TFrameQGrid::GridPrintExecute()
{
    PrintPreview::exec(*m_gridReport, this);
}

void TFrameQGrid::GridExportExecute()
{
    m_exporter->Execute();
}

/*
 * Puts the module's registry rows into a grid and offers deletion of one row, a print preview and
 * two bulk commands. The rows live in the module's model; this page sets its columns and displays
 * it. Changes are asked of the module, and when the model is reset after a new read, the signal
 * leads back to FitColumns().
 */
#include "Setting/frames/SysTabGroup.h"

#include "Setting/frames/FrameControls.h"
#include "database/DMDatabase.h"
#include "database/maintenance/SysTabRegistry.h"
#include "platform/Exception.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/TablePrintReport.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ResultSetTableModel.h"
#include "platform/widgets/TableViewNavigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int kTableInformation = 1;

// The order matters: row_id has to stay first, because the constructor hides column 0 and
// DeleteRow() treats column 1 as the leftmost visible one.
QList<ResultSetTableModel::Column> SysTabColumns()
{
    return {
        {QStringLiteral("row_id"), QString()},
        {QStringLiteral("table_name"), QStringLiteral("TableName")},
        {QStringLiteral("object_name"), QStringLiteral("ObjectName")},
        {QStringLiteral("object_type"), QStringLiteral("ObjectType")},
        {QStringLiteral("last_modified"), QStringLiteral("LastModified")},
        {QStringLiteral("version"), QStringLiteral("Version")},
        {QStringLiteral("remarks"), QStringLiteral("Remarks")},
    };
}

QPushButton *NewButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Defined here because the header only forward-declares TablePrintReport, and the unique_ptr needs
// the complete type to delete it.
TSysTabGroup::~TSysTabGroup() = default;

TSysTabGroup::TSysTabGroup(TDMDatabase &module, QWidget *parent)
    : QWidget(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("GroupSysTab"));

    // Set before the grid is made, so that the row_id column is there to be hidden.
    module.SysTab().SysTabRows->setColumns(SysTabColumns());
    GridSysTab = FrameControls::NewRowGrid("GridSysTab", module.SysTab().DataSourceSysTab, this);
    GridSysTab->setColumnHidden(0, true);

    NavigatorSysTab = new TableViewNavigator(this);
    NavigatorSysTab->setObjectName(QStringLiteral("NavigatorSysTab"));
    NavigatorSysTab->setView(GridSysTab);
    NavigatorSysTab->Delete->show();
    NavigatorSysTab->PrintPreview->show();
    // The report works on the grid. As a member it is destroyed before the base class deletes the
    // child widgets, so it does not outlive the grid.
    m_report = std::make_unique<TablePrintReport>(GridSysTab);
    m_report->setTitle(QStringLiteral("SysTab"));

    ButtonDropTriggers = NewButton("ButtonDropTriggers", QStringLiteral("Drop Triggers"), this);
    ButtonDeleteTableInfo = NewButton("ButtonDeleteTableInfo", QStringLiteral("Delete Table Info"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonDropTriggers);
    buttons->addWidget(ButtonDeleteTableInfo);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GridSysTab, 1);
    layout->addWidget(NavigatorSysTab);
    layout->addLayout(buttons);

    // The registry is read at connect after the frame has been told of it, and again after each
    // change: the columns fit what was read.
    connect(GridSysTab->model(), &QAbstractItemModel::modelReset, this, &TSysTabGroup::FitColumns);
    connect(NavigatorSysTab, &TableViewNavigator::deleteRequested, this, &TSysTabGroup::DeleteRow);
    connect(NavigatorSysTab, &TableViewNavigator::printPreviewRequested, this,
            [this] { PrintPreview::exec(*m_report, this); });
    connect(ButtonDropTriggers, &QPushButton::clicked, this, &TSysTabGroup::ButtonDropTriggersClick);
    connect(ButtonDeleteTableInfo, &QPushButton::clicked, this, &TSysTabGroup::ButtonDeleteTableInfoClick);
}

void TSysTabGroup::FitColumns()
{
    GridSysTab->resizeColumnsToContents();
}

void TSysTabGroup::DeleteRow(int row)
{
    // Read before the deletion, since a model reset clears the current index. With no current cell
    // column() is -1, which becomes 1, as does the hidden column 0; column 3 stays 3.
    const int column = std::max(GridSysTab->currentIndex().column(), 1);
    try {
        m_module.SysTab().DeleteRow(row);
    } catch (const Exception &) {
        // Shown here so that the exception does not leave the slot; returning skips the move of
        // the current cell.
        Application::ShowException(std::current_exception());
        return;
    }
    // The registry has been read again: stay on the row that took the deleted one's place.
    const QAbstractItemModel *rows = GridSysTab->model();
    // When the last remaining row has gone there is no cell to make current.
    if (rows->rowCount() > 0) {
        // Clamped for a deletion at the end: removing row 4 of five leaves rows 0 to 3, so min(4,
        // 3) picks row 3, while removing row 2 stays on 2.
        GridSysTab->setCurrentIndex(rows->index(std::min(row, rows->rowCount() - 1), column));
    }
}

void TSysTabGroup::ButtonDropTriggersClick()
{
    m_module.DropAllTriggers();
    // Fits the columns directly, whether or not the module's work has reset the model.
    FitColumns();
}

void TSysTabGroup::ButtonDeleteTableInfoClick()
{
    // No fitting is needed here, as the modelReset connection does it once the rows are read
    // again.
    m_module.DeleteSysTabRows(kTableInformation);
}

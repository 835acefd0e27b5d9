#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class QTableView;
class TDMDatabase;
class TablePrintReport;
class TableViewNavigator;

// The settings frame's "SysTab" page: the registry table of the connected database in a read-only
// grid with a navigator that deletes the current row without a question, and the buttons that drop
// the sibling product's triggers and delete the table-information rows.
//
// Shows the registry of the module given at construction. Failures of the module's work are logged by the module; a row that cannot
// be deleted is shown in the standard error box.
class TSysTabGroup : public QWidget
{
    Q_OBJECT
public:
    TSysTabGroup(TDMDatabase &module, QWidget *parent);
    ~TSysTabGroup() override;

    void FitColumns();

    QTableView *GridSysTab = nullptr;
    TableViewNavigator *NavigatorSysTab = nullptr;
    QPushButton *ButtonDropTriggers = nullptr;
    QPushButton *ButtonDeleteTableInfo = nullptr;

private:
    void DeleteRow(int row);
    void ButtonDropTriggersClick();
    void ButtonDeleteTableInfoClick();

    TDMDatabase &m_module;
    std::unique_ptr<TablePrintReport> m_report; // the navigator's print preview, titled "SysTab"
};

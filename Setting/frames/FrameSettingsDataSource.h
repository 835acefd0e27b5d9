#pragma once

#include "Setting/frames/ActiveConnectionsQuery.h"
#include "Setting/frames/AutomaticBackupGroup.h"
#include "Setting/frames/ConnectionGroup.h"
#include "Setting/frames/ManualBackupGroup.h"
#include "Setting/frames/SysTabGroup.h"

#include <QWidget>

#include <memory>

class FolderNameEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QToolButton;
class ResultSetTableModel;
class TDMDatabase;
class TablePrintReport;
class TableViewNavigator;

// The panel on which the user sets up and inspects the data source: the connection settings with
// Connect and Disconnect, the connection options, the backup tools and the automatic backup
// schedule, information on the current connection, the server's active connections and the
// registry table. Its top group is a tab widget whose pages are the groups; a host
// hides or shows them with SetGroupVisible().
//
// Every check box writes its setting at once (nothing reaches the store before the record's next
// Save()); the connection texts reach the record at Connect and when the frame is destroyed,
// which also saves both records unless the application is terminating.
//
// While it exists the frame follows the driver switches, connects and disconnects of the database
// module it is given (its signals); the module outlives the frame.
class TFrameSettingsDataSource : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameSettingsDataSource(TDMDatabase &module, QWidget *parent = nullptr);
    ~TFrameSettingsDataSource() override;

    // Hides or shows a group: a page of the top group loses or regains its tab.
    void SetGroupVisible(QWidget *group, bool visible);
    [[nodiscard]] bool IsGroupVisible(QWidget *group) const;

    // Fills the connection controls and options from the records and sets the enabling.
    void ActionViewDataSourceConnectionExecute();
    // Fills the information labels and the active-connections grid while connected, empties them
    // otherwise. A question or the grid's statement that fails is logged and leaves its place empty.
    void ActionViewDataSourceInfoExecute();
    // Fills the automatic backup controls from the behaviour record, locks the schedule while the
    // database holds the backup event, and shows the group only to a user with DBA and resource
    // authority on a data source that can run the event. Also run when the Tools page is chosen.
    void ActionViewDataSourceToolsExecute();
    // Stores the connection controls in the record, saves it and runs the module's Connect, which
    // reports its own failures.
    void ActionDataSourceConnectExecute();
    void ActionDataSourceDisconnectExecute();
    // Shows the rows the driver of the record needs.
    void ActionDriverNameChangeExecute();
    void ActionOnConnectExecute();
    void ActionOnDisconnectExecute();

    QAction *ActionViewDataSourceConnection = nullptr;
    QAction *ActionViewDataSourceInfo = nullptr;
    QAction *ActionViewDataSourceTools = nullptr;
    QAction *ActionDataSourceConnect = nullptr;
    QAction *ActionDataSourceDisconnect = nullptr;
    QAction *ActionDriverNameChange = nullptr;
    QAction *ActionOnConnect = nullptr;
    QAction *ActionOnDisconnect = nullptr;

    // Groups. The pages of GroupTop: GroupConnection, GroupTools, GroupConfirmations, GroupInfo
    // (hidden until a host shows it), GroupActiveConnections, GroupSysTab.
    QTabWidget *GroupTop = nullptr;
    TConnectionGroup *GroupConnection = nullptr;
    QWidget *GroupConnectionProperties = nullptr;
    QGroupBox *GroupOptions = nullptr;
    QWidget *GroupTools = nullptr;
    TManualBackupGroup *GroupManualBackup = nullptr;
    TAutomaticBackupGroup *GroupAutomaticBackup = nullptr;
    QGroupBox *GroupEditorRefresh = nullptr;
    QWidget *GroupConfirmations = nullptr;
    QWidget *GroupInfo = nullptr;
    QWidget *GroupActiveConnections = nullptr;
    TSysTabGroup *GroupSysTab = nullptr;

    // Connection properties and options (the controls of GroupConnection).
    QComboBox *ComboBoxDriverName = nullptr;
    QComboBox *ComboBoxODBCDriver = nullptr;
    QLineEdit *EditDatabase = nullptr;
    QComboBox *EditDatabaseFile = nullptr; // editable, with the recent database files
    QToolButton *ButtonBrowseDatabaseFile = nullptr;
    QLineEdit *EditServer = nullptr;
    QLineEdit *EditHostName = nullptr;
    // Shows the values of its password pairs masked; ODBCAdvancedText() is what it stands for.
    QLineEdit *EditODBCAdvanced = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLineEdit *EditPassword = nullptr;
    QToolButton *ButtonConnect = nullptr;
    QToolButton *ButtonDisconnect = nullptr;

    QCheckBox *CheckBoxConnectOnStartup = nullptr;
    QCheckBox *CheckBoxAutoReconnect = nullptr;
    QCheckBox *CheckBoxPromptOnDisconnect = nullptr;
    QCheckBox *CheckBoxPingConnection = nullptr;
    QSpinBox *SpinEditPingInterval = nullptr;

    // Tools (the controls of GroupManualBackup and GroupAutomaticBackup) and confirmations.
    FolderNameEdit *EditBackupFolder = nullptr;
    QLineEdit *EditBackupCommandFileName = nullptr;
    QPushButton *ButtonBackup = nullptr;
    QPushButton *ButtonCopy = nullptr;
    QPushButton *ButtonTruncateLog = nullptr;
    QCheckBox *CheckBoxPromptForBackupOnDisconnect = nullptr;
    QPushButton *SwitchAutomaticBackup = nullptr;
    FolderNameEdit *EditAutomaticBackupFolder = nullptr;
    QTimeEdit *TimeEditStartTime = nullptr;
    QTimeEdit *TimeEditInterval = nullptr;
    QCheckBox *CheckBoxDaily = nullptr;
    QSpinBox *SpinEditRefreshInterval = nullptr;
    QCheckBox *CheckBoxRefreshEnabled = nullptr;
    QCheckBox *CheckBoxConfirmUpdate = nullptr;
    QCheckBox *CheckBoxConfirmDelete = nullptr;
    QCheckBox *CheckBoxConfirmInsert = nullptr;

    // Information on the current connection.
    QLabel *LabelDatabase = nullptr;
    QLabel *LabelFileName = nullptr;
    QLabel *LabelCurrentUser = nullptr;
    QLabel *LabelDriverName = nullptr;
    QLabel *LabelVersion = nullptr;
    QLabel *LabelParameters = nullptr;
    QLabel *LabelConnectionName = nullptr;
    QLabel *LabelConnectionFile = nullptr;
    QLabel *LabelConnectionID = nullptr;
    QLabel *LabelStarted = nullptr;
    QLabel *LabelServerType = nullptr;
    QLabel *LabelQueryFolder = nullptr;
    QLabel *LabelReportFolder = nullptr;

    QTableView *GridActiveConnections = nullptr;
    TableViewNavigator *NavigatorActiveConnections = nullptr;

    // The registry table (the controls of GroupSysTab).
    QTableView *GridSysTab = nullptr;
    TableViewNavigator *NavigatorSysTab = nullptr;
    QPushButton *ButtonDropTriggers = nullptr;
    QPushButton *ButtonDeleteTableInfo = nullptr;

protected:
    // Opens the query and report folders in the file manager on a click on their labels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    QWidget *CreateConnectionGroup();
    QWidget *CreateToolsGroup();
    QWidget *CreateConfirmationsGroup();
    QWidget *CreateInfoGroup();
    QWidget *CreateActiveConnectionsGroup();
    QWidget *CreateSysTabGroup();
    void FollowDatabaseModule();
    void ApplyBehaviourSettings();

    void CheckBoxRefreshEnabledClick(bool checked);
    void SetRefreshEditorEnabled(bool enabled);

    void FollowModuleCommands();
    void EnableWhileDisconnected();
    void FillInfoLabels();
    void ClearInfoLabels();
    void OpenActiveConnections();
    void CloseActiveConnections();

    TDMDatabase &m_module;
    ResultSetTableModel *m_activeConnectionsModel = nullptr;
    std::unique_ptr<TablePrintReport> m_activeConnectionsReport; // titled "Active Connection Properties"
    TActiveConnectionsQuery m_activeConnections;
    bool m_automaticBackupForDriver = true; // the driver's database can run the backup event
};

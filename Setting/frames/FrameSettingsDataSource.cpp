/*
 * Puts together the data source settings frame: tabs for the connection, tools, confirmations,
 * server information, active connections and SysTab, driven by QActions. User commands go from a
 * button through an action to the database module. The module's signals trigger other actions,
 * which refresh the tabs and the enabled states, so the frame shows what the module reports rather
 * than what was clicked. Settings live in two shared records, read during construction and saved
 * on connecting, on switching the editor refresh, and on destruction. The actions must exist
 * before the tabs, the tabs before the first refresh, and the module's signals are connected last.
 */
#include "Setting/frames/FrameSettingsDataSource.h"

#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "Setting/frames/AutomaticBackupGroup.h"
#include "Setting/frames/ConnectionGroup.h"
#include "Setting/frames/FrameControls.h"
#include "Setting/frames/ManualBackupGroup.h"
#include "Setting/frames/SysTabGroup.h"
#include "database/DMDatabase.h"
#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/TablePrintReport.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DisplayFormats.h"
#include "platform/widgets/FolderNameEdit.h"
#include "platform/widgets/ResultSetTableModel.h"
#include "platform/widgets/TableViewNavigator.h"
#include "system/DMSystem.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

using namespace FrameControls;

namespace {

const int kAlertImage = 103;
// Range of the refresh interval in milliseconds while refreshing is on. Off is stored as 0,
// outside this range.
const int kRefreshMinimum = 5000;
const int kRefreshMaximum = 60000;
const QString kEmpty = QStringLiteral("<Empty>");

// The text can be marked with the mouse, so a value can be copied from the information tab.
QLabel *NewInfoLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Puts the answer of a question about the server into a label; a failing question is logged
// and leaves the label empty, so one unanswered question does not hide the others.
void Answer(QLabel *label, const std::function<QString()> &question)
{
    // The question runs inside the try, so a failing query is caught here as well. Other kinds of
    // exception pass on to the caller.
    try {
        label->setText(question());
    } catch (const Exception &e) {
        Log().exception(e);
        label->clear();
    }
}

} // namespace

TFrameSettingsDataSource::TFrameSettingsDataSource(TDMDatabase &module, QWidget *parent)
    : QWidget(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("FrameSettingsDataSource"));
    // Must come first: the connection page hands the connect and disconnect actions to its
    // buttons, and the handler of the tab change triggers the Tools action.
    CreateActions();

    GroupTop = new QTabWidget(this);
    GroupTop->setObjectName(QStringLiteral("GroupTop"));
    GroupTop->addTab(CreateConnectionGroup(), QStringLiteral("Connection"));
    GroupTop->addTab(CreateToolsGroup(), QStringLiteral("Tools"));
    GroupTop->addTab(CreateConfirmationsGroup(), QStringLiteral("Confirmations"));
    GroupTop->addTab(CreateInfoGroup(), QStringLiteral("Information on Current Connection"));
    GroupTop->addTab(CreateActiveConnectionsGroup(), QStringLiteral("Active Connection Properties"));
    GroupTop->addTab(CreateSysTabGroup(), QStringLiteral("SysTab"));
    // Works on the tab, so it has to wait until the group has been added to GroupTop.
    SetGroupVisible(GroupInfo, false);
    // Connected after the tabs are added, because adding the first one already changes the current
    // tab. From then on, each switch to Tools shows the backup schedule afresh.
    connect(GroupTop, &QTabWidget::currentChanged, this, [this](int tab) {
        if (GroupTop->widget(tab) == GroupTools)
            ActionViewDataSourceTools->trigger();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupTop);

    // Needs all the tabs: showing the connection also shows or hides the backup groups on the
    // Tools page, and the information view works on the SysTab group.
    ActionViewDataSourceConnectionExecute();
    ActionViewDataSourceInfoExecute();
    ApplyBehaviourSettings();
    // Last, so that a frame whose construction failed never follows the module.
    FollowDatabaseModule();
}

// Last chance to keep what was typed without connecting. The controls can still be read, because
// Qt deletes child widgets later, in the base class destructor.
TFrameSettingsDataSource::~TFrameSettingsDataSource()
{
    // Nothing is stored or saved once the application is terminating.
    if (Application::IsTerminating())
        return;
    // An exception leaving a destructor would end the program, so a failed save is caught and
    // logged.
    try {
        GroupConnection->StoreControls();
        TVlFDConnectionSettings *connection = FDConnectionSettings();
        connection->PingInterval = SpinEditPingInterval->value();
        connection->Save();
        TVlDBSettings *behaviour = DBSettings();
        // While refreshing is off the editor holds 0, so this line stores the off state too.
        behaviour->EditorRefreshInterval = SpinEditRefreshInterval->value();
        behaviour->Save();
    } catch (const Exception &e) {
        // The settings store could not be opened; what was typed is lost, the record says why.
        Log().exception(e);
    }
}

void TFrameSettingsDataSource::CreateActions()
{
    // Creates an action owned by the frame and ties its trigger to one of the frame's methods.
    // Buttons, signals and code can then start the same method through the action.
    auto action = [this](const char *name, const QString &caption,
                         void (TFrameSettingsDataSource::*execute)()) {
        auto *command = new QAction(caption, this);
        command->setObjectName(QLatin1String(name));
        connect(command, &QAction::triggered, this, execute);
        return command;
    };
    ActionViewDataSourceConnection = action("ActionViewDataSourceConnection", QStringLiteral("Connection"),
                                            &TFrameSettingsDataSource::ActionViewDataSourceConnectionExecute);
    ActionViewDataSourceInfo = action("ActionViewDataSourceInfo", QStringLiteral("Info"),
                                      &TFrameSettingsDataSource::ActionViewDataSourceInfoExecute);
    ActionViewDataSourceTools = action("ActionViewDataSourceTools", QStringLiteral("Tools"),
                                       &TFrameSettingsDataSource::ActionViewDataSourceToolsExecute);
    ActionDataSourceConnect = action("ActionDataSourceConnect", QStringLiteral("Connect"),
                                     &TFrameSettingsDataSource::ActionDataSourceConnectExecute);
    ActionDataSourceDisconnect = action("ActionDataSourceDisconnect", QStringLiteral("Disconnect"),
                                        &TFrameSettingsDataSource::ActionDataSourceDisconnectExecute);
    ActionDriverNameChange = action("ActionDriverNameChange", QStringLiteral("DriverNameChange"),
                                    &TFrameSettingsDataSource::ActionDriverNameChangeExecute);
    ActionOnConnect = action("ActionOnConnect", QStringLiteral("OnConnect"),
                             &TFrameSettingsDataSource::ActionOnConnectExecute);
    ActionOnDisconnect = action("ActionOnDisconnect", QStringLiteral("OnDisconnect"),
                                &TFrameSettingsDataSource::ActionOnDisconnectExecute);
}

QWidget *TFrameSettingsDataSource::CreateConnectionGroup()
{
    // Created without a parent, like the other pages; addTab() takes ownership of it.
    GroupConnection = new TConnectionGroup(m_module, ActionDataSourceConnect, ActionDataSourceDisconnect);
    // The frame keeps its own pointers to the group's controls. They own nothing and are valid as
    // long as the group lives.
    GroupConnectionProperties = GroupConnection->GroupConnectionProperties;
    ComboBoxDriverName = GroupConnection->ComboBoxDriverName;
    ComboBoxODBCDriver = GroupConnection->ComboBoxODBCDriver;
    EditDatabase = GroupConnection->EditDatabase;
    EditDatabaseFile = GroupConnection->EditDatabaseFile;
    ButtonBrowseDatabaseFile = GroupConnection->ButtonBrowseDatabaseFile;
    EditServer = GroupConnection->EditServer;
    EditHostName = GroupConnection->EditHostName;
    EditODBCAdvanced = GroupConnection->EditODBCAdvanced;
    EditUserName = GroupConnection->EditUserName;
    EditPassword = GroupConnection->EditPassword;
    ButtonConnect = GroupConnection->ButtonConnect;
    ButtonDisconnect = GroupConnection->ButtonDisconnect;
    GroupOptions = GroupConnection->GroupOptions;
    CheckBoxConnectOnStartup = GroupConnection->CheckBoxConnectOnStartup;
    CheckBoxAutoReconnect = GroupConnection->CheckBoxAutoReconnect;
    CheckBoxPromptOnDisconnect = GroupConnection->CheckBoxPromptOnDisconnect;
    CheckBoxPingConnection = GroupConnection->CheckBoxPingConnection;
    SpinEditPingInterval = GroupConnection->SpinEditPingInterval;
    return GroupConnection;
}

QWidget *TFrameSettingsDataSource::CreateToolsGroup()
{
    GroupTools = new QWidget;
    GroupTools->setObjectName(QStringLiteral("GroupTools"));

    // The two backup groups build and own their controls; the frame again copies just the
    // pointers. The refresh controls are built here, since the frame handles them itself.
    GroupManualBackup = new TManualBackupGroup(m_module, GroupTools);
    EditBackupFolder = GroupManualBackup->EditBackupFolder;
    EditBackupCommandFileName = GroupManualBackup->EditBackupCommandFileName;
    ButtonBackup = GroupManualBackup->ButtonBackup;
    ButtonCopy = GroupManualBackup->ButtonCopy;
    ButtonTruncateLog = GroupManualBackup->ButtonTruncateLog;
    CheckBoxPromptForBackupOnDisconnect = GroupManualBackup->CheckBoxPromptForBackupOnDisconnect;

    GroupAutomaticBackup = new TAutomaticBackupGroup(m_module, GroupTools);
    SwitchAutomaticBackup = GroupAutomaticBackup->SwitchAutomaticBackup;
    EditAutomaticBackupFolder = GroupAutomaticBackup->EditAutomaticBackupFolder;
    TimeEditStartTime = GroupAutomaticBackup->TimeEditStartTime;
    TimeEditInterval = GroupAutomaticBackup->TimeEditInterval;
    CheckBoxDaily = GroupAutomaticBackup->CheckBoxDaily;

    GroupEditorRefresh = new QGroupBox(QStringLiteral("Automatic Editor refresh"), GroupTools);
    GroupEditorRefresh->setObjectName(QStringLiteral("GroupEditorRefresh"));
    SpinEditRefreshInterval =
        new PagedSpinBox(kRefreshMinimum, kRefreshMaximum, 100, 1000, 60000, GroupEditorRefresh);
    SpinEditRefreshInterval->setObjectName(QStringLiteral("SpinEditRefreshInterval"));
    CheckBoxRefreshEnabled =
        NewCheckBox("CheckBoxRefreshEnabled", QStringLiteral("Enabled"), GroupEditorRefresh);
    auto *refresh = new QHBoxLayout(GroupEditorRefresh);
    refresh->addWidget(new QLabel(QStringLiteral("Refresh interval:"), GroupEditorRefresh));
    refresh->addWidget(SpinEditRefreshInterval);
    refresh->addWidget(new QLabel(QStringLiteral("ms"), GroupEditorRefresh));
    refresh->addWidget(CheckBoxRefreshEnabled);
    refresh->addStretch(1);

    auto *layout = new QVBoxLayout(GroupTools);
    layout->addWidget(GroupManualBackup);
    layout->addWidget(GroupAutomaticBackup);
    layout->addWidget(GroupEditorRefresh);
    layout->addStretch(1);

    // Reacts to the user's click alone. ApplyBehaviourSettings() sets the box with setChecked(),
    // which does not start the handler and so saves nothing.
    connect(CheckBoxRefreshEnabled, &QCheckBox::clicked, this,
            &TFrameSettingsDataSource::CheckBoxRefreshEnabledClick);
    return GroupTools;
}

QWidget *TFrameSettingsDataSource::CreateConfirmationsGroup()
{
    GroupConfirmations = new QWidget;
    GroupConfirmations->setObjectName(QStringLiteral("GroupConfirmations"));
    CheckBoxConfirmUpdate = NewCheckBox("CheckBoxConfirmUpdate", QStringLiteral("Edit"), GroupConfirmations);
    CheckBoxConfirmDelete =
        NewCheckBox("CheckBoxConfirmDelete", QStringLiteral("Delete"), GroupConfirmations);
    CheckBoxConfirmInsert =
        NewCheckBox("CheckBoxConfirmInsert", QStringLiteral("Insert"), GroupConfirmations);
    auto *layout = new QVBoxLayout(GroupConfirmations);
    layout->addWidget(CheckBoxConfirmUpdate);
    layout->addWidget(CheckBoxConfirmDelete);
    layout->addWidget(CheckBoxConfirmInsert);
    layout->addStretch(1);
    // The three boxes change the record in memory. It reaches the store with the next save of the
    // behaviour settings, at the latest in the destructor unless the application is terminating.
    connect(CheckBoxConfirmUpdate, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->ConfirmUpdate = checked; });
    connect(CheckBoxConfirmDelete, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->ConfirmDelete = checked; });
    connect(CheckBoxConfirmInsert, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->ConfirmInsert = checked; });
    return GroupConfirmations;
}

QWidget *TFrameSettingsDataSource::CreateInfoGroup()
{
    GroupInfo = new QWidget;
    GroupInfo->setObjectName(QStringLiteral("GroupInfo"));
    auto *rows = new QFormLayout(GroupInfo);
    // Adds one captioned row and returns its label, which FillInfoLabels() fills and
    // ClearInfoLabels() empties.
    auto row = [&](const char *name, const QString &caption) {
        QLabel *label = NewInfoLabel(name, GroupInfo);
        rows->addRow(caption, label);
        return label;
    };
    LabelDatabase = row("LabelDatabase", QStringLiteral("Database:"));
    LabelFileName = row("LabelFileName", QStringLiteral("File name:"));
    LabelCurrentUser = row("LabelCurrentUser", QStringLiteral("Current user:"));
    LabelDriverName = row("LabelDriverName", QStringLiteral("Driver name:"));
    LabelVersion = row("LabelVersion", QStringLiteral("Version:"));
    LabelParameters = row("LabelParameters", QStringLiteral("Parameters:"));
    // The row is filled like the others but stays hidden.
    rows->setRowVisible(LabelParameters, false);
    LabelConnectionName = row("LabelConnectionName", QStringLiteral("Connection name:"));
    LabelConnectionFile = row("LabelConnectionFile", QStringLiteral("Connection file:"));
    LabelConnectionID = row("LabelConnectionID", QStringLiteral("Connection ID:"));
    LabelStarted = row("LabelStarted", QStringLiteral("Started:"));
    LabelServerType = row("LabelServerType", QStringLiteral("Server type:"));
    LabelQueryFolder = row("LabelQueryFolder", QStringLiteral("Query folder:"));
    LabelReportFolder = row("LabelReportFolder", QStringLiteral("Report folder:"));
    // These two labels act as links: the hand cursor shows it, and eventFilter() opens the folder
    // on a click.
    for (QLabel *folder : {LabelQueryFolder, LabelReportFolder}) {
        folder->setCursor(Qt::PointingHandCursor);
        folder->installEventFilter(this);
    }
    return GroupInfo;
}

QWidget *TFrameSettingsDataSource::CreateActiveConnectionsGroup()
{
    GroupActiveConnections = new QWidget;
    GroupActiveConnections->setObjectName(QStringLiteral("GroupActiveConnections"));
    m_activeConnectionsModel = new ResultSetTableModel(this);
    // The columns are set up front, so the grid has its headers even before a connection supplies
    // rows.
    m_activeConnectionsModel->setColumns(TActiveConnectionsQuery::Columns());
    GridActiveConnections = NewRowGrid("GridActiveConnections", m_activeConnectionsModel, GroupActiveConnections);
    NavigatorActiveConnections = new TableViewNavigator(GroupActiveConnections);
    NavigatorActiveConnections->setObjectName(QStringLiteral("NavigatorActiveConnections"));
    NavigatorActiveConnections->setView(GridActiveConnections);
    NavigatorActiveConnections->setInfoPanelVisible(false);
    NavigatorActiveConnections->PrintPreview->show();
    // The report works on the grid. As a member it is destroyed before the base class deletes the
    // grid, so it does not outlive it.
    m_activeConnectionsReport = std::make_unique<TablePrintReport>(GridActiveConnections);
    m_activeConnectionsReport->setTitle(QStringLiteral("Active Connection Properties"));
    connect(NavigatorActiveConnections, &TableViewNavigator::printPreviewRequested, this,
            [this] { PrintPreview::exec(*m_activeConnectionsReport, this); });
    auto *layout = new QVBoxLayout(GroupActiveConnections);
    layout->addWidget(GridActiveConnections);
    layout->addWidget(NavigatorActiveConnections);
    return GroupActiveConnections;
}

QWidget *TFrameSettingsDataSource::CreateSysTabGroup()
{
    GroupSysTab = new TSysTabGroup(m_module, nullptr);
    GridSysTab = GroupSysTab->GridSysTab;
    NavigatorSysTab = GroupSysTab->NavigatorSysTab;
    ButtonDropTriggers = GroupSysTab->ButtonDropTriggers;
    ButtonDeleteTableInfo = GroupSysTab->ButtonDeleteTableInfo;
    return GroupSysTab;
}

// Signals trigger actions rather than methods, so a module event takes the same path as a command.
// QAction::trigger() does nothing on a disabled action, so the connect, disconnect and driver
// change actions used here have to stay enabled.
void TFrameSettingsDataSource::FollowDatabaseModule()
{
    // Connections end with the frame.
    connect(&m_module, &TDMDatabase::DriverNameSwitched, ActionDriverNameChange, &QAction::trigger);
    connect(&m_module, &TDMDatabase::Connected, ActionOnConnect, &QAction::trigger);
    connect(&m_module, &TDMDatabase::Disconnected, ActionOnDisconnect, &QAction::trigger);
    // The buttons follow the module's commands also when the connection changes without those
    // signals (a connection given up after a loss).
    connect(&m_module, &TDMDatabase::CommandsChanged, this, &TFrameSettingsDataSource::FollowModuleCommands);
}

// Shows the behaviour record in the groups that use it. Setting the check boxes from code emits no
// click, so nothing is written back.
void TFrameSettingsDataSource::ApplyBehaviourSettings()
{
    const TVlDBSettings *behaviour = DBSettings();
    GroupConnection->ShowBehaviour();
    GroupManualBackup->ApplySettings();
    CheckBoxConfirmInsert->setChecked(behaviour->ConfirmInsert);
    CheckBoxConfirmUpdate->setChecked(behaviour->ConfirmUpdate);
    CheckBoxConfirmDelete->setChecked(behaviour->ConfirmDelete);
    // An interval of 0 means off. With 30000 stored, the editor gets the minimum 5000, is enabled
    // and shows 30000; with 0 stored, it shows 0 and is disabled.
    const bool refreshing = behaviour->EditorRefreshInterval != 0;
    SetRefreshEditorEnabled(refreshing);
    if (refreshing)
        SpinEditRefreshInterval->setValue(behaviour->EditorRefreshInterval);
    CheckBoxRefreshEnabled->setChecked(refreshing);
}

// ---- Groups ----------------------------------------------------------------------------------

void TFrameSettingsDataSource::SetGroupVisible(QWidget *group, bool visible)
{
    // indexOf() gives -1 for a widget that is no page of GroupTop, such as a group inside the
    // Tools page. Such a widget is shown or hidden itself, whereas a page goes through its tab.
    const int tab = GroupTop->indexOf(group);
    if (tab >= 0)
        GroupTop->setTabVisible(tab, visible);
    else
        group->setVisible(visible);
}

bool TFrameSettingsDataSource::IsGroupVisible(QWidget *group) const
{
    const int tab = GroupTop->indexOf(group);
    // isHidden() looks at the group's own state. isVisible() would also be false whenever a parent
    // is not on screen, for instance while another tab is open.
    return tab >= 0 ? GroupTop->isTabVisible(tab) : !group->isHidden();
}

// ---- Views -----------------------------------------------------------------------------------

void TFrameSettingsDataSource::ActionViewDataSourceConnectionExecute()
{
    // ShowSettings() suppresses the reaction to a driver change, so the rows for the shown driver
    // have to be set by the call that follows.
    GroupConnection->ShowSettings();
    ActionDriverNameChangeExecute();
    FollowModuleCommands();
    EnableWhileDisconnected();
}

void TFrameSettingsDataSource::ActionViewDataSourceInfoExecute()
{
    // The information tab and the active connections change together: both are filled while
    // connected and emptied otherwise, so no values of an ended connection remain.
    if (m_module.IsConnected()) {
        FillInfoLabels();
        OpenActiveConnections();
    } else {
        ClearInfoLabels();
        CloseActiveConnections();
    }
    GroupSysTab->FitColumns();
}

void TFrameSettingsDataSource::ActionViewDataSourceToolsExecute()
{
    GroupAutomaticBackup->ShowSchedule();
    // Automatic backup needs both authorities and a driver that supports it. For SQLite the group
    // stays hidden even if the user has both.
    const bool authorised = m_module.DBAAuthority && m_module.ResourceAuthority;
    GroupAutomaticBackup->setVisible(authorised && m_automaticBackupForDriver);
}

// Expects an open connection. Questions that may fail go through Answer(), each on its own, so a
// failed version query still leaves the user and the server type to be shown.
void TFrameSettingsDataSource::FillInfoLabels()
{
    TDMDatabase *module = &m_module;
    Answer(LabelDatabase, [module] { return module->GetServerName(); });
    Answer(LabelFileName, [module] { return module->GetDatabaseFileName(module->FDConnection1); });
    Answer(LabelCurrentUser, [module] { return module->GetCurrentUser(); });
    LabelDriverName->setText(module->GetDriverName());
    Answer(LabelVersion, [module] { return module->GetServerVersion(); });
    // Masked like the log: the parameters hold the password.
    LabelParameters->setText(module->FDConnection1.effectiveParams().loggableText());
    // A connection without a definition has an empty name, which is shown as <Empty> to tell it
    // from a label that was cleared.
    const QString definition = module->FDConnection1.connectionDefName();
    LabelConnectionName->setText(definition.isEmpty() ? kEmpty : definition);
    // Connection definitions are private to the process and never come from a file.
    LabelConnectionFile->setText(kEmpty);
    LabelConnectionFile->setToolTip(LabelConnectionFile->text());
    Answer(LabelConnectionID, [module] { return module->GetConnectionNumber(); });
    LabelStarted->setText(DisplayFormats::instance().formatDateLongTime(module->ConnectedAt));
    Answer(LabelServerType, [module] {
        return module->IsNetworkServer() ? QStringLiteral("Network") : QStringLiteral("Personal");
    });
    LabelQueryFolder->setText(module->GetSQLFolderName());
    LabelReportFolder->setText(module->GetReportsFolderName());
}

void TFrameSettingsDataSource::ClearInfoLabels()
{
    for (QLabel *label : {LabelDatabase, LabelFileName, LabelCurrentUser, LabelDriverName, LabelVersion,
                          LabelParameters, LabelConnectionName, LabelConnectionFile, LabelConnectionID,
                          LabelStarted, LabelServerType, LabelQueryFolder, LabelReportFolder})
        label->clear();
    // clear() empties the text but not the tooltip, which would otherwise survive the disconnect.
    LabelConnectionFile->setToolTip(QString());
}

void TFrameSettingsDataSource::OpenActiveConnections()
{
    try {
        m_activeConnections.Open(m_module.FDConnection1);
    } catch (const Exception &e) {
        // A data source without the procedure: the grid stays empty.
        Log().exception(e);
    }
    // Runs after a failed opening too, so the model always takes over the query's present state.
    // The columns are sized afterwards, once the rows are there.
    m_activeConnectionsModel->setResultSet(m_activeConnections.Rows());
    GridActiveConnections->resizeColumnsToContents();
}

void TFrameSettingsDataSource::CloseActiveConnections()
{
    // The model lets go of the rows before the query closes, so the grid cannot read from a closed
    // result.
    m_activeConnectionsModel->setResultSet(nullptr);
    m_activeConnections.Close();
}

// ---- Commands --------------------------------------------------------------------------------

void TFrameSettingsDataSource::ActionDataSourceConnectExecute()
{
    // The typed values must be in the record before the module connects. An exception while saving
    // leaves the method, and no connection is tried.
    GroupConnection->StoreControls();
    FDConnectionSettings()->Save();
    m_module.ActionDatabaseConnectExecute();
}

void TFrameSettingsDataSource::ActionDataSourceDisconnectExecute()
{
    // Nothing is refreshed here. The tabs follow when the module emits Disconnected, and the
    // buttons follow its commands.
    m_module.ActionDatabaseDisconnectExecute();
}

// Shows the rows and backup groups that suit the driver in the connection record. Everything
// starts as shown, and each case takes away what its kind of database does not use. It runs when
// the connection view is shown and whenever the module reports a driver switch.
void TFrameSettingsDataSource::ActionDriverNameChangeExecute()
{
    bool odbcDriver = true;
    bool database = true;
    bool databaseFile = true;
    bool server = true;
    bool manualBackup = true;
    bool automaticBackup = true;
    switch (DatabaseKindOf(FDConnectionSettings()->DriverID)) {
    // Keeps everything: ODBC driver, database, database file, server and both kinds of backup.
    case DatabaseKind::SQLAnywhere:
        break;
    // Leaves the ODBC driver and the server row with its user, password and ODBC Advanced; both
    // backup groups go.
    case DatabaseKind::MSSQL:
    case DatabaseKind::Other:
        database = databaseFile = manualBackup = automaticBackup = false;
        break;
    // Leaves just the database file and the manual backup.
    case DatabaseKind::SQLite:
        odbcDriver = database = server = automaticBackup = false;
        break;
    // With no known driver the rows stay as they were. The return comes before painting is
    // switched off, so it cannot leave the frame frozen.
    case DatabaseKind::None:
        return;
    }
    // Painting is held back until all rows and groups are set, so the page changes in one go
    // instead of row by row.
    setUpdatesEnabled(false);
    GroupConnection->ShowRows(odbcDriver, database, databaseFile, server);
    GroupManualBackup->setVisible(manualBackup);
    // Remembered for the Tools view, which combines it with the user's authorities when it sets
    // the group's visibility.
    m_automaticBackupForDriver = automaticBackup;
    GroupAutomaticBackup->setVisible(automaticBackup);
    setUpdatesEnabled(true);
}

// Runs when the module reports a connection. It shows the file the record now names, fills the
// information, locks the connection properties and updates the buttons.
void TFrameSettingsDataSource::ActionOnConnectExecute()
{
    GroupConnection->ShowDatabaseFile();
    ActionViewDataSourceInfoExecute();
    EnableWhileDisconnected();
    // The event lives in the connected database: the switch works while connected, as the Tools
    // view has it (not locked with the connection controls).
    SwitchAutomaticBackup->setEnabled(m_module.IsConnected());
    FollowModuleCommands();
}

void TFrameSettingsDataSource::ActionOnDisconnectExecute()
{
    // The state is asked again, so no alert appears if the module is connected by the time this
    // runs.
    if (!m_module.IsConnected())
        SystemModule()->ShowAlert(QString(), QStringLiteral("Disconnected"), kAlertImage);
    ActionViewDataSourceInfoExecute();
    EnableWhileDisconnected();
    // Draws the changed state at once instead of waiting for the event loop to return.
    repaint();
    FollowModuleCommands();
    SwitchAutomaticBackup->setEnabled(m_module.IsConnected());
}

// Copies the enabled state of the module's two actions to the frame's own. The buttons show those
// as their default actions, so they change along.
void TFrameSettingsDataSource::FollowModuleCommands()
{
    ActionDataSourceConnect->setEnabled(m_module.ActionDatabaseConnect->isEnabled());
    ActionDataSourceDisconnect->setEnabled(m_module.ActionDatabaseDisconnect->isEnabled());
}

// Despite the name it works both ways: connected locks the properties and the ping controls,
// disconnected frees them.
void TFrameSettingsDataSource::EnableWhileDisconnected()
{
    GroupConnection->SetEditable(!m_module.IsConnected());
}

// ---- Editors ---------------------------------------------------------------------------------

void TFrameSettingsDataSource::SetRefreshEditorEnabled(bool enabled)
{
    // Off is the value 0, below the editor's range while it is on.
    SpinEditRefreshInterval->setMinimum(enabled ? kRefreshMinimum : 0);
    // The minimum is lowered before the 0 is set, otherwise the editor would lift it to 5000.
    // Switching on raises the minimum again, which takes a shown 0 to 5000 by itself.
    if (!enabled)
        SpinEditRefreshInterval->setValue(0);
    SpinEditRefreshInterval->setEnabled(enabled);
}

// Keeps the editor and the record in step when the user switches refreshing.
void TFrameSettingsDataSource::CheckBoxRefreshEnabledClick(bool checked)
{
    TVlDBSettings *behaviour = DBSettings();
    SetRefreshEditorEnabled(checked);
    if (checked) {
        // A record that already holds an interval keeps it, and there is nothing to save.
        if (behaviour->EditorRefreshInterval != 0)
            return;
        // Switching on from 0 starts at the shortest interval: the editor and the record both get
        // 5000. An interval used before switching off, say 30000, is not brought back.
        SpinEditRefreshInterval->setValue(kRefreshMinimum);
        behaviour->EditorRefreshInterval = kRefreshMinimum;
    } else {
        // SetRefreshEditorEnabled() has just put 0 into the editor, so this stores 0, which means
        // off.
        behaviour->EditorRefreshInterval = SpinEditRefreshInterval->value();
    }
    behaviour->Save();
}

// Handles clicks on the two folder labels, where CreateInfoGroup() installed the filter. The event
// type is tested before the casts, so they are made only for a mouse event on one of those labels.
bool TFrameSettingsDataSource::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == LabelQueryFolder || watched == LabelReportFolder) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString folder = static_cast<QLabel *>(watched)->text();
        // While disconnected the labels are empty, and a click opens nothing.
        if (!folder.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        // The release is used up here, so the label does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "Setting/frames/FrameSettingsDataSource.h"

#include "Setting/frames/AutomaticBackupGroup.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/frames/ManualBackupGroup.h"
#include "Setting/OdbcAdvancedSecrets.h"
#include "Setting/frames/SysTabGroup.h"
#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "platform/Exception.h"
#include "platform/data/DriverManager.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/FolderNameEdit.h"
#include "platform/widgets/ResultSetTableModel.h"
#include "platform/widgets/TableViewNavigator.h"
#include "system/DMSystem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const int kAlertImage = 103;
const int kPingMinimum = 5000;
const int kPingMaximum = 600000;
const int kRefreshMinimum = 5000;
const int kRefreshMaximum = 60000;
const QString kEmpty = QStringLiteral("<Empty>");

// A number editor whose Page Up and Page Down move by a page of its own size rather than by ten
// single steps.
class PagedSpinBox : public QSpinBox
{
public:
    PagedSpinBox(int minimum, int maximum, int step, int page, int initial, QWidget *parent)
        : QSpinBox(parent)
        , m_pageSteps(page / step)
    {
        setRange(minimum, maximum);
        setSingleStep(step);
        setValue(initial);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            stepBy(event->key() == Qt::Key_PageUp ? m_pageSteps : -m_pageSteps);
            event->accept();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }

private:
    int m_pageSteps;
};

QLineEdit *NewEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox *NewCheckBox(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *NewInfoLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A row of widgets without margins, for a form row that holds more than one control; the
// widgets listed in `stretching` take the spare width, else a stretch at the end does.
QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets,
             std::initializer_list<QWidget *> stretching = {})
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(
            widget, std::find(stretching.begin(), stretching.end(), widget) != stretching.end() ? 1 : 0);
    if (stretching.size() == 0)
        layout->addStretch(1);
    return row;
}

// The system's short date and long time.
QString DateTimeText(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    const QLocale locale = QLocale::system();
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), QLocale::LongFormat);
}

// Puts the answer of a question about the server into a label; a failing question is logged
// and leaves the label empty, so one unanswered question does not hide the others.
void Answer(QLabel *label, const std::function<QString()> &question)
{
    try {
        label->setText(question());
    } catch (const Exception &e) {
        Log().exception(e);
        label->clear();
    }
}

} // namespace

TFrameSettingsDataSource::TFrameSettingsDataSource(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameSettingsDataSource"));
    CreateActions();

    GroupTop = new QTabWidget(this);
    GroupTop->setObjectName(QStringLiteral("GroupTop"));
    GroupTop->addTab(CreateConnectionGroup(), QStringLiteral("Connection"));
    GroupTop->addTab(CreateToolsGroup(), QStringLiteral("Tools"));
    GroupTop->addTab(CreateConfirmationsGroup(), QStringLiteral("Confirmations"));
    GroupTop->addTab(CreateInfoGroup(), QStringLiteral("Information on Current Connection"));
    GroupTop->addTab(CreateActiveConnectionsGroup(), QStringLiteral("Active Connection Properties"));
    GroupTop->addTab(CreateSysTabGroup(), QStringLiteral("SysTab"));
    SetGroupVisible(GroupInfo, false);
    connect(GroupTop, &QTabWidget::currentChanged, this, [this](int tab) {
        if (GroupTop->widget(tab) == GroupTools)
            ActionViewDataSourceTools->trigger();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupTop);

    ActionViewDataSourceConnectionExecute();
    ActionViewDataSourceInfoExecute();
    ApplyBehaviourSettings();
    // Last, so that a frame whose construction failed never follows the module.
    FollowDatabaseModule();
}

TFrameSettingsDataSource::~TFrameSettingsDataSource()
{
    m_activeConnectionsModel->setResultSet(nullptr);
    if (Application::IsTerminating())
        return;
    try {
        StoreConnectionControls();
        TVlFDConnectionSettings *connection = FDConnectionSettings();
        connection->PingInterval = SpinEditPingInterval->value();
        connection->Save();
        TVlDBSettings *behaviour = DBSettings();
        behaviour->EditorRefreshInterval = SpinEditRefreshInterval->value();
        behaviour->Save();
    } catch (const Exception &e) {
        // The settings store could not be opened; what was typed is lost, the record says why.
        Log().exception(e);
    }
}

void TFrameSettingsDataSource::CreateActions()
{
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
    GroupConnection = new QWidget;
    GroupConnection->setObjectName(QStringLiteral("GroupConnection"));

    GroupConnectionProperties = new QWidget(GroupConnection);
    GroupConnectionProperties->setObjectName(QStringLiteral("GroupConnectionProperties"));
    QWidget *properties = GroupConnectionProperties;
    ComboBoxDriverName = new QComboBox(properties);
    ComboBoxDriverName->setObjectName(QStringLiteral("ComboBoxDriverName"));
    ComboBoxDriverName->addItems(TDMDatabase::DriverNames());
    ComboBoxODBCDriver = new QComboBox(properties);
    ComboBoxODBCDriver->setObjectName(QStringLiteral("ComboBoxODBCDriver"));
    ComboBoxODBCDriver->addItems(DMDatabase ? DMDatabase->ODBCDriverNames()
                                            : DriverManager::instance().odbcDriverChoices());
    EditDatabase = NewEdit("EditDatabase", properties);
    EditDatabaseFile = new QComboBox(properties);
    EditDatabaseFile->setObjectName(QStringLiteral("EditDatabaseFile"));
    EditDatabaseFile->setEditable(true);
    EditDatabaseFile->setInsertPolicy(QComboBox::NoInsert);
    EditDatabaseFile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ButtonBrowseDatabaseFile = new QToolButton(properties);
    ButtonBrowseDatabaseFile->setObjectName(QStringLiteral("ButtonBrowseDatabaseFile"));
    ButtonBrowseDatabaseFile->setText(QStringLiteral("..."));
    m_databaseFileRow = Row(properties, {EditDatabaseFile, ButtonBrowseDatabaseFile}, {EditDatabaseFile});
    EditServer = NewEdit("EditServer", properties);
    EditHostName = NewEdit("EditHostName", properties);
    m_serverRow =
        Row(properties, {EditServer, new QLabel(QStringLiteral("Host name:"), properties), EditHostName},
            {EditServer, EditHostName});
    EditODBCAdvanced = NewEdit("EditODBCAdvanced", properties);
    // A password typed into it is masked as soon as the user leaves the edit.
    connect(EditODBCAdvanced, &QLineEdit::editingFinished, this, [this] { ShowODBCAdvanced(ODBCAdvancedText()); });
    EditUserName = NewEdit("EditUserName", properties);
    EditPassword = NewEdit("EditPassword", properties);
    EditPassword->setEchoMode(QLineEdit::Password);

    m_connectionRows = new QFormLayout(properties);
    m_connectionRows->setContentsMargins(0, 0, 0, 0);
    m_connectionRows->addRow(QStringLiteral("Database driver:"), ComboBoxDriverName);
    m_connectionRows->addRow(QStringLiteral("ODBC Driver:"), ComboBoxODBCDriver);
    m_connectionRows->addRow(QStringLiteral("Database:"), EditDatabase);
    m_connectionRows->addRow(QStringLiteral("File name:"), m_databaseFileRow);
    m_connectionRows->addRow(QStringLiteral("Server:"), m_serverRow);
    m_connectionRows->addRow(QStringLiteral("ODBC Advanced:"), EditODBCAdvanced);
    m_connectionRows->addRow(QStringLiteral("User name:"), EditUserName);
    m_connectionRows->addRow(QStringLiteral("Password:"), EditPassword);

    ButtonConnect = new QToolButton(GroupConnection);
    ButtonConnect->setObjectName(QStringLiteral("ButtonConnect"));
    ButtonConnect->setDefaultAction(ActionDataSourceConnect);
    ButtonDisconnect = new QToolButton(GroupConnection);
    ButtonDisconnect->setObjectName(QStringLiteral("ButtonDisconnect"));
    ButtonDisconnect->setDefaultAction(ActionDataSourceDisconnect);
    for (QToolButton *button : {ButtonConnect, ButtonDisconnect}) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(90);
    }

    GroupOptions = new QGroupBox(QStringLiteral("Options"), GroupConnection);
    GroupOptions->setObjectName(QStringLiteral("GroupOptions"));
    CheckBoxConnectOnStartup =
        NewCheckBox("CheckBoxConnectOnStartup",
                    QStringLiteral("Automatically connect when application starts"), GroupOptions);
    CheckBoxAutoReconnect =
        NewCheckBox("CheckBoxAutoReconnect", QStringLiteral("Automatically reconnect if connection is lost"),
                    GroupOptions);
    CheckBoxPromptOnDisconnect = NewCheckBox(
        "CheckBoxPromptOnDisconnect", QStringLiteral("Prompt user before disconnecting"), GroupOptions);
    CheckBoxPingConnection =
        NewCheckBox("CheckBoxPingConnection", QStringLiteral("Ping connection"), GroupOptions);
    SpinEditPingInterval = new PagedSpinBox(kPingMinimum, kPingMaximum, 1000, 5000, 60000, GroupOptions);
    SpinEditPingInterval->setObjectName(QStringLiteral("SpinEditPingInterval"));
    auto *options = new QVBoxLayout(GroupOptions);
    options->addWidget(CheckBoxConnectOnStartup);
    options->addWidget(CheckBoxAutoReconnect);
    options->addWidget(CheckBoxPromptOnDisconnect);
    options->addWidget(
        Row(GroupOptions, {CheckBoxPingConnection, new QLabel(QStringLiteral("Interval:"), GroupOptions),
                           SpinEditPingInterval, new QLabel(QStringLiteral("ms"), GroupOptions)}));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonConnect);
    buttons->addWidget(ButtonDisconnect);
    auto *layout = new QVBoxLayout(GroupConnection);
    layout->addWidget(GroupConnectionProperties);
    layout->addLayout(buttons);
    layout->addWidget(GroupOptions);
    layout->addStretch(1);

    connect(ComboBoxDriverName, &QComboBox::currentIndexChanged, this,
            &TFrameSettingsDataSource::ComboBoxDriverNameChange);
    connect(ComboBoxODBCDriver, &QComboBox::currentIndexChanged, this,
            &TFrameSettingsDataSource::ComboBoxODBCDriverChange);
    connect(ButtonBrowseDatabaseFile, &QToolButton::clicked, this,
            &TFrameSettingsDataSource::ButtonBrowseDatabaseFileClick);
    connect(CheckBoxConnectOnStartup, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->ConnectOnStartup = checked; });
    connect(CheckBoxAutoReconnect, &QCheckBox::clicked, this,
            [](bool checked) { FDConnectionSettings()->AutoReconnect = checked; });
    connect(CheckBoxPromptOnDisconnect, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->PromptOnDisconnect = checked; });
    connect(CheckBoxPingConnection, &QCheckBox::clicked, this,
            &TFrameSettingsDataSource::CheckBoxPingConnectionClick);
    return GroupConnection;
}

QWidget *TFrameSettingsDataSource::CreateToolsGroup()
{
    GroupTools = new QWidget;
    GroupTools->setObjectName(QStringLiteral("GroupTools"));

    GroupManualBackup = new TManualBackupGroup(DMDatabase, GroupTools);
    EditBackupFolder = GroupManualBackup->EditBackupFolder;
    EditBackupCommandFileName = GroupManualBackup->EditBackupCommandFileName;
    ButtonBackup = GroupManualBackup->ButtonBackup;
    ButtonCopy = GroupManualBackup->ButtonCopy;
    ButtonTruncateLog = GroupManualBackup->ButtonTruncateLog;
    CheckBoxPromptForBackupOnDisconnect = GroupManualBackup->CheckBoxPromptForBackupOnDisconnect;

    GroupAutomaticBackup = new TAutomaticBackupGroup(GroupTools);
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
    rows->setRowVisible(LabelParameters, false);
    LabelConnectionName = row("LabelConnectionName", QStringLiteral("Connection name:"));
    LabelConnectionFile = row("LabelConnectionFile", QStringLiteral("Connection file:"));
    LabelConnectionID = row("LabelConnectionID", QStringLiteral("Connection ID:"));
    LabelStarted = row("LabelStarted", QStringLiteral("Started:"));
    LabelServerType = row("LabelServerType", QStringLiteral("Server type:"));
    LabelQueryFolder = row("LabelQueryFolder", QStringLiteral("Query folder:"));
    LabelReportFolder = row("LabelReportFolder", QStringLiteral("Report folder:"));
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
    m_activeConnectionsModel->setColumns(TActiveConnectionsQuery::Columns());
    GridActiveConnections = new QTableView(GroupActiveConnections);
    GridActiveConnections->setObjectName(QStringLiteral("GridActiveConnections"));
    GridActiveConnections->setModel(m_activeConnectionsModel);
    GridActiveConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridActiveConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridActiveConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    GridActiveConnections->verticalHeader()->hide();
    NavigatorActiveConnections = new TableViewNavigator(GroupActiveConnections);
    NavigatorActiveConnections->setObjectName(QStringLiteral("NavigatorActiveConnections"));
    NavigatorActiveConnections->setView(GridActiveConnections);
    NavigatorActiveConnections->setInfoPanelVisible(false);
    NavigatorActiveConnections->PrintPreview->show();
    // Printing the grids is not offered yet: the button is there, disabled.
    NavigatorActiveConnections->PrintPreview->setEnabled(false);
    auto *layout = new QVBoxLayout(GroupActiveConnections);
    layout->addWidget(GridActiveConnections);
    layout->addWidget(NavigatorActiveConnections);
    return GroupActiveConnections;
}

QWidget *TFrameSettingsDataSource::CreateSysTabGroup()
{
    GroupSysTab = new TSysTabGroup(DMDatabase, nullptr);
    GridSysTab = GroupSysTab->GridSysTab;
    NavigatorSysTab = GroupSysTab->NavigatorSysTab;
    ButtonDropTriggers = GroupSysTab->ButtonDropTriggers;
    ButtonDeleteTableInfo = GroupSysTab->ButtonDeleteTableInfo;
    return GroupSysTab;
}

void TFrameSettingsDataSource::FollowDatabaseModule()
{
    if (!DMDatabase)
        return;
    // Connections end with the frame.
    connect(DMDatabase, &TDMDatabase::DriverNameSwitched, ActionDriverNameChange, &QAction::trigger);
    connect(DMDatabase, &TDMDatabase::Connected, ActionOnConnect, &QAction::trigger);
    connect(DMDatabase, &TDMDatabase::Disconnected, ActionOnDisconnect, &QAction::trigger);
    // The buttons follow the module's commands also when the connection changes without those
    // signals (a connection given up after a loss).
    connect(DMDatabase, &TDMDatabase::CommandsChanged, this, &TFrameSettingsDataSource::FollowModuleCommands);
}

void TFrameSettingsDataSource::ApplyBehaviourSettings()
{
    const TVlDBSettings *behaviour = DBSettings();
    CheckBoxConnectOnStartup->setChecked(behaviour->ConnectOnStartup);
    CheckBoxPromptOnDisconnect->setChecked(behaviour->PromptOnDisconnect);
    GroupManualBackup->ApplySettings();
    CheckBoxConfirmInsert->setChecked(behaviour->ConfirmInsert);
    CheckBoxConfirmUpdate->setChecked(behaviour->ConfirmUpdate);
    CheckBoxConfirmDelete->setChecked(behaviour->ConfirmDelete);
    const bool refreshing = behaviour->EditorRefreshInterval != 0;
    SetRefreshEditorEnabled(refreshing);
    if (refreshing)
        SpinEditRefreshInterval->setValue(behaviour->EditorRefreshInterval);
    CheckBoxRefreshEnabled->setChecked(refreshing);
}

// ---- Groups ----------------------------------------------------------------------------------

void TFrameSettingsDataSource::SetGroupVisible(QWidget *group, bool visible)
{
    const int tab = GroupTop->indexOf(group);
    if (tab >= 0)
        GroupTop->setTabVisible(tab, visible);
    else
        group->setVisible(visible);
}

bool TFrameSettingsDataSource::IsGroupVisible(QWidget *group) const
{
    const int tab = GroupTop->indexOf(group);
    return tab >= 0 ? GroupTop->isTabVisible(tab) : !group->isHidden();
}

// ---- Views -----------------------------------------------------------------------------------

void TFrameSettingsDataSource::ActionViewDataSourceConnectionExecute()
{
    const TVlFDConnectionSettings *settings = FDConnectionSettings();
    m_filling = true;
    ComboBoxDriverName->setCurrentIndex(ComboBoxDriverName->findText(settings->DriverID));
    ComboBoxODBCDriver->setCurrentIndex(ComboBoxODBCDriver->findText(settings->ODBCDriver));
    m_filling = false;
    FillRecentFiles();
    EditDatabase->setText(settings->Database);
    EditDatabaseFile->setEditText(settings->DatabaseFile);
    EditHostName->setText(settings->HostName);
    EditPassword->setText(settings->Password);
    EditServer->setText(settings->Server);
    EditUserName->setText(settings->User_Name);
    ShowODBCAdvanced(settings->ODBCAdvanced);
    CheckBoxAutoReconnect->setChecked(settings->AutoReconnect);
    CheckBoxPingConnection->setChecked(settings->PingConnection);
    SpinEditPingInterval->setValue(settings->PingInterval);
    ActionDriverNameChangeExecute();
    FollowModuleCommands();
    EnableWhileDisconnected();
}

void TFrameSettingsDataSource::ActionViewDataSourceInfoExecute()
{
    if (DMDatabase && DMDatabase->IsConnected()) {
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
    const bool authorised = DMDatabase && DMDatabase->DBAAuthority && DMDatabase->ResourceAuthority;
    GroupAutomaticBackup->setVisible(authorised && m_automaticBackupForDriver);
}

void TFrameSettingsDataSource::FillInfoLabels()
{
    TDMDatabase *module = DMDatabase;
    Answer(LabelDatabase, [module] { return module->GetServerName(); });
    Answer(LabelFileName, [module] { return module->GetDatabaseFileName(module->FDConnection1); });
    Answer(LabelCurrentUser, [module] { return module->GetCurrentUser(); });
    LabelDriverName->setText(module->GetDriverName());
    Answer(LabelVersion, [module] { return module->GetServerVersion(); });
    // Masked like the log: the parameters hold the password.
    LabelParameters->setText(module->FDConnection1.effectiveParams().loggableText());
    const QString definition = module->FDConnection1.connectionDefName();
    LabelConnectionName->setText(definition.isEmpty() ? kEmpty : definition);
    // Connection definitions are private to the process and never come from a file.
    LabelConnectionFile->setText(kEmpty);
    LabelConnectionFile->setToolTip(LabelConnectionFile->text());
    Answer(LabelConnectionID, [module] { return module->GetConnectionNumber(); });
    LabelStarted->setText(DateTimeText(module->ConnectedAt));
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
    LabelConnectionFile->setToolTip(QString());
}

void TFrameSettingsDataSource::OpenActiveConnections()
{
    m_activeConnectionsModel->setResultSet(nullptr);
    try {
        m_activeConnections.Open(DMDatabase->FDConnection1);
    } catch (const Exception &e) {
        // A data source without the procedure: the grid stays empty.
        Log().exception(e);
    }
    m_activeConnectionsModel->setResultSet(m_activeConnections.Rows());
    GridActiveConnections->resizeColumnsToContents();
}

void TFrameSettingsDataSource::CloseActiveConnections()
{
    m_activeConnectionsModel->setResultSet(nullptr);
    m_activeConnections.Close();
}

QString TFrameSettingsDataSource::ODBCAdvancedText() const
{
    return OdbcAdvancedSecrets::Unmasked(EditODBCAdvanced->text(), m_odbcAdvanced);
}

void TFrameSettingsDataSource::ShowODBCAdvanced(const QString &text)
{
    m_odbcAdvanced = text;
    const QString masked = OdbcAdvancedSecrets::Masked(text);
    if (EditODBCAdvanced->text() != masked)
        EditODBCAdvanced->setText(masked);
}

// ---- Commands --------------------------------------------------------------------------------

void TFrameSettingsDataSource::StoreConnectionControls()
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->DriverID = ComboBoxDriverName->currentText();
    settings->ODBCDriver = ComboBoxODBCDriver->currentText();
    settings->Database = EditDatabase->text();
    settings->DatabaseFile = EditDatabaseFile->currentText();
    settings->HostName = EditHostName->text();
    settings->Password = EditPassword->text();
    settings->Server = EditServer->text();
    settings->User_Name = EditUserName->text();
    settings->ODBCAdvanced = ODBCAdvancedText();
}

void TFrameSettingsDataSource::ActionDataSourceConnectExecute()
{
    StoreConnectionControls();
    FDConnectionSettings()->Save();
    // Without a module Connect is disabled; the main window creates the module before any frame.
    if (DMDatabase)
        DMDatabase->ActionDatabaseConnectExecute();
}

void TFrameSettingsDataSource::ActionDataSourceDisconnectExecute()
{
    if (DMDatabase)
        DMDatabase->ActionDatabaseDisconnectExecute();
}

void TFrameSettingsDataSource::ActionDriverNameChangeExecute()
{
    bool odbcDriver = true;
    bool database = true;
    bool databaseFile = true;
    bool server = true;
    bool manualBackup = true;
    bool automaticBackup = true;
    switch (DatabaseKindOf(FDConnectionSettings()->DriverID)) {
    case DatabaseKind::SQLAnywhere:
        break;
    case DatabaseKind::MSSQL:
    case DatabaseKind::Other:
        database = databaseFile = manualBackup = automaticBackup = false;
        break;
    case DatabaseKind::SQLite:
        odbcDriver = database = server = automaticBackup = false;
        break;
    case DatabaseKind::None:
        return;
    }
    setUpdatesEnabled(false);
    m_connectionRows->setRowVisible(ComboBoxODBCDriver, odbcDriver);
    m_connectionRows->setRowVisible(EditDatabase, database);
    m_connectionRows->setRowVisible(m_databaseFileRow, databaseFile);
    for (QWidget *row : {m_serverRow, static_cast<QWidget *>(EditODBCAdvanced),
                         static_cast<QWidget *>(EditUserName), static_cast<QWidget *>(EditPassword)})
        m_connectionRows->setRowVisible(row, server);
    GroupManualBackup->setVisible(manualBackup);
    m_automaticBackupForDriver = automaticBackup;
    GroupAutomaticBackup->setVisible(automaticBackup);
    setUpdatesEnabled(true);
}

void TFrameSettingsDataSource::ActionOnConnectExecute()
{
    FillRecentFiles();
    EditDatabaseFile->setEditText(FDConnectionSettings()->DatabaseFile);
    ActionViewDataSourceInfoExecute();
    EnableWhileDisconnected();
    // The event lives in the connected database: the switch works while connected, as the Tools
    // view has it (not locked with the connection controls).
    SwitchAutomaticBackup->setEnabled(DMDatabase && DMDatabase->IsConnected());
    FollowModuleCommands();
}

void TFrameSettingsDataSource::ActionOnDisconnectExecute()
{
    if (!DMDatabase || !DMDatabase->IsConnected())
        SystemModule()->ShowAlert(QString(), QStringLiteral("Disconnected"), kAlertImage);
    ActionViewDataSourceInfoExecute();
    EnableWhileDisconnected();
    repaint();
    FollowModuleCommands();
    SwitchAutomaticBackup->setEnabled(DMDatabase && DMDatabase->IsConnected());
}

void TFrameSettingsDataSource::FollowModuleCommands()
{
    ActionDataSourceConnect->setEnabled(DMDatabase && DMDatabase->ActionDatabaseConnect->isEnabled());
    ActionDataSourceDisconnect->setEnabled(DMDatabase && DMDatabase->ActionDatabaseDisconnect->isEnabled());
}

void TFrameSettingsDataSource::EnableWhileDisconnected()
{
    const bool disconnected = !DMDatabase || !DMDatabase->IsConnected();
    GroupConnectionProperties->setEnabled(disconnected);
    CheckBoxPingConnection->setEnabled(disconnected);
    SpinEditPingInterval->setEnabled(disconnected);
}

// ---- Editors ---------------------------------------------------------------------------------

void TFrameSettingsDataSource::ComboBoxDriverNameChange()
{
    if (m_filling)
        return;
    const QString driver = ComboBoxDriverName->currentText();
    if (DMDatabase) {
        DMDatabase->DriverNameChanged(driver);
    } else {
        FDConnectionSettings()->DriverID = driver;
        ActionDriverNameChangeExecute();
    }
    FillRecentFiles();
    ComboBoxODBCDriver->setCurrentIndex(-1);
}

void TFrameSettingsDataSource::ComboBoxODBCDriverChange()
{
    if (m_filling)
        return;
    const QString driver =
        ComboBoxODBCDriver->currentIndex() < 0 ? QString() : ComboBoxODBCDriver->currentText();
    if (DMDatabase)
        DMDatabase->ODBCDriverChanged(driver);
    else
        FDConnectionSettings()->ODBCDriver = driver;
}

void TFrameSettingsDataSource::FillRecentFiles()
{
    const QSignalBlocker blocker(EditDatabaseFile);
    const QString text = EditDatabaseFile->currentText();
    EditDatabaseFile->clear();
    if (DMDatabase)
        EditDatabaseFile->addItems(DMDatabase->RecentDatabaseFiles());
    EditDatabaseFile->setEditText(text);
}

void TFrameSettingsDataSource::ButtonBrowseDatabaseFileClick()
{
    const QString text = EditDatabaseFile->currentText();
    const QString folder = text.isEmpty() ? QDir::homePath() : QFileInfo(text).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("All files (*)"));
    if (path.isEmpty())
        return;
    if (DMDatabase) {
        DMDatabase->DatabaseFileChosen(path);
        FillRecentFiles();
    }
    EditDatabaseFile->setEditText(path);
}

void TFrameSettingsDataSource::CheckBoxPingConnectionClick(bool checked)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->PingConnection = checked;
    settings->PingInterval = SpinEditPingInterval->value();
    if (DMDatabase)
        DMDatabase->SetPingEnabled(checked);
}

void TFrameSettingsDataSource::SetRefreshEditorEnabled(bool enabled)
{
    // Off is the value 0, below the editor's range while it is on.
    SpinEditRefreshInterval->setMinimum(enabled ? kRefreshMinimum : 0);
    if (!enabled)
        SpinEditRefreshInterval->setValue(0);
    SpinEditRefreshInterval->setEnabled(enabled);
}

void TFrameSettingsDataSource::CheckBoxRefreshEnabledClick(bool checked)
{
    TVlDBSettings *behaviour = DBSettings();
    SetRefreshEditorEnabled(checked);
    if (checked) {
        if (behaviour->EditorRefreshInterval != 0)
            return;
        SpinEditRefreshInterval->setValue(kRefreshMinimum);
        behaviour->EditorRefreshInterval = kRefreshMinimum;
    } else {
        behaviour->EditorRefreshInterval = SpinEditRefreshInterval->value();
    }
    behaviour->Save();
}

bool TFrameSettingsDataSource::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == LabelQueryFolder || watched == LabelReportFolder) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString folder = static_cast<QLabel *>(watched)->text();
        if (!folder.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Builds the connection page and moves values between its controls and two settings records,
 * FDConnectionSettings() and DBSettings(). ShowSettings() and ShowBehaviour() carry the records
 * into the controls, and StoreControls() carries the connection properties back. Option check
 * boxes write their own setting when clicked. Driver and file choices go to the database module,
 * whose list of recent files is then read again. The ODBC Advanced text exists twice, masked in
 * the edit and real in m_odbcAdvanced, so it is read and written only through ODBCAdvancedText()
 * and ShowODBCAdvanced().
 */
#include "Setting/frames/ConnectionGroup.h"

#include "Setting/FDConnectionSettings.h"
#include "Setting/OdbcAdvancedSecrets.h"
#include "Setting/VlDBSettings.h"
#include "Setting/frames/FrameControls.h"
#include "database/DMDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FrameControls;

namespace {

// Limits of the ping interval in milliseconds. The spin box clamps to them, so a stored interval
// of 1000 is shown as 5000.
const int kPingMinimum = 5000;
const int kPingMaximum = 600000;

} // namespace

// CreateProperties() and CreateOptions() must both run before the layout is put together, because
// they create the two widgets it takes in. The two actions belong to the caller; the buttons only
// display them.
TConnectionGroup::TConnectionGroup(TDMDatabase &module, QAction *connect, QAction *disconnect, QWidget *parent)
    : QWidget(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("GroupConnection"));
    CreateProperties();

    ButtonConnect = new QToolButton(this);
    ButtonConnect->setObjectName(QStringLiteral("ButtonConnect"));
    // The default action gives the button its text, its enabled state and its click, so enabling
    // or disabling the action is enough to switch the button.
    ButtonConnect->setDefaultAction(connect);
    ButtonDisconnect = new QToolButton(this);
    ButtonDisconnect->setObjectName(QStringLiteral("ButtonDisconnect"));
    ButtonDisconnect->setDefaultAction(disconnect);
    for (QToolButton *button : {ButtonConnect, ButtonDisconnect}) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(90);
    }

    CreateOptions();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonConnect);
    buttons->addWidget(ButtonDisconnect);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupConnectionProperties);
    layout->addLayout(buttons);
    layout->addWidget(GroupOptions);
    layout->addStretch(1);
}

// Creates the editors first, then the form rows, and connects the driver choosers last. An editor
// that shares its row with other controls is placed in a container made by Row(), and that
// container becomes the form's field.
void TConnectionGroup::CreateProperties()
{
    GroupConnectionProperties = new QWidget(this);
    GroupConnectionProperties->setObjectName(QStringLiteral("GroupConnectionProperties"));
    QWidget *properties = GroupConnectionProperties;
    ComboBoxDriverName = new QComboBox(properties);
    ComboBoxDriverName->setObjectName(QStringLiteral("ComboBoxDriverName"));
    ComboBoxDriverName->addItems(TDMDatabase::DriverNames());
    ComboBoxODBCDriver = new QComboBox(properties);
    ComboBoxODBCDriver->setObjectName(QStringLiteral("ComboBoxODBCDriver"));
    ComboBoxODBCDriver->addItems(m_module.ODBCDriverNames());
    EditDatabase = NewEdit("EditDatabase", properties);
    EditDatabaseFile = new QComboBox(properties);
    EditDatabaseFile->setObjectName(QStringLiteral("EditDatabaseFile"));
    EditDatabaseFile->setEditable(true);
    // Pressing Return on a typed name adds nothing to the list, which holds just what the module
    // gives FillRecentFiles().
    EditDatabaseFile->setInsertPolicy(QComboBox::NoInsert);
    // Keeps a long path in the list from widening the whole page.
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

    m_rows = new QFormLayout(properties);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->addRow(QStringLiteral("Database driver:"), ComboBoxDriverName);
    m_rows->addRow(QStringLiteral("ODBC Driver:"), ComboBoxODBCDriver);
    m_rows->addRow(QStringLiteral("Database:"), EditDatabase);
    m_rows->addRow(QStringLiteral("File name:"), m_databaseFileRow);
    m_rows->addRow(QStringLiteral("Server:"), m_serverRow);
    m_rows->addRow(QStringLiteral("ODBC Advanced:"), EditODBCAdvanced);
    m_rows->addRow(QStringLiteral("User name:"), EditUserName);
    m_rows->addRow(QStringLiteral("Password:"), EditPassword);

    // Connected after the lists are filled: the first item added to an empty combo box moves its
    // index from -1 to 0, which would otherwise reach the module as a driver change by the user.
    connect(ComboBoxDriverName, &QComboBox::currentIndexChanged, this, &TConnectionGroup::ComboBoxDriverNameChange);
    connect(ComboBoxODBCDriver, &QComboBox::currentIndexChanged, this, &TConnectionGroup::ComboBoxODBCDriverChange);
    connect(ButtonBrowseDatabaseFile, &QToolButton::clicked, this, &TConnectionGroup::ButtonBrowseDatabaseFileClick);
}

void TConnectionGroup::CreateOptions()
{
    GroupOptions = new QGroupBox(QStringLiteral("Options"), this);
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
    // Single steps are 1000 ms and a page is 5000 ms, so Page Up takes 60000 to 65000.
    SpinEditPingInterval = new PagedSpinBox(kPingMinimum, kPingMaximum, 1000, 5000, 60000, GroupOptions);
    SpinEditPingInterval->setObjectName(QStringLiteral("SpinEditPingInterval"));
    auto *options = new QVBoxLayout(GroupOptions);
    options->addWidget(CheckBoxConnectOnStartup);
    options->addWidget(CheckBoxAutoReconnect);
    options->addWidget(CheckBoxPromptOnDisconnect);
    options->addWidget(
        Row(GroupOptions, {CheckBoxPingConnection, new QLabel(QStringLiteral("Interval:"), GroupOptions),
                           SpinEditPingInterval, new QLabel(QStringLiteral("ms"), GroupOptions)}));

    // The check boxes use clicked, which setChecked() does not emit, so showing the settings never
    // writes them back. The handlers change just the record in memory; saving is left to the
    // frame.
    connect(CheckBoxConnectOnStartup, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->ConnectOnStartup = checked; });
    connect(CheckBoxAutoReconnect, &QCheckBox::clicked, this,
            [](bool checked) { FDConnectionSettings()->AutoReconnect = checked; });
    connect(CheckBoxPromptOnDisconnect, &QCheckBox::clicked, this,
            [](bool checked) { DBSettings()->PromptOnDisconnect = checked; });
    connect(CheckBoxPingConnection, &QCheckBox::clicked, this, &TConnectionGroup::CheckBoxPingConnectionClick);
}

// Can be called again at any time to put the record's values back, which discards what was typed
// and not stored.
void TConnectionGroup::ShowSettings()
{
    const TVlFDConnectionSettings *settings = FDConnectionSettings();
    // Setting the indexes emits currentIndexChanged. With m_filling on, both handlers return at
    // once, so showing a stored driver is not reported as a new choice. A name missing from the
    // list gives -1, which leaves nothing chosen.
    m_filling = true;
    ComboBoxDriverName->setCurrentIndex(ComboBoxDriverName->findText(settings->DriverID));
    ComboBoxODBCDriver->setCurrentIndex(ComboBoxODBCDriver->findText(settings->ODBCDriver));
    m_filling = false;
    // Comes before the file name is set, since FillRecentFiles() keeps the text it finds in the
    // edit.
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
}

void TConnectionGroup::ShowBehaviour()
{
    const TVlDBSettings *behaviour = DBSettings();
    CheckBoxConnectOnStartup->setChecked(behaviour->ConnectOnStartup);
    CheckBoxPromptOnDisconnect->setChecked(behaviour->PromptOnDisconnect);
}

void TConnectionGroup::ShowRows(bool odbcDriver, bool database, bool databaseFile, bool server)
{
    // The form finds a row by its field widget. For the file and server rows that is the
    // container, not the editor inside it.
    m_rows->setRowVisible(ComboBoxODBCDriver, odbcDriver);
    m_rows->setRowVisible(EditDatabase, database);
    m_rows->setRowVisible(m_databaseFileRow, databaseFile);
    for (QWidget *row : {m_serverRow, static_cast<QWidget *>(EditODBCAdvanced),
                         static_cast<QWidget *>(EditUserName), static_cast<QWidget *>(EditPassword)})
        m_rows->setRowVisible(row, server);
}

// The ping interval is not stored here; CheckBoxPingConnectionClick() and the frame's destructor
// write it.
void TConnectionGroup::StoreControls()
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
    // Taking the edit's own text would put the mask into the record in place of the password.
    settings->ODBCAdvanced = ODBCAdvancedText();
}

// The check boxes for startup, reconnecting and the disconnect prompt are left out, so they stay
// usable while connected.
void TConnectionGroup::SetEditable(bool editable)
{
    GroupConnectionProperties->setEnabled(editable);
    CheckBoxPingConnection->setEnabled(editable);
    SpinEditPingInterval->setEnabled(editable);
}

void TConnectionGroup::ShowDatabaseFile()
{
    FillRecentFiles();
    EditDatabaseFile->setEditText(FDConnectionSettings()->DatabaseFile);
}

QString TConnectionGroup::ODBCAdvancedText() const
{
    // The edit alone cannot give back a masked value, so the last real text goes along with it.
    // This works only while m_odbcAdvanced belongs to what the edit shows.
    return OdbcAdvancedSecrets::Unmasked(EditODBCAdvanced->text(), m_odbcAdvanced);
}

void TConnectionGroup::ShowODBCAdvanced(const QString &text)
{
    m_odbcAdvanced = text;
    const QString masked = OdbcAdvancedSecrets::Masked(text);
    // Skipping an equal text keeps the cursor and the undo history, which setText() would reset
    // each time the user leaves the edit.
    if (EditODBCAdvanced->text() != masked)
        EditODBCAdvanced->setText(masked);
}

// Does not touch the rows: the frame sets them when the module emits DriverNameSwitched. The
// recent files are read again after the module has been told of the new driver.
void TConnectionGroup::ComboBoxDriverNameChange()
{
    if (m_filling)
        return;
    m_module.DriverNameChanged(ComboBoxDriverName->currentText());
    FillRecentFiles();
    // The ODBC driver stays chosen: a driver without one hides its row, and coming back to a
    // driver that has one finds it as the user left it.
}

void TConnectionGroup::ComboBoxODBCDriverChange()
{
    if (m_filling)
        return;
    m_module.ODBCDriverChanged(ComboBoxODBCDriver->currentIndex() < 0 ? QString() : ComboBoxODBCDriver->currentText());
}

void TConnectionGroup::FillRecentFiles()
{
    // Clearing and refilling changes the current item, and the blocker keeps those changes from
    // being signalled as a choice.
    const QSignalBlocker blocker(EditDatabaseFile);
    // The typed name is saved and put back, because the first item added to the emptied list
    // becomes current and would replace it in the edit.
    const QString text = EditDatabaseFile->currentText();
    EditDatabaseFile->clear();
    EditDatabaseFile->addItems(m_module.RecentDatabaseFiles());
    EditDatabaseFile->setEditText(text);
}

void TConnectionGroup::ButtonBrowseDatabaseFileClick()
{
    const QString text = EditDatabaseFile->currentText();
    // The dialog opens in the folder of the present file: /data/main.db gives /data. A bare name
    // is resolved against the working directory, and an empty edit leads to the home folder.
    const QString folder = text.isEmpty() ? QDir::homePath() : QFileInfo(text).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("All files (*)"));
    // An empty path means the dialog was cancelled; the edit and the module keep what they had.
    if (path.isEmpty())
        return;
    // The module is told first so that the refill shows its list as it is after the choice. The
    // edit is set last, because the refill puts the old text back.
    m_module.DatabaseFileChosen(path);
    FillRecentFiles();
    EditDatabaseFile->setEditText(path);
}

void TConnectionGroup::CheckBoxPingConnectionClick(bool checked)
{
    // The record gets both the switch and the interval before the module is told to start or stop
    // pinging.
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->PingConnection = checked;
    settings->PingInterval = SpinEditPingInterval->value();
    m_module.SetPingEnabled(checked);
}

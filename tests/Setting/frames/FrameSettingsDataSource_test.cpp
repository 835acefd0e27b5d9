/*
 * Drives the data-source settings frame through its widgets and actions and checks what reaches
 * the two settings records, the store and the database module. Frame() builds the frame at its
 * first call from the records as they are then, so a test sets the records first. Check boxes and
 * driver choices write to the records at once, while typed connection texts wait for Connect or
 * for the end of the frame. In the other direction, the module's connect and disconnect signals
 * update the information page and the enabled state of the controls. m_frame.reset() ends a frame
 * early, and the next Frame() builds a new one.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/OdbcAdvancedSecrets.h"
#include "Setting/VlDBSettings.h"
#include "Setting/frames/AutomaticBackupGroup.h"
#include "Setting/frames/FrameSettingsDataSource.h"
#include "Setting/frames/ManualBackupGroup.h"
#include "database/DMDatabase.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "platform/widgets/Application.h"
#include "system/DMSystem.h"
#include "tests/Setting/frames/FrameFixture.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class SettingsFrame : public FrameOnSqlite
{
protected:
    // Collects the labels of the information page, so that a test can check in one loop that they
    // are all empty while disconnected.
    static QStringList InfoTexts(TFrameSettingsDataSource &f)
    {
        QStringList texts;
        for (QLabel *label :
             {f.LabelDatabase, f.LabelFileName, f.LabelCurrentUser, f.LabelDriverName, f.LabelVersion,
              f.LabelParameters, f.LabelConnectionName, f.LabelConnectionFile, f.LabelConnectionID,
              f.LabelStarted, f.LabelServerType, f.LabelQueryFolder, f.LabelReportFolder})
            texts << label->text();
        return texts;
    }
    static bool Shown(TFrameSettingsDataSource &f, QWidget *control)
    {
        // isVisibleTo() tells whether the control would show if the group did. isVisible() would
        // be false here as long as the frame itself is not on screen.
        return control->isVisibleTo(f.GroupConnectionProperties);
    }
};

TEST_F(SettingsFrame, shows_the_stored_settings_and_selects_nothing_for_a_name_not_in_a_list)
{
    // Nearly every value differs from its default, so a control that was not filled from the
    // records would show up.
    TVlFDConnectionSettings *s = FDConnectionSettings();
    s->DriverID = "ASA";
    s->ODBCDriver = "SQL Anywhere 99"; // not installed
    s->Database = "demo";
    s->Server = "srv";
    s->HostName = "host:2638";
    s->User_Name = "dba";
    s->Password = "secret";
    s->ODBCAdvanced = "CharSet=UTF-8";
    s->AutoReconnect = false;
    s->PingConnection = true;
    s->PingInterval = 120000;
    DBSettings()->ConnectOnStartup = false;
    DBSettings()->PromptOnDisconnect = true;
    DBSettings()->ConfirmDelete = false;
    // Zero means that the refresh is off: the check box has to be clear and its interval disabled.
    DBSettings()->EditorRefreshInterval = 0;

    TFrameSettingsDataSource &f = Frame();
    EXPECT_EQ(f.ComboBoxDriverName->currentText(), "ASA");
    // The unknown driver name is not added to the list and no other entry is picked in its place;
    // index -1 is no selection.
    EXPECT_EQ(f.ComboBoxODBCDriver->currentIndex(), -1);
    EXPECT_EQ(f.EditDatabase->text(), "demo");
    EXPECT_EQ(f.EditDatabaseFile->currentText(), home() + "/data.sqlite");
    EXPECT_EQ(f.EditServer->text(), "srv");
    EXPECT_EQ(f.EditHostName->text(), "host:2638");
    EXPECT_EQ(f.EditUserName->text(), "dba");
    EXPECT_EQ(f.EditPassword->text(), "secret");
    EXPECT_EQ(f.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.EditODBCAdvanced->text(), "CharSet=UTF-8");
    EXPECT_FALSE(f.CheckBoxAutoReconnect->isChecked());
    EXPECT_TRUE(f.CheckBoxPingConnection->isChecked());
    EXPECT_EQ(f.SpinEditPingInterval->value(), 120000);
    EXPECT_FALSE(f.CheckBoxConnectOnStartup->isChecked());
    EXPECT_TRUE(f.CheckBoxPromptOnDisconnect->isChecked());
    EXPECT_FALSE(f.CheckBoxConfirmDelete->isChecked());
    EXPECT_TRUE(f.CheckBoxConfirmInsert->isChecked());
    EXPECT_FALSE(f.CheckBoxRefreshEnabled->isChecked());
    EXPECT_EQ(f.SpinEditRefreshInterval->value(), 0);
    EXPECT_FALSE(f.SpinEditRefreshInterval->isEnabled());
    // Disconnected: Connect only, and an empty information page.
    EXPECT_TRUE(f.ActionDataSourceConnect->isEnabled());
    EXPECT_FALSE(f.ActionDataSourceDisconnect->isEnabled());
    EXPECT_TRUE(f.GroupConnectionProperties->isEnabled());
    for (const QString &text : InfoTexts(f))
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_EQ(f.GridActiveConnections->model()->rowCount(), 0);

    // The frame goes first because its destruction stores the connection settings. The driver name
    // is then changed for the new frame to read.
    m_frame.reset();
    FDConnectionSettings()->DriverID = "Oracle";
    EXPECT_EQ(Frame().ComboBoxDriverName->currentIndex(), -1);
}

TEST_F(SettingsFrame, odbc_advanced_shows_its_password_masked_and_keeps_it_unless_that_pair_is_changed)
{
    const QString mask = OdbcAdvancedSecrets::Mask();
    FDConnectionSettings()->DriverID = "ODBC";
    // The semicolon inside the braces belongs to the password, so the whole {s3c;ret} has to
    // disappear behind one mask.
    FDConnectionSettings()->ODBCAdvanced = "DSN=pg;PWD={s3c;ret};Port=5432";
    TFrameSettingsDataSource &f = Frame();
    EXPECT_EQ(f.EditODBCAdvanced->text(), "DSN=pg;PWD=" + mask + ";Port=5432");
    // Only the port changes and the mask stays in the text. When the frame stores it, the mask has
    // to be turned back into the password from the record.
    f.EditODBCAdvanced->setText(f.EditODBCAdvanced->text().replace("5432", "5433"));
    m_frame.reset(); // stores the connection texts
    EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, "DSN=pg;PWD={s3c;ret};Port=5433");

    // A password typed in is taken, and masked as soon as the user leaves the edit.
    TFrameSettingsDataSource &g = Frame();
    g.EditODBCAdvanced->setText("DSN=pg;PWD=typed;Port=5433");
    // setText() does not count as finishing an edit. The Return key makes the line edit emit
    // editingFinished, and that is when the typed password is masked.
    QTest::keyClick(g.EditODBCAdvanced, Qt::Key_Return);
    EXPECT_EQ(g.EditODBCAdvanced->text(), "DSN=pg;PWD=" + mask + ";Port=5433");
    m_frame.reset();
    // The edit showed the mask when the frame went, so the typed password had to be kept elsewhere
    // until it was stored.
    EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, "DSN=pg;PWD=typed;Port=5433");
}

// One row for each driver: which connection rows and backup groups have to be visible after it is
// chosen.
struct DriverRows
{
    const char *driver;
    bool odbcDriver;
    bool database;
    bool databaseFile;
    bool server; // and host name, ODBC advanced, user name, password
    bool manualBackup;
    bool automaticBackup;
};

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second testing::Test base.
class DriverChoice : public SettingsFrame, public testing::WithParamInterface<DriverRows>
{
};

TEST_P(DriverChoice, shows_the_rows_the_driver_needs_and_keeps_the_odbc_driver)
{
    FDConnectionSettings()->DriverID = "Oracle"; // no selection, so that every choice is a new one
    FDConnectionSettings()->ODBCDriver = "";
    TFrameSettingsDataSource &f = Frame();
    // The list depends on the ODBC drivers of the machine, so the test adds an entry of its own
    // and selects the last index.
    f.ComboBoxODBCDriver->addItem("Some ODBC driver");
    f.ComboBoxODBCDriver->setCurrentIndex(f.ComboBoxODBCDriver->count() - 1);
    ASSERT_EQ(FDConnectionSettings()->ODBCDriver, "Some ODBC driver");
    // With the unknown driver Oracle the Database row is visible at the start, so a driver without
    // that row really has to hide it.
    ASSERT_TRUE(Shown(f, f.EditDatabase));

    const DriverRows &rows = GetParam();
    f.ComboBoxDriverName->setCurrentIndex(f.ComboBoxDriverName->findText(rows.driver));

    EXPECT_EQ(FDConnectionSettings()->DriverID, rows.driver);
    // The ODBC driver must survive a choice that hides its row, as SQLite does, both in the combo
    // box and in the record.
    EXPECT_EQ(f.ComboBoxODBCDriver->currentText(), "Some ODBC driver");
    EXPECT_EQ(FDConnectionSettings()->ODBCDriver, "Some ODBC driver");
    EXPECT_TRUE(Shown(f, f.ComboBoxDriverName));
    EXPECT_EQ(Shown(f, f.ComboBoxODBCDriver), rows.odbcDriver);
    EXPECT_EQ(Shown(f, f.EditDatabase), rows.database);
    EXPECT_EQ(Shown(f, f.EditDatabaseFile), rows.databaseFile);
    for (QWidget *control :
         {f.EditServer, f.EditHostName, f.EditODBCAdvanced, f.EditUserName, f.EditPassword})
        EXPECT_EQ(Shown(f, control), rows.server) << control->objectName().toStdString();
    // The backup groups lie in GroupTools, so their visibility is asked relative to that group and
    // not through Shown().
    EXPECT_EQ(f.GroupManualBackup->isVisibleTo(f.GroupTools), rows.manualBackup);
    EXPECT_EQ(f.GroupAutomaticBackup->isVisibleTo(f.GroupTools), rows.automaticBackup);

    // A driver identifier of no known kind leaves the rows as they are.
    FDConnectionSettings()->DriverID = "Oracle";
    // The action is triggered directly, with the name set in the record, because the combo box has
    // no such entry to select.
    f.ActionDriverNameChange->trigger();
    EXPECT_EQ(Shown(f, f.EditDatabase), rows.database);
    EXPECT_EQ(Shown(f, f.EditServer), rows.server);

    // On to ODBC (from SQLite, say): the ODBC driver is there, as it was.
    f.ComboBoxDriverName->setCurrentIndex(f.ComboBoxDriverName->findText("ODBC"));
    EXPECT_TRUE(Shown(f, f.ComboBoxODBCDriver));
    EXPECT_EQ(f.ComboBoxODBCDriver->currentText(), "Some ODBC driver");
}

// ASA is the one driver here with automatic backup and with both Database and the database file.
// SQLite is the one without an ODBC driver row and without the server rows.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverChoice,
                         testing::Values(DriverRows{"ASA", true, true, true, true, true, true},
                                         DriverRows{"MSSQL", true, false, false, true, false, false},
                                         DriverRows{"ODBC", true, false, false, true, false, false},
                                         DriverRows{"SQLite", false, false, true, false, true, false}),
                         [](const auto &test) { return std::string(test.param.driver); });

TEST_F(SettingsFrame, check_boxes_write_their_settings_at_once)
{
    TFrameSettingsDataSource &f = Frame();
    // Each box is paired with a function that asks the record again at every call, so the loop
    // sees the value as it is after a click.
    const std::vector<std::pair<QCheckBox *, std::function<bool()>>> boxes = {
        {f.CheckBoxConnectOnStartup, [] { return DBSettings()->ConnectOnStartup; }},
        {f.CheckBoxPromptOnDisconnect, [] { return DBSettings()->PromptOnDisconnect; }},
        {f.CheckBoxPromptForBackupOnDisconnect, [] { return DBSettings()->PromptForBackupOnDisconnect; }},
        {f.CheckBoxConfirmInsert, [] { return DBSettings()->ConfirmInsert; }},
        {f.CheckBoxConfirmUpdate, [] { return DBSettings()->ConfirmUpdate; }},
        {f.CheckBoxConfirmDelete, [] { return DBSettings()->ConfirmDelete; }},
        {f.CheckBoxAutoReconnect, [] { return FDConnectionSettings()->AutoReconnect; }},
    };
    for (const auto &[box, setting] : boxes) {
        // Some of these settings start on and others off. Two clicks test both directions from
        // either start and leave the setting as it was.
        const bool before = setting();
        ASSERT_EQ(box->isChecked(), before) << box->text().toStdString();
        box->click();
        EXPECT_EQ(setting(), !before) << box->text().toStdString();
        box->click();
        EXPECT_EQ(setting(), before) << box->text().toStdString();
    }
}

TEST_F(SettingsFrame, ping_connection_takes_the_interval_and_rearms_the_keep_alive_with_it)
{
    TFrameSettingsDataSource &f = Frame();
    ASSERT_FALSE(f.CheckBoxPingConnection->isChecked());
    f.SpinEditPingInterval->setValue(90000);
    EXPECT_EQ(FDConnectionSettings()->PingInterval, 60000); // the editor alone writes nothing
    // The click writes two settings, the flag and the interval waiting in the editor, and passes
    // the interval on to the module's timer.
    f.CheckBoxPingConnection->click();
    EXPECT_TRUE(FDConnectionSettings()->PingConnection);
    EXPECT_EQ(FDConnectionSettings()->PingInterval, 90000);
    EXPECT_EQ(m_module->TimerConnectionPing->interval(), 90000);
    EXPECT_FALSE(m_module->TimerConnectionPing->isActive()); // not connected

    // Page Up and Page Down move by 5000, within 5000..600000.
    f.SpinEditPingInterval->setValue(597000);
    QTest::keyClick(f.SpinEditPingInterval, Qt::Key_PageUp);
    EXPECT_EQ(f.SpinEditPingInterval->value(), 600000);
    QTest::keyClick(f.SpinEditPingInterval, Qt::Key_PageDown);
    EXPECT_EQ(f.SpinEditPingInterval->value(), 595000);
}

TEST_F(SettingsFrame, connect_stores_and_saves_the_typed_settings_and_fills_the_information)
{
    SystemModule(); // as in the program, where its fixed display formats are in force before any frame
    TFrameSettingsDataSource &f = Frame();
    const QString typed = home() + "/typed.sqlite";
    // setEditText() changes the text of the editor only. The checks after the trigger show that
    // Connect carries it into the record and the store.
    f.EditDatabaseFile->setEditText(typed);
    ModalAnswerer boxes;
    // The capture starts before connecting, because filling the connection grid logs the error
    // looked for at the end.
    LogCapture log;

    f.ActionDataSourceConnect->trigger();

    ASSERT_TRUE(m_module->IsConnected());
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, typed);
    // The record and the store are checked separately: Connect has to save, not just set the
    // field.
    EXPECT_EQ(AppSettings()->GetString("DataSource", "DatabaseFile"), typed);
    EXPECT_FALSE(f.ActionDataSourceConnect->isEnabled());
    EXPECT_TRUE(f.ActionDataSourceDisconnect->isEnabled());
    // While connected, the connection properties are locked together with the ping controls, and
    // only Disconnect is offered.
    EXPECT_FALSE(f.GroupConnectionProperties->isEnabled());
    EXPECT_TRUE(f.SwitchAutomaticBackup->isEnabled()) << "the event needs the connection";
    EXPECT_FALSE(f.CheckBoxPingConnection->isEnabled());
    EXPECT_FALSE(f.SpinEditPingInterval->isEnabled());

    EXPECT_EQ(f.LabelFileName->text(), typed);
    EXPECT_EQ(f.LabelDriverName->text(), "SQLite");
    EXPECT_FALSE(f.LabelVersion->text().isEmpty());
    // Values that are missing for this connection show as "<Empty>". A blank label would look the
    // same as the disconnected state.
    EXPECT_EQ(f.LabelConnectionName->text(), "<Empty>");
    EXPECT_EQ(f.LabelConnectionFile->text(), "<Empty>");
    EXPECT_EQ(f.LabelConnectionFile->toolTip(), "<Empty>");
    EXPECT_EQ(f.LabelConnectionID->text(), "0");
    // Year, month and day with dashes, then a two-digit hour, minutes and seconds, and a
    // lower-case am or pm.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [ap]m$)").match(f.LabelStarted->text()).hasMatch())
        << "the fixed short date and long time: " << f.LabelStarted->text().toStdString();
    EXPECT_EQ(f.LabelServerType->text(), "Personal");
    EXPECT_EQ(f.LabelQueryFolder->text(), m_module->GetSQLFolderName());
    EXPECT_EQ(f.LabelReportFolder->text(), m_module->GetReportsFolderName());
    EXPECT_TRUE(f.LabelParameters->text().contains("DriverID=SQLite"));
    // The parameters label is filled but stays hidden at first.
    EXPECT_FALSE(f.LabelParameters->isVisibleTo(f.GroupInfo));

    // SQLite has no sa_conn_info(): an empty grid under its captions, the error only logged.
    const QAbstractItemModel *grid = f.GridActiveConnections->model();
    EXPECT_EQ(grid->rowCount(), 0);
    // The captions do not depend on the query: all 15 columns are there although it failed.
    ASSERT_EQ(grid->columnCount(), 15);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "User");
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), "IP Address");
    EXPECT_EQ(grid->headerData(4, Qt::Horizontal).toString(), "Connection ID");
    EXPECT_EQ(grid->headerData(14, Qt::Horizontal).toString(), "DBNumber");
    EXPECT_TRUE(log.contains("syntax error")) << log.all().toStdString();
    // The failed query must not disturb the user: no message box and no alert, just the log record
    // above.
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(AlertTexts().isEmpty());
}

TEST_F(SettingsFrame, disconnect_alerts_empties_the_information_and_enables_the_connection_controls)
{
    TFrameSettingsDataSource &f = Frame();
    m_module->ActionDatabaseConnectExecute(); // a connect elsewhere reaches the frame through its hook
    ASSERT_TRUE(m_module->IsConnected());
    ASSERT_EQ(f.LabelDriverName->text(), "SQLite");
    ASSERT_FALSE(f.GroupConnectionProperties->isEnabled());

    // The checks below mirror the connect test: each control that connecting switched off has to
    // come back, and the backup switch goes off again.
    f.ActionDataSourceDisconnect->trigger();

    ASSERT_FALSE(m_module->IsConnected());
    // Exactly one alert is expected, so the connect before it must not have left one of its own.
    EXPECT_EQ(AlertTexts(), QStringList{"Disconnected"});
    for (const QString &text : InfoTexts(f))
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_TRUE(f.GroupConnectionProperties->isEnabled());
    EXPECT_FALSE(f.SwitchAutomaticBackup->isEnabled());
    EXPECT_TRUE(f.CheckBoxPingConnection->isEnabled());
    EXPECT_TRUE(f.SpinEditPingInterval->isEnabled());
    EXPECT_TRUE(f.ActionDataSourceConnect->isEnabled());
    EXPECT_FALSE(f.ActionDataSourceDisconnect->isEnabled());
}

TEST_F(SettingsFrame, destruction_stores_and_saves_what_was_typed_unless_the_application_is_terminating)
{
    TDMAppSettings *store = AppSettings();
    // The terminating round comes first because it must change nothing. The second round then
    // starts from the same stored values, and its writes can be told from them.
    for (const bool terminating : {true, false}) {
        TFrameSettingsDataSource &f = Frame();
        // Noted before the typing, as the values that must still be stored after the terminating
        // round.
        const QString server = store->GetString("DataSource", "Server");
        const int ping = store->GetInteger("DataSource", "PingInterval");
        const int refresh = store->GetInteger("DB", "EditorRefreshInterval");
        f.EditServer->setText("typed server");
        f.SpinEditPingInterval->setValue(120000);
        f.SpinEditRefreshInterval->setValue(30000);
        // The flag has to be set while the frame is destroyed, since the destruction decides by it
        // whether to store. It is cleared right after, so that the next round and the teardown run
        // as usual.
        Application::SetTerminating(terminating);
        m_frame.reset();
        Application::SetTerminating(false);

        // The frame no longer follows the module: its signals reach nobody.
        Q_EMIT m_module->Connected();
        Q_EMIT m_module->Disconnected();
        Q_EMIT m_module->DriverNameSwitched();
        // While terminating, not even the record in memory takes the typed text; Server keeps its
        // empty value.
        EXPECT_EQ(FDConnectionSettings()->Server, terminating ? "" : "typed server");
        EXPECT_EQ(store->GetString("DataSource", "Server"), terminating ? server : "typed server");
        EXPECT_EQ(store->GetInteger("DataSource", "PingInterval"), terminating ? ping : 120000);
        EXPECT_EQ(store->GetInteger("DB", "EditorRefreshInterval"), terminating ? refresh : 30000);
    }
}

TEST_F(SettingsFrame, editor_refresh_off_is_zero_and_on_again_starts_at_the_minimum)
{
    TFrameSettingsDataSource &f = Frame();
    ASSERT_TRUE(f.CheckBoxRefreshEnabled->isChecked());
    ASSERT_EQ(f.SpinEditRefreshInterval->value(), 60000);

    f.CheckBoxRefreshEnabled->click();
    EXPECT_EQ(f.SpinEditRefreshInterval->value(), 0);
    EXPECT_FALSE(f.SpinEditRefreshInterval->isEnabled());
    // Read from the store without a Save() in the test: the click itself has to save.
    EXPECT_EQ(AppSettings()->GetInteger("DB", "EditorRefreshInterval"), 0);

    f.CheckBoxRefreshEnabled->click();
    // The earlier 60000 is not brought back. Switching off replaced it with zero, and switching on
    // begins at 5000.
    EXPECT_EQ(f.SpinEditRefreshInterval->value(), 5000);
    EXPECT_TRUE(f.SpinEditRefreshInterval->isEnabled());
    EXPECT_EQ(DBSettings()->EditorRefreshInterval, 5000);
    EXPECT_EQ(AppSettings()->GetInteger("DB", "EditorRefreshInterval"), 5000);
}

TEST_F(SettingsFrame, a_browsed_database_file_goes_into_the_editor_and_the_recent_files)
{
    TFrameSettingsDataSource &f = Frame();
    const QString chosen = home() + "/chosen.sqlite";
    // An empty file is enough; it makes the path typed into the dialog name a file that exists.
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The browse button opens a modal dialog and its click() does not return until that closes.
    // The timer fires inside the dialog's own event loop and answers it from there.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, &pick, [&] {
        // A tick that comes before the dialog is the active modal window does nothing, and the
        // next one tries again 20 ms later.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // The dialog should open in the folder of the current database file, which is
            // home()/data.sqlite.
            EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(home()).absolutePath());
            // Typed as the user would: selectFile() leaves a focused name editor alone.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                ADD_FAILURE() << "the file dialog has no name editor";
                // Closes the dialog without a choice, so that the click returns and the test fails
                // instead of hanging.
                dialog->reject();
                return;
            }
            name->setText(chosen);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs and takes the typed name.
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    // Has to run before the click below, which blocks until the dialog is answered.
    pick.start(20);
    f.ButtonBrowseDatabaseFile->click();

    EXPECT_EQ(f.EditDatabaseFile->currentText(), chosen);
    EXPECT_TRUE(m_module->RecentDatabaseFiles().contains(chosen));
    // The chosen file comes first in the drop-down list of the editor.
    EXPECT_EQ(f.EditDatabaseFile->findText(chosen), 0);
}

} // namespace

/*
 * Drives the Tools view of the data source settings frame and checks what reaches the settings,
 * the database and the widgets: the automatic backup switch and its schedule, the folder editors,
 * the manual backup buttons and the registry grid. The tests share the ToolsFrame fixture, where
 * Frame() hands out the frame and, after m_frame.reset(), the next call gives a new one that can
 * show only what was stored. Settings and table rows go in before Frame() where the frame has to
 * show them. Parameterized cases carry their inputs and expected results in small structs.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "Setting/frames/AutomaticBackupGroup.h"
#include "Setting/frames/FrameSettingsDataSource.h"
#include "Setting/frames/ManualBackupGroup.h"
#include "Setting/frames/SysTabGroup.h"
#include "database/DMDatabase.h"
#include "database/maintenance/SysTabRegistry.h"
#include "platform/printing/PrintPreviewDialog.h"
#include "platform/widgets/FolderNameEdit.h"
#include "platform/widgets/TableViewNavigator.h"
#include "system/DMSystem.h"
#include "tests/Setting/frames/FrameFixture.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The frame over a database module whose connection goes to a SQLite file. SQLite has no event
// catalogue: the automatic backup event lives in a table SYSEVENT that the event scripts fill and
// empty.
class ToolsFrame : public FrameOnSqlite
{
protected:
    void SetUp() override
    {
        ModuleOnSqlite::SetUp();
        // Answers yes to each question the module puts through this hook, so a command that asks
        // first goes on without waiting for a user.
        m_module->Prompt.AskYesNo = [](const QString &) { return true; };
    }

    void Connect()
    {
        ModuleOnSqlite::Connect();
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with the failure recorded.
        ASSERT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    }
    void Exec(const QString &sql) { ExecuteSql(m_module->FDConnection1, sql); }
    QStringList Rows(const QString &sql) { return QueryRows(m_module->FDConnection1, sql); }

    // Connected, with an event catalogue and the scripts that install and drop the event.
    void ConnectWithEventStore()
    {
        Connect();
        // All columns are TEXT, so a start time of 06:30 and an interval of 90 read back exactly
        // as the script wrote them.
        Exec("CREATE TABLE SYSEVENT (event_name TEXT, start_time TEXT, minutes TEXT)");
        const QString scripts = m_module->GetSQLFolderName() + "/System/";
        // The words after the exclamation marks are placeholders that must be replaced before the
        // script runs. Left as they are, this DELETE would match no row and the event would
        // outlive switching off.
        WriteFile(scripts + "drop_event.sql", "DELETE FROM SYSEVENT WHERE event_name = '!event_name'");
        WriteFile(scripts + "event_periodic_backup.sql",
                  "INSERT INTO SYSEVENT VALUES ('event_periodic_backup', '!start_time', '!interval')");
    }
    QStringList Events() { return Rows("SELECT * FROM SYSEVENT"); }

    // The grid's texts of one row, the hidden row_id left out.
    static QStringList ShownRow(const QTableView *grid, int row)
    {
        QStringList cells;
        // Skipping hidden columns shifts the positions: in the registry grid row_id is model
        // column 0, so entry 0 of the result is TableName (model column 1) and entry 1 is
        // ObjectName (model column 2).
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                cells << grid->model()->index(row, c).data().toString();
        return cells;
    }
};

struct Schedule
{
    const char *name;
    QTime interval;
    bool daily;
    // The interval as the event script receives it, in whole minutes: 1:30 gives 90. With daily
    // set it is 1440 whatever the interval editor holds.
    const char *minutes;
};

class AutomaticBackupSchedule : public ToolsFrame, public testing::WithParamInterface<Schedule>
{
};

// Goes through one full cycle: enter a schedule, switch on, rebuild the frame, switch off. After
// each click the event table, the switch and the stored settings have to agree.
TEST_P(AutomaticBackupSchedule, switching_on_installs_the_event_in_minutes_and_the_tools_view_shows_it_again)
{
    const Schedule &schedule = GetParam();
    ConnectWithEventStore();
    TFrameSettingsDataSource &f = Frame();
    EXPECT_EQ(f.TimeEditInterval->time(), QTime(12, 0));
    f.ActionViewDataSourceTools->trigger();
    ASSERT_TRUE(f.SwitchAutomaticBackup->isEnabled()) << "connected";

    f.EditAutomaticBackupFolder->setText("/srv/backup");
    EXPECT_EQ(DBSettings()->AutomaticBackupFolder, "/srv/backup");
    f.TimeEditStartTime->setTime(QTime(6, 30));
    // The interval is entered before the daily box is ticked, since ticking it disables this
    // editor. In the daily case the 3:00 entered here must not win: 1440 minutes are expected, not
    // 180.
    f.TimeEditInterval->setTime(schedule.interval);
    f.CheckBoxDaily->setChecked(schedule.daily);
    EXPECT_EQ(f.TimeEditInterval->isEnabled(), !schedule.daily);
    EXPECT_EQ(f.GroupAutomaticBackup->LabelIntervalNote->isEnabled(), !schedule.daily);

    f.SwitchAutomaticBackup->click();

    // Comparing the whole list also proves that exactly one event was installed. For the first
    // case it is event_periodic_backup|06:30|90.
    EXPECT_EQ(Events(), QStringList{QString("event_periodic_backup|06:30|") + schedule.minutes});
    EXPECT_TRUE(f.SwitchAutomaticBackup->isChecked());
    EXPECT_EQ(f.SwitchAutomaticBackup->text(), "On");
    const TVlDBSettings *settings = DBSettings();
    EXPECT_TRUE(settings->AutomaticBackupEnabled);
    EXPECT_EQ(settings->AutomaticBackupStartTime, "06:30");
    EXPECT_EQ(settings->AutomaticBackupInterval, QString(schedule.minutes).toInt());
    // The schedule is the running event's: locked while it exists.
    for (QWidget *control :
         {static_cast<QWidget *>(f.EditAutomaticBackupFolder), static_cast<QWidget *>(f.TimeEditStartTime),
          static_cast<QWidget *>(f.TimeEditInterval), static_cast<QWidget *>(f.CheckBoxDaily)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    // A new frame shows the stored schedule.
    m_frame.reset();
    TFrameSettingsDataSource &again = Frame();
    again.ActionViewDataSourceTools->trigger();
    EXPECT_TRUE(again.SwitchAutomaticBackup->isChecked());
    EXPECT_EQ(again.EditAutomaticBackupFolder->text(), "/srv/backup");
    EXPECT_EQ(again.TimeEditStartTime->time(), QTime(6, 30));
    EXPECT_EQ(again.CheckBoxDaily->isChecked(), schedule.daily);
    // 1440 minutes would be 24:00, which QTime cannot hold, so a daily schedule comes back as 0:00
    // with the daily box ticked.
    EXPECT_EQ(again.TimeEditInterval->time(), schedule.daily ? QTime(0, 0) : schedule.interval);
    EXPECT_FALSE(again.TimeEditStartTime->isEnabled());

    again.SwitchAutomaticBackup->click();
    EXPECT_TRUE(Events().isEmpty());
    EXPECT_FALSE(again.SwitchAutomaticBackup->isChecked());
    EXPECT_EQ(again.SwitchAutomaticBackup->text(), "Off");
    EXPECT_FALSE(DBSettings()->AutomaticBackupEnabled);
    EXPECT_TRUE(again.TimeEditStartTime->isEnabled());
    // Switching off unlocks the schedule, but the interval editor still obeys the daily box and
    // stays disabled while that is ticked.
    EXPECT_EQ(again.TimeEditInterval->isEnabled(), !schedule.daily);
}

INSTANTIATE_TEST_SUITE_P(Intervals, AutomaticBackupSchedule,
                         testing::Values(Schedule{"hour_and_a_half", QTime(1, 30), false, "90"},
                                         Schedule{"daily", QTime(3, 0), true, "1440"}),
                         [](const auto &test) { return std::string(test.param.name); });

// A zero interval is refused in both directions: the click neither creates nor drops an event, and
// the switch falls back to the state the event table shows.
TEST_F(ToolsFrame, an_interval_of_zero_installs_nothing_and_the_switch_shows_whether_the_event_exists)
{
    ConnectWithEventStore();
    DBSettings()->AutomaticBackupFolder = "/srv/backup";
    for (const bool eventExists : {false, true}) {
        if (eventExists)
            Exec("INSERT INTO SYSEVENT VALUES ('event_periodic_backup', '01:00', '60')");
        const QStringList before = Events();
        TFrameSettingsDataSource &f = Frame();
        f.ActionViewDataSourceTools->trigger();
        f.CheckBoxDaily->setChecked(false);
        f.TimeEditInterval->setTime(QTime(0, 0));
        // Puts the switch in line with the event table first, so that the click below asks for the
        // opposite state: on in the first pass, off in the second.
        f.GroupAutomaticBackup->SetSwitch(eventExists);
        // Capturing starts only now, so the checks on the two event queries concern the click and
        // not the setup before it.
        LogCapture log;

        f.SwitchAutomaticBackup->click(); // on without an event, off with one

        EXPECT_EQ(Events(), before);
        EXPECT_FALSE(log.contains("QueryCreateEvent")) << log.all().toStdString();
        EXPECT_FALSE(log.contains("QueryDropEvent"));
        EXPECT_EQ(f.SwitchAutomaticBackup->isChecked(), eventExists);
        // The enabled flag follows the existing event and not the click, while the zero interval
        // is stored all the same.
        EXPECT_EQ(DBSettings()->AutomaticBackupEnabled, eventExists);
        EXPECT_EQ(DBSettings()->AutomaticBackupInterval, 0);
        EXPECT_EQ(f.TimeEditStartTime->isEnabled(), !eventExists);
        // Drops the frame so that the second pass builds a new one, with the event already in the
        // table.
        m_frame.reset();
    }
}

struct Authority
{
    const char *name;
    const char *driver;
    bool dba;
    bool resource;
    // True only when both authorities are held and the driver is not SQLite; either authority
    // alone is not enough.
    bool shown;
};

class AutomaticBackupAuthority : public ToolsFrame, public testing::WithParamInterface<Authority>
{
};

TEST_P(AutomaticBackupAuthority, the_tools_view_shows_the_group_to_dba_and_resource_authority_only)
{
    const Authority &c = GetParam();
    FDConnectionSettings()->DriverID = c.driver;
    TFrameSettingsDataSource &f = Frame();
    // The authorities are set after the frame is built but before the action is triggered, so the
    // view has to take them into account when it runs.
    m_module->DBAAuthority = c.dba;
    m_module->ResourceAuthority = c.resource;

    f.ActionViewDataSourceTools->trigger();

    // isVisibleTo() asks whether the group would be visible if GroupTools were, so the frame
    // itself need not be on screen.
    EXPECT_EQ(f.GroupAutomaticBackup->isVisibleTo(f.GroupTools), c.shown);
    EXPECT_FALSE(f.SwitchAutomaticBackup->isEnabled()) << "not connected";
}

INSTANTIATE_TEST_SUITE_P(Users, AutomaticBackupAuthority,
                         testing::Values(Authority{"both", "ASA", true, true, true},
                                         Authority{"dba_only", "ASA", true, false, false},
                                         Authority{"resource_only", "ASA", false, true, false},
                                         Authority{"neither", "ASA", false, false, false},
                                         Authority{"both_on_sqlite", "SQLite", true, true, false}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(ToolsFrame, the_folder_pickers_are_titled_after_the_editor_the_user_is_in)
{
    FDConnectionSettings()->DriverID = "ASA";
    DBSettings()->BackupFolder = "/srv/manual";
    TFrameSettingsDataSource &f = Frame();
    m_module->DBAAuthority = m_module->ResourceAuthority = true;
    f.GroupTop->setCurrentWidget(f.GroupTools); // runs the Tools view
    ASSERT_TRUE(f.GroupAutomaticBackup->isVisibleTo(&f));
    f.show();
    QApplication::setActiveWindow(&f);
    // Focus is given to widgets of the active window only, and the picker's title depends on the
    // editor in use, so the clicks must wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    QStringList asked; // caption and start folder of each picker shown
    // The picker below captures this by reference, so each later assignment changes what the next
    // picker returns. An empty answer stands for a cancelled dialog.
    QString answer;
    for (FolderNameEdit *editor : {f.EditBackupFolder, f.EditAutomaticBackupFolder})
        editor->setFolderPicker([&](QWidget *, const QString &caption, const QString &start) {
            asked << caption + " @ " + start;
            return answer;
        });
    TDMSystem *system = SystemModule();
    LogCapture log;

    answer = "/srv/chosen";
    QTest::mouseClick(f.EditBackupFolder->OpenButton, Qt::LeftButton);
    EXPECT_EQ(f.EditBackupFolder->text(), "/srv/chosen");
    EXPECT_EQ(DBSettings()->BackupFolder, "/srv/chosen");
    EXPECT_TRUE(log.contains("FolderNameEdit"));

    answer = ""; // cancelled
    // Filled in before the click because the picker starts from the editor's current text. After
    // the cancelled picker the same text must still be there.
    f.EditAutomaticBackupFolder->setText("/srv/auto");
    QTest::mouseClick(f.EditAutomaticBackupFolder->OpenButton, Qt::LeftButton);
    EXPECT_EQ(f.EditAutomaticBackupFolder->text(), "/srv/auto");
    // Clearing must reach the settings too, and without a picker: the list compared below has just
    // two entries.
    QTest::mouseClick(f.EditAutomaticBackupFolder->ClearButton, Qt::LeftButton);
    EXPECT_EQ(DBSettings()->AutomaticBackupFolder, "");

    EXPECT_EQ(asked, (QStringList{"Select Manual Backup Folder @ /srv/manual",
                                  "Select Automatic Backup Folder @ /srv/auto"}));

    // Each editor carries its own title: the system module's folder-dialog caption is left alone.
    EXPECT_EQ(system->FolderDialogCaption, "Select Folder");
}

TEST_F(ToolsFrame, manual_backup_shows_its_settings_and_mirrors_the_module_commands)
{
    DBSettings()->BackupFolder = "/srv/manual";
    DBSettings()->BackupCommandFileName = "backup.sql";
    TFrameSettingsDataSource &f = Frame();
    EXPECT_EQ(f.EditBackupFolder->text(), "/srv/manual");
    EXPECT_EQ(f.EditBackupCommandFileName->text(), "backup.sql");
    // The command file name is loaded into its editor although the group keeps that editor hidden.
    EXPECT_FALSE(f.EditBackupCommandFileName->isVisibleTo(f.GroupManualBackup));

    // Pairs each button with the module action it stands for, so that caption and enabled state
    // can be compared one by one.
    const std::vector<std::pair<QPushButton *, QAction *>> buttons = {
        {f.ButtonBackup, m_module->ActionDatabaseBackup},
        {f.ButtonCopy, m_module->ActionDatabaseCopy},
        {f.ButtonTruncateLog, m_module->ActionDatabaseTruncateLog}};
    for (const auto &[button, command] : buttons) {
        EXPECT_EQ(button->text(), command->text());
        EXPECT_FALSE(button->isEnabled()) << "not connected to SQL Anywhere";
        // Only the action is touched here; the button has to follow by itself.
        command->setEnabled(true);
        EXPECT_TRUE(button->isEnabled()) << command->text().toStdString();
    }
    EXPECT_EQ(f.ButtonCopy->text(), "Copy...");
}

// The title and page count of the print preview that the action opens (modally), closed once
// it has its pages.
struct Preview
{
    QString title;
    // Stays 0, with an empty title, if no preview was seen before the opening call returned.
    int pages = 0;
};

// The opening call blocks in the dialog's own event loop, so the dialog can only be examined from
// a timer that runs inside that loop. The timer reads the title and page count, then rejects the
// dialog, which lets the call return.
Preview PreviewOf(const std::function<void()> &open)
{
    Preview seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&seen] {
        auto *dialog = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget());
        // The dialog may be active before its pages are laid out; current page 0 means there are
        // none yet, so the next tick tries again.
        if (!dialog || !dialog->isVisible() || dialog->currentPage() == 0)
            return;
        seen = {dialog->windowTitle(), dialog->knownPageCount()};
        dialog->reject();
    });
    // Must come before the opening call: started afterwards, the timer could never close the
    // dialog that the call is waiting for.
    poll.start();
    open();
    return seen;
}

TEST_F(ToolsFrame, the_navigators_of_both_grids_preview_them_titled_with_their_groups)
{
    Connect();
    for (int i = 0; i < 80; ++i)
        Exec(QStringLiteral("INSERT INTO trvnta30_systab (table_name, object_name) VALUES ('t%1', 'o%1')").arg(i));
    // The rows were inserted by plain SQL after the query had been opened, so its after-post
    // handler is called by hand to bring them in.
    m_module->SysTab().QuerySysTabAfterPost();
    TFrameSettingsDataSource &f = Frame();
    ASSERT_EQ(f.GridSysTab->model()->rowCount(), 80);

    ASSERT_TRUE(f.NavigatorSysTab->PrintPreview->isEnabled());
    const Preview registry = PreviewOf([&f] { f.NavigatorSysTab->PrintPreview->click(); });
    EXPECT_EQ(registry.title, "SysTab");
    EXPECT_GE(registry.pages, 2) << "80 rows do not fit one page";

    // SQLite answers no connection list: the grid's captions on one page.
    ASSERT_FALSE(f.NavigatorActiveConnections->PrintPreview->isHidden());
    ASSERT_TRUE(f.NavigatorActiveConnections->PrintPreview->isEnabled());
    const Preview connections = PreviewOf([&f] { f.NavigatorActiveConnections->PrintPreview->click(); });
    EXPECT_EQ(connections.title, "Active Connection Properties");
    EXPECT_EQ(connections.pages, 1);
}

TEST_F(ToolsFrame, the_registry_grid_shows_the_rows_and_its_navigator_deletes_the_current_one_without_asking)
{
    Connect();
    // The rows leave out last_modified to get its default, and have NULLs in object_type, version
    // and remarks.
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name, version, remarks) VALUES "
         "('trvnta30_a', 3, 'trg_a', '1.0', 'first'), ('trvnta30_b', 1, 'info_b', '2.0', NULL), "
         "('trvnta30_c', NULL, 'x_c', NULL, 'third')");
    m_module->SysTab().QuerySysTabAfterPost();
    TFrameSettingsDataSource &f = Frame();
    QTableView *grid = f.GridSysTab;
    const QAbstractItemModel *model = grid->model();

    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            captions << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions,
              (QStringList{"TableName", "ObjectName", "ObjectType", "LastModified", "Version", "Remarks"}));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "row_id");
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(ShownRow(grid, 0).mid(0, 3), (QStringList{"trvnta30_a", "trg_a", "3"}));
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)").match(ShownRow(grid, 0).at(3)).hasMatch())
        << "last_modified has a default, shown in the fixed short forms: " << ShownRow(grid, 0).at(3).toStdString();
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    TableViewNavigator *navigator = f.NavigatorSysTab;
    EXPECT_FALSE(navigator->Delete->isEnabled()) << "no current row yet";
    // With no current row, Next goes to the first record rather than the second.
    navigator->Next->click();
    EXPECT_EQ(navigator->infoText(), "Record 1 of 3");
    navigator->Last->click();
    EXPECT_EQ(navigator->infoText(), "Record 3 of 3");
    navigator->Prior->click();
    EXPECT_EQ(navigator->infoText(), "Record 2 of 3");

    // Has to exist before the click so that it would catch a message box; an empty list of texts
    // afterwards proves that none came up.
    ModalAnswerer boxes;
    navigator->Delete->click();

    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(Rows("SELECT object_name FROM trvnta30_systab"), (QStringList{"trg_a", "x_c"}));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(ShownRow(grid, 1).at(1), "x_c");
    // Deleting record 2 of 3 moves the third row up, so the position stays 2 while the count drops
    // to 2.
    EXPECT_EQ(navigator->infoText(), "Record 2 of 2") << "on the row that took the deleted one's place";
}

struct RegistryButton
{
    const char *name;
    // A pointer to member, because the cases are built before any frame exists; the test applies
    // it to its own frame to get the actual button.
    QPushButton *TFrameSettingsDataSource::*button;
    const char *caption;
    QStringList remaining;
};

class RegistryButtons : public ToolsFrame, public testing::WithParamInterface<RegistryButton>
{
};

TEST_P(RegistryButtons, delete_the_rows_of_their_object_type_and_show_the_rest)
{
    const RegistryButton &c = GetParam();
    Connect();
    // One row for each kind: type 1 is what Delete Table Info removes and type 3 what Drop
    // Triggers removes. The row with a NULL type and the one with type 2 must survive both
    // buttons.
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES "
         "('t', 1, 'info'), ('t', 3, 'trigger'), ('t', NULL, 'untyped'), ('t', 2, 'other')");
    m_module->SysTab().QuerySysTabAfterPost();
    TFrameSettingsDataSource &f = Frame();
    QPushButton *button = f.*(c.button);
    ASSERT_EQ(button->text(), c.caption);

    button->click();

    EXPECT_EQ(Rows("SELECT object_name FROM trvnta30_systab"), c.remaining);
    QStringList shown;
    for (int r = 0; r < f.GridSysTab->model()->rowCount(); ++r)
        shown << ShownRow(f.GridSysTab, r).at(1);
    // The grid is compared as well as the table, since a deletion without a refresh would leave
    // the old rows on show.
    EXPECT_EQ(shown, c.remaining);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RegistryButtons,
                         testing::Values(RegistryButton{"delete_table_info",
                                                        &TFrameSettingsDataSource::ButtonDeleteTableInfo,
                                                        "Delete Table Info",
                                                        {"trigger", "untyped", "other"}},
                                         RegistryButton{"drop_triggers",
                                                        &TFrameSettingsDataSource::ButtonDropTriggers,
                                                        "Drop Triggers",
                                                        {"info", "untyped", "other"}}),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace

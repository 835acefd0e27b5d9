/*
 * Exercises switching the scheduled backup event on and off, with a SQLite table as the event
 * catalogue. SetUp connects, creates that table and writes the drop and create scripts; a test
 * then calls SetAutomaticBackup or AutomaticBackupEventExists and looks at the rows left behind,
 * the alerts, the log or the settings. The scripts are plain SQL with macros such as !start_time,
 * so a test changes what creation does by rewriting the script file.
 */
#include "Setting/VlDBSettings.h"
#include "database/maintenance/AutomaticBackupEvent.h"
#include "tests/database/MaintenanceFixture.h"

namespace {

// SQLite in place of SQL Anywhere's event catalogue: a table SYSEVENT, and event scripts that
// insert into it and delete from it.
class AutomaticBackupEventTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The table and the script paths below both need the connection, so it comes before them.
        Connect();
        Exec("CREATE TABLE SYSEVENT (event_name TEXT, start_time TEXT, minutes TEXT, folder TEXT, weekday_5 "
             "TEXT)");
        WriteFile(EventScripts() + "drop_event.sql", "DELETE FROM SYSEVENT WHERE event_name = '!event_name'");
        WriteEventScript("'!start_time', '!interval', '!backup_folder', '!backup_folder_5'");
        // The apostrophe would end the quoted SQL literal early if it went into the script
        // unchanged, so a row that reads back whole shows that it was escaped.
        DBSettings()->AutomaticBackupFolder = "/srv/O'Neil";
    }

    // SQLFolderScriptFolder(): the SQL folder set at connect.
    QString EventScripts() const { return m_module->GetSQLFolderName() + "/System/"; }
    // The values fill the four columns after the event name and are inserted as they stand, so
    // callers bring their own quotes.
    void WriteEventScript(const QByteArray &values)
    {
        WriteFile(EventScripts() + "event_periodic_backup.sql",
                  "INSERT INTO SYSEVENT VALUES ('event_periodic_backup', " + values + ")");
    }
    // The other columns stay NULL, which tells this row apart from one written by the script in
    // SetUp.
    void AddExistingEvent() { Exec("INSERT INTO SYSEVENT (event_name) VALUES ('event_periodic_backup')"); }
    QStringList Events() { return Rows("SELECT * FROM SYSEVENT"); }
    static bool StoredEnabled()
    {
        TVlDBSettings stored; // what the settings store holds
        return stored.AutomaticBackupEnabled;
    }
};

TEST_F(AutomaticBackupEventTest, switching_on_while_the_event_exists_replaces_it)
{
    AddExistingEvent();
    EXPECT_TRUE(AutomaticBackupEventExists(*m_module));
    LogCapture log;

    EXPECT_TRUE(SetAutomaticBackup(*m_module, true, "06:30", "90"));

    // A single row means the old event was dropped before the new one was created. The folder
    // gains a closing slash, and the weekday column holds that path plus 5.
    EXPECT_EQ(Events(), QStringList{"event_periodic_backup|06:30|90|/srv/O'Neil/|/srv/O'Neil/5"});
    EXPECT_EQ(AlertTexts(), QStringList{"Schedule backup to /srv/O'Neil"});
    TVlDBSettings *settings = DBSettings();
    EXPECT_TRUE(settings->AutomaticBackupEnabled);
    EXPECT_TRUE(StoredEnabled());
    EXPECT_EQ(settings->AutomaticBackupStartTime, "06:30");
    EXPECT_EQ(settings->AutomaticBackupInterval, 90);
    EXPECT_TRUE(log.contains(
        "[property] QueryDropEvent = DELETE FROM SYSEVENT WHERE event_name = 'event_periodic_backup'"));
    EXPECT_TRUE(log.contains("[property] QueryCreateEvent = INSERT INTO SYSEVENT"));
}

struct SwitchCase
{
    const char *name;
    bool enable;
    const char *folder;
    bool eventBefore;
    // Serves as the expected return value, the expected presence of the event and the expected
    // setting afterwards.
    bool created;
    bool alert;
};

class AutomaticBackupSwitch : public AutomaticBackupEventTest,
                              public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(AutomaticBackupSwitch, drops_an_existing_event_and_creates_one_only_when_on_with_a_folder)
{
    const SwitchCase &c = GetParam();
    DBSettings()->AutomaticBackupFolder = QString::fromUtf8(c.folder);
    // Starting from true makes the change to false visible where the event is only dropped.
    DBSettings()->AutomaticBackupEnabled = true;
    if (c.eventBefore)
        AddExistingEvent();

    EXPECT_EQ(SetAutomaticBackup(*m_module, c.enable, "00:00", "1440"), c.created);
    EXPECT_EQ(Events().size(), c.created ? 1 : 0);
    EXPECT_EQ(AutomaticBackupEventExists(*m_module), c.created);
    EXPECT_EQ(AlertTexts().size(), c.alert ? 1 : 0);
    if (c.eventBefore || c.created) {
        EXPECT_EQ(DBSettings()->AutomaticBackupEnabled, c.created);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutomaticBackupSwitch,
                         ::testing::Values(SwitchCase{"off_drops", false, "/srv/b", true, false, false},
                                           SwitchCase{"on_without_folder_still_drops", true, "", true, false,
                                                      false},
                                           SwitchCase{"on_creates", true, "/srv/b", false, true, true}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(AutomaticBackupEventTest, an_interval_that_is_no_number_goes_to_the_script_and_stores_zero)
{
    WriteEventScript("'!start_time', '!interval', NULL, NULL");
    EXPECT_TRUE(SetAutomaticBackup(*m_module, true, "00:00", "abc"));
    EXPECT_EQ(Events(), QStringList{"event_periodic_backup|00:00|abc|<null>|<null>"});
    // The script receives the text abc unconverted, while the numeric setting falls back to 0.
    EXPECT_EQ(DBSettings()->AutomaticBackupInterval, 0);
}

TEST_F(AutomaticBackupEventTest, macros_the_script_does_not_use_are_left_alone)
{
    // Neither !interval nor !backup_folder_5 occurs here, and replacing them must not log an
    // exception.
    WriteEventScript("'!start_time', NULL, '!backup_folder', NULL");
    LogCapture log;
    EXPECT_TRUE(SetAutomaticBackup(*m_module, true, "12:00", "60"));
    EXPECT_EQ(Events(), QStringList{"event_periodic_backup|12:00|<null>|/srv/O'Neil/|<null>"});
    EXPECT_FALSE(log.contains("[exception]")) << log.all().toStdString();
}

TEST_F(AutomaticBackupEventTest, a_failing_creation_answers_false_after_the_drop_was_saved)
{
    AddExistingEvent();
    DBSettings()->AutomaticBackupEnabled = true;
    // Storing true first proves that the later false was written by the drop.
    DBSettings()->Save();
    // These bare words land inside the value list, where SQLite rejects them as a syntax error.
    WriteEventScript("no closing parenthesis");
    LogCapture log;
    EXPECT_FALSE(SetAutomaticBackup(*m_module, true, "00:00", "60"));
    EXPECT_TRUE(Events().isEmpty());
    EXPECT_FALSE(StoredEnabled());
    EXPECT_EQ(AlertTexts().size(), 1);
    EXPECT_TRUE(log.contains("[exception]"));
}

TEST_F(AutomaticBackupEventTest, without_an_event_catalogue_the_event_does_not_exist)
{
    // The lookup itself now fails; the error is logged and the answer is false instead of an
    // exception.
    Exec("DROP TABLE SYSEVENT");
    LogCapture log;
    EXPECT_FALSE(AutomaticBackupEventExists(*m_module));
    EXPECT_TRUE(log.contains("no such table: SYSEVENT")) << log.all().toStdString();
}

} // namespace

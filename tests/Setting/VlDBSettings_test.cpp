/*
 * Checks the behaviour settings record: its defaults, how it reads stored rows, and when its
 * changes reach the store. The first DBSettings() call loads the record and writes missing rows,
 * so seeding, log capture and a broken store file have to be set up before it. Save() and
 * FreeDBSettings() write the fields back.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/VlDBSettings.h"
#include "tests/Setting/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

class BehaviourSettings : public IsolatedTest
{
protected:
    // A store file with the table and the given rows, before the record is first used.
    void Prepare(const QList<std::pair<QString, QString>> &rows)
    {
        (void)AppSettings();
        FreeAppSettings();
        for (const auto &[key, value] : rows)
            StoreRaw("DB", key, value);
    }
};

TEST_F(BehaviourSettings, an_empty_store_receives_all_thirteen_defaults)
{
    TVlDBSettings *settings = DBSettings();
    EXPECT_TRUE(settings->ConnectOnStartup);
    // Each expected text is "value|data type": 1 goes with texts, 3 with integers and 5 with
    // booleans, which are stored as 0 or 1.
    const QList<std::pair<const char *, const char *>> expected = {
        {"ConnectOnStartup", "1|5"},          {"PromptOnDisconnect", "0|5"},
        {"PromptForBackupOnDisconnect", "0|5"}, {"BackupFolder", "|1"},
        {"BackupCommandFileName", "backup.sql|1"}, {"ConfirmInsert", "1|5"},
        {"ConfirmUpdate", "1|5"},             {"ConfirmDelete", "1|5"},
        {"AutomaticBackupEnabled", "0|5"},    {"AutomaticBackupStartTime", "00:00|1"},
        {"AutomaticBackupInterval", "60|3"},  {"AutomaticBackupFolder", "|1"},
        {"EditorRefreshInterval", "60000|3"},
    };
    for (const auto &[key, row] : expected)
        EXPECT_EQ(StoredRow("DB", key), row) << key;
}

TEST_F(BehaviourSettings, stored_booleans_read_non_zero_as_true)
{
    Prepare({{"ConfirmDelete", "0"}, {"ConfirmInsert", "7"}});
    EXPECT_FALSE(DBSettings()->ConfirmDelete);
    EXPECT_TRUE(DBSettings()->ConfirmInsert);
}

TEST_F(BehaviourSettings, a_bad_stored_number_ends_the_load_pass_with_a_logged_error)
{
    // The bad row is inserted first, yet ConnectOnStartup is still read. The load follows the
    // order of the record's own keys, not the order of the rows.
    Prepare({{"AutomaticBackupInterval", "x"}, {"ConnectOnStartup", "0"}});
    LogCapture log;
    TVlDBSettings *settings = DBSettings();
    EXPECT_TRUE(log.contains("'x' is not a valid integer value")) << log.all().toStdString();
    EXPECT_FALSE(settings->ConnectOnStartup); // read before the bad key
    // Fields from the bad key onwards keep their defaults in memory, but the keys after it get no
    // row, as the last two checks show.
    EXPECT_EQ(settings->AutomaticBackupInterval, 60);
    EXPECT_EQ(settings->EditorRefreshInterval, 60000);
    EXPECT_EQ(StoredRow("DB", "AutomaticBackupStartTime"), "00:00|1"); // written before it
    EXPECT_EQ(StoredRow("DB", "AutomaticBackupFolder"), "<missing>");
    EXPECT_EQ(StoredRow("DB", "EditorRefreshInterval"), "<missing>");
}

TEST_F(BehaviourSettings, changes_reach_the_store_only_when_saved_and_at_release)
{
    TVlDBSettings *settings = DBSettings();
    settings->PromptOnDisconnect = true;
    settings->AutomaticBackupInterval = 1440;
    // Assigning a field changes the record in memory only; the row still holds the default written
    // at load.
    EXPECT_EQ(StoredRow("DB", "PromptOnDisconnect"), "0|5");
    settings->Save();
    EXPECT_EQ(StoredRow("DB", "PromptOnDisconnect"), "1|5");
    // Set after Save(), so this value can reach the store only through the release.
    settings->BackupFolder = "/backups";
    FreeDBSettings();
    EXPECT_EQ(StoredRow("DB", "BackupFolder"), "/backups|1");
    EXPECT_EQ(StoredRow("DB", "AutomaticBackupInterval"), "1440|3");
}

TEST_F(BehaviourSettings, a_store_that_cannot_be_opened_leaves_the_defaults_and_a_log_record)
{
    const QString folder = dataHome() + "/Veltrano/Quillon 1.0";
    // SQLite cannot open a folder as a database. The folder has to stand there before the first
    // DBSettings() call tries the store.
    QDir().mkpath(folder + "/app-settings.sqlite"); // a folder where the file should be
    LogCapture log;
    TVlDBSettings *settings = DBSettings();
    EXPECT_TRUE(settings->ConnectOnStartup);
    EXPECT_EQ(settings->BackupCommandFileName, "backup.sql");
    EXPECT_TRUE(log.contains("[exception]")) << log.all().toStdString();
}

} // namespace

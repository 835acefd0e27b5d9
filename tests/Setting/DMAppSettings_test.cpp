#include "Setting/DMAppSettings.h"
#include "tests/Setting/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "platform/data/DataError.h"

#include <QDir>
#include <QFile>

namespace {

class SettingsStore : public IsolatedTest
{
};

TEST_F(SettingsStore, a_first_start_creates_file_and_table_and_reads_nothing)
{
    TDMAppSettings *store = AppSettings();
    EXPECT_TRUE(QFileInfo::exists(dataHome() + "/Veltrano/Quillon 1.0/app-settings.sqlite"));
    EXPECT_FALSE(store->Exists("DB", "ConfirmDelete"));
    EXPECT_EQ(store->GetString("DB", "ConfirmDelete"), "");
    EXPECT_EQ(store->GetInteger("DB", "ConfirmDelete"), 0);
    EXPECT_EQ(store->GetBoolean("DB", "ConfirmDelete"), 0);
    EXPECT_EQ(AppSettings(), store);
}

TEST_F(SettingsStore, pairs_match_without_letter_case_and_each_write_is_in_the_file_at_once)
{
    TDMAppSettings *store = AppSettings();
    store->SetBoolean("DB", "ConfirmDelete", true);
    EXPECT_EQ(StoredRow("DB", "ConfirmDelete"), "1|5");
    store->SetBoolean("db", "confirmdelete", false);
    EXPECT_EQ(StoredRow("DB", "ConfirmDelete"), "0|5");
    EXPECT_EQ(store->GetBoolean("Db", "CONFIRMDELETE"), 0);

    store->SetInteger("DB", "Interval", 42);
    store->SetString("DB", "Interval", "later text"); // keeps the type of the row's creation
    EXPECT_EQ(StoredRow("DB", "Interval"), "later text|3");

    store->SetString("DataSource", "Server", "alpha");
    EXPECT_EQ(StoredRow("DataSource", "Server"), "alpha|1");
}

TEST_F(SettingsStore, the_first_loaded_row_of_a_pair_wins)
{
    SystemModule(); // installs the schema script
    FreeAppSettings();
    (void)AppSettings();
    FreeAppSettings();
    StoreRaw("DB", "Twice", "first");
    StoreRaw("db", "TWICE", "second");
    TDMAppSettings *store = AppSettings();
    EXPECT_EQ(store->GetString("DB", "twice"), "first");
    store->SetString("DB", "Twice", "changed");
    EXPECT_EQ(StoredRow("DB", "Twice"), "changed|1");
}

struct IntegerCase
{
    const char *stored;
    bool valid;
    int value;
};

class StoredIntegers : public SettingsStore, public testing::WithParamInterface<IntegerCase>
{
};

TEST_P(StoredIntegers, are_parsed_strictly)
{
    TDMAppSettings *store = AppSettings();
    store->SetString("DB", "Number", QString::fromUtf8(GetParam().stored));
    if (GetParam().valid) {
        EXPECT_EQ(store->GetInteger("DB", "Number"), GetParam().value);
        EXPECT_EQ(store->GetBoolean("DB", "Number"), GetParam().value);
    } else {
        EXPECT_THROW((void)store->GetInteger("DB", "Number"), ConversionError);
        EXPECT_THROW((void)store->GetBoolean("DB", "Number"), ConversionError);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredIntegers,
                         testing::Values(IntegerCase{"2", true, 2}, IntegerCase{"-17", true, -17},
                                         IntegerCase{"2147483647", true, 2147483647}, IntegerCase{"", false, 0},
                                         IntegerCase{"abc", false, 0}, IntegerCase{"12x", false, 0},
                                         IntegerCase{" 5", false, 0}, IntegerCase{"2147483648", false, 0},
                                         IntegerCase{"1.5", false, 0}));

TEST_F(SettingsStore, a_file_that_is_not_a_database_raises_a_clear_error_and_is_left_alone)
{
    const QString folder = dataHome() + "/Veltrano/Quillon 1.0";
    QDir().mkpath(folder);
    QFile file(folder + "/app-settings.sqlite");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    try {
        (void)AppSettings();
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains("app-settings.sqlite")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("not a database")) << e.message().toStdString();
    }
    EXPECT_EQ(QFileInfo(folder + "/app-settings.sqlite").size(), 4096);
}

TEST_F(SettingsStore, without_table_and_schema_script_construction_fails_and_the_next_call_retries)
{
    const QString script = SystemModule()->GetAppDataFolder() + "/SQLite/app-settings.sqlite/Schema/app_settings_Create.sql";
    QFile::rename(script, script + ".away");
    EXPECT_THROW((void)AppSettings(), DataError);
    QFile::rename(script + ".away", script);
    TDMAppSettings *store = AppSettings();
    ASSERT_NE(store, nullptr);
    store->SetString("DB", "x", "y");
    EXPECT_EQ(StoredRow("DB", "x"), "y|1");
}

} // namespace

/*
 * Exercises the application settings store on a real SQLite file: matching of group and id, strict
 * reading of integers, and the fallback when the file is damaged, locked or fails during a write.
 * AppSettings() builds the shared store on first use and hands out the same one until
 * FreeAppSettings(), so a test that prepares the file does so before that first call or frees the
 * store in between. StoredRow() and StoreRaw() work on the stored rows without going through the
 * store, which lets a test compare what the store says with what was kept.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/VlDBSettings.h"
#include "tests/Setting/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "platform/data/DataError.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

class SettingsStore : public IsolatedTest
{
};

TEST_F(SettingsStore, a_first_start_creates_file_and_table_and_reads_nothing)
{
    TDMAppSettings *store = AppSettings();
    EXPECT_TRUE(QFileInfo::exists(dataHome() + "/Veltrano/Quillon 1.0/app-settings.sqlite"));
    EXPECT_FALSE(store->Exists("DB", "ConfirmDelete"));
    // A missing pair reads as an empty text or 0 and does not throw, unlike a pair stored with an
    // empty text, which GetInteger() refuses (see the integer cases below).
    EXPECT_EQ(store->GetString("DB", "ConfirmDelete"), "");
    EXPECT_EQ(store->GetInteger("DB", "ConfirmDelete"), 0);
    EXPECT_EQ(store->GetBoolean("DB", "ConfirmDelete"), 0);
    EXPECT_EQ(AppSettings(), store);
}

TEST_F(SettingsStore, pairs_match_without_letter_case_and_each_write_is_in_the_file_at_once)
{
    TDMAppSettings *store = AppSettings();
    store->SetBoolean("DB", "ConfirmDelete", true);
    // StoredRow() gives "value|data type". The type shows which setter created the row: 5 for
    // SetBoolean(), 3 for SetInteger(), 1 for SetString().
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
    // The store has created the table by now. Freeing it makes the AppSettings() call below load
    // the two raw rows afresh.
    FreeAppSettings();
    StoreRaw("DB", "Twice", "first");
    StoreRaw("db", "TWICE", "second");
    TDMAppSettings *store = AppSettings();
    // Lookup ignores letter case, so both rows answer to "twice"; the one inserted first is read.
    EXPECT_EQ(store->GetString("DB", "twice"), "first");
    store->SetString("DB", "Twice", "changed");
    EXPECT_EQ(StoredRow("DB", "Twice"), "changed|1");
}

// For a text that must be refused, value is not looked at and is just 0.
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
    // Stored through SetString() because SetInteger() could not produce texts such as "12x". The
    // getters therefore parse a row of the text type.
    store->SetString("DB", "Number", QString::fromUtf8(GetParam().stored));
    if (GetParam().valid) {
        EXPECT_EQ(store->GetInteger("DB", "Number"), GetParam().value);
        // GetBoolean() hands back the parsed number itself, not just 0 or 1: "2" reads as 2 and
        // "-17" as -17.
        EXPECT_EQ(store->GetBoolean("DB", "Number"), GetParam().value);
    } else {
        EXPECT_THROW((void)store->GetInteger("DB", "Number"), ConversionError);
        EXPECT_THROW((void)store->GetBoolean("DB", "Number"), ConversionError);
    }
}

// 2147483647 is the largest 32-bit int and 2147483648 is one too many. The cases " 5", "12x" and
// "1.5" show that nothing is trimmed, cut off or rounded to make a text fit.
INSTANTIATE_TEST_SUITE_P(Cases, StoredIntegers,
                         testing::Values(IntegerCase{"2", true, 2}, IntegerCase{"-17", true, -17},
                                         IntegerCase{"2147483647", true, 2147483647}, IntegerCase{"", false, 0},
                                         IntegerCase{"abc", false, 0}, IntegerCase{"12x", false, 0},
                                         IntegerCase{" 5", false, 0}, IntegerCase{"2147483648", false, 0},
                                         IntegerCase{"1.5", false, 0}));

// Collects what the store reports to the user while it exists.
class ReportedProblems
{
public:
    ReportedProblems()
    {
        // The callback holds its own share of the list, so a call through it stays valid however
        // long the store keeps it. The reporter is static, so it can be set before a store exists.
        TDMAppSettings::SetProblemReporter([texts = m_texts](const QString &text) { *texts << text; });
    }
    // An empty function takes the reporter away again; otherwise problems of later tests would
    // still be sent to this list.
    ~ReportedProblems() { TDMAppSettings::SetProblemReporter({}); }
    // The destructor of a copy would remove the reporter while the original is still collecting.
    ReportedProblems(const ReportedProblems &) = delete;
    ReportedProblems &operator=(const ReportedProblems &) = delete;
    [[nodiscard]] const QStringList &texts() const { return *m_texts; }

private:
    std::shared_ptr<QStringList> m_texts = std::make_shared<QStringList>();
};

// A path that cannot be opened as a file, such as a folder, gives the marker text instead of
// failing the test.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct DamageCase
{
    // Used as the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    std::function<void(const QString &path)> damage;
    const char *reason; // part of what the user is told
};

class DamagedStore : public SettingsStore, public testing::WithParamInterface<DamageCase>
{
};

// A settings file that cannot be used is never written over: the store starts empty in memory,
// so every record takes its defaults, and the user is told once, with the file's name.
TEST_P(DamagedStore, starts_in_memory_leaves_the_file_alone_and_tells_the_user_once)
{
    // Asks only for the path. The store must not be built before the damage is done, or it would
    // open a good file.
    const QString path = SystemModule()->GetAppDocumentsFolder() + "/app-settings.sqlite";
    GetParam().damage(path);
    const QByteArray before = FileBytes(path);
    const QFileInfo info(path);
    // A folder has no bytes to compare, so for that case the test checks only that it is still a
    // folder.
    const bool folder = info.isDir();

    LogCapture log;
    ReportedProblems reported;
    TDMAppSettings *store = AppSettings();
    EXPECT_TRUE(store->Damage().contains(GetParam().reason)) << store->Damage().toStdString();
    ASSERT_EQ(reported.texts().size(), 1);
    EXPECT_TRUE(reported.texts()[0].contains(path)) << reported.texts()[0].toStdString();
    EXPECT_TRUE(reported.texts()[0].contains(GetParam().reason)) << reported.texts()[0].toStdString();
    EXPECT_TRUE(log.contains(path));

    // Writes live in memory for the session; nothing is reported again.
    store->SetString("DB", "BackupFolder", "/backups");
    store->SetInteger("DB", "EditorRefreshInterval", 5);
    EXPECT_EQ(store->GetString("db", "backupfolder"), "/backups");
    EXPECT_EQ(store->GetInteger("DB", "EditorRefreshInterval"), 5);
    EXPECT_EQ(AppSettings(), store);
    // The file is compared after the store is freed, so that a late write of the in-memory values
    // would show as well.
    FreeAppSettings();
    EXPECT_EQ(reported.texts().size(), 1);
    EXPECT_EQ(QFileInfo(path).isDir(), folder);
    if (!folder) {
        EXPECT_EQ(FileBytes(path), before);
    }
}

// A file whose table reads back whole but whose index page (page 3, the index being created
// second) is overwritten: only a check of every page finds it, before a write makes it worse.
void DamageAPage(const QString &path)
{
    {
        // The inner block closes the database before its file is changed by hand; an open
        // connection could still write or hold pages of its own.
        SqliteDatabase db(path);
        db.executeBatch("PRAGMA page_size=4096; CREATE TABLE app_settings (\"group\" TEXT, id TEXT, data_type INTEGER, "
                        "value TEXT); CREATE INDEX by_id ON app_settings(id)");
        // One transaction around all the inserts spares a separate commit for each row.
        db.executeBatch("BEGIN");
        // 300 values of 200 characters are 60,000 bytes, more than 14 pages of 4096, so the file
        // reaches well past page 3.
        for (int i = 0; i < 300; ++i)
            db.prepare("INSERT INTO app_settings VALUES ('DB', ?1, 1, ?2)")
                .bind(1, QString::number(i))
                .bind(2, QString(200, QLatin1Char('v')))
                .execute();
        db.executeBatch("COMMIT");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages count from 1, so page 3 covers the bytes from 8192 up to 12288. The file must be
    // longer than that for the write to replace a page and not extend the file.
    ASSERT_GT(file.size(), 3 * 4096);
    file.seek(2 * 4096);
    file.write(QByteArray(4096, '\x5a'));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStore,
    testing::Values(DamageCase{"not_a_database",
                               [](const QString &path) {
                                   // Opening a file for writing does not create its parent
                                   // folders.
                                   QDir().mkpath(QFileInfo(path).path());
                                   QFile file(path);
                                   ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                   // A page of 'x' lacks the header text that starts an SQLite
                                   // database, so SQLite rejects it as soon as it reads the file.
                                   file.write(QByteArray(4096, 'x'));
                               },
                               "not a database"},
                    DamageCase{"damaged_pages",
                               [](const QString &path) {
                                   QDir().mkpath(QFileInfo(path).path());
                                   DamageAPage(path);
                               },
                               "damaged"},
                    DamageCase{"unreadable", [](const QString &path) { QDir().mkpath(path); }, "open"}),
    [](const auto &test) { return std::string(test.param.name); });

// Another program holding the file locked past the wait: the program starts on the defaults in
// memory, with the one warning, instead of ending on the lock.
TEST_F(SettingsStore, a_file_locked_by_another_program_starts_on_defaults_in_memory)
{
    StoreRaw("DB", "EditorRefreshInterval", "1234", 3);
    // Frees any store there is, so that AppSettings() below has to open the file while it is
    // locked.
    FreeAppSettings();
    const auto other = OpenSettingsFile();
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, and keeps it
    // until the ROLLBACK below.
    other->executeBatch("BEGIN EXCLUSIVE");

    ReportedProblems reported;
    TDMAppSettings *store = nullptr;
    ASSERT_NO_THROW(store = AppSettings());
    EXPECT_TRUE(store->Damage().contains("locked")) << store->Damage().toStdString();
    ASSERT_EQ(reported.texts().size(), 1);
    EXPECT_TRUE(reported.texts()[0].contains("default settings")) << reported.texts()[0].toStdString();
    // 60000 is the default of this setting; the 1234 in the locked file was not read.
    EXPECT_EQ(DBSettings()->EditorRefreshInterval, 60000);
    FreeDBSettings();
    FreeAppSettings();

    other->executeBatch("ROLLBACK");
    EXPECT_EQ(StoredRow("DB", "EditorRefreshInterval"), "1234|3") << "the file is left as it is";
}

// The reporter may come after the problem (the main window sets it once it exists).
TEST_F(SettingsStore, a_problem_found_before_there_is_a_reporter_waits_for_one)
{
    const QString path = SystemModule()->GetAppDocumentsFolder() + "/app-settings.sqlite";
    QDir().mkpath(path);
    (void)AppSettings();
    // Setting the reporter is enough to deliver the waiting text; the store is not called again.
    ReportedProblems reported;
    ASSERT_EQ(reported.texts().size(), 1);
    EXPECT_TRUE(reported.texts()[0].contains(path));
}

TEST_F(SettingsStore, the_first_failed_write_is_reported_and_later_ones_only_logged)
{
    TDMAppSettings *store = AppSettings();
    store->SetString("DB", "BackupFolder", "/before");
    ReportedProblems reported;
    {
        // The file goes bad under the running program.
        QFile file(store->FileName());
        // ReadWrite leaves the rest of the file in place, where WriteOnly alone would empty it
        // first. The write then replaces the first 4096 bytes, the SQLite header among them.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, 'x'));
    }
    LogCapture log;
    // Both failed writes throw to their caller, but only the first one also reaches the reporter.
    EXPECT_THROW(store->SetString("DB", "BackupFolder", "/after"), DataError);
    EXPECT_THROW(store->SetInteger("DB", "Other", 1), DataError);
    ASSERT_EQ(reported.texts().size(), 1);
    EXPECT_TRUE(reported.texts()[0].contains("could not be saved to " + store->FileName()))
        << reported.texts()[0].toStdString();

    // The records' save passes log each failure.
    DBSettings()->Save();
    FreeDBSettings();
    // Save() let no exception out although its writes failed, and those failures appear in the log
    // without a second report.
    EXPECT_EQ(reported.texts().size(), 1);
    EXPECT_TRUE(log.contains("Saving the data source behaviour settings")) << log.all().toStdString();
}

TEST_F(SettingsStore, without_table_and_schema_script_construction_fails_and_the_next_call_retries)
{
    const QString script = SystemModule()->GetAppDataFolder() + "/SQLite/app-settings.sqlite/Schema/app_settings_Create.sql";
    // SystemModule() has put the script in place, so it is moved away before the store first needs
    // it to create the table.
    QFile::rename(script, script + ".away");
    EXPECT_THROW((void)AppSettings(), DataError);
    QFile::rename(script + ".away", script);
    // The failed construction left no half-built store behind, so this call starts over and finds
    // the script again.
    TDMAppSettings *store = AppSettings();
    ASSERT_NE(store, nullptr);
    store->SetString("DB", "x", "y");
    EXPECT_EQ(StoredRow("DB", "x"), "y|1");
}

} // namespace

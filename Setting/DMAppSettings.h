#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Exception;
class SqliteDatabase;

// Codes of the value types kept in the settings store (2 and 4 are not used).
enum class SettingDataType { String = 1, Integer = 3, Boolean = 5 };

// The settings store: the table app_settings of "app-settings.sqlite" in the shared documents
// data folder, holding (group, id) -> typed text rows. Pairs match without regard to letter case
// and the first loaded row wins. Every write is in the file before the call returns. The table is
// loaded once; rows other processes add later are not seen.
//
// A file that cannot be opened or read, is locked by another program, is not a database or has
// damaged pages is never written to nor created anew: the store then keeps its rows in memory
// only, for as long as it lives, starting empty so that every record takes its defaults. The user
// hears of it, and of the first write that fails, through the problem reporter; later failures
// are only logged.
class TDMAppSettings
{
public:
    // Opens (creating) the file and makes sure the table exists; an unusable file leaves the store
    // in memory (see Damage()). Throws when the table is missing after its schema script ran.
    TDMAppSettings();
    ~TDMAppSettings();
    TDMAppSettings(const TDMAppSettings &) = delete;
    TDMAppSettings &operator=(const TDMAppSettings &) = delete;

    [[nodiscard]] bool IsOpen() const { return m_open; }
    // Loads the table; throws when it cannot.
    void Open();
    [[nodiscard]] QString FileName() const;
    // Why the file could not be used, "" while the store works on it. Non-empty means the store
    // lives in memory.
    [[nodiscard]] const QString &Damage() const { return m_damage; }

    // Who tells the user of a problem with the store (the unusable file, the first failed write).
    // Each problem is handed over once; one raised while no reporter is set waits in the store for
    // the next reporter. An empty function removes the reporter.
    static void SetProblemReporter(std::function<void(const QString &text)> reporter);

    // Positions on the first row of the pair; true when there is one.
    bool Exists(const QString &group, const QString &id);

    // "" or 0 when the row does not exist. The integer readers throw ConversionError when the
    // stored text is not a decimal 32-bit integer (an empty text included).
    [[nodiscard]] QString GetString(const QString &group, const QString &id);
    [[nodiscard]] int GetInteger(const QString &group, const QString &id);
    [[nodiscard]] int GetBoolean(const QString &group, const QString &id);

    // A new row gets the data type of the writer; an existing row keeps its data type. A failed
    // write throws DataError; the first of the store is also reported.
    void SetString(const QString &group, const QString &id, const QString &value);
    void SetInteger(const QString &group, const QString &id, int value);
    void SetBoolean(const QString &group, const QString &id, bool value);

    // Commits anything pending; never raises (failures are logged).
    void SaveChanges() noexcept;

    // The strict integer parse of stored values; throws ConversionError.
    [[nodiscard]] static int ParseInteger(const QString &text);

private:
    struct Row
    {
        long long rowid = 0;
        QString group;
        QString id;
        int dataType = 0;
        QString value;
    };

    void Write(const QString &group, const QString &id, const QString &text, SettingDataType type);
    [[nodiscard]] const Row *CurrentRow() const;
    void ReportWriteFailure(const Exception &error);
    void Report(const QString &text);
    void HandOverProblems();

    friend TDMAppSettings *AppSettings();

    QString m_fileName;
    QString m_damage;
    QStringList m_unreported;     // problems waiting for a reporter
    bool m_writeFailureSeen = false;
    std::unique_ptr<SqliteDatabase> FDConnectionAppSettings; // null while the store lives in memory
    std::vector<Row> m_rows; // the loaded result set, in rowid order
    int m_current = -1;
    bool m_open = false;
};

// The one settings store, created on first use. Construction failures propagate and the next call
// tries again.
[[nodiscard]] TDMAppSettings *AppSettings();
void FreeAppSettings();

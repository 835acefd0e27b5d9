/*
 * Serves settings from a vector of rows that mirrors one SQLite table. The getters and Write()
 * look a pair up with Exists(), which moves m_current to the match, and then work on that row.
 * Write() changes the database first and the vector second, so both agree after a failed
 * statement. When the constructor finds the file unusable it drops the connection, and the same
 * methods carry on with the vector alone. Messages for the user queue in m_unreported until
 * HandOverProblems() finds a reporter to take them.
 */
#include "Setting/DMAppSettings.h"

#include "Setting/SchemaTable.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessSingleton.h"
#include "platform/data/DataError.h"
#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "platform/log/Logger.h"
#include "system/Folders.h"

#include <sqlite3.h>

namespace {
const QString kTable = QStringLiteral("app_settings");
const QString kDriver = QStringLiteral("SQLite");

// Held outside the store as a function-local static, so a reporter can be set before any store
// exists and outlives a store that is freed.
std::function<void(const QString &)> &ProblemReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

TDMAppSettings *g_livingStore = nullptr; // the constructed store, for a reporter set later

// Whether an error opening or reading the file means that the file itself cannot be used, as
// opposed to a missing table. A lock that outlasted the busy wait counts: another program holds
// the file, and the session cannot wait for it.
bool IsUnusableFile(const DataError &error)
{
    // SQLite's extended result codes keep the primary code in the low byte, so the mask folds the
    // variants together: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, which is SQLITE_IOERR.
    switch (error.nativeCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

// Reads every page of the file once; throws DataError (SQLITE_CORRUPT) when SQLite finds damage.
void CheckPages(SqliteDatabase &database)
{
    SqliteStatement check = database.prepare(QStringLiteral("PRAGMA quick_check"));
    QStringList findings;
    while (check.step())
        findings << check.text(0);
    // A sound file yields exactly one row, "ok"; otherwise each row describes a problem, and the
    // first three go into the message. The SQLITE_CORRUPT code is what makes IsUnusableFile()
    // accept this error.
    if (findings != QStringList{QStringLiteral("ok")})
        throw DataError(QStringLiteral("the database is damaged: ") + findings.mid(0, 3).join(QStringLiteral("; ")),
                        {}, SQLITE_CORRUPT);
}
} // namespace

TDMAppSettings *AppSettings()
{
    TDMAppSettings *store = ProcessSingleton<TDMAppSettings>::get();
    // The constructor leaves the store open, so this applies after a later Open() has thrown: the
    // next caller tries the load again.
    if (!store->IsOpen())
        store->Open();
    // The constructor only queues its problem. It is handed over here, once the store is complete,
    // so a reporter that reads settings itself gets the finished store.
    store->HandOverProblems();
    return store;
}

void TDMAppSettings::SetProblemReporter(std::function<void(const QString &)> reporter)
{
    ProblemReporter() = std::move(reporter);
    // Passes on at once what was queued while no reporter was set. Without a living store there is
    // nothing to pass on, and AppSettings() does it later.
    if (g_livingStore)
        g_livingStore->HandOverProblems();
}

void TDMAppSettings::Report(const QString &text)
{
    m_unreported << text;
}

void TDMAppSettings::HandOverProblems()
{
    // Taken out first: the reporter may show a dialog, during which settings are read again.
    while (ProblemReporter() && !m_unreported.isEmpty()) {
        const QString text = m_unreported.takeFirst();
        // A copy, because the reporter may be replaced or removed while it runs; the function
        // being called must stay alive until it returns.
        const auto reporter = ProblemReporter();
        reporter(text);
    }
}

void TDMAppSettings::ReportWriteFailure(const Exception &error)
{
    if (m_writeFailureSeen)
        return;
    // Set before the report goes out: the reporter may cause another write, and if that fails too
    // it must return above instead of reporting again from inside the first report.
    m_writeFailureSeen = true;
    Report(QStringLiteral("The settings could not be saved to %1: %2\n\nSettings changed in this session may not "
                          "be kept. Later failures are written to the log only.")
               .arg(m_fileName, error.message()));
    HandOverProblems();
}

void FreeAppSettings()
{
    ProcessSingleton<TDMAppSettings>::free();
}

TDMAppSettings::TDMAppSettings()
    : m_fileName(Folders::AppDocuments() + QStringLiteral("/app-settings.sqlite"))
{
    try {
        FDConnectionAppSettings = std::make_unique<SqliteDatabase>(m_fileName);
        // Comes before EnsureTable(), which may write to the file, so that damage is found while
        // the file is still untouched.
        CheckPages(*FDConnectionAppSettings);
        EnsureTable(*FDConnectionAppSettings, kDriver, kTable);
        PrivateFiles::restrict(m_fileName); // its journals take its mode
        Open();
    } catch (const DataError &e) {
        // Adds the file name to the message and carries over the SQL state, native code and kind,
        // so that a caller can still tell errors apart.
        const DataError error(QStringLiteral("The settings database %1 cannot be used: %2").arg(m_fileName, e.message()),
                              e.sqlState(), e.nativeCode(), e.kind());
        // Other errors, such as a plain SQLITE_ERROR, leave the constructor as an exception, and
        // no store comes into being.
        if (!IsUnusableFile(e))
            throw error;
        // Closed at once and never opened again in this process: nothing can write over the file.
        FDConnectionAppSettings.reset();
        m_rows.clear();
        m_current = -1;
        // Counts as open although there is no connection; otherwise AppSettings() would call
        // Open() on each use.
        m_open = true;
        m_damage = e.message();
        Log().exception(QStringLiteral("The settings are kept in memory only"), error);
        Report(QStringLiteral("The settings database %1 cannot be used: %2\n\nThe program starts with the default "
                              "settings and does not save settings in this session. The file is left as it is.")
                   .arg(m_fileName, e.message()));
    }
    // Reached only when construction succeeds, so the pointer never refers to a half-built store.
    g_livingStore = this;
}

TDMAppSettings::~TDMAppSettings()
{
    if (g_livingStore == this)
        g_livingStore = nullptr;
    // Must run before m_open is cleared, because SaveChanges() returns early on a closed store.
    SaveChanges();
    m_rows.clear();
    m_open = false;
}

QString TDMAppSettings::FileName() const
{
    return m_fileName;
}

void TDMAppSettings::Open()
{
    m_open = true;
    if (!FDConnectionAppSettings)
        return; // in memory: the rows are all there is
    // Stays false while the query runs, so an exception leaves the store marked as closed.
    m_open = false;
    SqliteStatement query = FDConnectionAppSettings->prepare(
        QStringLiteral("SELECT app_settings.rowid, app_settings.\"group\", app_settings.id, "
                       "app_settings.data_type, app_settings.value FROM app_settings"));
    // Rows are gathered aside and moved in at the end: a read that fails halfway leaves the
    // earlier rows in place.
    std::vector<Row> rows;
    while (query.step())
        rows.push_back(Row{query.integer(0), query.text(1), query.text(2), static_cast<int>(query.integer(3)),
                           query.text(4)});
    m_rows = std::move(rows);
    m_current = m_rows.empty() ? -1 : 0;
    m_open = true;
}

// A linear search from the front. A miss leaves m_current on its old row, so CurrentRow() belongs
// to the pair only after a true result.
bool TDMAppSettings::Exists(const QString &group, const QString &id)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.group.compare(group, Qt::CaseInsensitive) == 0 && row.id.compare(id, Qt::CaseInsensitive) == 0) {
            m_current = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

const TDMAppSettings::Row *TDMAppSettings::CurrentRow() const
{
    // Points into m_rows, so it is valid only until rows are added or reloaded.
    return m_current >= 0 && m_current < static_cast<int>(m_rows.size()) ? &m_rows[m_current] : nullptr;
}

int TDMAppSettings::ParseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt() ignores surrounding blanks, hence the extra comparison: "12" gives 12, while " 12"
    // throws here and "3000000000" fails in toInt() because it exceeds an int.
    if (!ok || text.trimmed() != text)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString TDMAppSettings::GetString(const QString &group, const QString &id)
{
    return Exists(group, id) ? CurrentRow()->value : QString();
}

int TDMAppSettings::GetInteger(const QString &group, const QString &id)
{
    return Exists(group, id) ? ParseInteger(CurrentRow()->value) : 0;
}

int TDMAppSettings::GetBoolean(const QString &group, const QString &id)
{
    // The number is passed on unchanged, not reduced to 0 or 1: a stored "2" comes back as 2.
    return GetInteger(group, id);
}

void TDMAppSettings::SetString(const QString &group, const QString &id, const QString &value)
{
    Write(group, id, value, SettingDataType::String);
}

void TDMAppSettings::SetInteger(const QString &group, const QString &id, int value)
{
    Write(group, id, QString::number(value), SettingDataType::Integer);
}

void TDMAppSettings::SetBoolean(const QString &group, const QString &id, bool value)
{
    Write(group, id, value ? QStringLiteral("1") : QStringLiteral("0"), SettingDataType::Boolean);
}

void TDMAppSettings::Write(const QString &group, const QString &id, const QString &text, SettingDataType type)
{
    // The connection is in auto-commit mode: each statement is in the file when it returns.
    try {
        if (Exists(group, id)) {
            // The update goes by rowid, so it changes just the row Exists() found, even if the
            // table holds the same pair twice. The row in memory follows only after the statement
            // succeeded.
            Row &row = m_rows[m_current];
            if (FDConnectionAppSettings)
                FDConnectionAppSettings->prepare(QStringLiteral("UPDATE app_settings SET value = ?1 WHERE rowid = ?2"))
                    .bind(1, text)
                    .bind(2, row.rowid)
                    .execute();
            row.value = text;
            return;
        }
        const int dataType = static_cast<int>(type);
        // Remains 0 for a store in memory, where it is never used because updates skip the
        // database as well.
        long long rowid = 0;
        if (FDConnectionAppSettings) {
            FDConnectionAppSettings
                ->prepare(QStringLiteral("INSERT INTO app_settings (\"group\", id, data_type, value) VALUES (?1, ?2, ?3, ?4)"))
                .bind(1, group)
                .bind(2, id)
                .bind(3, static_cast<long long>(dataType))
                .bind(4, text)
                .execute();
            rowid = FDConnectionAppSettings->lastInsertRowId();
        }
        m_rows.push_back(Row{rowid, group, id, dataType, text});
        m_current = static_cast<int>(m_rows.size()) - 1;
    } catch (const DataError &e) {
        ReportWriteFailure(e);
        throw;
    }
}

void TDMAppSettings::SaveChanges() noexcept
{
    if (!m_open || !FDConnectionAppSettings)
        return;
    try {
        // In auto-commit mode there is normally nothing to commit, and SQLite rejects a COMMIT
        // outside a transaction.
        if (FDConnectionAppSettings->inTransaction())
            FDConnectionAppSettings->executeBatch(QStringLiteral("COMMIT"));
    } catch (const Exception &e) {
        Log().exception(e);
        ReportWriteFailure(e);
    }
}

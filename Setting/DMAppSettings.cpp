#include "Setting/DMAppSettings.h"

#include "Setting/SchemaTable.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessSingleton.h"
#include "platform/data/DataError.h"
#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "platform/log/Logger.h"
#include "system/DMSystem.h"

namespace {
const QString kTable = QStringLiteral("app_settings");
const QString kDriver = QStringLiteral("SQLite");
} // namespace

TDMAppSettings *AppSettings()
{
    TDMAppSettings *store = ProcessSingleton<TDMAppSettings>::get();
    if (!store->IsOpen())
        store->Open();
    return store;
}

void FreeAppSettings()
{
    ProcessSingleton<TDMAppSettings>::free();
}

TDMAppSettings::TDMAppSettings()
{
    const QString fileName = SystemModule()->GetAppDocumentsFolder() + QStringLiteral("/app-settings.sqlite");
    FDConnectionAppSettings = std::make_unique<SqliteDatabase>(fileName);
    try {
        EnsureTable(*FDConnectionAppSettings, kDriver, kTable);
        PrivateFiles::restrict(fileName); // its journals take its mode
        Open();
    } catch (const DataError &e) {
        throw DataError(QStringLiteral("The settings database %1 cannot be used: %2").arg(fileName, e.message()),
                        e.sqlState(), e.nativeCode(), e.kind());
    }
}

TDMAppSettings::~TDMAppSettings()
{
    SaveChanges();
    m_rows.clear();
    m_open = false;
}

QString TDMAppSettings::FileName() const
{
    return FDConnectionAppSettings->fileName();
}

void TDMAppSettings::Open()
{
    SqliteStatement query = FDConnectionAppSettings->prepare(
        QStringLiteral("SELECT app_settings.rowid, app_settings.\"group\", app_settings.id, "
                       "app_settings.data_type, app_settings.value FROM app_settings"));
    std::vector<Row> rows;
    while (query.step())
        rows.push_back(Row{query.integer(0), query.text(1), query.text(2), static_cast<int>(query.integer(3)),
                           query.text(4)});
    m_rows = std::move(rows);
    m_current = m_rows.empty() ? -1 : 0;
    m_open = true;
}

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
    return m_current >= 0 && m_current < static_cast<int>(m_rows.size()) ? &m_rows[m_current] : nullptr;
}

int TDMAppSettings::ParseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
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
    if (Exists(group, id)) {
        Row &row = m_rows[m_current];
        FDConnectionAppSettings->prepare(QStringLiteral("UPDATE app_settings SET value = ?1 WHERE rowid = ?2"))
            .bind(1, text)
            .bind(2, row.rowid)
            .execute();
        row.value = text;
        return;
    }
    const int dataType = static_cast<int>(type);
    FDConnectionAppSettings
        ->prepare(QStringLiteral("INSERT INTO app_settings (\"group\", id, data_type, value) VALUES (?1, ?2, ?3, ?4)"))
        .bind(1, group)
        .bind(2, id)
        .bind(3, static_cast<long long>(dataType))
        .bind(4, text)
        .execute();
    m_rows.push_back(Row{FDConnectionAppSettings->lastInsertRowId(), group, id, dataType, text});
    m_current = static_cast<int>(m_rows.size()) - 1;
}

void TDMAppSettings::SaveChanges() noexcept
{
    if (!m_open || !FDConnectionAppSettings)
        return;
    try {
        if (FDConnectionAppSettings->inTransaction())
            FDConnectionAppSettings->executeBatch(QStringLiteral("COMMIT"));
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

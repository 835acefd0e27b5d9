#pragma once

#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "system/DMSystem.h"

#include <QString>

#include <memory>

// A second connection to the settings file, to see what is really in it.
inline std::unique_ptr<SqliteDatabase> OpenSettingsFile()
{
    return std::make_unique<SqliteDatabase>(SystemModule()->GetAppDocumentsFolder() + "/app-settings.sqlite");
}

// The stored value and data type of a pair, "<missing>" when there is no row.
inline QString StoredRow(const QString &group, const QString &id)
{
    auto db = OpenSettingsFile();
    SqliteStatement query = db->prepare(
        "SELECT value, data_type FROM app_settings WHERE \"group\" = ?1 COLLATE NOCASE AND id = ?2 COLLATE NOCASE "
        "ORDER BY rowid");
    query.bind(1, group).bind(2, id);
    if (!query.step())
        return "<missing>";
    return query.text(0) + "|" + QString::number(query.integer(1));
}

inline void StoreRaw(const QString &group, const QString &id, const QString &value, int dataType = 1)
{
    auto db = OpenSettingsFile();
    db->executeBatch(R"(CREATE TABLE IF NOT EXISTS app_settings ("group" TEXT, id TEXT, data_type INTEGER, value TEXT))");
    db->prepare("INSERT INTO app_settings (\"group\", id, data_type, value) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, group)
        .bind(2, id)
        .bind(3, static_cast<long long>(dataType))
        .bind(4, value)
        .execute();
}

/*
 * Tests for a table in the SQLite catalogue and creates a missing one from a script on disk.
 * EnsureTable asks SchemaTableExists first and touches the file system only when the answer is
 * false. It reports no outcome, so a caller that depends on the table has to test for it
 * afterwards.
 */
#include "Setting/SchemaTable.h"

#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "platform/log/Logger.h"
#include "system/Folders.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString quotedLiteral(QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A quote inside the value is doubled so that it does not end the literal: O'Brien becomes
    // 'O''Brien'.
    value.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}
} // namespace

bool SchemaTableExists(SqliteDatabase &connection, const QString &driverName, const QString &table)
{
    QString sql;
    QString column;
    if (driverName == QLatin1String("SQLite")) {
        sql = QStringLiteral("SELECT * FROM sqlite_master WHERE type = 'table' AND tbl_name = ") + quotedLiteral(table);
        column = QStringLiteral("tbl_name");
    } else {
        // Other drivers get false without a query, so EnsureTable goes on to look for a script
        // under that driver's name.
        return false;
    }
    Log().message(sql);
    SqliteStatement statement = connection.prepare(sql);
    // The column is looked up by name since the query selects all of them; if it stays -1 no row
    // can match and the answer is false.
    int columnIndex = -1;
    for (int i = 0; i < statement.columnCount(); ++i)
        if (statement.columnName(i).compare(column, Qt::CaseInsensitive) == 0)
            columnIndex = i;
    while (statement.step())
        if (columnIndex >= 0 && statement.text(columnIndex).compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void EnsureTable(SqliteDatabase &connection, const QString &driverName, const QString &table)
{
    if (SchemaTableExists(connection, driverName, table))
        return;
    // For driver "SQLite", a database file ending in "data.db" and table "Users" the path ends in
    // /SQLite/data.db/Schema/Users_Create.sql.
    const QString script = Folders::AppData() + QLatin1Char('/') + driverName + QLatin1Char('/')
                           + QFileInfo(connection.fileName()).fileName() + QStringLiteral("/Schema/") + table
                           + QStringLiteral("_Create.sql");
    QFile file(script);
    if (file.exists()) {
        try {
            // A script that exists but cannot be opened is thrown into the same catch as a failing
            // batch, so both end in the log.
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Cannot read %1: %2").arg(script, file.errorString()));
            const QString sql = QString::fromUtf8(file.readAll());
            Log().message(sql);
            Log().message(script);
            connection.executeBatch(sql);
        } catch (const Exception &e) {
            Log().exception(e);
        }
    }
    (void)SchemaTableExists(connection, driverName, table);
}

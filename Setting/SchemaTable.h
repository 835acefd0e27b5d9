#pragma once

#include <QString>

class SqliteDatabase;

// Whether a table exists in the connected database, tested through the catalogue of the
// connection's driver; the statement text goes to the log.
[[nodiscard]] bool SchemaTableExists(SqliteDatabase &connection, const QString &driverName, const QString &table);

// Makes sure a table exists: when it is missing, runs its schema script
//   <shared application data folder>/<driver>/<database file name>/Schema/<table>_Create.sql
// as one batch. A failing script is logged, not raised; a missing script runs nothing.
void EnsureTable(SqliteDatabase &connection, const QString &driverName, const QString &table);

#pragma once

#include <QString>

// The kind of database behind a driver identifier; every driver-specific statement is chosen by it.
enum class DatabaseKind { SQLAnywhere, MSSQL, SQLite, Other, None };

// "ASA", "MSSQL", "SQLite", "ODBC" (compared exactly); any other identifier is None.
[[nodiscard]] DatabaseKind DatabaseKindOf(const QString &driverId);

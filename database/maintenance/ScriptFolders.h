#pragma once

#include <QString>

class TDMDatabase;

// Where the installed maintenance script files of the connection's driver are looked up. Each
// folder ends with "System" and a separator, so a file name is simply appended. The driver is the
// module's connection driver identifier ("ASA", "SQLite", ...).

// <shared documents data folder>/<driver>/System/: "backup_database.sql", "copy_database.sql",
// "truncate_log.sql".
[[nodiscard]] QString DocumentsScriptFolder(const TDMDatabase &module);

// <shared application data folder>/<driver>/System/: "triggers_by_table_name.sql".
[[nodiscard]] QString AppDataScriptFolder(const TDMDatabase &module);

// <"SQLFolderName" connection setting>/System/: "drop_event.sql", "event_periodic_backup.sql".
// After the first connect that setting is the shared application data folder and the driver, so
// by default this is the same folder as AppDataScriptFolder().
[[nodiscard]] QString SQLFolderScriptFolder(const TDMDatabase &module);

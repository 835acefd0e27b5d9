#pragma once

#include <QString>

class TDMDatabase;

// The server-side event "event_periodic_backup" that backs an SQL Anywhere database up on a
// schedule, without the workbench running. Created from the installed script
// "event_periodic_backup.sql" and dropped through "drop_event.sql", both in SQLFolderScriptFolder().

// Whether the database holds the event. Never raises: any failure (a database without the SYSEVENT
// catalogue table) is logged and answers false.
[[nodiscard]] bool AutomaticBackupEventExists(TDMDatabase &module);

// Drops the event when it exists (AutomaticBackupEnabled := false, saved), then, when enable is
// true and the AutomaticBackupFolder setting is not empty, shows "Schedule backup to <folder>" and
// creates the event starting at startTime ("HH:MM") every interval minutes into that folder
// (AutomaticBackupEnabled := true, saved). Answers true exactly when a new event was created.
//
// interval is passed to the script as it stands; AutomaticBackupInterval receives it as a number,
// 0 when it is not a whole number. Never raises: failures are logged; a failed creation answers
// false and may leave the new schedule values in the settings record, unsaved.
bool SetAutomaticBackup(TDMDatabase &module, bool enable, const QString &startTime, const QString &interval);

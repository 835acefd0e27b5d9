/*
 * Replaces the server-side backup event as a whole: SetAutomaticBackup() drops an existing event
 * and, when asked to, creates it anew from a script whose macros take the folder, start time and
 * interval. Both helpers also record the outcome in the shared settings, so the drop has to come
 * first: creation sets AutomaticBackupEnabled back to true. One OwnWorkCommit spans both steps and
 * decides whether they are committed here or stay in the user's transaction. Statement failures
 * are logged inside the helpers, so a failed drop does not stop the creation step.
 */
#include "database/maintenance/AutomaticBackupEvent.h"

#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "database/maintenance/MaintenanceAlert.h"
#include "database/maintenance/OwnWorkCommit.h"
#include "database/maintenance/ScriptFolders.h"
#include "database/maintenance/ScriptStatement.h"
#include "database/maintenance/SqlQuoting.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"

namespace {

// Must stay equal to the name written out in the query of AutomaticBackupEventExists(), or an
// existing event would not be found and dropped.
const QString kEventName = QStringLiteral("event_periodic_backup");
// The script may back up into numbered sub-folders, one per weekday: backup_folder_1 ... _7.
const int kNumberedFolders = 7;

void DropEvent(TDMDatabase &module)
{
    try {
        ScriptStatement statement(module.FDConnection1, QStringLiteral("QueryDropEvent"));
        statement.Load(SQLFolderScriptFolder(module) + QStringLiteral("drop_event.sql"));
        statement.SetMacro(QStringLiteral("event_name"), SqlIdentifierText(kEventName));
        statement.Prepare();
        statement.Statement().execute();
        // Reached only after the drop has run; if it throws, the flag keeps its former value.
        DBSettings()->AutomaticBackupEnabled = false;
        DBSettings()->Save();
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("DropEvent"), e);
    }
}

bool CreateEvent(TDMDatabase &module, const QString &folder, const QString &startTime,
                 const QString &interval)
{
    try {
        ScriptStatement statement(module.FDConnection1, QStringLiteral("QueryCreateEvent"));
        statement.Load(SQLFolderScriptFolder(module) + QStringLiteral("event_periodic_backup.sql"));
        // A script may leave out any of these macros, so each is set only where the script uses
        // it. The start time goes through SqlLiteralText(), the interval does not.
        if (statement.UsesMacro(QStringLiteral("start_time")))
            statement.SetMacro(QStringLiteral("start_time"), SqlLiteralText(startTime));
        if (statement.UsesMacro(QStringLiteral("interval")))
            statement.SetMacro(QStringLiteral("interval"), interval);

        TVlDBSettings *settings = DBSettings();
        settings->AutomaticBackupFolder = folder;
        settings->AutomaticBackupStartTime = startTime;
        bool whole = false;
        const int minutes = interval.toInt(&whole);
        settings->AutomaticBackupInterval = whole ? minutes : 0;

        // The slash is added here: folder "/srv/db" gives "/srv/db/" for backup_folder and
        // "/srv/db/1" to "/srv/db/7" for the numbered macros.
        const QString folderValue = SqlLiteralText(folder + QLatin1Char('/'));
        if (statement.UsesMacro(QStringLiteral("backup_folder")))
            statement.SetMacro(QStringLiteral("backup_folder"), folderValue);
        for (int n = 1; n <= kNumberedFolders; ++n) {
            const QString name = QStringLiteral("backup_folder_%1").arg(n);
            if (statement.UsesMacro(name))
                statement.SetMacro(name, folderValue + QString::number(n));
        }
        statement.Prepare();
        statement.Statement().execute();
        settings->AutomaticBackupEnabled = true;
        settings->Save();
        return true;
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("CreateEvent"), e);
        return false;
    }
}

} // namespace

bool AutomaticBackupEventExists(TDMDatabase &module)
{
    MethodLog log(QStringLiteral("AutomaticBackupEventExists()"));
    try {
        Query query(&module.FDConnection1);
        query.setSql(QStringLiteral(
            "SELECT COUNT(*) FROM \"SYSEVENT\" WHERE \"event_name\" = 'event_periodic_backup'"));
        const ResultSet &rows = query.open();
        return rows.rowCount() > 0 && rows.columnCount() > 0 && rows.integer(0, 0) > 0;
    } catch (const Exception &e) {
        Log().exception(e);
        return false;
    }
}

bool SetAutomaticBackup(TDMDatabase &module, bool enable, const QString &startTime, const QString &interval)
{
    MethodLog log(QStringLiteral("SetAutomaticBackup()"));
    const QString folder = DBSettings()->AutomaticBackupFolder;
    // Has to be constructed before the drop, because it notes at that moment whether the user
    // already has a transaction open.
    OwnWorkCommit work(module.FDConnection1);
    if (AutomaticBackupEventExists(module))
        DropEvent(module);
    bool created = false;
    if (enable && !folder.isEmpty()) {
        ShowMaintenanceAlert(QStringLiteral("Schedule backup to ") + folder);
        created = CreateEvent(module, folder, startTime, interval);
    }
    try {
        work.commit();
    } catch (const Exception &e) {
        Log().exception(e);
    }
    return created;
}

/*
 * Shows an alert, then runs a script that takes no argument, hence std::nullopt. The command
 * function adds only its own log entry around TruncateLog().
 */
#include "database/maintenance/LogTruncation.h"

#include "database/maintenance/MaintenanceAlert.h"
#include "database/maintenance/ScriptRun.h"
#include "platform/log/Logger.h"

void TruncateLog(TDMDatabase &module)
{
    MethodLog log(QStringLiteral("TruncateLog()"));
    ShowMaintenanceAlert(QStringLiteral("Truncate Database Log file"));
    RunScriptFile(module, QStringLiteral("truncate_log.sql"), std::nullopt, QStringLiteral("TruncateLog"));
}

void ActionDatabaseTruncateLogExecute(TDMDatabase &module)
{
    MethodLog log(QStringLiteral("ActionDatabaseTruncateLogExecute()"));
    TruncateLog(module);
}

/*
 * Finds a target folder and hands it to a script run. Backup tries the BackupFolder setting before
 * prompting, while copy goes straight to the prompt; they also differ in the script, alert text
 * and log label passed to RunIntoFolder(). Without a folder both end before the alert is shown or
 * a script is run.
 */
#include "database/maintenance/DatabaseBackup.h"

#include "Setting/VlDBSettings.h"
#include "database/DMDatabase.h"
#include "database/maintenance/MaintenanceAlert.h"
#include "database/maintenance/ScriptRun.h"
#include "database/maintenance/SqlQuoting.h"
#include "platform/log/Logger.h"


namespace {
const QString kDestinationFolderTitle = QStringLiteral("Destination Folder");
}

DatabaseBackup::DatabaseBackup(TDMDatabase &module)
    : m_module(module)
{
}

void DatabaseBackup::ActionDatabaseBackupExecute()
{
    MethodLog log(QStringLiteral("ActionDataSourceBackupExecute()"));
    BackupDatabase();
}

void DatabaseBackup::ActionDatabaseCopyExecute()
{
    MethodLog log(QStringLiteral("ActionDataSourceCopyExecute()"));
    CopyDatabase();
}

void DatabaseBackup::BackupDatabase()
{
    MethodLog log(QStringLiteral("BackupDatabase()"));
    QString folder = DBSettings()->BackupFolder;
    if (folder.isEmpty())
        folder = m_module.Prompt.BrowseForFolder(kDestinationFolderTitle);
    if (folder.isEmpty())
        return;
    RunIntoFolder(folder, QStringLiteral("Backup database file to "), QStringLiteral("backup_database.sql"),
                  QStringLiteral("Backup"));
}

void DatabaseBackup::CopyDatabase()
{
    MethodLog log(QStringLiteral("CopyDatabase()"));
    const QString folder = m_module.Prompt.BrowseForFolder(kDestinationFolderTitle);
    if (folder.isEmpty())
        return;
    RunIntoFolder(folder, QStringLiteral("Copy database file to "), QStringLiteral("copy_database.sql"),
                  QStringLiteral("Copy"));
}

// The alert shows the folder as it was chosen, while the script receives it through
// SqlLiteralText(). alertText must end with a space: "Copy database file to " and "/tmp/out" are
// simply joined to "Copy database file to /tmp/out".
void DatabaseBackup::RunIntoFolder(const QString &folder, const QString &alertText, const QString &fileName,
                                   const QString &logLabel)
{
    ShowMaintenanceAlert(alertText + folder);
    // The scripts name the folder inside a string literal: '&1'.
    RunScriptFile(m_module, fileName, SqlLiteralText(folder), logLabel);
}

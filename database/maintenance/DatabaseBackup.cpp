#include "database/maintenance/DatabaseBackup.h"

#include "Setting/VlDBSettings.h"
#include "database/maintenance/MaintenanceAlert.h"
#include "database/maintenance/ScriptRun.h"
#include "database/maintenance/SqlQuoting.h"
#include "platform/log/Logger.h"
#include "platform/widgets/DialogParent.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>

namespace {
const QString kDestinationFolderTitle = QStringLiteral("Destination Folder");
}

QString BrowseForFolderWithDialog(const QString &title)
{
    // Qt's folder dialog has no root to lock it to; starting at the desktop is the closest.
    return QFileDialog::getExistingDirectory(
        DialogParent(), title, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
        QFileDialog::ShowDirsOnly);
}

DatabaseBackup::DatabaseBackup(TDMDatabase &module)
    : BrowseForFolder(&BrowseForFolderWithDialog)
    , m_module(module)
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
        folder = BrowseForFolder(kDestinationFolderTitle);
    if (folder.isEmpty())
        return;
    RunIntoFolder(folder, QStringLiteral("Backup database file to "), QStringLiteral("backup_database.sql"),
                  QStringLiteral("Backup"));
}

void DatabaseBackup::CopyDatabase()
{
    MethodLog log(QStringLiteral("CopyDatabase()"));
    const QString folder = BrowseForFolder(kDestinationFolderTitle);
    if (folder.isEmpty())
        return;
    RunIntoFolder(folder, QStringLiteral("Copy database file to "), QStringLiteral("copy_database.sql"),
                  QStringLiteral("Copy"));
}

void DatabaseBackup::RunIntoFolder(const QString &folder, const QString &alertText, const QString &fileName,
                                   const QString &logLabel)
{
    ShowMaintenanceAlert(alertText + folder);
    // The scripts name the folder inside a string literal: '&1'.
    RunScriptFile(m_module, fileName, SqlLiteralText(folder), logLabel);
}

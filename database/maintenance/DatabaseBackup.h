#pragma once

#include <QString>

class TDMDatabase;

// Backup and copy of the connected SQL Anywhere database into a folder, through the installed
// scripts "backup_database.sql" and "copy_database.sql" (argument 1: the folder). Neither raises:
// failures of the run are logged only, after the user has seen the alert naming the folder.
class DatabaseBackup
{
public:
    explicit DatabaseBackup(TDMDatabase &module);

    // The Backup and Copy... commands of the module.
    void ActionDatabaseBackupExecute();
    void ActionDatabaseCopyExecute();

    // Into the BackupFolder setting, or a folder the user picks for this backup only (not
    // stored) when that is empty; nothing happens without a folder. Also the backup offered by
    // the Disconnect command.
    void BackupDatabase();
    // Always asks for the folder (through the module's prompt); nothing happens when the user
    // cancels.
    void CopyDatabase();

private:
    void RunIntoFolder(const QString &folder, const QString &alertText, const QString &fileName,
                       const QString &logLabel);

    TDMDatabase &m_module;
};

#pragma once

#include <QString>

#include <functional>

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
    // Always asks for the folder; nothing happens when the user cancels.
    void CopyDatabase();

    // Shows the folder-browse dialog with the given title and answers the chosen folder, or ""
    // when the user cancels. Replaceable, so that a caller without a window can answer it.
    std::function<QString(const QString &title)> BrowseForFolder;

private:
    void RunIntoFolder(const QString &folder, const QString &alertText, const QString &fileName,
                       const QString &logLabel);

    TDMDatabase &m_module;
};

// The shared folder-browse dialog: starts at the desktop, shows folders only.
[[nodiscard]] QString BrowseForFolderWithDialog(const QString &title);

#pragma once

#include <QString>

// How the program behaves around its data source. Loaded from the settings store (group "DB")
// on first use, writing the defaults of missing keys; members reach the store only with Save().
class TVlDBSettings
{
public:
    TVlDBSettings();
    ~TVlDBSettings();
    TVlDBSettings(const TVlDBSettings &) = delete;
    TVlDBSettings &operator=(const TVlDBSettings &) = delete;

    // Both passes are one unit of failure: the first error is logged and ends the pass. Neither
    // raises.
    void Load() noexcept;
    void Save() noexcept;

    const QString Group = QStringLiteral("DB");
    bool ConnectOnStartup = true;
    bool PromptOnDisconnect = false;
    bool PromptForBackupOnDisconnect = false;
    QString BackupFolder;
    QString BackupCommandFileName = QStringLiteral("backup.sql");
    bool ConfirmInsert = true;
    bool ConfirmUpdate = true;
    bool ConfirmDelete = true;
    bool AutomaticBackupEnabled = false;
    QString AutomaticBackupStartTime = QStringLiteral("00:00");
    int AutomaticBackupInterval = 60; // minutes; 1440 is daily
    QString AutomaticBackupFolder;
    int EditorRefreshInterval = 60000; // milliseconds; 0 is off
};

// The one record, created and loaded on first use.
[[nodiscard]] TVlDBSettings *DBSettings();
// Destroys (and so saves) the record if it exists.
void FreeDBSettings();

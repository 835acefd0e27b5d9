#pragma once

#include "database/DatabasePrompt.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionEvents.h"
#include "platform/data/DatabaseKind.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <memory>

class DatabaseBackup;
class EngineProcess;
class WaitIndicator;
class QAction;
class QTimer;
class SysTabRegistry;

// The database module: owns the program's one connection FDConnection1 and what manages its life:
// the Connect and Disconnect commands, the connection's events, the keep-alive ping, loss and
// recovery, the recent database files and the questions about the server.
class TDMDatabase : public QObject, public ConnectionEvents
{
    Q_OBJECT
public:
    // Every question and message of the module goes to the prompt.
    explicit TDMDatabase(DatabasePrompt prompt, QObject *parent = nullptr);
    ~TDMDatabase() override;

    // Commands. Connect connects with the stored connection settings.
    void ActionDatabaseConnectExecute();
    void ActionDatabaseDisconnectExecute();

    // An SQLite database file to connect to in place of the stored connection settings, which
    // stay as they are; read-only opens it so that nothing is written into it.
    struct DatabaseFile
    {
        QString path;
        bool readOnly = false;
    };
    // Connects to the file. An open connection is closed first through the Disconnect command
    // (its questions included); when the user keeps it open, nothing changes and false comes
    // back. A failed connect is reported like any other and leaves the module not connected.
    // Returns whether the file is now the connected data source. The file is remembered among
    // the recent databases.
    bool OpenDatabaseFile(const DatabaseFile &file);
    // The database file the open connection came from; empty while connected by the settings
    // (or not connected).
    [[nodiscard]] DatabaseFile OpenedDatabaseFile() const;
    // The SQLite database files opened lately, the latest first.
    [[nodiscard]] static QStringList RecentDatabases();
    static void RememberDatabase(const QString &path);

    [[nodiscard]] bool IsConnected() const { return FDConnection1.isOpen(); }
    [[nodiscard]] QString GetDriverName() const { return FDConnection1.driverId(); }
    [[nodiscard]] QStringList GetConnectionParams() const { return FDConnection1.effectiveParams().lines(); }
    [[nodiscard]] DatabaseKind Kind() const { return DatabaseKindOf(FDConnection1.driverId()); }
    void SetPingEnabled(bool enabled);

    [[nodiscard]] QString GetSQLFolderName() const;
    void SetSQLFolderName(const QString &folder);
    [[nodiscard]] QString GetReportsFolderName() const;
    void SetReportsFolderName(const QString &folder);

    // Questions about the server; a closed connection is answered without a statement.
    [[nodiscard]] bool IsNetworkServer();
    [[nodiscard]] QString GetServerName();
    [[nodiscard]] QString GetServerVersion();
    [[nodiscard]] int GetServerMajorVersion(Connection &connection);
    [[nodiscard]] QString GetCurrentUser();
    [[nodiscard]] QString GetDatabaseFileName(Connection &connection);
    [[nodiscard]] QString GetConnectionNumber();
    // Must be connected; the name is bound as a parameter.
    [[nodiscard]] bool TableExists(const QString &name);

    // The driver and ODBC driver choosers and the database-file editor of the settings frame.
    [[nodiscard]] static QStringList DriverNames();
    [[nodiscard]] QStringList ODBCDriverNames() const { return m_odbcDriverNames; }
    void DriverNameChanged(const QString &driverId);
    void ODBCDriverChanged(const QString &odbcDriver);
    [[nodiscard]] const QStringList &RecentDatabaseFiles() const { return m_recentFiles; }
    // After the user picked a file in the browse dialog: remembered in the recent files.
    void DatabaseFileChosen(const QString &path);
    [[nodiscard]] QString RecentFilesFileName() const;

    // Maintenance: the Backup, Copy... and Truncate Log commands, the automatic backup event, the
    // sibling product's triggers and the registry table (see database/maintenance).
    void ActionDatabaseBackupExecute();
    void ActionDatabaseCopyExecute();
    void ActionDatabaseTruncateLogExecute();
    void BackupDatabase();
    [[nodiscard]] bool AutomaticBackupEventExists();
    bool SetAutomaticBackup(bool enable, const QString &startTime, const QString &interval);
    void DropAllTriggers();
    void DeleteSysTabRows(int objectType);
    // The registry table: QuerySysTab and the model the settings frame shows.
    [[nodiscard]] SysTabRegistry &SysTab() const { return *m_sysTab; }
    [[nodiscard]] DatabaseBackup &Backup() const { return *m_backup; }

    // Milliseconds a statement may run before it is stopped, from the defaults file ([Execution]
    // TimeLimit); 0 when none is set.
    [[nodiscard]] static int StatementTimeLimit();
    // Milliseconds a login may wait for the data source: the statement time limit when one is set,
    // else 30 s.
    [[nodiscard]] static int LoginTimeLimit();

    // Uncommitted changes of the user's: asks whether to commit them before the connection
    // closes. Returns false when the user chose to keep the connection open (only offered when
    // canKeepOpen). Never discards changes without asking.
    bool ResolvePendingChanges(bool canKeepOpen);

    Connection FDConnection1;
    QTimer *TimerConnectionPing = nullptr;
    QAction *ActionDatabaseConnect = nullptr;
    QAction *ActionDatabaseDisconnect = nullptr;
    QAction *ActionDatabaseBackup = nullptr;
    QAction *ActionDatabaseCopy = nullptr;
    QAction *ActionDatabaseTruncateLog = nullptr;
    QAction *ActionDatabaseSync = nullptr;

    bool PromptOnDisconnect = false;
    bool PromptForBackupOnDisconnect = false;
    bool DBAAuthority = false;
    bool ResourceAuthority = false;
    QDateTime ConnectedAt;
    QString DataSourceFolder;
    QString DateFormat;
    QString TimeFormat;
    QString TimestampFormat;

    // Where the module's questions and messages go; a member may be replaced while the module
    // lives (a caller without a window answers them itself).
    DatabasePrompt Prompt;
    using PendingChanges = DatabasePrompt::PendingChanges;
    // The "Working..." dialog of connect, commit and rollback, which run on the data-access worker;
    // null: none (the window's input is kept back while they run).
    WaitIndicator *Waiting = nullptr;

Q_SIGNALS:
    // The recent databases changed.
    void RecentDatabasesChanged();
    // The enabled state of a command changed (for buttons mirroring them).
    void CommandsChanged();
    // The connection is about to close: whatever reads from it lets go now.
    void Disconnecting();
    // The driver was switched (DriverNameChanged), the connection opened (not while the program
    // is terminating), and closed or given up (not while terminating). The settings frame follows
    // them.
    void DriverNameSwitched();
    void Connected();
    void Disconnected();
    // A transaction of the connection began or ended (a commit, a rollback, or one the data source
    // ended with a lost session): FDConnection1.inTransaction() has the new state.
    void TransactionStateChanged();

protected:
    // Connection events.
    void beforeConnect() override;
    void afterConnect() override;
    void beforeDisconnect() override;
    void afterDisconnect() override;
    void afterStartTransaction() override;
    void afterCommit() override;
    void afterRollback() override;
    void error(const DataError &error) override;
    bool recover(const DataError &error) override;
    void restored() override;
    void lost() override;
    bool abandonStuckCall() override;

private:
    void TimerConnectionPingTimer();
    void ArmPingIfWanted();
    void LoadRecentFiles(const QString &fileName);
    void SaveRecentFiles() const;
    // The connect road shared by Connect and OpenDatabaseFile().
    void ConnectNow();

    QStringList m_odbcDriverNames;
    QStringList m_recentFiles;
    DatabaseFile m_openedFile;
    SysTabRegistry *m_sysTab = nullptr;
    std::unique_ptr<DatabaseBackup> m_backup;
    // The last engine started to create a database; ended when the module goes.
    std::unique_ptr<EngineProcess> m_engine;
};

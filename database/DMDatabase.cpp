/*
 * Runs the application's database connection from login to close, and keeps its commands, timer
 * and recent-file list in step with it. The connect command and OpenDatabaseFile() both go through
 * ConnectNow(), and the connection calls back into beforeConnect(), which fills in the login, and
 * afterConnect(), which prepares the session. The file held in m_openedFile decides whether the
 * login comes from that file or from the settings. Disconnecting settles uncommitted work first,
 * then offers a backup, then closes. Any reported error stops the keep-alive timer, so the code
 * that expects errors has to start it again.
 */
#include "database/DMDatabase.h"

#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "database/ConnectionParameterLists.h"
#include "database/DMUser.h"
#include "database/ServerQuestions.h"
#include "database/maintenance/AutomaticBackupEvent.h"
#include "database/maintenance/DatabaseBackup.h"
#include "database/maintenance/DatabaseCreation.h"
#include "database/maintenance/EngineProcess.h"
#include "database/maintenance/LogTruncation.h"
#include "database/maintenance/OwnWorkCommit.h"
#include "database/maintenance/SysTabRegistry.h"
#include "database/maintenance/TriggerRemoval.h"
#include "platform/PrivateFiles.h"
#include "platform/data/CommandExecutor.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DisplayFormats.h"
#include "system/DMSystem.h"
#include "system/Folders.h"
#include "system/InstallationData.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

namespace {

// The private definition under this name is removed and added again at each SQL Anywhere connect,
// so it carries the current settings.
const QString kDefinitionName = QStringLiteral("Trevanta3");
const QString kRecentFilesName = QStringLiteral("cxEditRepositoryDBMRUFilenames.txt");
const int kAlertImage = 103;
// When the wait dialog of connect, commit and rollback comes up, as for a statement.
const int kWaitDialogDelayMs = 5000;
// A login without a statement time limit to follow.
const int kDefaultLoginTimeLimitMs = 30000;
// Shutting down without the user: how long the rollback of what was not committed may take
// before it is cancelled (and given up when the server does not answer).
const int kShutdownRollbackLimitMs = 3000;

QString LogName(const char *handler)
{
    return QStringLiteral("DMDatabase::") + QLatin1String(handler) + QStringLiteral("()");
}

// The system's short date and long time.
// A moment in the program's fixed display formats.
QString DateTimeText(const QDateTime &moment)
{
    return DisplayFormats::instance().formatDateLongTime(moment);
}

void Alert(const QString &text)
{
    SystemModule()->ShowAlert(QString(), text, kAlertImage);
}

// Switches the ODBC driver a driver uses, deactivating the manager so the next open takes it.
void UseOdbcDriver(const QString &driverId, const QString &odbcDriver)
{
    DriverManager &manager = DriverManager::instance();
    if (manager.odbcDriverName(driverId) != odbcDriver) {
        // Reached only when the name differs, so reconnecting with the same ODBC driver leaves the
        // manager active.
        manager.deactivate();
        manager.setOdbcDriverName(driverId, odbcDriver);
    }
}

} // namespace

// The timer, the actions and the helpers are created before the connection gets its events,
// because the event handlers use them without checking for null.
TDMDatabase::TDMDatabase(DatabasePrompt prompt, QObject *parent)
    : QObject(parent)
    , Prompt(std::move(prompt))
{
    setObjectName(QStringLiteral("DMDatabase"));
    TimerConnectionPing = new QTimer(this);
    TimerConnectionPing->setObjectName(QStringLiteral("TimerConnectionPing"));
    connect(TimerConnectionPing, &QTimer::timeout, this, &TDMDatabase::TimerConnectionPingTimer);

    auto command = [this](const char *name, const QString &caption, bool enabled) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        // The starting state is set before changed() is connected, so building the actions emits
        // no CommandsChanged(). Later calls of setEnabled() that change the state do.
        action->setEnabled(enabled);
        connect(action, &QAction::changed, this, &TDMDatabase::CommandsChanged);
        return action;
    };
    ActionDatabaseConnect = command("ActionDatabaseConnect", QStringLiteral("Connect"), true);
    ActionDatabaseDisconnect = command("ActionDatabaseDisconnect", QStringLiteral("Disconnect"), false);
    ActionDatabaseBackup = command("ActionDatabaseBackup", QStringLiteral("Backup"), false);
    ActionDatabaseCopy = command("ActionDatabaseCopy", QStringLiteral("Copy..."), false);
    ActionDatabaseTruncateLog = command("ActionDatabaseTruncateLog", QStringLiteral("Truncate Log"), false);
    ActionDatabaseSync = command("ActionDatabaseSync", QStringLiteral("Sync"), true);
    connect(ActionDatabaseConnect, &QAction::triggered, this, &TDMDatabase::ActionDatabaseConnectExecute);
    connect(ActionDatabaseDisconnect, &QAction::triggered, this,
            &TDMDatabase::ActionDatabaseDisconnectExecute);
    connect(ActionDatabaseBackup, &QAction::triggered, this, &TDMDatabase::ActionDatabaseBackupExecute);
    connect(ActionDatabaseCopy, &QAction::triggered, this, &TDMDatabase::ActionDatabaseCopyExecute);
    connect(ActionDatabaseTruncateLog, &QAction::triggered, this,
            &TDMDatabase::ActionDatabaseTruncateLogExecute);

    m_sysTab = new SysTabRegistry(*this, this);
    m_backup = std::make_unique<DatabaseBackup>(*this);
    m_engine = std::make_unique<EngineProcess>();

    // From here on the connection reports to this object, so whatever the handlers touch must
    // exist by now.
    FDConnection1.setEvents(this);
    FDConnection1.close();
    FDConnection1.params().clear();
    m_odbcDriverNames = DriverManager::instance().odbcDriverChoices();
}

TDMDatabase::~TDMDatabase()
{
    TimerConnectionPing->stop();
    // Ending without the user's answer (a termination signal): what was not committed is rolled
    // back, and the log says so.
    if (FDConnection1.inTransaction()) {
        // Nothing may leave a destructor as an exception, since that would end the program at
        // once; a failed rollback is therefore logged and the close still follows.
        try {
            // No wait dialog is handed over here, unlike in ResolvePendingChanges(), and the time
            // limit keeps a silent server from holding up the exit.
            CommandExecutor::EndTransaction(FDConnection1, false, CommandOptions{0, kShutdownRollbackLimitMs},
                                            nullptr);
            Log().message(QStringLiteral("Shutting down: the uncommitted changes were rolled back"));
        } catch (const Exception &e) {
            Log().exception(QStringLiteral("Shutting down: rolling back the uncommitted changes failed"), e);
        }
    }
    // Closed while the handlers are still attached, then detached, so that no event reaches this
    // object once its members are being destroyed.
    FDConnection1.close();
    FDConnection1.setEvents(nullptr);
}

QStringList TDMDatabase::DriverNames()
{
    return DriverManager::instance().driverIds();
}

// A missing, unreadable, zero or negative setting gives 0, which stands for no limit: "5000" gives
// 5000, "abc" and "-5" both give 0.
int TDMDatabase::StatementTimeLimit()
{
    bool ok = false;
    const int limit = InstallationData::defaultValue(QStringLiteral("Execution"), QStringLiteral("TimeLimit"),
                                                     QStringLiteral("0"))
                          .trimmed()
                          .toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}

// Zero cannot be passed on as it is, because a login should not wait without end: a limit of 10000
// is used as it stands, while 0 becomes 30000.
int TDMDatabase::LoginTimeLimit()
{
    const int limit = StatementTimeLimit();
    return limit > 0 ? limit : kDefaultLoginTimeLimitMs;
}

void TDMDatabase::ActionDatabaseConnectExecute()
{
    MethodLog log(QStringLiteral("ActionDataSourceConnectExecute()"));
    // Forgets a file opened earlier by name; otherwise beforeConnect() would go back to it instead
    // of using the settings.
    m_openedFile = {};
    ConnectNow();
}

// Replaces the current connection by one to the given file and returns true only when that file is
// open. If the user keeps the old connection, the call ends before m_openedFile is touched, so the
// old state stays whole.
bool TDMDatabase::OpenDatabaseFile(const DatabaseFile &file)
{
    MethodLog log(QStringLiteral("OpenDatabaseFile()"));
    Log().message(file.path + (file.readOnly ? QStringLiteral(" (read-only)") : QString()));
    if (IsConnected()) {
        ActionDatabaseDisconnectExecute();
        if (IsConnected())
            return false;
    }
    // Set before the connect, because beforeConnect() reads the path and ConnectNow() the
    // read-only flag.
    m_openedFile = file;
    ConnectNow();
    if (!IsConnected()) {
        // A file that did not open must not be picked up by a later beforeConnect().
        m_openedFile = {};
        return false;
    }
    RememberDatabase(file.path);
    // With SQLite as the driver in the settings, RememberDatabase() has just rewritten the very
    // file m_recentFiles comes from, so it is read again. For another driver that list belongs to
    // a different file and stays.
    if (FDConnectionSettings()->DriverID == QLatin1String("SQLite"))
        LoadRecentFiles(RecentFilesFileName());
    Q_EMIT RecentDatabasesChanged();
    Alert(QStringLiteral("Connected to ") + file.path);
    return true;
}

TDMDatabase::DatabaseFile TDMDatabase::OpenedDatabaseFile() const
{
    // Kept while the connection is closed: a reconnect after a loss goes back to the same file.
    return IsConnected() ? m_openedFile : DatabaseFile{};
}

// A failure is logged and shown here and does not reach the caller as an Exception, so callers ask
// IsConnected() for the outcome.
void TDMDatabase::ConnectNow()
{
    bool keptAlive = false;
    try {
        // The login waits on the worker: the window stays painted, and Cancel gives it up.
        CommandExecutor::Open(FDConnection1, CommandOptions{kWaitDialogDelayMs, 0}, Waiting);
        // Read between the two steps on purpose: afterConnect() may have started the timer during
        // the open, and an error in the registry work below would stop it through error().
        keptAlive = TimerConnectionPing->isActive();
        // A file opened read-only gets nothing written into it, the registry table included.
        if (!m_openedFile.readOnly)
            m_sysTab->EnsureSysTab();
    } catch (const Exception &e) {
        Log().exception(e);
        Alert(e.message());
    }
    // The registry work meets errors it expects (a table that is not there, a creation the server
    // refuses); those stop the keep-alive the connect had armed.
    if (keptAlive && IsConnected())
        TimerConnectionPing->start();
}

void TDMDatabase::ActionDatabaseBackupExecute()
{
    m_backup->ActionDatabaseBackupExecute();
}

void TDMDatabase::ActionDatabaseCopyExecute()
{
    m_backup->ActionDatabaseCopyExecute();
}

void TDMDatabase::ActionDatabaseTruncateLogExecute()
{
    ::ActionDatabaseTruncateLogExecute(*this);
}

void TDMDatabase::BackupDatabase()
{
    m_backup->BackupDatabase();
}

bool TDMDatabase::AutomaticBackupEventExists()
{
    // The leading "::" selects the free function; without it the lookup would stop at this member
    // of the same name.
    return ::AutomaticBackupEventExists(*this);
}

bool TDMDatabase::SetAutomaticBackup(bool enable, const QString &startTime, const QString &interval)
{
    return ::SetAutomaticBackup(*this, enable, startTime, interval);
}

void TDMDatabase::DropAllTriggers()
{
    ::DropAllTriggers(*this, *m_sysTab);
}

void TDMDatabase::DeleteSysTabRows(int objectType)
{
    m_sysTab->DeleteSysTabRows(objectType);
}

// Each step can end the disconnect: the user may say no, or may cancel the question about
// uncommitted changes. Callers such as OpenDatabaseFile() therefore check IsConnected()
// afterwards.
void TDMDatabase::ActionDatabaseDisconnectExecute()
{
    MethodLog log(QStringLiteral("ActionDataSourceDisconnectExecute()"));
    // Stopped before the questions so that no tick pings while a dialog waits for its answer; the
    // last lines start it again if the connection stays open.
    TimerConnectionPing->stop();
    bool yes = true;
    if (IsConnected() && PromptOnDisconnect && !Application::IsTerminating())
        yes = Prompt.AskYesNo(QStringLiteral("Do you want to disconnect from the active Data Source?\n\n") +
                       DateTimeText(QDateTime::currentDateTime()) + QStringLiteral("\n\nStarted: ") +
                       DateTimeText(ConnectedAt));
    // The user's uncommitted changes are settled first: the backup runs statements of its own on
    // the connection and would otherwise carry (and commit) them whatever the user answers.
    if (yes && IsConnected() && !ResolvePendingChanges(true))
        yes = false;
    if (yes) {
        if (ActionDatabaseBackup->isEnabled() && PromptForBackupOnDisconnect &&
            Prompt.AskYesNo(QStringLiteral("Would you like to back up your Data Source before disconnecting?"))) {
            BackupDatabase();
        }
        // Asked again because the backup ran in between and the connection may no longer be open.
        if (IsConnected()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            FDConnection1.close();
            QGuiApplication::restoreOverrideCursor();
        }
    }
    // Only a connection that is still open is kept alive: a closed one would be reopened by the
    // next tick, which is not what a user who asked to disconnect wants.
    if (IsConnected() && !Application::IsTerminating())
        ArmPingIfWanted();
}

// Returns true when the caller may go on to close. With nothing uncommitted it returns true
// without asking. When canKeepOpen is false there is no way back, so any answer other than commit
// rolls the changes back.
bool TDMDatabase::ResolvePendingChanges(bool canKeepOpen)
{
    if (!FDConnection1.inTransaction())
        return true;
    const PendingChanges answer = Prompt.AskPendingChanges(
        QStringLiteral("The active Data Source has changes that are not committed.\n\n"
                       "Yes commits them, No rolls them back%1.")
            .arg(canKeepOpen ? QStringLiteral(", Cancel keeps the connection open") : QString()),
        canKeepOpen);
    try {
        const CommandOptions options{kWaitDialogDelayMs, 0};
        if (answer == PendingChanges::Commit)
            CommandExecutor::EndTransaction(FDConnection1, true, options, Waiting);
        else if (answer == PendingChanges::RollBack || !canKeepOpen)
            CommandExecutor::EndTransaction(FDConnection1, false, options, Waiting);
        else
            return false;
    } catch (const Exception &e) {
        Log().exception(e);
        Prompt.ShowError(e.message());
        // After a failed commit or rollback the connection stays open if that is allowed, so the
        // changes are not dropped by the close. Where it cannot stay open, the caller goes on in
        // spite of the error.
        return !canKeepOpen;
    }
    return true;
}

// Fills in driver, parameters and login prompt before each open, so changed settings take effect
// at the next connect. A file opened by name comes first and returns early; otherwise the kind of
// database chooses the parameter list.
void TDMDatabase::beforeConnect()
{
    MethodLog log(LogName("FDConnection1BeforeConnect"));
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    FDConnection1.setAutoReconnect(settings->AutoReconnect);
    FDConnection1.setLoginTimeout(LoginTimeLimit());
    // Emptied so that RecentFilesFileName() falls back to the driver's own folder; only the SQL
    // Anywhere step of afterConnect() fills it again.
    DataSourceFolder.clear();
    if (!m_openedFile.path.isEmpty()) {
        // A file opened by name is always SQLite, whatever driver the settings name, and the
        // settings are left unchanged.
        FDConnection1.setDriverId(QStringLiteral("SQLite"));
        FDConnection1.setConnectionDefName(QString());
        FDConnection1.setLoginPrompt(false);
        FDConnection1.params() = ConnectionParameterLists::SQLiteFile(m_openedFile.path, m_openedFile.readOnly);
        return;
    }
    FDConnection1.setDriverId(settings->DriverID);

    switch (Kind()) {
    case DatabaseKind::SQLAnywhere: {
        MethodLog step(QStringLiteral("BeforeConnectASA()"));
        // A definition that cannot be removed does not stop the connect: the error is logged and
        // the steps go on.
        try {
            DriverManager::instance().removeDefinition(kDefinitionName);
        } catch (const DataError &e) {
            Log().exception(e);
        }
        // The ODBC driver is chosen first, because switching it deactivates the driver manager,
        // and the definition added below has to come after that.
        UseOdbcDriver(QStringLiteral("ASA"), settings->ODBCDriver);
        CreateDatabaseASA(*this, *m_engine, settings->DatabaseFile);
        const ConnectionParameters list = ConnectionParameterLists::SQLAnywhere(*settings);
        DriverManager::instance().addPrivateDefinition(kDefinitionName, settings->DriverID, list);
        FDConnection1.setConnectionDefName(kDefinitionName);
        // The parameters live in the definition named above, so the connection's own list is
        // emptied to keep values of an earlier connect from mixing in.
        FDConnection1.params().clear();
        // The reason for an unreadable secret is passed along only when the password is empty,
        // since otherwise it has no bearing on the prompt.
        FDConnection1.setLoginPrompt(ConnectionParameterLists::SQLAnywhereLoginPrompt(*settings),
                                     settings->Password.isEmpty() ? settings->SecretUnreadableReason()
                                                                  : QString());
        Log().message(kDefinitionName + QLatin1Char('\n') + list.loggableText());
        break;
    }
    case DatabaseKind::MSSQL:
        FDConnection1.setConnectionDefName(QString());
        FDConnection1.params() = ConnectionParameterLists::MSSQL(*settings);
        break;
    case DatabaseKind::SQLite:
        FDConnection1.setConnectionDefName(QString());
        FDConnection1.params() = ConnectionParameterLists::SQLite(*settings);
        break;
    case DatabaseKind::Other:
        UseOdbcDriver(QStringLiteral("ODBC"), settings->ODBCDriver);
        FDConnection1.setConnectionDefName(QString());
        FDConnection1.params() = ConnectionParameterLists::Other(*settings);
        // A stored password that cannot be read now is asked for rather than sent empty.
        FDConnection1.setLoginPrompt(settings->SecretUnreadable() && settings->Password.isEmpty(),
                                     settings->SecretUnreadableReason());
        break;
    case DatabaseKind::None:
        break;
    }
}

// Prepares the new session. The driver's step comes before the recent files and the reports
// folder, since it can set DataSourceFolder, and the timer is armed near the end, after the
// statements whose errors would stop it.
void TDMDatabase::afterConnect()
{
    MethodLog log(LogName("FDConnection1AfterConnect"));
    Log().message(FDConnection1.effectiveParams().loggableText());
    ConnectedAt = QDateTime::currentDateTime();
    // Both rights start as granted, and only SQL Anywhere has them checked below; for the other
    // kinds they stay true.
    DBAAuthority = true;
    ResourceAuthority = true;
    PromptOnDisconnect = DBSettings()->PromptOnDisconnect;
    PromptForBackupOnDisconnect = DBSettings()->PromptForBackupOnDisconnect;
    // Before the driver's step: the authority check reads its statements from the SQL folder, so a
    // fresh installation's first connect needs the folder already.
    if (GetSQLFolderName().isEmpty())
        SetSQLFolderName(Folders::AppData() + QLatin1Char('/') + FDConnection1.driverId());

    switch (Kind()) {
    case DatabaseKind::SQLAnywhere: {
        MethodLog step(QStringLiteral("AfterConnectASA()"));
        CheckUserAuthority(*this, DBAAuthority, ResourceAuthority);
        Query query(&FDConnection1);
        try {
            // The options are the system's own work: committed here, not left to the user.
            OwnWorkCommit work(FDConnection1);
            query.setSql(QStringLiteral("SET OPTION Public.MAX_STATEMENT_COUNT = 200"));
            query.execute();
            query.setSql(QStringLiteral("SET OPTION Public.MAX_CURSOR_COUNT = 200"));
            query.execute();
            // Reached only when both options were set. If either statement throws, the commit is
            // skipped and the error is shown, but the connect goes on.
            work.commit();
        } catch (const DataError &e) {
            Log().exception(e);
            Prompt.ShowError(e.message());
        }
        // In a try block of its own, so the formats are still read when setting the options
        // failed.
        try {
            query.setSql(QStringLiteral(
                "SELECT CONNECTION_PROPERTY('DATE_FORMAT'), CONNECTION_PROPERTY('TIME_FORMAT'), "
                "CONNECTION_PROPERTY('TIMESTAMP_FORMAT')"));
            const ResultSet &formats = query.open();
            // Without a row of three columns the formats keep the values they had before.
            if (formats.rowCount() > 0 && formats.columnCount() >= 3) {
                DateFormat = formats.text(0, 0);
                TimeFormat = formats.text(0, 1);
                TimestampFormat = formats.text(0, 2);
            }
        } catch (const DataError &e) {
            Log().exception(e);
            Prompt.ShowError(e.message());
        }
        query.close();
        const QString documents = Folders::AppDocuments();
        DataSourceFolder =
            documents + QLatin1Char('/') + DriverManager::instance().odbcDriverName(QStringLiteral("ASA"));
        // When the folder cannot be made, the documents folder itself is used, so DataSourceFolder
        // is never left empty for SQL Anywhere.
        if (!PrivateFiles::makePath(DataSourceFolder))
            DataSourceFolder = documents;
        TVlFDConnectionSettings *settings = FDConnectionSettings();
        // Names the target by what identifies it best: the server for a network server, else the
        // database file, else the database name.
        const QString where = IsNetworkServer()                   ? settings->Server
                              : !settings->DatabaseFile.isEmpty() ? settings->DatabaseFile
                                                                  : settings->Database;
        Alert(QStringLiteral("Connected to ") + where);
        Log().message(FDConnection1.effectiveParams().loggableText());
        break;
    }
    case DatabaseKind::SQLite:
        DateFormat = QStringLiteral("YYYY-MM-DD");
        TimeFormat = QStringLiteral("HH:MM:SS");
        TimestampFormat = QStringLiteral("YYYY-MM-DD HH:MM:SS.SSS");
        break;
    case DatabaseKind::MSSQL:
    case DatabaseKind::Other:
    case DatabaseKind::None:
        break;
    }
    // Backup, copy and log truncation are offered for SQL Anywhere alone; other kinds leave them
    // disabled.
    const bool asa = Kind() == DatabaseKind::SQLAnywhere;
    ActionDatabaseBackup->setEnabled(asa);
    ActionDatabaseCopy->setEnabled(asa);
    ActionDatabaseTruncateLog->setEnabled(asa);
    // A relative name, so the file is looked for in the process's current directory, and only at
    // this moment: one added later counts from the next connect.
    ActionDatabaseSync->setEnabled(QFileInfo::exists(QStringLiteral("dbsync.cfg")));
    Log().message(QStringLiteral("Connected: ") + FDConnection1.driverId());
    ActionDatabaseDisconnect->setEnabled(true);
    ActionDatabaseConnect->setEnabled(false);

    // Has to follow the driver's step above, because DataSourceFolder decides which file is read.
    LoadRecentFiles(RecentFilesFileName());
    if (GetReportsFolderName().isEmpty())
        SetReportsFolderName(Folders::AppDocuments() + QLatin1Char('/') +
                             FDConnection1.driverId() + QStringLiteral("/Reports"));
    // Set before arming, because ArmPingIfWanted() starts the timer with whatever interval it
    // holds.
    TimerConnectionPing->setInterval(FDConnectionSettings()->PingInterval);
    ArmPingIfWanted();
    if (!Application::IsTerminating())
        Q_EMIT Connected();
}

void TDMDatabase::beforeDisconnect()
{
    MethodLog log(LogName("FDConnection1BeforeDisconnect"));
    // Emitted first, so that listeners run while ConnectedAt and the actions still show the
    // connected state.
    Q_EMIT Disconnecting();
    TimerConnectionPing->stop();
    ConnectedAt = QDateTime();
    ActionDatabaseSync->setEnabled(false);
    ActionDatabaseBackup->setEnabled(false);
    ActionDatabaseCopy->setEnabled(false);
    ActionDatabaseTruncateLog->setEnabled(false);
    ActionDatabaseDisconnect->setEnabled(false);
    ActionDatabaseConnect->setEnabled(true);
}

void TDMDatabase::afterDisconnect()
{
    // While the program ends, neither the actions nor the listeners of Disconnected() are touched
    // any more.
    if (Application::IsTerminating())
        return;
    MethodLog log(LogName("FDConnection1AfterDisconnect"));
    // A connection given up after a loss closes without its before-disconnect step.
    ActionDatabaseDisconnect->setEnabled(false);
    ActionDatabaseConnect->setEnabled(true);
    Q_EMIT Disconnected();
}

void TDMDatabase::afterStartTransaction()
{
    // Override cursors form a stack: the one pushed here stays for the whole transaction and is
    // taken off by afterCommit() or afterRollback(). Other code that sets one must restore it
    // before the transaction ends, or the wrong one is removed.
    MethodLog log(LogName("FDConnection1AfterStartTransaction"));
    if (QGuiApplication::instance())
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    Q_EMIT TransactionStateChanged();
}

void TDMDatabase::afterCommit()
{
    MethodLog log(LogName("FDConnection1AfterCommit"));
    // Restoring is skipped when no override cursor is set, as when the transaction began without
    // an application object.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    Q_EMIT TransactionStateChanged();
}

void TDMDatabase::afterRollback()
{
    MethodLog log(LogName("FDConnection1AfterRollback"));
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    Q_EMIT TransactionStateChanged();
}

void TDMDatabase::error(const DataError &e)
{
    MethodLog log(LogName("FDConnection1Error"));
    Log().exception(QStringLiteral("SQLSTATE %1, native %2").arg(e.sqlState()).arg(e.nativeCode()), e);
    // Stops the pings after any error, even a harmless one from a single statement. ConnectNow()
    // and TimerConnectionPingTimer() start the timer again themselves for that reason.
    TimerConnectionPing->stop();
}

// Yes asks for the connection to be reopened. ConnectedAt still holds the start of the lost
// session here, which the question shows; lost() clears it.
bool TDMDatabase::recover(const DataError &e)
{
    MethodLog log(LogName("FDConnection1Recover"));
    Log().message(QStringLiteral("Initiator: Connection"));
    Log().exception(e);
    return Prompt.AskYesNo(
        QStringLiteral("The active Data Source connection has been lost. Would you like to recover the "
                       "connection?\n\n") +
        DateTimeText(QDateTime::currentDateTime()) + QStringLiteral("\n\nStarted: ") +
        DateTimeText(ConnectedAt));
}

void TDMDatabase::restored()
{
    MethodLog log(LogName("FDConnection1Restored"));
    // The error that announced the loss went through error() and stopped the timer, so a recovered
    // connection has to be armed again.
    ArmPingIfWanted();
}

void TDMDatabase::lost()
{
    MethodLog log(LogName("FDConnection1Lost"));
    // Given up: the connection is closed without its disconnect events, so their steps run here
    // (the grid keeps the rows it has; fetching more from the lost session fails cleanly).
    ConnectedAt = QDateTime();
    // The same states as beforeDisconnect() sets; a command added there for connected sessions
    // needs its line here too.
    ActionDatabaseSync->setEnabled(false);
    ActionDatabaseBackup->setEnabled(false);
    ActionDatabaseCopy->setEnabled(false);
    ActionDatabaseTruncateLog->setEnabled(false);
    ActionDatabaseDisconnect->setEnabled(false);
    ActionDatabaseConnect->setEnabled(true);
    if (!Application::IsTerminating())
        Q_EMIT Disconnected();
    // Armed although the connection is closed, since a later ping can reopen it once the server
    // answers again.
    ArmPingIfWanted();
}

bool TDMDatabase::abandonStuckCall()
{
    MethodLog log(LogName("FDConnection1AbandonStuckCall"));
    // Nobody is there to answer while the program ends: the connection goes with it.
    if (Application::IsTerminating())
        return true;
    return Prompt.AskYesNo(QStringLiteral(
        "The data source does not answer, and the statement has not stopped since it was cancelled.\n\n"
        "Do you want to abandon the connection? Changes that are not committed are lost."));
}

// Does not look at whether the connection is open, so that lost() can use it too; other callers
// check first where it matters. The setting is tested before the server is asked, so switched-off
// pings cost no query.
void TDMDatabase::ArmPingIfWanted()
{
    if (FDConnectionSettings()->PingConnection && IsNetworkServer())
        TimerConnectionPing->start();
}

// Switching on has an effect only for an open connection to a network server with pings wanted in
// the settings; if one of these fails, the timer stays as it is. Switching off always stops it.
void TDMDatabase::SetPingEnabled(bool enabled)
{
    TimerConnectionPing->setInterval(FDConnectionSettings()->PingInterval);
    if (enabled && IsConnected() && FDConnectionSettings()->PingConnection && IsNetworkServer())
        TimerConnectionPing->start();
    else if (!enabled)
        TimerConnectionPing->stop();
}

void TDMDatabase::TimerConnectionPingTimer()
{
    MethodLog log(LogName("TimerConnectionPingTimer"));
    // A command's worker or a fetch has the connection: this tick is skipped, the next one pings.
    if (FDConnection1.isBusy()) {
        Log().message(QStringLiteral("Ping skipped: the connection is busy"));
        return;
    }
    try {
        // An answer of false is shown to the user, while an exception is only logged; neither ends
        // the keep-alive.
        if (!FDConnection1.ping())
            Alert(QStringLiteral("Ping() failed"));
    } catch (const Exception &e) {
        Log().exception(e);
    }
    // A failed reopen reports its error, which stops the keep-alive; it goes on ticking so that
    // the connection comes back when the server does.
    if (!TimerConnectionPing->isActive())
        TimerConnectionPing->start();
}

QString TDMDatabase::GetSQLFolderName() const
{
    return FDConnectionSettings()->GetSQLFolderName();
}

void TDMDatabase::SetSQLFolderName(const QString &folder)
{
    FDConnectionSettings()->SetSQLFolderName(folder);
}

QString TDMDatabase::GetReportsFolderName() const
{
    return FDConnectionSettings()->GetReportsFolderName();
}

void TDMDatabase::SetReportsFolderName(const QString &folder)
{
    FDConnectionSettings()->SetReportsFolderName(folder);
}

// ---- Recent database files -------------------------------------------------------------------

QString TDMDatabase::RecentFilesFileName() const
{
    // Without a data source folder (every kind but SQL Anywhere) the list lives in the driver's
    // folder of the documents data folder, where the driver chooser reads it from.
    const QString folder =
        !DataSourceFolder.isEmpty()
            ? DataSourceFolder
            : Folders::AppDocuments() + QLatin1Char('/') + FDConnectionSettings()->DriverID;
    // With driver "SQLite" and no data source folder this is the file in the "SQLite" folder under
    // the documents, the same one RememberDatabase() writes.
    return folder + QLatin1Char('/') + kRecentFilesName;
}

// Reads one path per line. A file that cannot be opened leaves the present list unchanged, so a
// caller that wants an empty list in that case has to clear it first.
void TDMDatabase::LoadRecentFiles(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList files;
    // The file ends with a newline, so the split yields an empty last part; the test drops it
    // together with blank lines.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const QString path = QString::fromUtf8(line).trimmed(); !path.isEmpty())
            files << path;
    m_recentFiles = files;
}

void TDMDatabase::SaveRecentFiles() const
{
    const QString fileName = RecentFilesFileName();
    PrivateFiles::makePath(QFileInfo(fileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one at commit(), so a write that
    // fails halfway leaves the old list intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(m_recentFiles.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.commit();
}

void TDMDatabase::DriverNameChanged(const QString &driverId)
{
    // Stored before the signal, so its listeners already find the new driver in the settings.
    FDConnectionSettings()->DriverID = driverId;
    Q_EMIT DriverNameSwitched();
    // Cleared because LoadRecentFiles() keeps the old list when the new driver has no file yet.
    // The path is built by hand, as RecentFilesFileName() would still prefer a DataSourceFolder
    // left over from a SQL Anywhere connect.
    m_recentFiles.clear();
    LoadRecentFiles(Folders::AppDocuments() + QLatin1Char('/') + driverId + QLatin1Char('/') +
                    kRecentFilesName);
}

// Returns the paths with the latest first, the reverse of the file: lines a, b, c come back as c,
// b, a. A missing file gives an empty list.
QStringList TDMDatabase::RecentDatabases()
{
    QFile file(Folders::AppDocuments() + QStringLiteral("/SQLite/") + kRecentFilesName);
    QStringList paths;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    // The file lists them in the order they were first or last used, the latest last.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const QString path = QString::fromUtf8(line).trimmed(); !path.isEmpty() && !paths.contains(path))
            paths.prepend(path);
    return paths;
}

void TDMDatabase::RememberDatabase(const QString &path)
{
    // The same list as the SQLite driver's database-file editor offers: the file moves to its end.
    QStringList paths = RecentDatabases();
    // Opening a when the file holds a, b, c: the list read is c, b, a; removing and prepending
    // gives a, c, b; reversing gives b, c, a, so a is now last in the file.
    paths.removeAll(path);
    paths.prepend(path);
    std::reverse(paths.begin(), paths.end());
    const QString fileName = Folders::AppDocuments() + QStringLiteral("/SQLite/") + kRecentFilesName;
    PrivateFiles::makePath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    // A list that cannot be written is only logged, since the database itself is open and usable.
    if (!file.open(QIODevice::WriteOnly)) {
        Log().message(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
        return;
    }
    file.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!file.commit())
        Log().message(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

void TDMDatabase::ODBCDriverChanged(const QString &odbcDriver)
{
    FDConnectionSettings()->ODBCDriver = odbcDriver;
}

void TDMDatabase::DatabaseFileChosen(const QString &path)
{
    // A path already listed keeps its place and the file is not rewritten, whereas
    // RememberDatabase() moves it to the end.
    if (path.isEmpty() || m_recentFiles.contains(path))
        return;
    m_recentFiles.append(path);
    SaveRecentFiles();
}

// ---- Questions about the server --------------------------------------------------------------

bool TDMDatabase::IsNetworkServer()
{
    // The question object is made for this one call, so no answer is stored here and a reconnect
    // cannot leave an old one behind.
    return ServerQuestions(FDConnection1).IsNetworkServer();
}

QString TDMDatabase::GetServerName()
{
    return ServerQuestions(FDConnection1).ServerName();
}

QString TDMDatabase::GetServerVersion()
{
    return ServerQuestions(FDConnection1).ServerVersion();
}

// Takes the connection as an argument, so it can be asked about one other than FDConnection1;
// GetDatabaseFileName() works the same way.
int TDMDatabase::GetServerMajorVersion(Connection &connection)
{
    return ServerQuestions(connection).ServerMajorVersion();
}

QString TDMDatabase::GetCurrentUser()
{
    return ServerQuestions(FDConnection1).CurrentUser();
}

QString TDMDatabase::GetDatabaseFileName(Connection &connection)
{
    return ServerQuestions(connection).DatabaseFileName();
}

QString TDMDatabase::GetConnectionNumber()
{
    return ServerQuestions(FDConnection1).ConnectionNumber();
}

bool TDMDatabase::TableExists(const QString &name)
{
    return ServerQuestions(FDConnection1).TableExists(name);
}

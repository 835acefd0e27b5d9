#pragma once

#include "platform/data/ConnectionParameters.h"
#include "platform/data/SourceInfo.h"
#include "platform/data/StatementKind.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ConnectionBackend;
class ConnectionEvents;
class ConnectionRowSource;
class DataError;
class StatementBackend;

// A connection to one data source: a driver identifier ("SQLite" opens the file through the SQLite
// C API; "ASA", "MSSQL" and "ODBC" go through unixODBC with the driver manager's ODBC driver name
// for that identifier) and an ordered parameter list, or the name of a private connection
// definition of the driver manager whose list is used instead.
//
// The connection runs in manual-commit mode: the changes of executed statements stay in an open
// transaction until a COMMIT or ROLLBACK (a statement or commit()/rollback()).
//
// A lost server (SQLSTATE class 08 or the driver's own loss codes) is handled in run(): with
// auto-reconnect on, the connection reopens and the operation runs once more; with it off, the
// events' recover() decides. Every failure is a DataError.
//
// One user at a time: every use of the connection holds a Use for its duration. A thread that
// holds one may take it again (the owner's events run statements of their own); any other caller
// is refused with a DataError while it is held, and ping() skips. A command's worker gets the
// connection handed over by the thread that holds it (lendToWorker) and gives it back when done.
//
// The cursors of result sets still open on it (ConnectionRowSource) end when the session ends:
// before close(), before a lost session is dropped, and when the connection goes. Their result sets
// keep the rows that came; fetching more from them fails.
class Connection
{
public:
    class Use
    {
    public:
        // Throws DataError when another thread, or a command's worker, uses the connection.
        explicit Use(Connection &connection);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

        // While the owning thread waits for a worker: only a thread other than the owner may use
        // the connection until reclaim(). The owner must hold this Use and no other.
        void lendToWorker();
        void reclaim();

    private:
        Connection &m_connection;
        bool m_lent = false;
    };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setEvents(ConnectionEvents *events) { m_events = events; }

    void setDriverId(const QString &driverId) { m_driverId = driverId; }
    [[nodiscard]] const QString &driverId() const { return m_driverId; }
    // A private definition of the driver manager; its list replaces params() when not empty.
    void setConnectionDefName(const QString &name) { m_definitionName = name; }
    [[nodiscard]] const QString &connectionDefName() const { return m_definitionName; }
    [[nodiscard]] ConnectionParameters &params() { return m_params; }
    [[nodiscard]] const ConnectionParameters &params() const { return m_params; }
    // The list the next open uses: the definition's when one is named and registered, else params().
    [[nodiscard]] ConnectionParameters effectiveParams() const;

    // With the login prompt on, the login handler is asked for user and password before the
    // open, with the reason for asking ("" when none needs saying); when it answers false the open
    // fails with "Login cancelled". Without a handler a prompt cannot be shown and the open fails
    // likewise. The password it gives is wiped once the backend has it.
    using LoginHandler = std::function<bool(QString &userName, QString &password, const QString &reason)>;
    void setLoginPrompt(bool on, const QString &reason = {})
    {
        m_loginPrompt = on;
        m_loginReason = on ? reason : QString();
    }
    [[nodiscard]] bool loginPrompt() const { return m_loginPrompt; }
    static void setLoginHandler(LoginHandler handler);

    void setAutoReconnect(bool on) { m_autoReconnect = on; }
    [[nodiscard]] bool autoReconnect() const { return m_autoReconnect; }

    // How long an open may wait for the data source to answer the login (0: the driver's default);
    // applies to the next open, reconnects included.
    void setLoginTimeout(int milliseconds) { m_loginTimeout = milliseconds; }
    [[nodiscard]] int loginTimeout() const { return m_loginTimeout; }

    // beforeConnect, backend open, afterConnect. An exception of any of them propagates; when
    // afterConnect throws, the connection stays open.
    void open();

    // open() in steps, for a caller that opens the backend elsewhere (on a worker, see
    // CommandExecutor::Open): beginOpen runs beforeConnect and the login prompt and makes the
    // backend; the caller opens it with the parameters and hands it to finishOpen (afterConnect),
    // or reports the failure to failOpen (the error event), all on the owning thread.
    struct Opening
    {
        std::shared_ptr<ConnectionBackend> backend;
        ConnectionParameters params;
    };
    [[nodiscard]] Opening beginOpen();
    void finishOpen(std::shared_ptr<ConnectionBackend> backend);
    void failOpen(const DataError &error);
    // beforeDisconnect, close, afterDisconnect; nothing happens when it is not open.
    void close();
    [[nodiscard]] bool isOpen() const;
    // True when the connection is usable: checks an open one, tries to open a closed one. Errors
    // are reported through the events and give false. While another thread or a worker uses the
    // connection nothing is sent and the answer is true.
    bool ping();
    // Runs operation as the connection's user: under a Use of the calling thread, or directly on
    // the worker that the connection is lent to. Throws DataError when it is busy elsewhere.
    void withUse(const std::function<void()> &operation);
    // Whether a use by the calling thread would be refused right now.
    [[nodiscard]] bool isBusy() const;

    // True when the open session cannot change the data source (for example an SQLite file opened
    // with OpenMode=ReadOnly); false when closed.
    [[nodiscard]] bool readOnly() const;
    // What the driver knows of the connected source; runs no statement. Throws DataError when
    // the connection is closed or another thread uses it.
    [[nodiscard]] SourceInfo sourceInfo();

    // Manual commit.
    [[nodiscard]] bool inTransaction() const;
    void commit();
    void rollback();
    // Stops the statement running on a worker; safe from any thread.
    void cancel() noexcept;
    void setQueryTimeout(int milliseconds);

    // Runs an operation on the backend with the loss handling above; events are reported on the
    // calling thread, so call it on the owning thread (or use the command executor, which reports
    // them once the worker is done).
    void run(const std::function<void(ConnectionBackend &)> &operation);
    // The backend of the open connection; throws DataError when it is closed.
    [[nodiscard]] ConnectionBackend &backend();
    // The same, shared: a worker keeps it for as long as its call runs, even when the connection
    // gave the session up meanwhile (abandonSession).
    [[nodiscard]] std::shared_ptr<ConnectionBackend> sharedBackend();

    // Gives the session up while a worker's call on it does not end (the server does not answer):
    // the connection forgets the backend without calling into it again (the worker, which shares
    // it, frees it once its call returns), its cursors let go of their statements into kept (to be
    // freed with the worker's work, never here), and the loss is reported: error, afterRollback when
    // a transaction was open, lost. Returns whether a transaction was open. Never reconnects.
    bool abandonSession(const DataError &reason, std::vector<std::unique_ptr<StatementBackend>> &kept);
    // The owner's answer to whether a call that does not end after Cancel is given up (false
    // without events).
    [[nodiscard]] bool askAbandonStuckCall();

    // Reports an error through the events (error, then loss handling); returns true when the
    // connection was restored and the operation may be tried again, which only holds when no
    // transaction was open before it (see throwLostChanges). A transaction open at the loss is
    // reported as rolled back (afterRollback).
    bool handleError(const DataError &error);
    // After a loss of a connection that had uncommitted work: logs and throws the error (kind Lost)
    // that gives the driver's reason and tells the user the data source rolled that work back, and
    // with statementNotRun that the statement which met the loss was not run.
    [[noreturn]] static void throwLostChanges(const DataError &loss, bool statementNotRun);
    // Tells the events about a transaction that a statement of this kind started or ended.
    void noteTransactionState(bool wasInTransaction, StatementKind kind);

private:
    friend class ConnectionRowSource;
    void addCursor(ConnectionRowSource *cursor);
    void removeCursor(ConnectionRowSource *cursor);
    // Ends every cursor open on the session; called before the backend closes. Never throws.
    void endCursors() noexcept;
    // The backend for the next open with its parameters, the login prompt answered. Throws DataError.
    [[nodiscard]] Opening prepareBackend();
    void openBackend();
    // Fails loudly in debug builds when the calling thread is not the connection's user.
    void assertUser() const;

    ConnectionEvents *m_events = nullptr;
    std::shared_ptr<ConnectionBackend> m_backend;
    QString m_driverId;
    QString m_definitionName;
    ConnectionParameters m_params;
    bool m_loginPrompt = false;
    QString m_loginReason;
    bool m_autoReconnect = false;
    int m_queryTimeout = 0;
    int m_loginTimeout = 0;

    // The thread that uses the connection (null: nobody; kLent: a worker, for m_lender).
    std::atomic<void *> m_owner = nullptr;
    void *m_lender = nullptr;
    int m_depth = 0; // nested Uses of the owner

    // Cursors are made on a command's worker and may go on either thread.
    std::mutex m_cursorsMutex;
    std::vector<ConnectionRowSource *> m_cursors;
};

#pragma once

// What the ODBC backend and its statements share: the session (connection, transaction state, the
// statement running now) and the mark of a running driver call. Private to OdbcBackend.cpp,
// OdbcSession.cpp and OdbcStatement.cpp.

#include "platform/data/DataError.h"
#include "platform/data/OdbcBackend.h"
#include "platform/data/OdbcHandles.h"
#include "platform/log/Logger.h"

#include <QList>

#include <atomic>
#include <mutex>
#include <vector>

class OdbcStatement;

// What the backend and the statements prepared on it share. The statements keep it alive, so that a
// result set may outlive the backend; the handles in it are gone once close() ran.
struct OdbcBackend::Session
{
    ~Session() { disconnect(); }

    // Rolls back, disconnects and frees every handle, the statements' first. Never throws.
    void disconnect() noexcept;

    [[nodiscard]] bool isConnected() const { return connection != nullptr; }
    void requireConnected() const
    {
        if (!isConnected())
            throw DataError(QStringLiteral("The connection to the data source is closed."));
    }

    // Switches the driver's autocommit; throws when it cannot be switched off.
    void setAutocommit(bool on)
    {
        if (!manualCommit || autocommitOn == on)
            return;
        const SQLRETURN result =
            SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result)) {
            if (!on)
                fail(SQL_HANDLE_DBC, connection.get(), "SQLSetConnectAttr", result);
            // Staying in manual-commit mode is always safe.
            Log().note(QStringLiteral("ODBC: autocommit stays off: %1")
                           .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                              "SQLSetConnectAttr", result)
                                    .message()));
            return;
        }
        autocommitOn = on;
    }

    // Back to autocommit after a transaction where that lets the driver stream reads.
    void endOfTransaction()
    {
        if (lazyAutocommit)
            setAutocommit(true);
    }

    // True only when the driver says so; a driver without the attribute is taken to be alive.
    [[nodiscard]] bool connectionDead() const;
    [[nodiscard]] DataError::Kind classify(const QList<OdbcDiagnostic> &records, bool cancelRequested) const;
    // Throws the error that the failed call left on the handle.
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char *call, SQLRETURN result,
                           bool cancelRequested = false) const;

    OdbcEnvironmentHandle environment;
    OdbcConnectionHandle connection;
    bool manualCommit = true; // false when the driver refused to turn autocommit off
    // The SQLite ODBC driver reads a whole result at execute inside a transaction, instead of row by
    // row. For it alone autocommit stays on while no transaction is open and the statements are
    // plain reads (SQLite's SELECT cannot write); it goes off right before anything else and back on
    // once the transaction ends. Every other driver runs with autocommit off from the open on: there
    // a read may call a function that writes.
    bool lazyAutocommit = false;
    bool autocommitOn = false;
    // What SQLGetData can do beside bound columns (SQL_GETDATA_EXTENSIONS: SQL_GD_*).
    SQLUINTEGER getDataExtensions = 0;
    std::atomic<bool> inTransaction = false;
    std::atomic<int> timeoutSeconds = 0;

    // Guards what follows; cancel() comes from another thread than the one running statements.
    std::mutex mutex;
    SQLHSTMT running = nullptr;
    bool cancelRequested = false;
    std::vector<OdbcStatement *> statements;
};

// Marks the statement handle as the one running, so that cancel() can reach it, and notes whether a
// cancel came while it ran. Also the point where a cancel that came between two driver calls of one
// fetch is noticed.
class RunningCall
{
public:
    RunningCall(OdbcBackend::Session &session, SQLHSTMT handle)
        : m_session(session)
        , m_handle(handle)
    {
        const std::lock_guard lock(m_session.mutex);
        m_session.running = handle;
        m_session.cancelRequested = false;
    }
    ~RunningCall()
    {
        const std::lock_guard lock(m_session.mutex);
        if (m_session.running == m_handle)
            m_session.running = nullptr;
    }
    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

    [[nodiscard]] bool cancelRequested() const
    {
        const std::lock_guard lock(m_session.mutex);
        return m_session.cancelRequested;
    }
    void throwIfCancelled() const
    {
        if (cancelRequested())
            throw DataError(QStringLiteral("Operation canceled"), QStringLiteral("HY008"), 0,
                            DataError::Kind::Cancelled);
    }

private:
    OdbcBackend::Session &m_session;
    SQLHSTMT m_handle;
};

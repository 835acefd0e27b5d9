#pragma once

#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"

#include <atomic>
#include <memory>

struct sqlite3;

// SQLite data sources through the SQLite C API. The parameter "Database" names the file (created
// when missing); "OpenMode=ReadOnly" (any letter case) opens an existing file read-only, so that
// nothing is ever written into it. Manual commit: a transaction is begun before the first
// statement that changes data; COMMIT and ROLLBACK are left to the user's statements or
// commit()/rollback().
//
// A statement that meets a lock of another program (another process or connection on the file)
// waits for it: within a command until the command's time limit or a cancel, outside one (where
// nobody could stop it) for five seconds, during open for the login time limit (five seconds
// without one). A wait given up fails with kind Timeout, or Cancelled, and a message that names
// the lock.
class SqliteBackend final : public ConnectionBackend
{
public:
    SqliteBackend();
    ~SqliteBackend() override;

    void open(const ConnectionParameters &parameters) override;
    void setLoginTimeout(int milliseconds) override { m_loginTimeoutMs = milliseconds; }
    void close() noexcept override;
    [[nodiscard]] bool isOpen() const override { return m_db != nullptr; }
    void ping() override;
    [[nodiscard]] std::unique_ptr<StatementBackend> prepare(const QString &sql) override;
    // Reads sqlite_schema through pragma_table_list, pragma_table_xinfo and pragma_table_info.
    [[nodiscard]] std::unique_ptr<StatementBackend> catalogue(const CatalogueRequest &request) override;
    [[nodiscard]] IdentifierStyle identifierStyle() override;
    // "SQLite", the main database's file and whether it was opened read-only (asked for, or the
    // file could not be written).
    [[nodiscard]] SourceInfo sourceInfo() override;
    void cancel() noexcept override;
    void cancelAtTimeLimit() noexcept override;
    void beginCommand(int timeLimitMs) override;
    void endCommand() noexcept override;
    void setQueryTimeout(int milliseconds) override { m_timeoutMs = milliseconds; }
    // Also true for a file that SQLite could open only for reading (no write permission).
    [[nodiscard]] bool readOnly() const override;
    [[nodiscard]] bool inTransaction() const override;
    void commit() override;
    void rollback() override;

private:
    friend class SqliteStatementBackend;
    // How the last wait for another program's lock ended.
    enum class LockWait { None, Cancelled, TimedOut };

    void exec(const char *sql);
    // The error of a failed call (rc) with SQLite's message: cancels, time limits, given-up lock
    // waits and writes refused by a read-only session say so.
    [[nodiscard]] DataError errorOf(int rc, const QString &message) const;
    // Starts the time limit of one statement; the progress handler interrupts past it.
    void startClock();
    // How long a lock may keep the current call waiting (0: until cancelled).
    [[nodiscard]] int lockWaitLimitMs() const;
    static int progress(void *self);
    static int busy(void *self, int count);

    sqlite3 *m_db = nullptr;
    int m_timeoutMs = 0;
    int m_loginTimeoutMs = 0;
    qint64 m_deadline = 0; // msecs since epoch, 0 when no limit runs
    bool m_opening = false;
    bool m_inCommand = false;
    int m_commandLimitMs = 0;
    qint64 m_commandDeadline = 0; // msecs since epoch, 0 when the command has no limit
    qint64 m_lockWaitStart = 0;
    LockWait m_lockWait = LockWait::None;
    std::atomic<bool> m_timedOut = false;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_stoppedAtLimit = false; // cancelAtTimeLimit
};

#pragma once

#include "platform/data/ConnectionBackend.h"

#include <atomic>
#include <memory>

struct sqlite3;

// SQLite data sources through the SQLite C API. The parameter "Database" names the file (created
// when missing). Manual commit: a transaction is begun before the first statement that changes
// data; COMMIT and ROLLBACK are left to the user's statements or commit()/rollback().
class SqliteBackend final : public ConnectionBackend
{
public:
    SqliteBackend();
    ~SqliteBackend() override;

    void open(const ConnectionParameters &parameters) override;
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
    void setQueryTimeout(int milliseconds) override { m_timeoutMs = milliseconds; }
    [[nodiscard]] bool inTransaction() const override;
    void commit() override;
    void rollback() override;

private:
    friend class SqliteStatementBackend;
    void exec(const char *sql);
    // Starts the time limit of one statement; the progress handler interrupts past it.
    void startClock();
    static int progress(void *self);

    sqlite3 *m_db = nullptr;
    int m_timeoutMs = 0;
    qint64 m_deadline = 0; // msecs since epoch, 0 when no limit runs
    std::atomic<bool> m_timedOut = false;
    std::atomic<bool> m_cancelled = false;
};

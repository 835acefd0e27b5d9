#pragma once

#include "standin/DatabaseLink.h"
#include "standin/DatabaseMetadata.h"
#include "standin/DialectTranslator.h"
#include "standin/PropertySource.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

class SessionRegistry;

// What the server tells a new session about the connection it serves.
struct SessionSettings
{
    Personality personality; // of the server
    std::string serverName;
    bool networkServer = false;
    std::string commLink = "local";
    std::string nodeAddress;
    std::string connectionName;
    std::string databaseFile; // ignored for the utility database
    std::string databaseName;
    std::string user;
    std::string password;
    bool trusted = false;         // SQL Server: the operating-system user, no password
    bool utilityDatabase = false; // in memory; the user dba with utilityPassword
    std::string utilityPassword;
    std::string sqlServerFolder; // where CREATE DATABASE puts the files of an SQL Server
    SessionRegistry *registry = nullptr;
};

// A connection to one database, served in this process: the SQLite connection to its file with
// the dialect's functions and catalogue, the stand-in's commands, the cursors of its statements,
// transactions, cancellation and time limits. An engine runs one Session per client.
class Session final : public DatabaseLink, private PropertySource
{
public:
    // Opens the database and checks the user. Throws StandinError: 08001 for a missing or unreadable
    // file, 28000 for a wrong user or password.
    explicit Session(SessionSettings settings);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    [[nodiscard]] const Facts &facts() const override { return m_facts; }
    ResultInfo execute(std::uint32_t cursor, std::string_view sql, const std::vector<Value> &parameters,
                       int timeoutSeconds) override;
    bool fetch(std::uint32_t cursor, std::size_t maxRows, int timeoutSeconds,
               std::vector<Row> &rows) override;
    std::optional<ResultInfo> nextResult(std::uint32_t cursor, int timeoutSeconds) override;
    void closeCursor(std::uint32_t cursor) noexcept override;
    void setAutocommit(bool on) override;
    void endTransaction(bool commit) override;
    void ping() override;
    void cancel() noexcept override;
    [[nodiscard]] bool isDead() const noexcept override { return false; }

    // Called when a database created by this session should be known to its server (an engine
    // notes it); may be empty.
    std::function<void(const std::string &path)> onDatabaseCreated;

private:
    struct Cursor
    {
        std::vector<std::string> statements;
        std::size_t next = 0;
        std::vector<Value> parameters;
        std::size_t parametersUsed = 0;
        sqlite3_stmt *statement = nullptr;
        bool rowPending = false;
        std::vector<ColumnInfo> columns;
    };
    enum class Interruption { None, Cancelled, TimedOut };
    class Request;

    ResultInfo runNext(Cursor &cursor);
    ResultInfo runCommand(Cursor &cursor, const Command &command);
    ResultInfo runSql(Cursor &cursor, const std::string &sql);
    ResultInfo connectionInfo(Cursor &cursor);
    void finalize(Cursor &cursor) noexcept;
    [[noreturn]] void fail(int resultCode);
    void beginIfManual();
    void commitOpenTransaction();
    void requireDba(const std::string &what) const;
    [[nodiscard]] bool inTransaction() const;

    static int progress(void *session);
    static int busy(void *session, int attempts);

    // PropertySource
    [[nodiscard]] Value connectionProperty(std::string_view name) const override;
    [[nodiscard]] Value serverProperty(std::string_view name) const override;
    [[nodiscard]] Value databaseProperty(std::string_view name) const override;
    [[nodiscard]] Value globalVariable(std::string_view name) const override;
    [[nodiscard]] std::string currentUser() const override { return m_facts.userName; }
    void noteFunctionError(const StandinError &error) override { m_functionError = error; }

    SessionSettings m_settings;
    Facts m_facts;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<DatabaseMetadata> m_metadata;
    DatabaseMetadata::User m_user;
    std::map<std::string, std::string> m_temporaryOptions; // lower-case names
    std::map<std::uint32_t, Cursor> m_cursors;
    bool m_autocommit = true;
    std::optional<StandinError> m_functionError;

    std::atomic<bool> m_cancelRequested = false;
    std::atomic<Interruption> m_interruption = Interruption::None;
    std::atomic<std::int64_t> m_deadline = 0; // steady clock nanoseconds; 0: none
};

} // namespace standin

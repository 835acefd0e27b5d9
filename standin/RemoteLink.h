#pragma once

#include "standin/DatabaseLink.h"

#include <atomic>
#include <mutex>

namespace standin {

// A connection to a database served by a running engine, over the engine's socket (see
// EngineProtocol). When the engine goes away the link is dead: every call throws 08S01. One call
// at a time: a call from another thread while one waits for its reply is refused with HY010 (it
// would mix its frames with the running call's), and cancel() goes over a socket of its own.
class RemoteLink final : public DatabaseLink
{
public:
    struct Request
    {
        std::string socketPath;
        std::string databaseName;
        std::string databaseFile;
        std::string user;
        std::string password;
        std::string connectionName;
        std::string commLink; // "TCPIP" for a network connection, else "local"
        std::string nodeAddress;
        bool networkServer = false;
    };

    // Connects and logs in. Throws StandinError: 08001 when no engine listens, or the engine's
    // refusal (a wrong password, a missing database).
    explicit RemoteLink(const Request &request);
    ~RemoteLink() override;
    RemoteLink(const RemoteLink &) = delete;
    RemoteLink &operator=(const RemoteLink &) = delete;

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
    [[nodiscard]] bool isDead() const noexcept override { return m_dead; }

private:
    // Sends a request and returns the reader after a successful status.
    std::string call(const std::string &request);

    std::string m_socketPath;
    int m_socket = -1;
    std::atomic<bool> m_dead = false;
    std::int64_t m_cancelToken = 0;
    std::mutex m_callMutex; // held from a request's sending to its reply
    Facts m_facts;
};

} // namespace standin

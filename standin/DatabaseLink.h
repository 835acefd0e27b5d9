#pragma once

#include "standin/Personality.h"
#include "standin/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A client's connection to a database, wherever the database is open: in this process (Session)
// or in an engine reached over its socket (RemoteLink). The ODBC driver works through this only.
//
// A connection runs several numbered cursors (one per ODBC statement). One thread uses the link at
// a time; cancel() may come from any other thread and stops what runs now. Every failure throws
// StandinError; a link that lost its server throws 08S01 from then on and isDead() says so.
class DatabaseLink
{
public:
    struct Facts
    {
        Personality personality; // of the server: its dialect and version
        std::string serverName;
        std::string databaseName;
        std::string databaseFile;
        std::string userName;
        int connectionNumber = 0;
        bool networkServer = false;
    };

    virtual ~DatabaseLink() = default;

    [[nodiscard]] virtual const Facts &facts() const = 0;

    // Runs the first statement of sql (a batch may hold several) with the parameters in order,
    // replacing what the cursor held. timeoutSeconds 0 means no limit.
    virtual ResultInfo execute(std::uint32_t cursor, std::string_view sql,
                               const std::vector<Value> &parameters, int timeoutSeconds) = 0;
    // Appends up to maxRows rows of the cursor's result; false once the result has no more rows.
    virtual bool fetch(std::uint32_t cursor, std::size_t maxRows, int timeoutSeconds,
                       std::vector<Row> &rows) = 0;
    // Runs the next statement of the cursor's batch; nothing when there is none.
    virtual std::optional<ResultInfo> nextResult(std::uint32_t cursor, int timeoutSeconds) = 0;
    virtual void closeCursor(std::uint32_t cursor) noexcept = 0;

    // Autocommit on: every statement commits; off: a transaction begins with the next statement
    // and lasts until endTransaction() or a COMMIT/ROLLBACK statement.
    virtual void setAutocommit(bool on) = 0;
    virtual void endTransaction(bool commit) = 0;
    virtual void ping() = 0;

    virtual void cancel() noexcept = 0;
    [[nodiscard]] virtual bool isDead() const noexcept = 0;
};

} // namespace standin

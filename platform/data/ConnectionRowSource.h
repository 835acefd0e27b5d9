#pragma once

#include "platform/data/ResultSet.h"

#include <memory>

class StatementBackend;

// The cursor of a statement on a connection: each fetch uses the connection like any statement
// (one user at a time), so that the keep-alive or the system's own work never meets it halfway.
//
// The cursor lives only as long as the connection's session: when the connection closes, loses
// its session or goes, it ends the cursor (the statement is freed there and then, before the
// backend closes). An ended cursor has no connection and its fetch() throws DataError; the rows
// it appended stay in their result set.
class ConnectionRowSource final : public RowSource
{
public:
    ConnectionRowSource(Connection &connection, std::unique_ptr<StatementBackend> statement);
    ~ConnectionRowSource() override;

    qsizetype fetch(ResultSet &into, qsizetype maxRows) override;
    [[nodiscard]] bool exhausted() const override;
    // Null once the cursor ended.
    [[nodiscard]] Connection *connection() const override { return m_connection; }

private:
    friend class Connection;
    // Called by the connection, which forgets the cursor. Never throws.
    void end() noexcept;
    // Called by the connection that gives its session up while a worker may still be in the
    // statement: ends the cursor without freeing the statement, which goes to the caller.
    [[nodiscard]] std::unique_ptr<StatementBackend> abandon() noexcept;

    Connection *m_connection;
    std::unique_ptr<StatementBackend> m_statement;
};

#pragma once

#include "platform/data/ResultSet.h"

#include <memory>

class StatementBackend;

// The cursor of a statement on a connection: each fetch uses the connection like any statement
// (one user at a time), so that the keep-alive or the system's own work never meets it halfway.
class ConnectionRowSource final : public RowSource
{
public:
    ConnectionRowSource(Connection &connection, std::unique_ptr<StatementBackend> statement);
    ~ConnectionRowSource() override;

    qsizetype fetch(ResultSet &into, qsizetype maxRows) override;
    [[nodiscard]] Connection *connection() const override { return &m_connection; }

private:
    Connection &m_connection;
    std::unique_ptr<StatementBackend> m_statement;
};

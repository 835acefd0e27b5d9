#include "platform/data/ConnectionRowSource.h"

#include "platform/data/Connection.h"
#include "platform/data/ConnectionBackend.h"

ConnectionRowSource::ConnectionRowSource(Connection &connection, std::unique_ptr<StatementBackend> statement)
    : m_connection(connection)
    , m_statement(std::move(statement))
{
}

ConnectionRowSource::~ConnectionRowSource() = default;

qsizetype ConnectionRowSource::fetch(ResultSet &into, qsizetype maxRows)
{
    qsizetype fetched = 0;
    m_connection.withUse([&] { fetched = m_statement->fetch(into, maxRows); });
    return fetched;
}

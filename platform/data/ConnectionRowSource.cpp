/*
 * Ties a statement's remaining rows to the connection's session. The constructor registers the
 * cursor, and the connection later detaches it through end or abandon. A null connection pointer
 * marks that state, and fetch and the destructor check it first.
 */
#include "platform/data/ConnectionRowSource.h"

#include "platform/data/Connection.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"

ConnectionRowSource::ConnectionRowSource(Connection &connection, std::unique_ptr<StatementBackend> statement)
    : m_connection(&connection)
    , m_statement(std::move(statement))
{
    m_connection->addCursor(this);
}

ConnectionRowSource::~ConnectionRowSource()
{
    if (m_connection)
        m_connection->removeCursor(this);
}

qsizetype ConnectionRowSource::fetch(ResultSet &into, qsizetype maxRows)
{
    if (!m_connection)
        throw DataError(
            QStringLiteral("The connection was closed before every row of the result was fetched."));
    qsizetype fetched = 0;
    m_connection->withUse([&] { fetched = m_statement->fetch(into, maxRows); });
    return fetched;
}

bool ConnectionRowSource::exhausted() const
{
    // False once the statement is gone, even if its rows had run out before.
    return m_statement && m_statement->exhausted();
}

void ConnectionRowSource::end() noexcept
{
    m_statement.reset();
    m_connection = nullptr;
}

std::unique_ptr<StatementBackend> ConnectionRowSource::abandon() noexcept
{
    m_connection = nullptr;
    // Moving the statement out leaves nothing for the destructor to free.
    return std::move(m_statement);
}

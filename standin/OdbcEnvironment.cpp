/*
 * Keeps the state of an ODBC environment handle and passes a commit or rollback on to its
 * connections. Connections enter and leave the set through add and remove. endTransactions walks
 * that set under the same mutex, so no connection can leave it halfway through.
 */
#include "standin/OdbcEnvironment.h"

#include "standin/OdbcConnection.h"

namespace standin {

SQLRETURN OdbcEnvironment::setAttribute(SQLINTEGER attribute, SQLPOINTER value)
{
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
        // ODBC passes integer attributes in the pointer argument itself: SQL_OV_ODBC3 arrives as
        // the pointer value 3, not as an address to read.
        m_version = static_cast<SQLINTEGER>(reinterpret_cast<std::intptr_t>(value));
        return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
    case SQL_ATTR_OUTPUT_NTS:
        return SQL_SUCCESS;
    default:
        return diagnostics().fail("HY092", "Invalid attribute identifier");
    }
}

SQLRETURN OdbcEnvironment::getAttribute(SQLINTEGER attribute, SQLPOINTER value)
{
    SQLINTEGER result = 0;
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
        result = m_version;
        break;
    case SQL_ATTR_CONNECTION_POOLING:
        result = SQL_CP_OFF;
        break;
    case SQL_ATTR_CP_MATCH:
        result = SQL_CP_STRICT_MATCH;
        break;
    case SQL_ATTR_OUTPUT_NTS:
        result = SQL_TRUE;
        break;
    default:
        return diagnostics().fail("HY092", "Invalid attribute identifier");
    }
    if (value)
        *static_cast<SQLINTEGER *>(value) = result;
    return SQL_SUCCESS;
}

// A failing connection does not stop the loop, so the others still end their transactions. With no
// connections the result is SQL_SUCCESS. endTransaction must not call add or remove here, since
// m_mutex is not recursive.
SQLRETURN OdbcEnvironment::endTransactions(SQLSMALLINT completion)
{
    const std::lock_guard lock(m_mutex);
    SQLRETURN result = SQL_SUCCESS;
    for (OdbcConnection *connection : m_connections)
        if (connection->endTransaction(completion) == SQL_ERROR)
            result = diagnostics().fail(
                "25S01", "Transaction state unknown: a connection failed to end its transaction");
    return result;
}

void OdbcEnvironment::add(OdbcConnection *connection)
{
    const std::lock_guard lock(m_mutex);
    m_connections.insert(connection);
}

void OdbcEnvironment::remove(OdbcConnection *connection)
{
    const std::lock_guard lock(m_mutex);
    m_connections.erase(connection);
}

} // namespace standin

#pragma once

#include "standin/OdbcHandle.h"

#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <set>

namespace standin {

class OdbcConnection;

// An environment handle: the ODBC version the application asked for and its connections.
class OdbcEnvironment final : public OdbcHandle
{
public:
    OdbcEnvironment()
        : OdbcHandle(Kind::Environment)
    {
    }

    SQLRETURN setAttribute(SQLINTEGER attribute, SQLPOINTER value);
    SQLRETURN getAttribute(SQLINTEGER attribute, SQLPOINTER value);
    // Ends the transactions of every connection of the environment.
    SQLRETURN endTransactions(SQLSMALLINT completion);

    void add(OdbcConnection *connection);
    void remove(OdbcConnection *connection);

private:
    SQLINTEGER m_version = SQL_OV_ODBC3;
    std::mutex m_mutex;
    std::set<OdbcConnection *> m_connections;
};

} // namespace standin

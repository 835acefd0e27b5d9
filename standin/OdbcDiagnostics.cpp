/*
 * Appends diagnostic records to a handle's list; both fail overloads go through add, which
 * prefixes the message, and return SQL_ERROR so callers can return it directly.
 */
#include "standin/OdbcDiagnostics.h"

namespace standin {

void OdbcDiagnostics::add(const std::string &sqlState, int nativeCode, const std::string &message)
{
    m_records.push_back({sqlState, nativeCode, prefix + message});
}

SQLRETURN OdbcDiagnostics::fail(const StandinError &error)
{
    add(error.sqlState(), error.nativeCode(), error.what());
    return SQL_ERROR;
}

SQLRETURN OdbcDiagnostics::fail(const std::string &sqlState, const std::string &message)
{
    add(sqlState, 0, message);
    return SQL_ERROR;
}

} // namespace standin

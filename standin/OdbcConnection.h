#pragma once

#include "standin/DatabaseLink.h"
#include "standin/OdbcHandle.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace standin {

class OdbcEnvironment;
class OdbcStatement;

// A connection handle: the link to the database once connected, the connection attributes and
// the driver's answers to SQLGetInfo.
class OdbcConnection final : public OdbcHandle
{
public:
    explicit OdbcConnection(OdbcEnvironment &environment);
    ~OdbcConnection() override;

    // SQLDriverConnect: the attributes of the string, completed by those of its data source (DSN)
    // in odbc.ini. Passwords never reach a log.
    SQLRETURN connect(const std::string &connectionString);
    // SQLConnect: a data source, with user and password overriding its own.
    SQLRETURN connectDataSource(const std::string &dsn, const std::string &user, const std::string &password);
    SQLRETURN disconnect();
    [[nodiscard]] bool connected() const { return m_link != nullptr; }
    [[nodiscard]] const std::string &connectionString() const { return m_connectionString; }

    SQLRETURN setAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, bool wide);
    SQLRETURN getAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                           SQLINTEGER *length, bool wide);
    SQLRETURN getInfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT *length,
                      bool wide);
    SQLRETURN endTransaction(SQLSMALLINT completion);

    // The link; throws 08003 when not connected.
    [[nodiscard]] DatabaseLink &link();
    [[nodiscard]] Dialect dialect() const { return m_dialect; }
    // False with "RowArrays=No": the driver then refuses arrays of more than one row (HYC00), as
    // drivers without block cursors do.
    [[nodiscard]] bool rowArrays() const { return m_rowArrays; }
    [[nodiscard]] std::uint32_t nextCursor() { return ++m_lastCursor; }
    void add(OdbcStatement *statement);
    void remove(OdbcStatement *statement);

private:
    SQLRETURN open(const std::string &connectionString);

    OdbcEnvironment &m_environment;
    std::unique_ptr<DatabaseLink> m_link;
    Dialect m_dialect = Dialect::SqlAnywhere;
    std::string m_connectionString;
    bool m_autocommit = true;
    bool m_rowArrays = true;
    SQLUINTEGER m_loginTimeout = 0;
    SQLUINTEGER m_txnIsolation = SQL_TXN_SERIALIZABLE;
    SQLUINTEGER m_accessMode = SQL_MODE_READ_WRITE;
    std::uint32_t m_lastCursor = 0;
    std::mutex m_mutex;
    std::set<OdbcStatement *> m_statements;
};

} // namespace standin

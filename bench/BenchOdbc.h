#pragma once

// ODBC for the benchmarks' own loops and set-up statements, straight on the driver manager.

#include <QByteArray>
#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <stdexcept>
#include <string>

// ODBC handles freed on every path.
class OdbcHandle
{
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent)
        : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle)))
            throw std::runtime_error("SQLAllocHandle failed");
    }
    ~OdbcHandle()
    {
        if (m_type == SQL_HANDLE_DBC)
            SQLDisconnect(m_handle);
        SQLFreeHandle(m_type, m_handle);
    }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    [[nodiscard]] SQLHANDLE get() const { return m_handle; }

    // Throws the first diagnostic record when result is not a success.
    void check(SQLRETURN result, const char *what) const
    {
        if (SQL_SUCCEEDED(result))
            return;
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(m_type, m_handle, 1, state, &native, message, sizeof message, &length);
        throw std::runtime_error(std::string(what) + ": [" + reinterpret_cast<const char *>(state) + "] " +
                                 reinterpret_cast<const char *>(message));
    }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// An ODBC environment and one connection, made with a connection string. Throws std::runtime_error.
class OdbcConnection
{
public:
    explicit OdbcConnection(const QString &connectionString)
    {
        m_environment.check(SQLSetEnvAttr(m_environment.get(), SQL_ATTR_ODBC_VERSION,
                                          reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                            "SQLSetEnvAttr");
        m_connection = std::make_unique<OdbcHandle>(SQL_HANDLE_DBC, m_environment.get());
        QByteArray text = connectionString.toUtf8();
        m_connection->check(SQLDriverConnect(m_connection->get(), nullptr,
                                             reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS, nullptr, 0,
                                             nullptr, SQL_DRIVER_NOPROMPT),
                            "SQLDriverConnect");
    }

    [[nodiscard]] SQLHANDLE get() const { return m_connection->get(); }

    // Runs a statement that returns no rows (in autocommit mode, the ODBC default).
    void exec(const char *sql) const
    {
        const OdbcHandle statement(SQL_HANDLE_STMT, get());
        const SQLRETURN result =
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
        if (result != SQL_NO_DATA) // a statement that changed no rows
            statement.check(result, sql);
    }

    // The first column of the first row as text; a null QString for NULL or no row.
    [[nodiscard]] QString scalar(const char *sql) const
    {
        const OdbcHandle statement(SQL_HANDLE_STMT, get());
        statement.check(
            SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS),
            sql);
        const SQLRETURN fetched = SQLFetch(statement.get());
        if (fetched == SQL_NO_DATA)
            return {};
        statement.check(fetched, "SQLFetch");
        char text[256] = {};
        SQLLEN indicator = 0;
        statement.check(SQLGetData(statement.get(), 1, SQL_C_CHAR, text, sizeof text, &indicator),
                        "SQLGetData");
        return indicator == SQL_NULL_DATA ? QString() : QString::fromUtf8(text);
    }

    // A text SQLGetInfo reports.
    [[nodiscard]] QString info(SQLUSMALLINT type) const
    {
        char text[256] = {};
        SQLSMALLINT length = 0;
        m_connection->check(SQLGetInfo(get(), type, text, sizeof text, &length), "SQLGetInfo");
        return QString::fromUtf8(text);
    }

private:
    OdbcHandle m_environment{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
    std::unique_ptr<OdbcHandle> m_connection; // disconnected and freed before the environment
};

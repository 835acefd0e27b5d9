/*
 * Drives an ODBC driver through the driver manager and turns its results into plain strings. The
 * constructor allocates the environment and connection handles, connect() adds the one statement
 * handle, and query() executes on it and hands over to readResult(), which drains the result.
 * execute() and scalar() are built on query(). Because they all share that statement, a new query
 * closes the previous result, while columnNames() still describes the latest one. Failures are
 * copied into m_error and row counts into m_rowCount, to be read afterwards.
 */
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

// A connection through the real unixODBC driver manager to the stand-in driver loaded by its path,
// with just enough calls for the tests: run a statement, read every cell as text, see the error.
class StandinOdbc
{
public:
    struct Error
    {
        std::string sqlState;
        int native = 0;
        std::string message;
    };
    using Rows = std::vector<std::vector<std::optional<std::string>>>;

    static std::string driverPath()
    {
        return QDir(qEnvironmentVariable("QUILLON_BUILD_DIR"))
            .filePath("lib/quillon/libquillon-standin-odbc.so")
            .toStdString();
    }

    // The handles build on each other: the ODBC version must be set on the environment before a
    // connection handle can be allocated from it.
    StandinOdbc()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        // The version is an integer attribute, so its value travels in the pointer argument itself
        // and the length is ignored.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    // Handles go in reverse order of creation. A connection must be disconnected before its handle
    // can be freed, and the environment goes last.
    ~StandinOdbc()
    {
        if (m_stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    StandinOdbc(const StandinOdbc &) = delete;
    StandinOdbc &operator=(const StandinOdbc &) = delete;

    // attributes: everything after DRIVER=<path>;
    bool connect(const std::string &attributes)
    {
        const std::u16string text = toWide("DRIVER=" + driverPath() + ";" + attributes);
        // The length counts UTF-16 units, not bytes. With SQL_DRIVER_NOPROMPT and no window the
        // driver manager shows no dialog, so incomplete attributes make the call fail instead of
        // waiting for input.
        const SQLRETURN result =
            SQLDriverConnectW(m_dbc, nullptr, wide(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                              nullptr, SQL_DRIVER_NOPROMPT);
        // SQL_SUCCEEDED also accepts success with information. The statement handle is allocated
        // only after this, since it needs an open connection.
        m_connected = SQL_SUCCEEDED(result);
        if (!m_connected)
            m_error = diagnostics(SQL_HANDLE_DBC, m_dbc);
        else
            SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
        return m_connected;
    }

    // Runs the statement and reads all rows of its first result; nothing on failure (see error()).
    std::optional<Rows> query(const std::string &sql)
    {
        // Closes a cursor left open by the previous statement, without which executing again is an
        // invalid cursor state. The handle itself stays usable, and with no open cursor this does
        // nothing.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        const std::u16string text = toWide(sql);
        SQLRETURN result = SQLExecDirectW(m_stmt, wide(text), static_cast<SQLINTEGER>(text.size()));
        // ODBC 3 reports SQL_NO_DATA for an UPDATE or DELETE that matched no row, which counts as
        // success here.
        if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
            return fail();
        return readResult();
    }

    // Reads all rows of the statement's open result (after a catalogue function, say); nothing on
    // failure (see error()). A statement without a result gives no rows and notes its row count.
    std::optional<Rows> readResult()
    {
        Rows rows;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        // Zero columns means the statement produced no result set. Only this branch updates
        // m_rowCount, so a SELECT leaves the count of an earlier statement in place.
        if (columns == 0) {
            SQLLEN count = -1;
            SQLRowCount(m_stmt, &count);
            m_rowCount = count;
            return rows;
        }
        SQLRETURN result = SQL_SUCCESS;
        // SQL_NO_DATA ends the loop normally. An error part way through drops the rows read so far
        // and returns nothing.
        while ((result = SQLFetch(m_stmt)) != SQL_NO_DATA) {
            if (!SQL_SUCCEEDED(result))
                return fail();
            std::vector<std::optional<std::string>> row;
            // ODBC numbers columns from 1; column 0 is the bookmark.
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
                char16_t buffer[4096];
                SQLLEN indicator = 0;
                result = SQLGetData(m_stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
                if (!SQL_SUCCEEDED(result))
                    return fail();
                // The indicator is either the NULL marker or the length in bytes, so "abc" gives 6
                // and 6 / 2 = 3 UTF-16 units. An empty string gives 0 and stays distinct from
                // NULL.
                if (indicator == SQL_NULL_DATA)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(
                        QString::fromUtf16(buffer, static_cast<qsizetype>(indicator / 2)).toStdString());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The names of the open result's columns.
    std::vector<std::string> columnNames()
    {
        std::vector<std::string> names;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
            SQLCHAR name[256] = {};
            SQLSMALLINT length = 0;
            SQLDescribeCol(m_stmt, c, name, sizeof name, &length, nullptr, nullptr, nullptr, nullptr);
            names.emplace_back(reinterpret_cast<const char *>(name));
        }
        return names;
    }

    // The first cell of the first row, or "<error SQLSTATE>" / "<no row>" / "<null>".
    std::string scalar(const std::string &sql)
    {
        const auto rows = query(sql);
        if (!rows)
            return "<error " + m_error.sqlState + ">";
        if (rows->empty() || rows->front().empty())
            return "<no row>";
        return rows->front().front().value_or("<null>");
    }

    bool execute(const std::string &sql) { return query(sql).has_value(); }

    [[nodiscard]] const Error &error() const { return m_error; }
    [[nodiscard]] SQLLEN rowCount() const { return m_rowCount; }
    [[nodiscard]] SQLHDBC dbc() const { return m_dbc; }
    [[nodiscard]] SQLHSTMT stmt() const { return m_stmt; }

    // Copies the first diagnostic record of the handle. It has to run straight after the failing
    // call, because the next ODBC call on the handle discards its records. Without a record the
    // result keeps its defaults: empty texts and native code 0.
    static Error diagnostics(SQLSMALLINT type, SQLHANDLE handle)
    {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        Error error;
        if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, text, 1024, &length))) {
            // A SQLSTATE has exactly five characters; the sixth element of the buffer is for the
            // terminator.
            error.sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5).toStdString();
            error.native = native;
            error.message =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length).toStdString();
        }
        return error;
    }

private:
    static std::u16string toWide(const std::string &text)
    {
        return QString::fromStdString(text).toStdU16String();
    }
    // ODBC declares its input strings without const, hence the cast. The pointer belongs to the
    // given string, which must outlive the call, so callers keep it in a named local.
    static SQLWCHAR *wide(const std::u16string &text)
    {
        return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(text.data()));
    }
    // Returns nullopt so that a caller can record the error and leave with a single return
    // statement.
    std::nullopt_t fail()
    {
        m_error = diagnostics(SQL_HANDLE_STMT, m_stmt);
        return std::nullopt;
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
    // Describes the latest recorded failure; a later success does not clear it.
    Error m_error;
    SQLLEN m_rowCount = -1;
};

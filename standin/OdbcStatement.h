#pragma once

#include "standin/CatalogueResult.h"
#include "standin/OdbcCatalogue.h"
#include "standin/OdbcHandle.h"
#include "standin/Value.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace standin {

class OdbcConnection;

// A statement handle: its text, bound parameters and columns, attributes, and the cursor over
// its result, fetched from the link in blocks and handed out one rowset at a time.
class OdbcStatement final : public OdbcHandle
{
public:
    explicit OdbcStatement(OdbcConnection &connection);
    ~OdbcStatement() override;

    SQLRETURN prepare(std::string sql);
    SQLRETURN execute();
    SQLRETURN executeDirect(std::string sql);
    SQLRETURN numResultColumns(SQLSMALLINT *count);
    SQLRETURN describeColumn(SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT bufferLength,
                             SQLSMALLINT *nameLength, SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                             SQLSMALLINT *nullable, bool wide);
    SQLRETURN columnAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                              SQLSMALLINT bufferLength, SQLSMALLINT *length, SQLLEN *number, bool wide);
    SQLRETURN bindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                         SQLLEN *indicator);
    SQLRETURN bindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
                            SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                            SQLLEN *indicator);
    SQLRETURN numParameters(SQLSMALLINT *count);
    SQLRETURN describeParameter(SQLUSMALLINT number, SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                                SQLSMALLINT *nullable);
    // A catalogue function (SQLTables, SQLColumns ...): the answer that build gives over this
    // statement's connection becomes the statement's result.
    SQLRETURN catalogue(const std::function<CatalogueResult(const OdbcCatalogue &)> &build);
    SQLRETURN typeInfo(SQLSMALLINT dataType);
    SQLRETURN fetch();
    SQLRETURN getData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                      SQLLEN *indicator);
    SQLRETURN rowCount(SQLLEN *count);
    SQLRETURN moreResults();
    SQLRETURN freeStatement(SQLUSMALLINT option);
    SQLRETURN closeCursor(bool mustBeOpen);
    SQLRETURN setAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN getAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                           SQLINTEGER *length);
    // From any thread: stops the statement's running call.
    SQLRETURN cancel();
    // The connection is going: the statement keeps its handle but loses its cursor.
    void release() noexcept;

private:
    struct ColumnBinding
    {
        SQLSMALLINT cType = SQL_C_DEFAULT;
        SQLPOINTER target = nullptr;
        SQLLEN bufferLength = 0;
        SQLLEN *indicator = nullptr;
    };
    struct ParameterBinding
    {
        SQLSMALLINT cType = SQL_C_DEFAULT;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLPOINTER value = nullptr;
        SQLLEN bufferLength = 0;
        SQLLEN *indicator = nullptr;
    };

    SQLRETURN run();
    void takeResult(const ResultInfo &result);
    // Runs one statement on the statement's cursor and reads all its rows.
    std::vector<Row> readAll(const std::string &sql, const std::vector<Value> &parameters);
    // Makes rows built by the driver the open result.
    void serve(CatalogueResult result);
    // Fills the row buffer from the link; false when the result has ended and nothing is left.
    bool ensureRows(std::size_t wanted);
    SQLRETURN fail(const StandinError &error);
    [[nodiscard]] int timeout() const { return static_cast<int>(m_queryTimeout); }
    // Marks the statement as running for cancel(); clears the mark on every path.
    class Running;

    OdbcConnection *m_connection;
    std::uint32_t m_cursor;
    std::string m_sql;
    bool m_prepared = false;
    std::map<SQLUSMALLINT, ColumnBinding> m_columns;
    std::map<SQLUSMALLINT, ParameterBinding> m_parameters;

    std::optional<ResultInfo> m_result; // columns of the open cursor
    std::int64_t m_rowsAffected = -1;
    std::deque<Row> m_rows; // fetched from the link, not yet handed out
    bool m_linkHasMore = false;
    std::optional<Row> m_currentRow; // the last row of the last rowset, for SQLGetData
    SQLUSMALLINT m_getDataColumn = 0;
    SQLLEN m_getDataOffset = 0;

    SQLULEN m_rowArraySize = 1;
    SQLULEN m_rowBindType = SQL_BIND_BY_COLUMN;
    SQLUSMALLINT *m_rowStatus = nullptr;
    SQLULEN *m_rowsFetched = nullptr;
    SQLLEN *m_rowBindOffset = nullptr;
    SQLULEN m_queryTimeout = 0;
    SQLULEN m_maxRows = 0;
    bool m_metadataId = false; // catalogue arguments are identifiers, not patterns
    SQLULEN m_rowNumber = 0;
    SQLULEN *m_paramsProcessed = nullptr;
    SQLUSMALLINT *m_paramStatus = nullptr;

    std::atomic<bool> m_running = false;
    // Stand-ins for the four descriptors, which the driver manager asks for at allocation.
    char m_descriptors[4] = {};
};

} // namespace standin

/*
 * Runs SQL for one ODBC statement handle over its connection's DatabaseLink and hands the rows to
 * the application's buffers. Text goes from prepare or executeDirect to run, which converts the
 * bound parameters, executes, and lets takeResult set up the result state. Catalogue and type
 * queries enter the same state through serve, with their rows already complete. fetch then takes
 * rows from the m_rows queue, which ensureRows refills from the link, and leaves one in
 * m_currentRow for getData. A new execution closes the former cursor first, because the statement
 * uses the single link cursor m_cursor throughout.
 */
#include "standin/OdbcStatement.h"

#include "standin/OdbcConnection.h"
#include "standin/OdbcText.h"
#include "standin/OdbcTypeInfo.h"
#include "standin/OdbcValueConverter.h"
#include "standin/SqlLexer.h"

#include <algorithm>

namespace standin {

namespace {

// Least number of rows asked of the link at a time, so that an application fetching row by row
// does not cause a link call for each row.
constexpr std::size_t blockRows = 256;

StandinError invalidCursorState()
{
    return {"24000", -180, "Invalid cursor state"};
}

StandinError invalidColumn()
{
    return {"07009", -1, "Invalid descriptor index"};
}

} // namespace

// Marks the statement as busy while the object lives, which is what cancel looks at. The
// destructor clears the flag even when a link call throws. Do not nest two guards on one
// statement: the end of the inner one would clear the flag while the outer call still runs.
class OdbcStatement::Running
{
public:
    explicit Running(OdbcStatement &statement)
        : m_statement(statement)
    {
        m_statement.m_running = true;
    }
    ~Running() { m_statement.m_running = false; }
    // A copy would clear the flag at its own end while the original still guards a call.
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    OdbcStatement &m_statement;
};

// Takes from the connection the cursor that all later link calls of this statement use, and
// registers the statement there. The destructor takes it off again, so the connection is not left
// with a dangling pointer.
OdbcStatement::OdbcStatement(OdbcConnection &connection)
    : OdbcHandle(Kind::Statement)
    , m_connection(&connection)
    , m_cursor(connection.nextCursor())
{
    diagnostics().prefix = connection.diagnostics().prefix;
    connection.add(this);
}

OdbcStatement::~OdbcStatement()
{
    // Without a connection there is neither a cursor to close nor a registration to undo.
    if (m_connection) {
        closeCursor(false);
        m_connection->remove(this);
    }
}

// Drops the result and the buffered rows without a call on the link, unlike closeCursor. The SQL
// text, the bindings and m_rowsAffected stay as they are.
void OdbcStatement::release() noexcept
{
    m_result.reset();
    m_rows.clear();
    m_currentRow.reset();
    m_linkHasMore = false;
}

SQLRETURN OdbcStatement::fail(const StandinError &error)
{
    return diagnostics().fail(error);
}

// Only stores the text. Nothing is sent to the link, so a mistake in the SQL first shows up in
// execute. The bindings are kept.
SQLRETURN OdbcStatement::prepare(std::string sql)
{
    closeCursor(false);
    m_sql = std::move(sql);
    m_prepared = true;
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::executeDirect(std::string sql)
{
    closeCursor(false);
    m_sql = std::move(sql);
    // A later execute must not rerun this text as if it had been prepared; it fails with HY010
    // until prepare is called again.
    m_prepared = false;
    return run();
}

SQLRETURN OdbcStatement::execute()
{
    if (!m_prepared)
        return diagnostics().fail("HY010", "Function sequence error: no statement prepared");
    return run();
}

// Shared end of execute and executeDirect. The parameter buffers are read here and not when they
// are bound, so the application can change their contents between executions. Closing the cursor
// first lets a prepared statement run again while its last result is still open.
SQLRETURN OdbcStatement::run()
{
    closeCursor(false);
    try {
        std::vector<Value> parameters;
        // The map is ordered, so its last key is the highest bound number. Every number below it
        // must be bound too: with only 1 and 3 bound, the loop stops at 2 with 07002. With nothing
        // bound the list stays empty.
        const SQLUSMALLINT highest = m_parameters.empty() ? 0 : m_parameters.rbegin()->first;
        for (SQLUSMALLINT number = 1; number <= highest; ++number) {
            const auto it = m_parameters.find(number);
            if (it == m_parameters.end())
                throw StandinError("07002", -188,
                                   "COUNT field incorrect: parameter " + std::to_string(number) +
                                       " is not bound");
            const ParameterBinding &binding = it->second;
            parameters.push_back(OdbcValueConverter::fromParameter(
                binding.cType, binding.sqlType, binding.value, binding.bufferLength, binding.indicator));
        }
        DatabaseLink &link = m_connection->link();
        ResultInfo result;
        {
            // The inner scope ends the busy mark as soon as the link returns, before the result is
            // taken over.
            const Running running(*this);
            result = link.execute(m_cursor, m_sql, parameters, timeout());
        }
        // setAttribute refuses arrays of parameters, so a successful execution has processed
        // exactly one set. After an error neither of the two application variables is written.
        if (m_paramsProcessed)
            *m_paramsProcessed = 1;
        if (m_paramStatus)
            *m_paramStatus = SQL_PARAM_SUCCESS;
        takeResult(result);
        return SQL_SUCCESS;
    } catch (const StandinError &error) {
        return fail(error);
    } catch (const std::exception &error) {
        // Other exceptions carry no SQLSTATE and become the general error HY000, so that they do
        // not pass through the C interface of ODBC.
        return diagnostics().fail("HY000", error.what());
    }
}

// Resets the row state and then separates the two kinds of result. A result with columns gets a
// row count of -1 and rows still to be read from the link. One without columns, such as an UPDATE
// of 3 rows, leaves m_result empty and m_rowsAffected at 3.
void OdbcStatement::takeResult(const ResultInfo &result)
{
    m_rows.clear();
    m_currentRow.reset();
    m_getDataColumn = 0;
    m_rowNumber = 0;
    if (result.hasColumns()) {
        m_result = result;
        m_rowsAffected = -1;
        m_linkHasMore = true;
    } else {
        m_result.reset();
        m_rowsAffected = result.rowsAffected;
        m_linkHasMore = false;
    }
}

// Reads a whole query into memory on the statement's own cursor, so the caller must have closed
// any open result first. Errors from the link pass through to the caller.
std::vector<Row> OdbcStatement::readAll(const std::string &sql, const std::vector<Value> &parameters)
{
    DatabaseLink &link = m_connection->link();
    std::vector<Row> rows;
    const Running running(*this);
    link.execute(m_cursor, sql, parameters, timeout());
    // The same vector goes into every call, so the blocks gather in rows until fetch reports that
    // no more follow.
    while (link.fetch(m_cursor, blockRows, timeout(), rows)) {
    }
    link.closeCursor(m_cursor);
    return rows;
}

// Makes a ready-made set of rows look like an executed query, so that fetch, getData and the
// describing methods work on it unchanged. The former SQL text is dropped, and execute needs a new
// prepare afterwards.
void OdbcStatement::serve(CatalogueResult result)
{
    closeCursor(false);
    m_sql.clear();
    m_prepared = false;
    ResultInfo info;
    info.columns = std::move(result.columns);
    takeResult(info);
    // takeResult assumes that a result with columns has rows waiting at the link. Here all rows
    // are at hand, and without this line ensureRows would fetch from a cursor that has no query.
    // The rows are added afterwards because takeResult empties the queue.
    m_linkHasMore = false;
    for (Row &row : result.rows)
        m_rows.push_back(std::move(row));
}

// The callback gets a reader whose queries run through readAll on this statement. The reader
// captures this and lives only for the call, so the callback must not keep it. m_cursor is free
// again before serve presents the collected rows.
SQLRETURN OdbcStatement::catalogue(const std::function<CatalogueResult(const OdbcCatalogue &)> &build)
{
    closeCursor(false);
    try {
        const OdbcCatalogue reader(
            [this](const std::string &sql, const std::vector<Value> &parameters) {
                return readAll(sql, parameters);
            },
            m_connection->dialect(), m_connection->link().facts().databaseName, m_metadataId);
        serve(build(reader));
        return SQL_SUCCESS;
    } catch (const StandinError &error) {
        return fail(error);
    }
}

SQLRETURN OdbcStatement::typeInfo(SQLSMALLINT dataType)
{
    serve(OdbcTypeInfo::typeInfo(dataType, m_connection->dialect()));
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::numResultColumns(SQLSMALLINT *count)
{
    // A count of 0 tells the application that there is no result set, either because the statement
    // returned none or because nothing has been executed yet.
    if (count)
        *count = m_result ? static_cast<SQLSMALLINT>(m_result->columns.size()) : 0;
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::describeColumn(SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT bufferLength,
                                        SQLSMALLINT *nameLength, SQLSMALLINT *type, SQLULEN *size,
                                        SQLSMALLINT *digits, SQLSMALLINT *nullable, bool wide)
{
    if (!m_result)
        return fail(invalidCursorState());
    // Columns count from 1 while the vector counts from 0, hence the index column - 1 below.
    // Column 0, the bookmark column of ODBC, is refused.
    if (column < 1 || column > m_result->columns.size())
        return fail(invalidColumn());
    const ColumnInfo &info = m_result->columns[column - 1u];
    if (type)
        *type = OdbcValueConverter::sqlType(info);
    if (size)
        *size = info.size;
    if (digits)
        *digits = info.digits;
    // A column not known to be NOT NULL is reported as unknown rather than as nullable.
    if (nullable)
        *nullable = info.nullable ? SQL_NULLABLE_UNKNOWN : SQL_NO_NULLS;
    return OdbcText::write(info.name, name, bufferLength, nameLength, wide, false, diagnostics());
}

// Text fields return from within the switch through OdbcText::write; numeric fields set value and
// are written to number at the end. An unknown field fails with HY091 and leaves number untouched.
SQLRETURN OdbcStatement::columnAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                         SQLSMALLINT bufferLength, SQLSMALLINT *length, SQLLEN *number,
                                         bool wide)
{
    if (!m_result)
        return fail(invalidCursorState());
    // The column count belongs to the whole result, so it is answered before the column number is
    // checked and works with column 0 too.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        if (number)
            *number = static_cast<SQLLEN>(m_result->columns.size());
        return SQL_SUCCESS;
    }
    if (column < 1 || column > m_result->columns.size())
        return fail(invalidColumn());
    const ColumnInfo &info = m_result->columns[column - 1u];
    const SQLSMALLINT type = OdbcValueConverter::sqlType(info);
    SQLLEN value = 0;
    switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_COLUMN_NAME:
    case SQL_DESC_BASE_COLUMN_NAME:
        return OdbcText::write(info.name, text, bufferLength, length, wide, true, diagnostics());
    // ColumnInfo is not consulted for these fields; an empty string is the ODBC way to say that a
    // value is not available.
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
        return OdbcText::write("", text, bufferLength, length, wide, true, diagnostics());
    case SQL_DESC_TYPE_NAME: {
        // Built once, at first use. A type that is not in the map is named varchar.
        static const std::map<SQLSMALLINT, std::string> names = {{SQL_INTEGER, "integer"},
                                                                 {SQL_BIGINT, "bigint"},
                                                                 {SQL_DOUBLE, "double"},
                                                                 {SQL_NUMERIC, "numeric"},
                                                                 {SQL_WVARCHAR, "varchar"},
                                                                 {SQL_WLONGVARCHAR, "long varchar"},
                                                                 {SQL_VARBINARY, "binary"},
                                                                 {SQL_LONGVARBINARY, "long binary"},
                                                                 {SQL_TYPE_DATE, "date"},
                                                                 {SQL_TYPE_TIME, "time"},
                                                                 {SQL_TYPE_TIMESTAMP, "timestamp"},
                                                                 {SQL_BIT, "bit"}};
        const auto it = names.find(type);
        return OdbcText::write(it == names.end() ? "varchar" : it->second, text, bufferLength, length, wide,
                               true, diagnostics());
    }
    case SQL_DESC_TYPE:
        // The verbose type groups date, time and timestamp as SQL_DATETIME; SQL_DESC_CONCISE_TYPE
        // below keeps them apart.
        value = type == SQL_TYPE_DATE || type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP ? SQL_DATETIME
                                                                                             : type;
        break;
    case SQL_DESC_CONCISE_TYPE:
        value = type;
        break;
    case SQL_DESC_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_LENGTH:
    case SQL_COLUMN_PRECISION:
    case SQL_DESC_DISPLAY_SIZE:
        value = static_cast<SQLLEN>(info.size);
        break;
    case SQL_DESC_OCTET_LENGTH:
        // Wide characters are counted as two bytes each: a SQL_WVARCHAR column of size 50 gives
        // 100, a SQL_VARBINARY column of size 50 gives 50.
        value = static_cast<SQLLEN>(info.size) * (type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR ? 2 : 1);
        break;
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
        value = info.digits;
        break;
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
        value = info.nullable ? SQL_NULLABLE_UNKNOWN : SQL_NO_NULLS;
        break;
    case SQL_DESC_UNSIGNED:
        // ODBC wants SQL_TRUE for types that are not numeric as well, so the test lists the signed
        // types and everything else is unsigned.
        value = type == SQL_INTEGER || type == SQL_BIGINT || type == SQL_DOUBLE || type == SQL_NUMERIC
                    ? SQL_FALSE
                    : SQL_TRUE;
        break;
    case SQL_DESC_UPDATABLE:
        value = SQL_ATTR_READWRITE_UNKNOWN;
        break;
    case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_FIXED_PREC_SCALE:
    case SQL_DESC_UNNAMED:
        value = SQL_FALSE;
        break;
    case SQL_DESC_SEARCHABLE:
        value = SQL_PRED_SEARCHABLE;
        break;
    case SQL_DESC_NUM_PREC_RADIX:
        // The radix tells how to read the precision: decimal digits for the exact types, bits for
        // double, and 0 where the notion does not apply.
        value = type == SQL_INTEGER || type == SQL_BIGINT || type == SQL_NUMERIC ? 10
                : type == SQL_DOUBLE                                             ? 2
                                                                                 : 0;
        break;
    default:
        return diagnostics().fail("HY091", "Invalid descriptor field identifier");
    }
    if (number)
        *number = value;
    return SQL_SUCCESS;
}

// Stores the addresses only; fetch writes to them, so the buffers must outlive the binding. The
// column is not checked against a result, since binding may come before execution. Binding the
// same column again replaces the entry.
SQLRETURN OdbcStatement::bindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                                    SQLLEN bufferLength, SQLLEN *indicator)
{
    if (column == 0)
        return fail(StandinError("07009", -1, "Bookmarks are not supported"));
    // Both pointers must be null to unbind. A null target with an indicator stays bound, and fetch
    // then passes toC no target but still an indicator.
    if (!target && !indicator) {
        m_columns.erase(column);
        return SQL_SUCCESS;
    }
    m_columns[column] = ColumnBinding{cType, target, bufferLength, indicator};
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::bindParameter(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                                       SQLSMALLINT sqlType, SQLULEN, SQLSMALLINT, SQLPOINTER value,
                                       SQLLEN bufferLength, SQLLEN *indicator)
{
    if (number == 0)
        return fail(StandinError("07009", -1, "Invalid parameter number"));
    if (ioType != SQL_PARAM_INPUT)
        return fail(StandinError("HYC00", -1, "Only input parameters are supported"));
    // Keeps the address, not the value: run converts what the buffer holds at execution time.
    // Rebinding a number replaces its entry.
    m_parameters[number] = ParameterBinding{cType, sqlType, value, bufferLength, indicator};
    return SQL_SUCCESS;
}

// Counts the parameter tokens in the stored text, so the answer depends neither on the bindings
// nor on a call to the link.
SQLRETURN OdbcStatement::numParameters(SQLSMALLINT *count)
{
    SQLSMALLINT found = 0;
    try {
        for (const SqlToken &token : SqlLexer::tokenize(m_sql, m_connection->dialect()))
            if (token.kind == SqlToken::Kind::Parameter)
                ++found;
    } catch (const StandinError &error) {
        return fail(error);
    }
    if (count)
        *count = found;
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::describeParameter(SQLUSMALLINT number, SQLSMALLINT *type, SQLULEN *size,
                                           SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    SQLSMALLINT count = 0;
    // numParameters has already recorded its diagnostic, so only the return code is passed on.
    if (numParameters(&count) != SQL_SUCCESS)
        return SQL_ERROR;
    if (number < 1 || number > count)
        return fail(StandinError("07009", -1, "Invalid parameter number"));
    // SQLite columns take any value: character data converts to every type.
    if (type)
        *type = SQL_VARCHAR;
    if (size)
        *size = 255;
    if (digits)
        *digits = 0;
    if (nullable)
        *nullable = SQL_NULLABLE_UNKNOWN;
    return SQL_SUCCESS;
}

// Fills the queue until it holds the wanted rows or the link has no more. Rows beyond the wanted
// number stay queued for later fetches.
bool OdbcStatement::ensureRows(std::size_t wanted)
{
    while (m_rows.size() < wanted && m_linkHasMore) {
        std::vector<Row> rows;
        {
            const Running running(*this);
            // With 10 rows wanted and none queued it asks for 256; with 1000 wanted and 200 queued
            // it asks for the missing 800.
            m_linkHasMore = m_connection->link().fetch(m_cursor, std::max(wanted - m_rows.size(), blockRows),
                                                       timeout(), rows);
        }
        for (Row &row : rows)
            m_rows.push_back(std::move(row));
    }
    return !m_rows.empty();
}

// Delivers the next rowset: up to m_rowArraySize rows leave the queue and their bound columns are
// converted into the application's buffers. A conversion error is recorded and the remaining
// columns and rows are still processed.
SQLRETURN OdbcStatement::fetch()
{
    if (!m_result)
        return fail(invalidCursorState());
    try {
        const std::size_t wanted = std::max<SQLULEN>(m_rowArraySize, 1);
        ensureRows(wanted);
        const std::size_t count = std::min(wanted, m_rows.size());
        if (m_rowsFetched)
            *m_rowsFetched = count;
        // With an array size of 10 and 7 rows left, count is 7 and the status entries 7 to 9 are
        // set to SQL_ROW_NOROW.
        if (m_rowStatus)
            for (std::size_t i = count; i < wanted; ++i)
                m_rowStatus[i] = SQL_ROW_NOROW;
        // No column has number 0, so the first getData after a fetch sees a change of column and
        // starts at the beginning of the value.
        m_getDataColumn = 0;
        m_getDataOffset = 0;
        if (count == 0) {
            m_currentRow.reset();
            return SQL_NO_DATA;
        }
        const SQLLEN offset = m_rowBindOffset ? *m_rowBindOffset : 0;
        std::size_t errors = 0;
        std::size_t infos = 0;
        for (std::size_t i = 0; i < count; ++i) {
            Row row = std::move(m_rows.front());
            m_rows.pop_front();
            SQLUSMALLINT status = SQL_ROW_SUCCESS;
            for (const auto &[number, binding] : m_columns) {
                // Bindings outlive a result, so one made for a wider result may name a column that
                // this one lacks; it is skipped without an error.
                if (number > m_result->columns.size() || number > row.size())
                    continue;
                // In row-wise binding m_rowBindType is the byte size of the application's row
                // structure. With 48 and no offset, the third row, i = 2, goes 96 bytes past the
                // bound address.
                const std::size_t stride =
                    m_rowBindType == SQL_BIND_BY_COLUMN
                        ? static_cast<std::size_t>(std::max<SQLLEN>(binding.bufferLength, 0))
                        : m_rowBindType;
                char *target =
                    binding.target ? static_cast<char *>(binding.target) + offset + i * stride : nullptr;
                SQLLEN *indicator = nullptr;
                if (binding.indicator)
                    indicator = m_rowBindType == SQL_BIND_BY_COLUMN
                                    ? binding.indicator + i
                                    : reinterpret_cast<SQLLEN *>(reinterpret_cast<char *>(binding.indicator) +
                                                                 offset + i * m_rowBindType);
                try {
                    // The null last argument means that no read position is kept: a bound column
                    // is converted anew for each row, unlike in getData.
                    const SQLRETURN converted = OdbcValueConverter::toC(
                        row[number - 1u], m_result->columns[number - 1u], binding.cType, target,
                        binding.bufferLength, indicator, nullptr);
                    if (converted == SQL_SUCCESS_WITH_INFO) {
                        diagnostics().add("01004", 0, "String data, right truncated");
                        status = SQL_ROW_SUCCESS_WITH_INFO;
                    }
                } catch (const StandinError &error) {
                    diagnostics().add(error.sqlState(), error.nativeCode(), error.what());
                    status = SQL_ROW_ERROR;
                }
            }
            if (m_rowStatus)
                m_rowStatus[i] = status;
            errors += status == SQL_ROW_ERROR;
            infos += status == SQL_ROW_SUCCESS_WITH_INFO;
            // The row has already left the queue, so getData can reach it only through
            // m_currentRow. Moving it is possible only now, after all bound columns have been
            // converted.
            if (i + 1 == count)
                m_currentRow = std::move(row);
        }
        m_rowNumber += count;
        // A failed single row makes the whole call fail. If one of 10 rows fails, the call returns
        // SQL_SUCCESS_WITH_INFO, and the status array tells which row it was.
        if (errors == count && count == 1)
            return SQL_ERROR;
        return errors + infos > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    } catch (const StandinError &error) {
        return fail(error);
    }
}

// Reads one column of the row kept by fetch. Columns may be read in any order, and bound columns
// can be read as well.
SQLRETURN OdbcStatement::getData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                                 SQLLEN bufferLength, SQLLEN *indicator)
{
    if (!m_result || !m_currentRow)
        return fail(invalidCursorState());
    if (column < 1 || column > m_result->columns.size() || column > m_currentRow->size())
        return fail(invalidColumn());
    // The offset survives only while calls stay on the same column, so a long value can be read in
    // parts. Reading columns 2, 3 and then 2 again starts column 2 from the beginning.
    if (column != m_getDataColumn) {
        m_getDataColumn = column;
        m_getDataOffset = 0;
    }
    try {
        const SQLRETURN result =
            OdbcValueConverter::toC((*m_currentRow)[column - 1u], m_result->columns[column - 1u], cType,
                                    target, bufferLength, indicator, &m_getDataOffset);
        if (result == SQL_SUCCESS_WITH_INFO)
            diagnostics().add("01004", 0, "String data, right truncated");
        return result;
    } catch (const StandinError &error) {
        return fail(error);
    }
}

SQLRETURN OdbcStatement::rowCount(SQLLEN *count)
{
    // Gives -1 for a result with columns and after the cursor was closed, which ODBC defines as a
    // count that is not available.
    if (count)
        *count = static_cast<SQLLEN>(m_rowsAffected);
    return SQL_SUCCESS;
}

// Discards the current result, including rows not yet fetched, before asking the link for the next
// one. The column bindings stay and apply to the next result. When none follows, it returns
// SQL_NO_DATA and the row count becomes -1.
SQLRETURN OdbcStatement::moreResults()
{
    try {
        m_result.reset();
        m_rows.clear();
        m_currentRow.reset();
        std::optional<ResultInfo> next;
        {
            const Running running(*this);
            next = m_connection->link().nextResult(m_cursor, timeout());
        }
        if (!next) {
            m_rowsAffected = -1;
            return SQL_NO_DATA;
        }
        takeResult(*next);
        return SQL_SUCCESS;
    } catch (const StandinError &error) {
        return fail(error);
    }
}

// Ends the current result but keeps the SQL text and m_prepared, so that a prepared statement can
// be executed again. With mustBeOpen a missing result is an error, 24000; otherwise closing twice
// does no harm.
SQLRETURN OdbcStatement::closeCursor(bool mustBeOpen)
{
    if (mustBeOpen && !m_result)
        return fail(invalidCursorState());
    m_result.reset();
    m_rows.clear();
    m_currentRow.reset();
    m_linkHasMore = false;
    m_rowsAffected = -1;
    // The local state is cleared in any case; the link is asked only while the connection is up.
    if (m_connection && m_connection->connected())
        m_connection->link().closeCursor(m_cursor);
    return SQL_SUCCESS;
}

// Each option clears one thing only: unbinding columns or resetting parameters leaves an open
// result and the prepared text in place.
SQLRETURN OdbcStatement::freeStatement(SQLUSMALLINT option)
{
    switch (option) {
    case SQL_CLOSE:
        return closeCursor(false);
    case SQL_UNBIND:
        m_columns.clear();
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        m_parameters.clear();
        return SQL_SUCCESS;
    default:
        return diagnostics().fail("HY092", "Invalid attribute/option identifier");
    }
}

// The link's cancel takes no cursor, so the call is made only while this statement has a link call
// in progress. Without that test it could interrupt another statement of the same connection.
// Cancelling an idle statement succeeds and does nothing.
SQLRETURN OdbcStatement::cancel()
{
    if (m_running && m_connection && m_connection->connected())
        m_connection->link().cancel();
    return SQL_SUCCESS;
}

SQLRETURN OdbcStatement::setAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    // Integer attributes travel in the pointer argument itself, while the pointer attributes below
    // use value as an address. Those addresses are kept, and later calls write to or read from
    // them.
    const auto number = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value));
    switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
        if (number == 0)
            return diagnostics().fail("HY024", "Invalid attribute value");
        // Fetching several rows at once needs the connection's rowArrays setting; a size of 1 is
        // accepted regardless.
        if (number > 1 && m_connection && !m_connection->rowArrays())
            return diagnostics().fail("HYC00", "Optional feature not implemented");
        m_rowArraySize = number;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE:
        m_rowBindType = number;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR:
        m_rowStatus = static_cast<SQLUSMALLINT *>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        m_rowsFetched = static_cast<SQLULEN *>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        m_rowBindOffset = static_cast<SQLLEN *>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT:
        m_queryTimeout = number;
        return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS:
        m_maxRows = number;
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        m_paramsProcessed = static_cast<SQLULEN *>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR:
        m_paramStatus = static_cast<SQLUSMALLINT *>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
        if (number != 1)
            return diagnostics().fail("HYC00", "Arrays of parameters are not supported");
        return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE:
        // Another cursor type is not an error: ODBC lets a driver substitute its own value and
        // report 01S02, so the application can carry on with a forward-only cursor. Concurrency is
        // handled the same way.
        if (number != SQL_CURSOR_FORWARD_ONLY) {
            diagnostics().add("01S02", 0, "Option value changed: the cursor is forward-only");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY:
        if (number != SQL_CONCUR_READ_ONLY) {
            diagnostics().add("01S02", 0, "Option value changed: the cursor is read-only");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    case SQL_ATTR_METADATA_ID:
        // Takes effect with the next catalogue call, which passes the flag to OdbcCatalogue.
        m_metadataId = number == SQL_TRUE;
        return SQL_SUCCESS;
    case SQL_ATTR_USE_BOOKMARKS:
        if (number != SQL_UB_OFF)
            return diagnostics().fail("HYC00", "Bookmarks are not supported");
        return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
        if (number != SQL_ASYNC_ENABLE_OFF)
            return diagnostics().fail("HYC00", "Asynchronous execution is not supported");
        return SQL_SUCCESS;
    default:
        // Scrollability, sensitivity, no-scan, retrieve-data, parameter binding types ...: the one
        // behaviour the driver has is the default.
        return SQL_SUCCESS;
    }
}

// Stored settings are reported as set, while features with a single behaviour report a constant.
// Unlike setAttribute, an unknown attribute is an error here, because there is no value to report.
SQLRETURN OdbcStatement::getAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, SQLINTEGER *length)
{
    // Pointer attributes are written as a void * and the others as an SQLULEN, so they leave
    // through this helper and skip the common ending. Either output may be null.
    auto pointer = [&](void *result) {
        if (value)
            *static_cast<void **>(value) = result;
        if (length)
            *length = sizeof(void *);
        return SQL_SUCCESS;
    };
    SQLULEN number = 0;
    switch (attribute) {
    case SQL_ATTR_APP_ROW_DESC:
        // Each of the four descriptor handles is the address of its own array element, so the
        // application gets four distinct values that stay the same for the life of the statement.
        return pointer(&m_descriptors[0]);
    case SQL_ATTR_APP_PARAM_DESC:
        return pointer(&m_descriptors[1]);
    case SQL_ATTR_IMP_ROW_DESC:
        return pointer(&m_descriptors[2]);
    case SQL_ATTR_IMP_PARAM_DESC:
        return pointer(&m_descriptors[3]);
    case SQL_ATTR_ROW_STATUS_PTR:
        return pointer(m_rowStatus);
    case SQL_ATTR_ROWS_FETCHED_PTR:
        return pointer(m_rowsFetched);
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        return pointer(m_rowBindOffset);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        return pointer(m_paramsProcessed);
    case SQL_ATTR_PARAM_STATUS_PTR:
        return pointer(m_paramStatus);
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
        number = m_rowArraySize;
        break;
    case SQL_ATTR_ROW_BIND_TYPE:
        number = m_rowBindType;
        break;
    case SQL_ATTR_QUERY_TIMEOUT:
        number = m_queryTimeout;
        break;
    case SQL_ATTR_MAX_ROWS:
        number = m_maxRows;
        break;
    case SQL_ATTR_ROW_NUMBER:
        number = m_rowNumber;
        break;
    case SQL_ATTR_PARAMSET_SIZE:
        number = 1;
        break;
    case SQL_ATTR_CURSOR_TYPE:
        number = SQL_CURSOR_FORWARD_ONLY;
        break;
    case SQL_ATTR_CONCURRENCY:
        number = SQL_CONCUR_READ_ONLY;
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
        number = SQL_NONSCROLLABLE;
        break;
    case SQL_ATTR_CURSOR_SENSITIVITY:
        number = SQL_INSENSITIVE;
        break;
    case SQL_ATTR_RETRIEVE_DATA:
        number = SQL_RD_ON;
        break;
    case SQL_ATTR_USE_BOOKMARKS:
        number = SQL_UB_OFF;
        break;
    case SQL_ATTR_METADATA_ID:
        number = m_metadataId ? SQL_TRUE : SQL_FALSE;
        break;
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_NOSCAN:
    case SQL_ATTR_MAX_LENGTH:
    case SQL_ATTR_ENABLE_AUTO_IPD:
    case SQL_ATTR_KEYSET_SIZE:
    case SQL_ATTR_SIMULATE_CURSOR:
        number = 0;
        break;
    default:
        return diagnostics().fail("HY092", "Invalid attribute identifier");
    }
    if (value)
        *static_cast<SQLULEN *>(value) = number;
    if (length)
        *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
}

} // namespace standin

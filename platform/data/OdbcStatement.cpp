/*
 * Runs one prepared ODBC statement and copies the rows of its first result set with columns into a
 * ResultSet. Parameter values go into buffers whose addresses the driver keeps, so bind() comes
 * before execute(), which runs the call, steps through the results and plans each column. The
 * first fetch() then picks one of three ways to read, and closeCursor() undoes that choice when
 * the rows end or the statement is used again. Each statement shares its session's connection,
 * transaction flags and mutex, and stands in the session's list as a plain pointer until it is
 * destroyed.
 */
#include "platform/data/OdbcStatement.h"

#include "platform/data/OdbcSession.h"
#include "platform/data/OdbcValues.h"
#include "platform/data/ResultSet.h"
#include "platform/data/WorkerGate.h"
#include "platform/log/Logger.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Rows per block of a block cursor, and the first piece of a long value read with SQLGetData.
constexpr SQLULEN rowsetSize = ResultSet::kBlockSize;
// Also the lower limit for later pieces. As wide text, 4096 bytes hold 2047 UTF-16 units and the
// two-byte terminator.
constexpr SQLLEN firstPieceBytes = 4096;

using namespace OdbcValues;

} // namespace

// One prepared statement; a block cursor over its first result set with columns.
class OdbcStatement final : public StatementBackend
{
public:
    // Only stores its arguments; MakeOdbcStatement() enters the object in the session's list once
    // it is built.
    OdbcStatement(std::shared_ptr<OdbcBackend::Session> session, OdbcStatementHandle handle,
                  StatementKind kind, OdbcCall call)
        : m_session(std::move(session))
        , m_handle(std::move(handle))
        , m_kind(kind)
        , m_call(std::move(call))
    {
    }

    ~OdbcStatement() override
    {
        // The lock is local to the body, so it is let go before the members are destroyed. If
        // m_session is the last owner, the mutex therefore dies unlocked.
        const std::lock_guard lock(m_session->mutex);
        auto &list = m_session->statements;
        // Unlisted before the handle is freed, so the session cannot find an object that is half
        // gone.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Freed here rather than by the member's own destructor, which would run after the mutex
        // has been let go.
        m_handle.reset();
    }

    // The session lists this object by address, and the driver is given addresses of its members,
    // so it has to stay where it was created.
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    // Frees the handle before the connection goes; called by the session with its mutex held. An
    // unfinished result stays unfinished: fetching more then fails rather than ending early.
    void release() noexcept { m_handle.reset(); }

    // Replaces all parameters at once. The driver reads the buffers only when the statement
    // executes, so they live in m_parameters and not in locals.
    void bind(const QList<QVariant> &values) override
    {
        requireHandle();
        closeCursor();
        // The driver drops the old addresses before the clear() below frees the memory they point
        // to.
        SQLFreeStmt(handle(), SQL_RESET_PARAMS);
        m_parameters.clear();
        // Sized once, before the loop: growing the vector while binding would move the indicators
        // already handed to the driver.
        m_parameters.resize(static_cast<std::size_t>(values.size()));
        for (qsizetype i = 0; i < values.size(); ++i) {
            // ODBC counts parameters from 1, so values.at(0) becomes parameter 1.
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            Parameter &parameter = m_parameters[static_cast<std::size_t>(i)];
            describeParameter(number, values.at(i), parameter);
            // Calling data() on the non-const array detaches it from a copy shared with the
            // QVariant, so the address belongs to this parameter alone. Neither the data nor the
            // indicator may be changed in size or moved until the parameters are reset.
            const SQLRETURN result =
                SQLBindParameter(handle(), number, SQL_PARAM_INPUT, parameter.cType, parameter.sqlType,
                                 parameter.columnSize, parameter.digits, parameter.data.data(),
                                 static_cast<SQLLEN>(parameter.data.size()), &parameter.indicator);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLBindParameter", result);
        }
    }

    // Returns true when there is a result set to fetch. Parameters stay bound afterwards, so the
    // same values can be run again without another bind().
    bool execute() override
    {
        requireHandle();
        // A handle with an open cursor cannot be executed again, so rows left over from the last
        // run are given up here.
        closeCursor();
        applyTimeout();
        m_rowsAffected = -1;

        // Autocommit has to be off before the statement runs, or the driver would commit the
        // change by itself. Reads leave the setting as it is.
        if (m_kind == StatementKind::Change || m_kind == StatementKind::Begin) {
            m_session->setAutocommit(false);
            // Counted before it runs: a change that fails may still have done part of its work.
            if (m_session->manualCommit)
                m_session->inTransaction = true;
        }
        // A COMMIT or ROLLBACK of the user's ends the transaction the ODBC way: drivers that track
        // the transaction themselves (psqlODBC keeps its prepared plans until then) lose track of
        // one ended by a statement.
        if ((m_kind == StatementKind::Commit || m_kind == StatementKind::Rollback) && m_session->manualCommit &&
            !m_session->autocommitOn) {
            // The statement's own text is not executed on this path; SQLEndTran on the connection
            // does the work and there is no result to show.
            const SQLRETURN ended = WaitForDataSource([this] {
                return SQLEndTran(SQL_HANDLE_DBC, m_session->connection.get(),
                                  m_kind == StatementKind::Commit ? SQL_COMMIT : SQL_ROLLBACK);
            });
            if (!SQL_SUCCEEDED(ended))
                m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLEndTran", ended);
            // Reached after the transaction has ended, so a refused COMMIT leaves inTransaction
            // set.
            noteTransaction();
            return false;
        }
        // Lives until the function returns, so every failure reported from here on can say whether
        // a cancel was requested.
        const RunningCall call(*m_session, handle());
        // An empty std::function tests false, which is how an ordinary statement falls through to
        // SQLExecute.
        SQLRETURN result =
            WaitForDataSource([this] { return m_call.run ? m_call.run(handle()) : SQLExecute(handle()); });
        // SQL_NO_DATA is no failure: ODBC 3 returns it for an UPDATE or DELETE that matched no
        // rows.
        if (result != SQL_NO_DATA && !SQL_SUCCEEDED(result))
            m_session->fail(SQL_HANDLE_STMT, handle(), m_call.run ? m_call.name : "SQLExecute", result,
                            call.cancelRequested());

        // A batch may give several results; the first with columns is the one to show, and the row
        // counts of those before it add up.
        qint64 affected = -1;
        for (;;) {
            SQLSMALLINT columns = 0;
            result = SQLNumResultCols(handle(), &columns);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLNumResultCols", result,
                                call.cancelRequested());
            // The walk stops at this result. Those behind it in the batch are not looked at, and
            // SQL_CLOSE in closeCursor() discards them.
            if (columns > 0) {
                describeColumns(columns);
                m_hasResult = true;
                break;
            }
            SQLLEN count = -1;
            // A negative count means the driver does not know it and is left out. The max() lifts
            // the starting -1 to 0 before the first addition: counts of 3 and 2 give 3, then 5. If
            // no result has a count, -1 remains and means unknown.
            if (SQL_SUCCEEDED(SQLRowCount(handle(), &count)) && count >= 0)
                affected = std::max<qint64>(affected, 0) + count;
            // Moving on discards the current result, so its row count has to be read first.
            result = WaitForDataSource([this] { return SQLMoreResults(handle()); });
            if (result == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLMoreResults", result, call.cancelRequested());
        }
        m_rowsAffected = affected;
        noteTransaction();
        return m_hasResult;
    }

    [[nodiscard]] QList<Field> fields() const override { return m_fields; }
    // Matters from the next execute() on: a read neither turns autocommit off nor marks a
    // transaction as begun.
    void treatAsRead() override { m_kind = StatementKind::Read; }
    [[nodiscard]] qint64 rowsAffected() const override { return m_rowsAffected; }

    // Appends at most maxRows rows and returns how many it appended. The way of reading is chosen
    // at the first call, so a statement that is executed but never fetched binds no columns.
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        // Tested before the handle: a finished result gives 0 even after release(), and only an
        // unfinished one throws.
        if (!m_hasResult || maxRows <= 0)
            return 0;
        requireHandle();
        const RunningCall call(*m_session, handle());
        if (m_cursor == Cursor::None)
            startCursor();
        return m_cursor == Cursor::Block ? fetchBlocks(into, maxRows, call) : fetchRows(into, maxRows, call);
    }

    // The cursor closed at SQL_NO_DATA, or a block came back short (ODBC returns a partial rowset
    // only at the end of the result) and every row of it has been taken.
    [[nodiscard]] bool exhausted() const override
    {
        // If a full block is 100 rows and one comes back with 40, this turns true when m_blockNext
        // reaches 40. A result of exactly 100 rows ends with a full block, so its end shows only
        // when the next fetch meets SQL_NO_DATA. Single-row cursors never set m_lastBlockShort and
        // also learn of the end that way.
        return !m_hasResult || (m_lastBlockShort && m_blockNext >= m_blockRows);
    }

private:
    [[nodiscard]] SQLHSTMT handle() const { return m_handle.get(); }

    // The handle is empty once the session has called release(). bind(), execute() and fetch() ask
    // here before they reach the driver.
    void requireHandle() const
    {
        if (!m_handle)
            throw DataError(QStringLiteral("The connection to the data source is closed."));
    }

    void applyTimeout()
    {
        const int seconds = m_session->timeoutSeconds;
        // Asks the driver only when the session's value has changed. The starting 0 matches the
        // ODBC default of no limit.
        if (seconds == m_appliedTimeout)
            return;
        // An integer attribute travels in the pointer argument itself; it is not the address of a
        // variable.
        const SQLRETURN result =
            SQLSetStmtAttr(handle(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result)) {
            // A driver without statement time limits: the command executor's own limit still holds.
            const auto records = ReadOdbcDiagnostics(SQL_HANDLE_STMT, handle());
            Log().note(QStringLiteral("ODBC: the driver does not take a query timeout: %1")
                           .arg(MakeOdbcError(records, "SQLSetStmtAttr", result).message()));
        }
        // Remembered after a refusal too, so the note is logged once for a value and not at every
        // execute().
        m_appliedTimeout = seconds;
    }

    // Updates the session after a statement has succeeded. Change and Begin need nothing here,
    // because execute() sets inTransaction before they run.
    void noteTransaction()
    {
        if (!m_session->manualCommit)
            return;
        switch (m_kind) {
        case StatementKind::Commit:
        case StatementKind::Rollback:
            m_session->inTransaction = false;
            m_session->endOfTransaction();
            break;
        case StatementKind::Change:
        case StatementKind::Begin:
        case StatementKind::Read:
            break;
        }
    }

    // Fills in the C type, SQL type, size and bytes for one value. bind() passes the result
    // straight to SQLBindParameter.
    void describeParameter(SQLUSMALLINT number, const QVariant &value, Parameter &parameter)
    {
        if (!value.isValid() || value.isNull()) {
            // A NULL of the parameter's own type where the driver can tell it: SQL Server, for one,
            // refuses a varchar NULL for a varbinary column. Character data converts to every type.
            SQLSMALLINT type = SQL_VARCHAR;
            SQLULEN size = 1;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            if (!SQL_SUCCEEDED(SQLDescribeParam(handle(), number, &type, &size, &digits, &nullable))) {
                // A failed call may have written some of its outputs, so all the values used below
                // are put back to their defaults.
                type = SQL_VARCHAR;
                size = 1;
                digits = 0;
            }
            parameter.cType = SQL_C_CHAR;
            parameter.sqlType = type;
            // A driver may report a size of 0, which is not passed on as a column size.
            parameter.columnSize = std::max<SQLULEN>(size, 1);
            parameter.digits = digits;
            // SQL_NULL_DATA in the indicator makes the value NULL and the byte is not read; it
            // just gives the binding a real buffer.
            parameter.data = QByteArray(1, '\0');
            parameter.indicator = SQL_NULL_DATA;
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            parameter.cType = SQL_C_BIT;
            parameter.sqlType = SQL_BIT;
            parameter.data = bytesOf(static_cast<unsigned char>(value.toBool() ? 1 : 0));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // The listed integer types share one 64-bit binding. 19 is the number of decimal
            // digits in 9223372036854775807.
            parameter.cType = SQL_C_SBIGINT;
            parameter.sqlType = SQL_BIGINT;
            parameter.columnSize = 19;
            parameter.data = bytesOf(static_cast<SQLBIGINT>(value.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            parameter.cType = SQL_C_DOUBLE;
            parameter.sqlType = SQL_DOUBLE;
            // The decimal digits a double holds reliably.
            parameter.columnSize = 15;
            parameter.data = bytesOf(static_cast<SQLDOUBLE>(value.toDouble()));
            break;
        case QMetaType::QByteArray: {
            parameter.data = value.toByteArray();
            parameter.cType = SQL_C_BINARY;
            // Values over the limit are declared as the long type. The bytes sent are the same
            // either way.
            parameter.sqlType = parameter.data.size() > longBinaryBytes ? SQL_LONGVARBINARY : SQL_VARBINARY;
            parameter.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(parameter.data.size(), 1));
            break;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            parameter.cType = SQL_C_TYPE_DATE;
            parameter.sqlType = SQL_TYPE_DATE;
            // The length of "yyyy-mm-dd".
            parameter.columnSize = 10;
            parameter.data = bytesOf(SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(date.year()),
                                                     static_cast<SQLUSMALLINT>(date.month()),
                                                     static_cast<SQLUSMALLINT>(date.day())});
            break;
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            parameter.cType = SQL_C_TYPE_TIME;
            parameter.sqlType = SQL_TYPE_TIME;
            // The length of "hh:mm:ss". SQL_TIME_STRUCT has no field for fractions, so
            // 12:30:45.678 is sent as 12:30:45.
            parameter.columnSize = 8;
            parameter.data = bytesOf(SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(time.hour()),
                                                     static_cast<SQLUSMALLINT>(time.minute()),
                                                     static_cast<SQLUSMALLINT>(time.second())});
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            // Date and time are taken as the value shows them, in its own time zone, with no
            // conversion.
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            SQL_TIMESTAMP_STRUCT data{};
            data.year = static_cast<SQLSMALLINT>(date.year());
            data.month = static_cast<SQLUSMALLINT>(date.month());
            data.day = static_cast<SQLUSMALLINT>(date.day());
            data.hour = static_cast<SQLUSMALLINT>(time.hour());
            data.minute = static_cast<SQLUSMALLINT>(time.minute());
            data.second = static_cast<SQLUSMALLINT>(time.second());
            // The fraction counts nanoseconds: 678 ms becomes 678000000. The largest, 999000000,
            // fits 32 bits.
            data.fraction = static_cast<SQLUINTEGER>(time.msec()) * 1000000u;
            parameter.cType = SQL_C_TYPE_TIMESTAMP;
            parameter.sqlType = SQL_TYPE_TIMESTAMP;
            parameter.columnSize = 23; // "yyyy-mm-dd hh:mm:ss.fff"
            parameter.digits = 3;
            parameter.data = bytesOf(data);
            break;
        }
        // Text, and any other type that QVariant can turn into a string. The rest is refused
        // before anything is bound for it.
        default: {
            if (value.typeId() != QMetaType::QString && !value.canConvert<QString>())
                throw DataError(QStringLiteral("A parameter of type %1 cannot be passed to the data source.")
                                    .arg(QString::fromLatin1(value.typeName())));
            const QString text = value.toString();
            parameter.cType = SQL_C_WCHAR;
            parameter.sqlType = text.size() > longTextChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            // Counted in UTF-16 units while the data is counted in bytes: "abc" gives a column
            // size of 3 and 6 bytes. An empty text declares size 1, but its indicator is 0, so it
            // still arrives empty and not as NULL.
            parameter.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(text.size(), 1));
            parameter.data = QByteArray(reinterpret_cast<const char *>(text.constData()),
                                        text.size() * qsizetype(sizeof(QChar)));
            break;
        }
        }
        // The length in bytes. It spares texts a terminator and lets binary values contain zero
        // bytes.
        parameter.indicator = static_cast<SQLLEN>(parameter.data.size());
    }

    // Builds m_fields and m_plans side by side: index i in both is ODBC column i + 1. The reading
    // methods rely on that order.
    void describeColumns(SQLSMALLINT count)
    {
        m_fields.clear();
        m_plans.clear();
        for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(count); ++column) {
            std::vector<SQLWCHAR> name(256);
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT sqlType = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            SQLRETURN result =
                SQLDescribeColW(handle(), column, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                &nameLength, &sqlType, &size, &digits, &nullable);
            // The reported length leaves out the terminator, so a name of 255 units just fits the
            // 256. A name of 300 units is asked for again with room for 301.
            if (SQL_SUCCEEDED(result) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
                name.assign(static_cast<std::size_t>(nameLength) + 1, 0);
                result = SQLDescribeColW(handle(), column, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                         &nameLength, &sqlType, &size, &digits, &nullable);
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLDescribeCol", result);
            const ColumnPlan plan = planColumn(sqlType, size, digits);
            Field field;
            // The clamp keeps the length inside the buffer and clear of the terminator, whatever
            // the driver reports.
            field.name =
                OdbcText(name.data(), std::clamp<qsizetype>(nameLength, 0, qsizetype(name.size()) - 1));
            field.displayLabel = field.name;
            field.type = plan.type;
            // Column sizes can exceed an int, as some drivers report for unlimited types:
            // 4294967295 is stored as 2147483647.
            field.size = static_cast<int>(std::min<SQLULEN>(size, std::numeric_limits<int>::max()));
            m_fields.append(field);
            m_plans.push_back(plan);
        }
    }

    // How the rows are read:
    // - Block: every column bound to an array of a block of values, one SQLFetch a block. For
    //   fixed-size columns, and for texts of a bounded length when the driver can read a cell of a
    //   block again (SQL_GD_BLOCK and SQL_GD_BOUND), which a text longer than its buffer needs.
    // - BoundRow: one row per SQLFetch, the fixed and bounded columns bound, the others read with
    //   SQLGetData (which the driver must allow on any column and on bound ones).
    // - Row: one row per SQLFetch with every value read by SQLGetData.
    // A driver that refuses an array of rows, or a binding, gets the next way down.
    void startCursor()
    {
        const SQLUINTEGER extensions = m_session->getDataExtensions;
        const auto bindable = [](const ColumnPlan &plan) { return plan.fixed || plan.bounded; };
        const bool anyBounded =
            std::any_of(m_plans.begin(), m_plans.end(), [](const ColumnPlan &plan) { return plan.bounded; });
        const bool rereadsInBlock = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
        // startBlock() stands last because it changes the statement's attributes; the tests before
        // it only look at the plans. An integer column beside an unbounded text fails all_of and
        // goes on to the single-row ways.
        if (std::all_of(m_plans.begin(), m_plans.end(), bindable) && (!anyBounded || rereadsInBlock) &&
            startBlock())
            return;
        const bool rowBinding = (extensions & SQL_GD_ANY_COLUMN) && (extensions & SQL_GD_BOUND) &&
                                std::any_of(m_plans.begin(), m_plans.end(), bindable);
        // With one row, a bound column's value always starts at the front of its buffer.
        if (rowBinding && bindColumns(1)) {
            m_cursor = Cursor::BoundRow;
            return;
        }
        m_cursor = Cursor::Row;
    }

    // Binds the fixed and bounded columns to buffers of the given number of rows; false (nothing
    // left bound) when the driver refuses one.
    bool bindColumns(SQLULEN rows)
    {
        // One entry per column, in the order of m_plans. Columns that are not bound keep an empty
        // entry, so one index serves both vectors.
        m_blockCursor.assign(m_plans.size(), {});
        for (std::size_t i = 0; i < m_plans.size(); ++i) {
            const ColumnPlan &plan = m_plans[i];
            if (!plan.fixed && !plan.bounded)
                continue;
            BoundColumn &bound = m_blockCursor[i];
            // Rows lie one after another at a fixed distance: 100 rows of 8 bytes take 800 bytes,
            // and row 3 starts at byte 24. The driver writes here at each SQLFetch, so the vectors
            // must not be resized while bound.
            bound.values.assign(rows * static_cast<std::size_t>(plan.valueBytes), 0);
            bound.indicators.assign(rows, 0);
            const SQLRETURN result =
                SQLBindCol(handle(), static_cast<SQLUSMALLINT>(i + 1), plan.cType, bound.values.data(),
                           plan.valueBytes, bound.indicators.data());
            if (!SQL_SUCCEEDED(result)) {
                Log().note(QStringLiteral(
                               "ODBC: the driver refused to bind column %1 (%2); reading values one by one")
                               .arg(i + 1)
                               .arg(result));
                // Also drops the columns bound before the refused one, whose buffers the next line
                // frees.
                SQLFreeStmt(handle(), SQL_UNBIND);
                m_blockCursor.clear();
                return false;
            }
        }
        return true;
    }

    // Sets up the array of rows and binds every column to it. On false the statement is back to
    // one row per fetch, ready for startCursor() to try the next way.
    bool startBlock()
    {
        // Column by column matches the buffers of bindColumns(), where each column has an array of
        // its own.
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                       SQL_IS_UINTEGER);
        const SQLRETURN result = SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                                                reinterpret_cast<SQLPOINTER>(rowsetSize), SQL_IS_UINTEGER);
        // A driver may lower the size (01S02); the buffers follow what it took.
        SQLULEN rows = 0;
        if (!SQL_SUCCEEDED(result) ||
            !SQL_SUCCEEDED(
                SQLGetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, &rows, SQL_IS_UINTEGER, nullptr)) ||
            rows == 0) {
            Log().note(
                QStringLiteral("ODBC: the driver refused an array of rows (%1); fetching a row at a time")
                    .arg(result));
            SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)),
                           SQL_IS_UINTEGER);
            return false;
        }
        rows = std::min(rows, rowsetSize);
        // Sized before its address goes to the driver; fetchBlocks() only refills it. Its size
        // also stands for the number of rows in a full block.
        m_blockStatus.assign(rows, SQL_ROW_SUCCESS);
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_STATUS_PTR, m_blockStatus.data(), 0);
        SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, &m_blockFetched, 0);
        if (!bindColumns(rows)) {
            // bindColumns() has already unbound the columns; the row array has to go too, or a
            // single-row fetch would still bring several rows.
            resetRowArray();
            return false;
        }
        // No rows waiting, so the first pass of fetchBlocks() goes to the driver.
        m_blockRows = 0;
        m_blockNext = 0;
        m_lastBlockShort = false;
        m_cursor = Cursor::Block;
        return true;
    }

    // The null pointers stop the driver from writing row states and counts into the members at
    // later fetches.
    void resetRowArray()
    {
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)),
                       SQL_IS_UINTEGER);
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    }

    // A bounded text whose value did not fit its buffer.
    static bool cutShort(const ColumnPlan &plan, SQLLEN indicator)
    {
        // The indicator holds the full length of the value in bytes, and the terminator needs two
        // bytes of the buffer. In a buffer of 512 bytes a text of 510 fits and one of 512 is cut.
        return plan.bounded && indicator != SQL_NULL_DATA &&
               (indicator == SQL_NO_TOTAL || indicator > plan.valueBytes - SQLLEN(sizeof(SQLWCHAR)));
    }

    // Hands out rows from the current block and fetches another when it is used up. With blocks of
    // 100 and maxRows of 30, the first call takes rows 0 to 29 and the next starts at row 30
    // without asking the driver.
    qsizetype fetchBlocks(ResultSet &into, qsizetype maxRows, const RunningCall &call)
    {
        qsizetype appended = 0;
        while (appended < maxRows) {
            if (m_blockNext >= m_blockRows) {
                call.throwIfCancelled();
                // Cleared because SQLFetch fills it in: a count that stays 0 is taken as the end
                // of the result below.
                m_blockFetched = 0;
                // States of the previous block must not be mistaken for those of this one.
                std::fill(m_blockStatus.begin(), m_blockStatus.end(), SQLUSMALLINT(SQL_ROW_SUCCESS));
                const SQLRETURN result = WaitForDataSource([this] { return SQLFetch(handle()); });
                if (result == SQL_NO_DATA) {
                    // Rows appended earlier in this call are still returned; exhausted() is true
                    // from here on.
                    closeCursor();
                    break;
                }
                if (!SQL_SUCCEEDED(result))
                    m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", result, call.cancelRequested());
                m_blockRows = std::min<SQLULEN>(m_blockFetched, m_blockStatus.size());
                m_lastBlockShort = m_blockRows < m_blockStatus.size();
                m_blockNext = 0;
                // SQLFetch can succeed although single rows failed. One such row fails the fetch
                // before any row of its block is handed out.
                for (SQLULEN row = 0; row < m_blockRows; ++row)
                    if (m_blockStatus[row] == SQL_ROW_ERROR)
                        m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", SQL_ERROR,
                                        call.cancelRequested());
                if (m_blockRows == 0) {
                    closeCursor();
                    break;
                }
            }
            // m_blockNext is a member, so when maxRows stops the loop the remaining rows wait for
            // the next call.
            for (; m_blockNext < m_blockRows && appended < maxRows; ++m_blockNext) {
                const SQLUSMALLINT status = m_blockStatus[m_blockNext];
                // A row without data, such as a deleted one, is passed over and does not count
                // towards maxRows.
                if (status != SQL_ROW_SUCCESS && status != SQL_ROW_SUCCESS_WITH_INFO)
                    continue;
                into.beginRow();
                for (std::size_t i = 0; i < m_plans.size(); ++i) {
                    const BoundColumn &bound = m_blockCursor[i];
                    const SQLLEN indicator = bound.indicators[m_blockNext];
                    if (cutShort(m_plans[i], indicator)) {
                        // The whole value, from the row of the block it is in.
                        const SQLRETURN positioned =
                            SQLSetPos(handle(), static_cast<SQLSETPOSIROW>(m_blockNext + 1), SQL_POSITION,
                                      SQL_LOCK_NO_CHANGE);
                        if (!SQL_SUCCEEDED(positioned))
                            m_session->fail(SQL_HANDLE_STMT, handle(), "SQLSetPos", positioned,
                                            call.cancelRequested());
                        readPieces(into, i, call);
                        continue;
                    }
                    storeFixed(into, static_cast<int>(i), m_plans[i],
                               bound.values.data() +
                                   m_blockNext * static_cast<std::size_t>(m_plans[i].valueBytes),
                               indicator);
                }
                into.endRow();
                ++appended;
            }
        }
        return appended;
    }

    // One SQLFetch per row, for both BoundRow and Row. Nothing is kept between calls, so each
    // starts with the next row of the cursor.
    qsizetype fetchRows(ResultSet &into, qsizetype maxRows, const RunningCall &call)
    {
        qsizetype appended = 0;
        while (appended < maxRows) {
            // Checked before every row, whereas a block cursor checks once per block.
            call.throwIfCancelled();
            const SQLRETURN result = WaitForDataSource([this] { return SQLFetch(handle()); });
            if (result == SQL_NO_DATA) {
                closeCursor();
                break;
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", result, call.cancelRequested());
            into.beginRow();
            // Columns go from left to right, the order in which SQLGetData works with drivers that
            // do not offer SQL_GD_ANY_ORDER.
            for (std::size_t i = 0; i < m_plans.size(); ++i) {
                if (m_cursor == Cursor::BoundRow && (m_plans[i].fixed || m_plans[i].bounded)) {
                    const BoundColumn &bound = m_blockCursor[i];
                    if (cutShort(m_plans[i], bound.indicators[0]))
                        readPieces(into, i, call); // the whole value again
                    else
                        storeFixed(into, static_cast<int>(i), m_plans[i], bound.values.data(),
                                   bound.indicators[0]);
                    continue;
                }
                readCell(into, i, call);
            }
            into.endRow();
            ++appended;
        }
        return appended;
    }

    // Reads a column that has no bound buffer. A bounded text comes here too when nothing is
    // bound, and is read in pieces like an unbounded one.
    void readCell(ResultSet &into, std::size_t index, const RunningCall &call)
    {
        const ColumnPlan &plan = m_plans[index];
        const auto column = static_cast<SQLUSMALLINT>(index + 1);
        const int target = static_cast<int>(index);
        if (plan.fixed) {
            std::vector<char> &buffer = m_scratch;
            // The buffer is reused from cell to cell; the zeros clear what a previous value left
            // behind.
            buffer.assign(static_cast<std::size_t>(plan.valueBytes), 0);
            SQLLEN indicator = 0;
            const SQLRETURN result =
                SQLGetData(handle(), column, plan.cType, buffer.data(), plan.valueBytes, &indicator);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLGetData", result, call.cancelRequested());
            storeFixed(into, target, plan, buffer.data(), indicator);
            return;
        }
        readPieces(into, index, call);
    }

    // A text or blob value in full with SQLGetData.
    void readPieces(ResultSet &into, std::size_t index, const RunningCall &call)
    {
        const ColumnPlan &plan = m_plans[index];
        const auto column = static_cast<SQLUSMALLINT>(index + 1);
        const int target = static_cast<int>(index);
        // Piece by piece: each SQLGetData call returns the next part and says how many bytes were
        // left before it (or SQL_NO_TOTAL). A wide text piece ends with a terminator that takes
        // room in the buffer; a binary piece fills it.
        const SQLLEN terminator = plan.cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 0;
        QByteArray &value = m_piece; // kept from cell to cell: no allocation for each
        // Sets the length to 0 but keeps the allocated memory.
        value.resize(0);
        SQLLEN pieceBytes = firstPieceBytes; // always even, so a piece holds whole UTF-16 units
        for (;;) {
            const qsizetype used = value.size();
            value.resize(used + pieceBytes);
            SQLLEN indicator = 0;
            const SQLRETURN result =
                SQLGetData(handle(), column, plan.cType, value.data() + used, pieceBytes, &indicator);
            // Happens after SQL_NO_TOTAL, when the previous piece held the end of the value
            // without the driver saying so. The room added for this piece is taken off again.
            if (result == SQL_NO_DATA) { // the previous piece was the last
                value.resize(used);
                break;
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLGetData", result, call.cancelRequested());
            // NULL ends the cell here. An empty value has the indicator 0 instead, leaves the loop
            // below and is stored as an empty text or blob.
            if (indicator == SQL_NULL_DATA) {
                into.setNull(target);
                return;
            }
            const SQLLEN room = pieceBytes - terminator;
            // The rest of the value fitted, and the indicator gives its exact length.
            if (indicator != SQL_NO_TOTAL && indicator <= room) {
                value.resize(used + indicator);
                break;
            }
            // Cuts off the terminator, so the next piece is written directly behind the text.
            value.resize(used + room);
            // A known rest is asked for in one go. A text of 10000 bytes gives 4094 first, then
            // max(10000 - 4094 + 2, 4096) = 5908 bytes of room, which hold the other 5906 and the
            // terminator. With no total the piece doubles: 4096, 8192, 16384.
            pieceBytes = indicator == SQL_NO_TOTAL ? pieceBytes * 2
                                                   : std::max(indicator - room + terminator, firstPieceBytes);
        }
        if (plan.cType == SQL_C_WCHAR) {
            // A view into m_piece, valid only until the next value is read in pieces.
            const QStringView text(reinterpret_cast<const QChar *>(value.constData()),
                                   value.size() / qsizetype(sizeof(QChar)));
            if (plan.type == FieldType::Decimal)
                into.setText(target, decimalText(text));
            else
                into.setText(target, text);
        } else
            into.setBlob(target, QByteArrayView(value));
    }

    // Ends the result: closes the cursor and takes back the block cursor's bindings.
    void closeCursor()
    {
        // Cleared even without a handle, so a released statement no longer counts as having rows.
        // m_fields is left alone, and fields() still answers after the last row.
        m_hasResult = false;
        if (!m_handle)
            return;
        // SQL_CLOSE does nothing when no cursor is open, so this method can be called at any time.
        // It also drops the pending results of a batch.
        SQLFreeStmt(handle(), SQL_CLOSE);
        // Unbound before m_blockCursor is cleared below, while the driver still holds the
        // addresses of its buffers.
        if (m_cursor == Cursor::Block || m_cursor == Cursor::BoundRow)
            SQLFreeStmt(handle(), SQL_UNBIND);
        // The next execution may choose a single-row cursor, which needs a row array of 1.
        if (m_cursor == Cursor::Block)
            resetRowArray();
        m_cursor = Cursor::None;
        m_blockCursor.clear();
        m_blockRows = 0;
        m_blockNext = 0;
        m_lastBlockShort = false;
    }

    // The buffers of one column: values at a fixed distance of valueBytes, and for each row an
    // indicator with its length or SQL_NULL_DATA. Both stay empty for a column that is not bound.
    struct BoundColumn
    {
        std::vector<char> values;
        std::vector<SQLLEN> indicators;
    };

    // Shared ownership keeps the session alive as long as the statement. Declared before the
    // handle, so it is destroyed after it.
    std::shared_ptr<OdbcBackend::Session> m_session;
    OdbcStatementHandle m_handle;
    StatementKind m_kind;
    OdbcCall m_call;
    // The driver holds addresses into these from bind() until the parameters are reset.
    std::vector<Parameter> m_parameters;
    int m_appliedTimeout = 0;

    QList<Field> m_fields;
    std::vector<ColumnPlan> m_plans;
    bool m_hasResult = false;
    // -1 means that no count is known, as opposed to 0 for a change that touched no rows.
    qint64 m_rowsAffected = -1;

    // None lasts from execute() to the first fetch() and returns when the cursor closes.
    enum class Cursor { None, Block, BoundRow, Row };
    Cursor m_cursor = Cursor::None;
    // Block cursor: one buffer per column, filled by SQLFetch; rows not yet handed out stay there
    // for the next fetch().
    std::vector<BoundColumn> m_blockCursor;
    std::vector<SQLUSMALLINT> m_blockStatus;
    bool m_lastBlockShort = false; // the last block fetched held fewer rows than a full one
    // Written by the driver during SQLFetch, through the address set in startBlock().
    SQLULEN m_blockFetched = 0;
    // Rows held in the current block, at most the size of m_blockStatus. m_blockNext is the first
    // of them not yet handed out, and the two being equal asks for a new block.
    SQLULEN m_blockRows = 0;
    SQLULEN m_blockNext = 0;
    // Single-row cursor: room for a fixed value read with SQLGetData.
    std::vector<char> m_scratch;
    // The pieces of a text or blob read with SQLGetData.
    QByteArray m_piece;
};

std::unique_ptr<StatementBackend> MakeOdbcStatement(std::shared_ptr<OdbcBackend::Session> session,
                                                    OdbcStatementHandle handle, StatementKind kind, OdbcCall call)
{
    // Taken before the pointer is moved away on the next line. It stays valid because the
    // statement now owns a share of the session.
    OdbcBackend::Session &shared = *session;
    auto statement = std::make_unique<OdbcStatement>(std::move(session), std::move(handle), kind, std::move(call));
    // Declared after the statement, so it is let go first if push_back() throws; the statement's
    // destructor then takes the same mutex without blocking.
    const std::lock_guard lock(shared.mutex);
    shared.statements.push_back(statement.get());
    return statement;
}

// Lets the session reach release() although the class is defined only here. It takes no lock
// itself, and the statement stays listed until its destructor runs.
void ReleaseOdbcStatement(OdbcStatement &statement) noexcept
{
    statement.release();
}

#include "platform/data/OdbcBackend.h"

#include "platform/data/DataError.h"
#include "platform/data/OdbcDataSources.h"
#include "platform/data/OdbcHandles.h"
#include "platform/data/OdbcValues.h"
#include "platform/data/StandinOdbcDrivers.h"
#include "platform/data/StatementKind.h"
#include "platform/log/Logger.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

class OdbcStatement;

// What the backend and the statements prepared on it share. The statements keep it alive, so that a
// result set may outlive the backend; the handles in it are gone once close() ran.
struct OdbcBackend::Session
{
    ~Session() { disconnect(); }

    // Rolls back, disconnects and frees every handle, the statements' first. Never throws.
    void disconnect() noexcept;

    [[nodiscard]] bool isConnected() const { return connection != nullptr; }
    void requireConnected() const
    {
        if (!isConnected())
            throw DataError(QStringLiteral("The connection to the data source is closed."));
    }

    // Switches the driver's autocommit; throws when it cannot be switched off.
    void setAutocommit(bool on)
    {
        if (!manualCommit || autocommitOn == on)
            return;
        const SQLRETURN result =
            SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result)) {
            if (!on)
                fail(SQL_HANDLE_DBC, connection.get(), "SQLSetConnectAttr", result);
            // Staying in manual-commit mode is always safe.
            Log().note(QStringLiteral("ODBC: autocommit stays off: %1")
                           .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                              "SQLSetConnectAttr", result)
                                    .message()));
            return;
        }
        autocommitOn = on;
    }

    // Back to autocommit after a transaction where that lets the driver stream reads.
    void endOfTransaction()
    {
        if (lazyAutocommit)
            setAutocommit(true);
    }

    // True only when the driver says so; a driver without the attribute is taken to be alive.
    [[nodiscard]] bool connectionDead() const;
    [[nodiscard]] DataError::Kind classify(const QList<OdbcDiagnostic> &records, bool cancelRequested) const;
    // Throws the error that the failed call left on the handle.
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, const char *call, SQLRETURN result,
                           bool cancelRequested = false) const;

    OdbcEnvironmentHandle environment;
    OdbcConnectionHandle connection;
    bool manualCommit = true; // false when the driver refused to turn autocommit off
    // The SQLite ODBC driver reads a whole result at execute inside a transaction, instead of row by
    // row. For it alone autocommit stays on while no transaction is open and the statements are
    // plain reads (SQLite's SELECT cannot write); it goes off right before anything else and back on
    // once the transaction ends. Every other driver runs with autocommit off from the open on: there
    // a read may call a function that writes.
    bool lazyAutocommit = false;
    bool autocommitOn = false;
    std::atomic<bool> inTransaction = false;
    std::atomic<int> timeoutSeconds = 0;

    // Guards what follows; cancel() comes from another thread than the one running statements.
    std::mutex mutex;
    SQLHSTMT running = nullptr;
    bool cancelRequested = false;
    std::vector<OdbcStatement *> statements;
};

namespace {

// Rows per block of a block cursor, and the first piece of a long value read with SQLGetData.
constexpr SQLULEN rowsetSize = ResultSet::kBlockSize;
constexpr SQLLEN firstPieceBytes = 4096;

// A value goes into braces when ODBC's name=value;... syntax would otherwise read it differently.
QString quoteValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    const bool needsBraces =
        std::any_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); }) ||
        (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + doubled + QLatin1Char('}');
}

void addPair(QStringList &pairs, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        pairs << key + QLatin1Char('=') + quoteValue(value);
}

// Marks the statement handle as the one running, so that cancel() can reach it, and notes whether a
// cancel came while it ran. Also the point where a cancel that came between two driver calls of one
// fetch is noticed.
class RunningCall
{
public:
    RunningCall(OdbcBackend::Session &session, SQLHSTMT handle)
        : m_session(session)
        , m_handle(handle)
    {
        const std::lock_guard lock(m_session.mutex);
        m_session.running = handle;
        m_session.cancelRequested = false;
    }
    ~RunningCall()
    {
        const std::lock_guard lock(m_session.mutex);
        if (m_session.running == m_handle)
            m_session.running = nullptr;
    }
    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

    [[nodiscard]] bool cancelRequested() const
    {
        const std::lock_guard lock(m_session.mutex);
        return m_session.cancelRequested;
    }
    void throwIfCancelled() const
    {
        if (cancelRequested())
            throw DataError(QStringLiteral("Operation canceled"), QStringLiteral("HY008"), 0,
                            DataError::Kind::Cancelled);
    }

private:
    OdbcBackend::Session &m_session;
    SQLHSTMT m_handle;
};

// The product name the driver reports for its data source (SQL_DBMS_NAME); empty when it does not.
QString DbmsName(SQLHDBC connection)
{
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return OdbcText(name, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127));
}

using namespace OdbcValues;

} // namespace

// One prepared statement; a block cursor over its first result set with columns.
class OdbcStatement final : public StatementBackend
{
public:
    OdbcStatement(std::shared_ptr<OdbcBackend::Session> session, OdbcStatementHandle handle,
                  StatementKind kind)
        : m_session(std::move(session))
        , m_handle(std::move(handle))
        , m_kind(kind)
    {
    }

    ~OdbcStatement() override
    {
        const std::lock_guard lock(m_session->mutex);
        auto &list = m_session->statements;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_handle.reset();
    }

    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    // Frees the handle before the connection goes; called by the session with its mutex held. An
    // unfinished result stays unfinished: fetching more then fails rather than ending early.
    void release() noexcept { m_handle.reset(); }

    void bind(const QList<QVariant> &values) override
    {
        requireHandle();
        closeCursor();
        SQLFreeStmt(handle(), SQL_RESET_PARAMS);
        m_parameters.clear();
        m_parameters.resize(static_cast<std::size_t>(values.size()));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            Parameter &parameter = m_parameters[static_cast<std::size_t>(i)];
            describeParameter(number, values.at(i), parameter);
            const SQLRETURN result =
                SQLBindParameter(handle(), number, SQL_PARAM_INPUT, parameter.cType, parameter.sqlType,
                                 parameter.columnSize, parameter.digits, parameter.data.data(),
                                 static_cast<SQLLEN>(parameter.data.size()), &parameter.indicator);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLBindParameter", result);
        }
    }

    bool execute() override
    {
        requireHandle();
        closeCursor();
        applyTimeout();
        m_rowsAffected = -1;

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
            const SQLRETURN ended = SQLEndTran(SQL_HANDLE_DBC, m_session->connection.get(),
                                               m_kind == StatementKind::Commit ? SQL_COMMIT : SQL_ROLLBACK);
            if (!SQL_SUCCEEDED(ended))
                m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLEndTran", ended);
            noteTransaction();
            return false;
        }
        const RunningCall call(*m_session, handle());
        SQLRETURN result = SQLExecute(handle());
        if (result != SQL_NO_DATA && !SQL_SUCCEEDED(result))
            m_session->fail(SQL_HANDLE_STMT, handle(), "SQLExecute", result, call.cancelRequested());

        // A batch may give several results; the first with columns is the one to show, and the row
        // counts of those before it add up.
        qint64 affected = -1;
        for (;;) {
            SQLSMALLINT columns = 0;
            result = SQLNumResultCols(handle(), &columns);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLNumResultCols", result,
                                call.cancelRequested());
            if (columns > 0) {
                describeColumns(columns);
                m_hasResult = true;
                break;
            }
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(handle(), &count)) && count >= 0)
                affected = std::max<qint64>(affected, 0) + count;
            result = SQLMoreResults(handle());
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
    void treatAsRead() override { m_kind = StatementKind::Read; }
    [[nodiscard]] qint64 rowsAffected() const override { return m_rowsAffected; }

    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        if (!m_hasResult || maxRows <= 0)
            return 0;
        requireHandle();
        const RunningCall call(*m_session, handle());
        if (m_cursor == Cursor::None)
            startCursor();
        return m_cursor == Cursor::Block ? fetchBlocks(into, maxRows, call) : fetchRows(into, maxRows, call);
    }

private:
    [[nodiscard]] SQLHSTMT handle() const { return m_handle.get(); }

    void requireHandle() const
    {
        if (!m_handle)
            throw DataError(QStringLiteral("The connection to the data source is closed."));
    }

    void applyTimeout()
    {
        const int seconds = m_session->timeoutSeconds;
        if (seconds == m_appliedTimeout)
            return;
        const SQLRETURN result =
            SQLSetStmtAttr(handle(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result)) {
            // A driver without statement time limits: the command executor's own limit still holds.
            const auto records = ReadOdbcDiagnostics(SQL_HANDLE_STMT, handle());
            Log().note(QStringLiteral("ODBC: the driver does not take a query timeout: %1")
                           .arg(MakeOdbcError(records, "SQLSetStmtAttr", result).message()));
        }
        m_appliedTimeout = seconds;
    }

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
                type = SQL_VARCHAR;
                size = 1;
                digits = 0;
            }
            parameter.cType = SQL_C_CHAR;
            parameter.sqlType = type;
            parameter.columnSize = std::max<SQLULEN>(size, 1);
            parameter.digits = digits;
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
            parameter.cType = SQL_C_SBIGINT;
            parameter.sqlType = SQL_BIGINT;
            parameter.columnSize = 19;
            parameter.data = bytesOf(static_cast<SQLBIGINT>(value.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            parameter.cType = SQL_C_DOUBLE;
            parameter.sqlType = SQL_DOUBLE;
            parameter.columnSize = 15;
            parameter.data = bytesOf(static_cast<SQLDOUBLE>(value.toDouble()));
            break;
        case QMetaType::QByteArray: {
            parameter.data = value.toByteArray();
            parameter.cType = SQL_C_BINARY;
            parameter.sqlType = parameter.data.size() > longBinaryBytes ? SQL_LONGVARBINARY : SQL_VARBINARY;
            parameter.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(parameter.data.size(), 1));
            break;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            parameter.cType = SQL_C_TYPE_DATE;
            parameter.sqlType = SQL_TYPE_DATE;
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
            parameter.columnSize = 8;
            parameter.data = bytesOf(SQL_TIME_STRUCT{static_cast<SQLUSMALLINT>(time.hour()),
                                                     static_cast<SQLUSMALLINT>(time.minute()),
                                                     static_cast<SQLUSMALLINT>(time.second())});
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            SQL_TIMESTAMP_STRUCT data{};
            data.year = static_cast<SQLSMALLINT>(date.year());
            data.month = static_cast<SQLUSMALLINT>(date.month());
            data.day = static_cast<SQLUSMALLINT>(date.day());
            data.hour = static_cast<SQLUSMALLINT>(time.hour());
            data.minute = static_cast<SQLUSMALLINT>(time.minute());
            data.second = static_cast<SQLUSMALLINT>(time.second());
            data.fraction = static_cast<SQLUINTEGER>(time.msec()) * 1000000u;
            parameter.cType = SQL_C_TYPE_TIMESTAMP;
            parameter.sqlType = SQL_TYPE_TIMESTAMP;
            parameter.columnSize = 23; // "yyyy-mm-dd hh:mm:ss.fff"
            parameter.digits = 3;
            parameter.data = bytesOf(data);
            break;
        }
        default: {
            if (value.typeId() != QMetaType::QString && !value.canConvert<QString>())
                throw DataError(QStringLiteral("A parameter of type %1 cannot be passed to the data source.")
                                    .arg(QString::fromLatin1(value.typeName())));
            const QString text = value.toString();
            parameter.cType = SQL_C_WCHAR;
            parameter.sqlType = text.size() > longTextChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            parameter.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(text.size(), 1));
            parameter.data = QByteArray(reinterpret_cast<const char *>(text.constData()),
                                        text.size() * qsizetype(sizeof(QChar)));
            break;
        }
        }
        parameter.indicator = static_cast<SQLLEN>(parameter.data.size());
    }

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
            if (SQL_SUCCEEDED(result) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
                name.assign(static_cast<std::size_t>(nameLength) + 1, 0);
                result = SQLDescribeColW(handle(), column, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                         &nameLength, &sqlType, &size, &digits, &nullable);
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLDescribeCol", result);
            const ColumnPlan plan = planColumn(sqlType, size, digits);
            Field field;
            field.name =
                OdbcText(name.data(), std::clamp<qsizetype>(nameLength, 0, qsizetype(name.size()) - 1));
            field.displayLabel = field.name;
            field.type = plan.type;
            field.size = static_cast<int>(std::min<SQLULEN>(size, std::numeric_limits<int>::max()));
            m_fields.append(field);
            m_plans.push_back(plan);
        }
    }

    // A block cursor when every column is fixed; otherwise one row per SQLFetch with every value
    // read by SQLGetData, which the drivers allow only on a single-row cursor.
    void startCursor()
    {
        const bool allFixed =
            std::all_of(m_plans.begin(), m_plans.end(), [](const ColumnPlan &plan) { return plan.fixed; });
        if (!allFixed) {
            m_cursor = Cursor::Row;
            return;
        }
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                       SQL_IS_UINTEGER);
        SQLRETURN result = SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                                          reinterpret_cast<SQLPOINTER>(rowsetSize), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result))
            m_session->fail(SQL_HANDLE_STMT, handle(), "SQLSetStmtAttr", result);
        // A driver may lower the size (01S02); the buffers follow what it took.
        SQLULEN rows = rowsetSize;
        if (!SQL_SUCCEEDED(
                SQLGetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, &rows, SQL_IS_UINTEGER, nullptr)) ||
            rows == 0)
            rows = 1;
        rows = std::min(rows, rowsetSize);
        m_blockStatus.assign(rows, SQL_ROW_SUCCESS);
        m_blockCursor.resize(m_plans.size());
        SQLSetStmtAttr(handle(), SQL_ATTR_ROW_STATUS_PTR, m_blockStatus.data(), 0);
        SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, &m_blockFetched, 0);
        for (std::size_t i = 0; i < m_plans.size(); ++i) {
            BoundColumn &bound = m_blockCursor[i];
            bound.values.assign(rows * static_cast<std::size_t>(m_plans[i].valueBytes), 0);
            bound.indicators.assign(rows, 0);
            result = SQLBindCol(handle(), static_cast<SQLUSMALLINT>(i + 1), m_plans[i].cType,
                                bound.values.data(), m_plans[i].valueBytes, bound.indicators.data());
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLBindCol", result);
        }
        m_blockRows = 0;
        m_blockNext = 0;
        m_cursor = Cursor::Block;
    }

    qsizetype fetchBlocks(ResultSet &into, qsizetype maxRows, const RunningCall &call)
    {
        qsizetype appended = 0;
        while (appended < maxRows) {
            if (m_blockNext >= m_blockRows) {
                call.throwIfCancelled();
                m_blockFetched = 0;
                std::fill(m_blockStatus.begin(), m_blockStatus.end(), SQLUSMALLINT(SQL_ROW_SUCCESS));
                const SQLRETURN result = SQLFetch(handle());
                if (result == SQL_NO_DATA) {
                    closeCursor();
                    break;
                }
                if (!SQL_SUCCEEDED(result))
                    m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", result, call.cancelRequested());
                m_blockRows = std::min<SQLULEN>(m_blockFetched, m_blockStatus.size());
                m_blockNext = 0;
                for (SQLULEN row = 0; row < m_blockRows; ++row)
                    if (m_blockStatus[row] == SQL_ROW_ERROR)
                        m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", SQL_ERROR,
                                        call.cancelRequested());
                if (m_blockRows == 0) {
                    closeCursor();
                    break;
                }
            }
            for (; m_blockNext < m_blockRows && appended < maxRows; ++m_blockNext) {
                const SQLUSMALLINT status = m_blockStatus[m_blockNext];
                if (status != SQL_ROW_SUCCESS && status != SQL_ROW_SUCCESS_WITH_INFO)
                    continue;
                into.beginRow();
                for (std::size_t i = 0; i < m_plans.size(); ++i) {
                    const BoundColumn &bound = m_blockCursor[i];
                    storeFixed(into, static_cast<int>(i), m_plans[i],
                               bound.values.data() +
                                   m_blockNext * static_cast<std::size_t>(m_plans[i].valueBytes),
                               bound.indicators[m_blockNext]);
                }
                into.endRow();
                ++appended;
            }
        }
        return appended;
    }

    qsizetype fetchRows(ResultSet &into, qsizetype maxRows, const RunningCall &call)
    {
        qsizetype appended = 0;
        while (appended < maxRows) {
            call.throwIfCancelled();
            const SQLRETURN result = SQLFetch(handle());
            if (result == SQL_NO_DATA) {
                closeCursor();
                break;
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLFetch", result, call.cancelRequested());
            into.beginRow();
            for (std::size_t i = 0; i < m_plans.size(); ++i)
                readCell(into, i, call);
            into.endRow();
            ++appended;
        }
        return appended;
    }

    void readCell(ResultSet &into, std::size_t index, const RunningCall &call)
    {
        const ColumnPlan &plan = m_plans[index];
        const auto column = static_cast<SQLUSMALLINT>(index + 1);
        const int target = static_cast<int>(index);
        if (plan.fixed) {
            std::vector<char> &buffer = m_scratch;
            buffer.assign(static_cast<std::size_t>(plan.valueBytes), 0);
            SQLLEN indicator = 0;
            const SQLRETURN result =
                SQLGetData(handle(), column, plan.cType, buffer.data(), plan.valueBytes, &indicator);
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLGetData", result, call.cancelRequested());
            storeFixed(into, target, plan, buffer.data(), indicator);
            return;
        }
        // Piece by piece: each SQLGetData call returns the next part and says how many bytes were
        // left before it (or SQL_NO_TOTAL). A wide text piece ends with a terminator that takes
        // room in the buffer; a binary piece fills it.
        const SQLLEN terminator = plan.cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : 0;
        QByteArray value;
        SQLLEN pieceBytes = firstPieceBytes; // always even, so a piece holds whole UTF-16 units
        for (;;) {
            const qsizetype used = value.size();
            value.resize(used + pieceBytes);
            SQLLEN indicator = 0;
            const SQLRETURN result =
                SQLGetData(handle(), column, plan.cType, value.data() + used, pieceBytes, &indicator);
            if (result == SQL_NO_DATA) { // the previous piece was the last
                value.resize(used);
                break;
            }
            if (!SQL_SUCCEEDED(result))
                m_session->fail(SQL_HANDLE_STMT, handle(), "SQLGetData", result, call.cancelRequested());
            if (indicator == SQL_NULL_DATA) {
                into.setNull(target);
                return;
            }
            const SQLLEN room = pieceBytes - terminator;
            if (indicator != SQL_NO_TOTAL && indicator <= room) {
                value.resize(used + indicator);
                break;
            }
            value.resize(used + room);
            pieceBytes = indicator == SQL_NO_TOTAL ? pieceBytes * 2
                                                   : std::max(indicator - room + terminator, firstPieceBytes);
        }
        if (plan.cType == SQL_C_WCHAR) {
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
        m_hasResult = false;
        if (!m_handle)
            return;
        SQLFreeStmt(handle(), SQL_CLOSE);
        if (m_cursor == Cursor::Block) {
            SQLFreeStmt(handle(), SQL_UNBIND);
            SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)),
                           SQL_IS_UINTEGER);
            SQLSetStmtAttr(handle(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        }
        m_cursor = Cursor::None;
        m_blockCursor.clear();
        m_blockRows = 0;
        m_blockNext = 0;
    }

    struct BoundColumn
    {
        std::vector<char> values;
        std::vector<SQLLEN> indicators;
    };

    std::shared_ptr<OdbcBackend::Session> m_session;
    OdbcStatementHandle m_handle;
    StatementKind m_kind;
    std::vector<Parameter> m_parameters;
    int m_appliedTimeout = 0;

    QList<Field> m_fields;
    std::vector<ColumnPlan> m_plans;
    bool m_hasResult = false;
    qint64 m_rowsAffected = -1;

    enum class Cursor { None, Block, Row };
    Cursor m_cursor = Cursor::None;
    // Block cursor: one buffer per column, filled by SQLFetch; rows not yet handed out stay there
    // for the next fetch().
    std::vector<BoundColumn> m_blockCursor;
    std::vector<SQLUSMALLINT> m_blockStatus;
    SQLULEN m_blockFetched = 0;
    SQLULEN m_blockRows = 0;
    SQLULEN m_blockNext = 0;
    // Single-row cursor: room for a fixed value read with SQLGetData.
    std::vector<char> m_scratch;
};

void OdbcBackend::Session::disconnect() noexcept
{
    const std::lock_guard lock(mutex);
    for (OdbcStatement *statement : statements)
        statement->release();
    statements.clear();
    if (connection) {
        // Nothing left open: some drivers (SQLite's) refuse to disconnect inside a transaction.
        if (manualCommit)
            SQLEndTran(SQL_HANDLE_DBC, connection.get(), SQL_ROLLBACK);
        const SQLRETURN result = SQLDisconnect(connection.get());
        if (!SQL_SUCCEEDED(result))
            Log().note(QStringLiteral("ODBC: disconnecting failed: %1")
                           .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                              "SQLDisconnect", result)
                                    .message()));
        connection.reset();
    }
    environment.reset();
    inTransaction = false;
}

bool OdbcBackend::Session::connectionDead() const
{
    if (!connection)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN result =
        SQLGetConnectAttr(connection.get(), SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
    return SQL_SUCCEEDED(result) && dead == SQL_CD_TRUE;
}

DataError::Kind OdbcBackend::Session::classify(const QList<OdbcDiagnostic> &records,
                                               bool cancelRequested) const
{
    auto any = [&records](auto predicate) {
        return std::any_of(records.cbegin(), records.cend(), predicate);
    };
    if (any([](const OdbcDiagnostic &record) { return IsConnectionLossState(record.sqlState); }) ||
        connectionDead())
        return DataError::Kind::Lost;
    if (cancelRequested)
        return DataError::Kind::Cancelled;
    if (any([](const OdbcDiagnostic &record) { return record.sqlState == QLatin1String("HYT00"); }))
        return DataError::Kind::Timeout;
    if (any([](const OdbcDiagnostic &record) {
            return record.sqlState == QLatin1String("HY008") || record.sqlState == QLatin1String("57014");
        }))
        return timeoutSeconds > 0 ? DataError::Kind::Timeout : DataError::Kind::Cancelled;
    return DataError::Kind::Other;
}

void OdbcBackend::Session::fail(SQLSMALLINT handleType, SQLHANDLE handle, const char *call, SQLRETURN result,
                                bool cancelRequested) const
{
    const QList<OdbcDiagnostic> records = ReadOdbcDiagnostics(handleType, handle);
    throw MakeOdbcError(records, call, result, classify(records, cancelRequested));
}

OdbcBackend::OdbcBackend(QString driverId, QString odbcDriverName)
    : m_driverId(std::move(driverId))
    , m_odbcDriverName(std::move(odbcDriverName))
    , m_session(std::make_shared<Session>())
{
}

OdbcBackend::~OdbcBackend()
{
    close();
}

QString OdbcBackend::connectionString(const QString &driverId, const QString &odbcDriverName,
                                      const ConnectionParameters &parameters, const QString &driverLibrary)
{
    auto value = [&parameters](const char *name) { return parameters.value(QString::fromLatin1(name)); };
    QStringList pairs;
    QString database = value("Database");
    const bool useDsn = odbcDriverName.isEmpty() && !database.isEmpty();
    if (useDsn) {
        addPair(pairs, QStringLiteral("DSN"), database);
        database.clear();
    } else if (!odbcDriverName.isEmpty()) {
        // Driver names hold blanks as a rule; braces are the usual form for them.
        QString name = driverLibrary.isEmpty() ? odbcDriverName : driverLibrary;
        name.replace(QLatin1Char('}'), QLatin1String("}}"));
        pairs << QStringLiteral("DRIVER={") + name + QLatin1Char('}');
        if (!driverLibrary.isEmpty())
            addPair(pairs, QStringLiteral("DriverName"), odbcDriverName);
    }

    if (driverId == QLatin1String("ASA")) {
        addPair(pairs, QStringLiteral("UID"), value("User_Name"));
        addPair(pairs, QStringLiteral("PWD"), value("Password"));
        addPair(pairs, QStringLiteral("ENG"), value("Server"));
        addPair(pairs, QStringLiteral("DBN"), database);
        addPair(pairs, QStringLiteral("DBF"), value("DatabaseFile"));
    } else if (driverId == QLatin1String("MSSQL")) {
        addPair(pairs, QStringLiteral("SERVER"), value("Server"));
        addPair(pairs, QStringLiteral("DATABASE"), database);
        if (value("OSAuthent").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) {
            pairs << QStringLiteral("Trusted_Connection=Yes");
        } else {
            addPair(pairs, QStringLiteral("UID"), value("User_Name"));
            addPair(pairs, QStringLiteral("PWD"), value("Password"));
        }
    } else {
        if (!useDsn)
            addPair(pairs, QStringLiteral("DATABASE"), database.isEmpty() ? value("DatabaseFile") : database);
        addPair(pairs, QStringLiteral("SERVER"), value("Server"));
        addPair(pairs, QStringLiteral("UID"), value("User_Name"));
        addPair(pairs, QStringLiteral("PWD"), value("Password"));
    }

    // Already in connection-string form; only separators at its ends are dropped, so that the
    // result has no empty pairs.
    QString advanced = value("ODBCAdvanced").trimmed();
    while (advanced.startsWith(QLatin1Char(';')))
        advanced.remove(0, 1);
    while (advanced.endsWith(QLatin1Char(';')))
        advanced.chop(1);
    if (!advanced.isEmpty())
        pairs << advanced;
    return pairs.join(QLatin1Char(';'));
}

void OdbcBackend::open(const ConnectionParameters &parameters)
{
    close();
    QString library;
    if (StandinOdbcDrivers::names().contains(m_odbcDriverName)) {
        QStringList installed;
        try {
            installed = OdbcDataSources::installedDrivers();
        } catch (const Exception &e) {
            Log().exception(e);
        }
        library = StandinOdbcDrivers::libraryFor(m_odbcDriverName, installed);
    }
    const QString text = connectionString(m_driverId, m_odbcDriverName, parameters, library);
    Log().note(QStringLiteral("ODBC connect (%1): %2").arg(m_driverId, Logger::maskSecrets(text)));

    SQLHANDLE rawEnvironment = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnvironment);
    if (!SQL_SUCCEEDED(result))
        throw DataError(
            QStringLiteral("The ODBC driver manager could not allocate an environment (return code %1).")
                .arg(result));
    OdbcEnvironmentHandle environment(rawEnvironment);
    result = SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                           reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_ENV, environment.get()), "SQLSetEnvAttr", result);

    SQLHANDLE rawConnection = SQL_NULL_HANDLE;
    result = SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &rawConnection);
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_ENV, environment.get()), "SQLAllocHandle", result);
    OdbcConnectionHandle connection(rawConnection);

    // A failed open is a plain error even when its SQLSTATE is of class 08 ("client unable to
    // establish connection"): nothing was lost.
    result =
        SQLDriverConnectW(connection.get(), nullptr, OdbcWide(text), static_cast<SQLSMALLINT>(text.size()),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()), "SQLDriverConnect",
                            result);

    bool manualCommit = true;
    bool autocommitOn = false;
    const bool lazyAutocommit = DbmsName(connection.get()).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    result = SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(result)) {
        if (lazyAutocommit) {
            // It can go off: back on until something changes (see Session::lazyAutocommit).
            result = SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
            autocommitOn = SQL_SUCCEEDED(result);
        }
    } else {
        // A driver without transactions still reads and writes; each statement then commits itself.
        manualCommit = false;
        Log().note(QStringLiteral("ODBC: the driver keeps autocommit on: %1")
                       .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                          "SQLSetConnectAttr", result)
                                .message()));
    }

    const std::lock_guard lock(m_session->mutex);
    m_session->environment = std::move(environment);
    m_session->connection = std::move(connection);
    m_session->manualCommit = manualCommit;
    m_session->lazyAutocommit = lazyAutocommit;
    m_session->autocommitOn = autocommitOn;
    m_session->inTransaction = false;
}

void OdbcBackend::close() noexcept
{
    m_session->disconnect();
}

bool OdbcBackend::isOpen() const
{
    return m_session->isConnected();
}

void OdbcBackend::ping()
{
    m_session->requireConnected();
    if (m_session->connectionDead())
        throw DataError(QStringLiteral("The connection to the data source has been lost."),
                        QStringLiteral("08S01"), 0, DataError::Kind::Lost);

    SQLHANDLE rawStatement = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, m_session->connection.get(), &rawStatement);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLAllocHandle", result);
    const OdbcStatementHandle statement(rawStatement);
    const QString sql = QStringLiteral("SELECT 1");
    const RunningCall call(*m_session, statement.get());
    result = SQLExecDirectW(statement.get(), OdbcWide(sql), static_cast<SQLINTEGER>(sql.size()));
    if (!SQL_SUCCEEDED(result)) {
        const QList<OdbcDiagnostic> records = ReadOdbcDiagnostics(SQL_HANDLE_STMT, statement.get());
        const DataError::Kind kind = m_session->classify(records, call.cancelRequested());
        DataError error = MakeOdbcError(records, "SQLExecDirect", result, kind);
        if (kind == DataError::Kind::Lost || kind == DataError::Kind::Cancelled)
            throw error;
        // The server answered, if only to refuse the statement: the connection is there.
        Log().note(
            QStringLiteral("ODBC ping: the data source answered with an error: %1").arg(error.message()));
        return;
    }
    SQLFreeStmt(statement.get(), SQL_CLOSE);
}

std::unique_ptr<StatementBackend> OdbcBackend::prepare(const QString &sql)
{
    m_session->requireConnected();
    SQLHANDLE rawStatement = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, m_session->connection.get(), &rawStatement);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLAllocHandle", result);
    OdbcStatementHandle handle(rawStatement);
    {
        const RunningCall call(*m_session, handle.get());
        result = SQLPrepareW(handle.get(), OdbcWide(sql), static_cast<SQLINTEGER>(sql.size()));
        if (!SQL_SUCCEEDED(result))
            m_session->fail(SQL_HANDLE_STMT, handle.get(), "SQLPrepare", result, call.cancelRequested());
    }
    auto statement = std::make_unique<OdbcStatement>(m_session, std::move(handle), ClassifyStatement(sql));
    const std::lock_guard lock(m_session->mutex);
    m_session->statements.push_back(statement.get());
    return statement;
}

void OdbcBackend::cancel() noexcept
{
    const std::lock_guard lock(m_session->mutex);
    if (!m_session->running)
        return;
    m_session->cancelRequested = true;
    SQLCancel(m_session->running);
}

void OdbcBackend::setQueryTimeout(int milliseconds)
{
    m_session->timeoutSeconds = milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000;
}

bool OdbcBackend::inTransaction() const
{
    return m_session->inTransaction;
}

void OdbcBackend::commit()
{
    endTransaction(true);
}

void OdbcBackend::rollback()
{
    endTransaction(false);
}

void OdbcBackend::endTransaction(bool commit)
{
    m_session->requireConnected();
    const SQLRETURN result =
        SQLEndTran(SQL_HANDLE_DBC, m_session->connection.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLEndTran", result);
    m_session->inTransaction = false;
    m_session->endOfTransaction();
}

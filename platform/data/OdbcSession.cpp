/*
 * Tears the shared session down and decides what kind of failure a driver call met. Teardown goes
 * from the statements to the connection to the environment, because each handle depends on the
 * next. A failure passes through fail(), which reads the records, has them classified and throws.
 */
#include "platform/data/OdbcSession.h"

#include "platform/data/OdbcStatement.h"

#include <algorithm>

void OdbcBackend::Session::disconnect() noexcept
{
    // Held for the whole teardown; the mutex is not recursive, so releasing a statement must not
    // lock it again. A second call finds no statements and no connection and does nothing more.
    const std::lock_guard lock(mutex);
    for (OdbcStatement *statement : statements)
        ReleaseOdbcStatement(*statement);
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
    // Without a connection every failure classifies as Lost.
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
    // Loss outranks a requested cancel, as the session is unusable either way. The driver is asked
    // only when no SQLSTATE settles it.
    if (any([](const OdbcDiagnostic &record) { return IsConnectionLossState(record.sqlState); }) ||
        connectionDead())
        return DataError::Kind::Lost;
    if (cancelRequested)
        return DataError::Kind::Cancelled;
    if (any([](const OdbcDiagnostic &record) { return record.sqlState == QLatin1String("HYT00"); }))
        return DataError::Kind::Timeout;
    // Nobody asked for a cancel here, so 57014 with a 30-second timeout set is Timeout, and with 0
    // it is Cancelled.
    if (any([](const OdbcDiagnostic &record) {
            return record.sqlState == QLatin1String("HY008") || record.sqlState == QLatin1String("57014");
        }))
        return timeoutSeconds > 0 ? DataError::Kind::Timeout : DataError::Kind::Cancelled;
    return DataError::Kind::Other;
}

void OdbcBackend::Session::fail(SQLSMALLINT handleType, SQLHANDLE handle, const char *call, SQLRETURN result,
                                bool cancelRequested) const
{
    // Read first: classify() may query the connection, which would discard the records of a
    // connection handle.
    const QList<OdbcDiagnostic> records = ReadOdbcDiagnostics(handleType, handle);
    throw MakeOdbcError(records, call, result, classify(records, cancelRequested));
}

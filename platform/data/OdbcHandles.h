#pragma once

#include "platform/data/DataError.h"

#include <QList>
#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <memory>

// Ownership of unixODBC handles and the reading of their diagnostics.

// Frees a handle of one type. A connection handle must be disconnected first: the driver manager
// refuses to free a connected one.
template <SQLSMALLINT HandleType> struct OdbcHandleFree
{
    void operator()(SQLHANDLE handle) const noexcept { SQLFreeHandle(HandleType, handle); }
};

using OdbcEnvironmentHandle = std::unique_ptr<void, OdbcHandleFree<SQL_HANDLE_ENV>>;
using OdbcConnectionHandle = std::unique_ptr<void, OdbcHandleFree<SQL_HANDLE_DBC>>;
using OdbcStatementHandle = std::unique_ptr<void, OdbcHandleFree<SQL_HANDLE_STMT>>;

// One diagnostic record of a handle, as the driver (or the driver manager) worded it.
struct OdbcDiagnostic
{
    QString sqlState;
    int nativeCode = 0;
    QString message;
};

// All diagnostic records that the last call on the handle left, in order; empty when there are
// none (or the handle is null).
[[nodiscard]] QList<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The error for a failed call: the records' messages joined by line breaks, the first record's
// SQLSTATE and native code, and the given kind. Without records the message names the call and
// its return code, so that the failure is never silent.
[[nodiscard]] DataError MakeOdbcError(const QList<OdbcDiagnostic> &records, const char *call,
                                      SQLRETURN result, DataError::Kind kind = DataError::Kind::Other);

// True for a SQLSTATE that says the connection to the server is gone: class 08 (connection
// exception) and PostgreSQL's shutdown codes 57P01..57P03, which its driver passes on when the
// server ends the session.
[[nodiscard]] bool IsConnectionLossState(const QString &sqlState);

// UTF-16 text as the wide ODBC calls take it. unixODBC's SQLWCHAR is 16 bits wide, like QChar.
[[nodiscard]] inline SQLWCHAR *OdbcWide(const QString &text)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(QChar), "unixODBC must be built with 16-bit SQLWCHAR");
    return reinterpret_cast<SQLWCHAR *>(const_cast<QChar *>(text.constData()));
}

[[nodiscard]] inline QString OdbcText(const SQLWCHAR *text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar *>(text), length);
}

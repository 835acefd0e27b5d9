/*
 * Collects the diagnostics a failed ODBC call left behind and turns them into an exception object.
 * Reading and building are separate steps, so a caller can inspect the records, for instance with
 * the connection-loss test, before choosing the error's kind. The records must be read before
 * another ODBC call on the same handle, since such a call discards them.
 */
#include "platform/data/OdbcHandles.h"

#include <QStringList>

#include <algorithm>
#include <vector>

QList<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<OdbcDiagnostic> records;
    if (!handle)
        return records;
    // Records are numbered from 1. The first read that does not succeed ends the list, normally
    // SQL_NO_DATA past the last record; what was read until then is kept.
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER nativeCode = 0;
        std::vector<SQLWCHAR> text(SQL_MAX_MESSAGE_LENGTH + 1);
        SQLSMALLINT textLength = 0;
        SQLRETURN result = SQLGetDiagRecW(handleType, handle, number, state, &nativeCode, text.data(),
                                          static_cast<SQLSMALLINT>(text.size()), &textLength);
        // The reported length leaves out the terminator, so a length equal to the buffer size
        // already means truncation: 600 characters lead to a second read into 601.
        if (result == SQL_SUCCESS_WITH_INFO && textLength >= static_cast<SQLSMALLINT>(text.size())) {
            // A longer message than the usual limit: ask again with room for all of it.
            text.assign(static_cast<std::size_t>(textLength) + 1, 0);
            result = SQLGetDiagRecW(handleType, handle, number, state, &nativeCode, text.data(),
                                    static_cast<SQLSMALLINT>(text.size()), &textLength);
        }
        if (!SQL_SUCCEEDED(result))
            return records;
        const qsizetype length =
            std::clamp<qsizetype>(textLength, 0, static_cast<qsizetype>(text.size()) - 1);
        OdbcDiagnostic record;
        record.sqlState = OdbcText(state, SQL_SQLSTATE_SIZE);
        record.nativeCode = static_cast<int>(nativeCode);
        // Drivers end some messages with a line break (psqlODBC ends them with ";\n..." parts);
        // trailing blanks carry nothing and would double the separators when records are joined.
        record.message = OdbcText(text.data(), length).trimmed();
        records.append(record);
    }
}

DataError MakeOdbcError(const QList<OdbcDiagnostic> &records, const char *call, SQLRETURN result,
                        DataError::Kind kind)
{
    if (records.isEmpty())
        return DataError(
            QStringLiteral("The ODBC call %1 failed (return code %2) without a message from the driver.")
                .arg(QString::fromLatin1(call))
                .arg(result),
            QString(), 0, kind);
    // Repeated and empty messages are dropped: "A", "", "A" gives just "A". The SQLSTATE and
    // native code still come from the first record, even if its message was dropped.
    QStringList messages;
    for (const OdbcDiagnostic &record : records)
        if (!record.message.isEmpty() && !messages.contains(record.message))
            messages << record.message;
    return DataError(messages.join(QLatin1Char('\n')), records.first().sqlState, records.first().nativeCode,
                     kind);
}

bool IsConnectionLossState(const QString &sqlState)
{
    return sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01") ||
           sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03");
}

// The ODBC functions the driver exports to the driver manager. Each checks its handle, clears the
// handle's diagnostics (except the diagnostic functions themselves) and hands over to the handle's
// class; no exception crosses this boundary. Texts: the A functions take UTF-8, the W functions
// UTF-16.

#include "standin/OdbcConnection.h"
#include "standin/OdbcEnvironment.h"
#include "standin/OdbcFunctionList.h"
#include "standin/OdbcStatement.h"
#include "standin/OdbcText.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <new>

// Unmangled names let the driver manager look these functions up by name in the shared library,
// and default visibility keeps them exported even when a build hides symbols by default.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace standin;

namespace {

// Turns an opaque handle from the application into the class behind it, or null when the handle is
// null or of another kind. Callers answer null with SQL_INVALID_HANDLE, so a statement handle
// given to a connection function is refused instead of being used as the wrong class.
template <typename T> T *handleOf(SQLHANDLE handle, OdbcHandle::Kind kind)
{
    // allocate stores the derived pointer as a void pointer, and this line reads it back as
    // OdbcHandle. That holds only while OdbcHandle sits at the start of each handle class; a class
    // with another base ahead of it would need a conversion to OdbcHandle before its pointer is
    // stored.
    auto *base = static_cast<OdbcHandle *>(handle);
    if (!base || !base->is(kind))
        return nullptr;
    // The kind has been matched, so the downcast needs no run-time type check of its own.
    return static_cast<T *>(base);
}

OdbcEnvironment *environmentOf(SQLHANDLE handle)
{
    return handleOf<OdbcEnvironment>(handle, OdbcHandle::Kind::Environment);
}

OdbcConnection *connectionOf(SQLHANDLE handle)
{
    return handleOf<OdbcConnection>(handle, OdbcHandle::Kind::Connection);
}

OdbcStatement *statementOf(SQLHANDLE handle)
{
    return handleOf<OdbcStatement>(handle, OdbcHandle::Kind::Statement);
}

// Picks the cast by the handle type the caller states, for the diagnostic functions, which accept
// several types. The stated type must agree with the object: SQL_HANDLE_DBC with a statement
// handle gives null, and so does a type without a case here, such as SQL_HANDLE_DESC.
OdbcHandle *anyHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        return environmentOf(handle);
    case SQL_HANDLE_DBC:
        return connectionOf(handle);
    case SQL_HANDLE_STMT:
        return statementOf(handle);
    default:
        return nullptr;
    }
}

// Runs a call on a handle: clears its diagnostics and turns any escaping exception into HY000.
template <typename Handle, typename Call> SQLRETURN guarded(Handle *handle, Call &&call)
{
    // Null means that the handle was null or of the wrong kind. There is no object to hold a
    // record, so the return code is all the caller gets.
    if (!handle)
        return SQL_INVALID_HANDLE;
    // Cleared before the call, so that afterwards the records describe this call alone. Clearing
    // later would lose what the call itself added.
    handle->diagnostics().clear();
    try {
        // The call's own return code passes through, so a method can either return the result of
        // fail or throw a StandinError; both end as a record plus SQL_ERROR.
        return call(*handle);
    } catch (const StandinError &error) {
        // Keeps the SQLSTATE and native code carried by the error: using OdbcConnection::link()
        // while disconnected, for instance, reaches the application as 08003 and not as HY000.
        return handle->diagnostics().fail(error);
    } catch (const std::bad_alloc &) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one; otherwise running out of memory would be reported as HY000.
        return handle->diagnostics().fail("HY001", "Memory allocation error");
    } catch (const std::exception &error) {
        return handle->diagnostics().fail("HY000", error.what());
    }
}

// Creates a handle and passes its ownership to the application, which gives it back through
// release. It does not use guarded, since the new handle has no diagnostics yet and the class of
// the input depends on what is created: ignored for an environment, an environment for a
// connection, a connection for a statement.
SQLRETURN allocate(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    // Without a place to store the handle the new object could never be freed, so nothing is
    // created.
    if (!output)
        return SQL_ERROR;
    try {
        switch (type) {
        case SQL_HANDLE_ENV:
            *output = new OdbcEnvironment();
            return SQL_SUCCESS;
        case SQL_HANDLE_DBC: {
            // OdbcConnection keeps a reference to its environment, so the environment must outlive
            // the connections made from it.
            OdbcEnvironment *environment = environmentOf(input);
            if (!environment)
                return SQL_INVALID_HANDLE;
            *output = new OdbcConnection(*environment);
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            OdbcConnection *connection = connectionOf(input);
            if (!connection)
                return SQL_INVALID_HANDLE;
            // A statement is only made on an open link. The 08003 record goes to the connection
            // because no statement exists yet to carry it; the application reads it with
            // SQL_HANDLE_DBC.
            if (!connection->connected()) {
                connection->diagnostics().fail("08003", "Not connected to a database");
                return SQL_ERROR;
            }
            *output = new OdbcStatement(*connection);
            return SQL_SUCCESS;
        }
        default:
            return SQL_ERROR;
        }
    } catch (const std::exception &) {
        *output = SQL_NULL_HANDLE;
        // A constructor that throws leaves no object behind, so the caller gets a null handle
        // beside the error rather than an unset pointer.
        return SQL_ERROR;
    }
}

// Destroys a handle made by allocate. After success the application's copy points to freed memory,
// so success is returned directly, without touching the object again. A null handle, a handle of
// another kind or an unknown type leaves the switch and ends in SQL_INVALID_HANDLE.
SQLRETURN release(SQLSMALLINT type, SQLHANDLE handle)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        if (OdbcEnvironment *environment = environmentOf(handle)) {
            delete environment;
            return SQL_SUCCESS;
        }
        break;
    case SQL_HANDLE_DBC:
        if (OdbcConnection *connection = connectionOf(handle)) {
            // Ends the link while the connection object is still whole. The return code is
            // ignored: a connection whose disconnect reports an error is deleted all the same.
            connection->disconnect();
            delete connection;
            return SQL_SUCCESS;
        }
        break;
    case SQL_HANDLE_STMT:
        if (OdbcStatement *statement = statementOf(handle)) {
            delete statement;
            return SQL_SUCCESS;
        }
        break;
    default:
        break;
    }
    return SQL_INVALID_HANDLE;
}

// Shared body of SQLDriverConnect and SQLDriverConnectW; wide tells OdbcText whether in and out
// are UTF-16 or UTF-8. It connects first and then copies out the string the connection holds
// afterwards, which is why the output is read from the connection and not from in.
SQLRETURN driverConnect(SQLHDBC handle, const void *in, SQLSMALLINT inLength, void *out,
                        SQLSMALLINT outLength, SQLSMALLINT *outWritten, bool wide)
{
    return guarded(connectionOf(handle), [&](OdbcConnection &connection) {
        // inLength is passed on as given, SQL_NTS included. The conversion runs inside guarded, so
        // an exception from it becomes a record on the connection.
        const SQLRETURN result = connection.connect(OdbcText::read(in, inLength, wide));
        // After a failed connect the output buffer and outWritten stay untouched.
        if (!SQL_SUCCEEDED(result))
            return result;
        const SQLRETURN written = OdbcText::write(connection.connectionString(), out, outLength, outWritten,
                                                  wide, false, connection.diagnostics());
        // The less favourable outcome wins. SQL_SUCCESS_WITH_INFO from connect and SQL_SUCCESS
        // from the write give SQL_SUCCESS_WITH_INFO; SQL_SUCCESS from connect and another code
        // from the write give the write's code. Nothing here undoes the connection when only the
        // write falls short.
        return written == SQL_SUCCESS ? result : written;
    });
}

// Shared body of SQLConnect and SQLConnectW. The three texts have the same encoding but separate
// lengths, so one may be counted while another is passed with SQL_NTS.
SQLRETURN connect(SQLHDBC handle, const void *dsn, SQLSMALLINT dsnLength, const void *user,
                  SQLSMALLINT userLength, const void *password, SQLSMALLINT passwordLength, bool wide)
{
    return guarded(connectionOf(handle), [&](OdbcConnection &connection) {
        return connection.connectDataSource(OdbcText::read(dsn, dsnLength, wide),
                                            OdbcText::read(user, userLength, wide),
                                            OdbcText::read(password, passwordLength, wide));
    });
}

// Reads one record for SQLGetDiagRec and its W form. It cannot run through guarded, which would
// clear the very records being asked for. Reading removes nothing, so the same number can be read
// again until another call on the handle clears the list.
SQLRETURN diagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, void *state,
                           SQLINTEGER *native, void *message, SQLSMALLINT bufferLength,
                           SQLSMALLINT *textLength, bool wide)
{
    OdbcHandle *owner = anyHandle(type, handle);
    if (!owner)
        return SQL_INVALID_HANDLE;
    // Record numbers start at 1. With two records, 1 and 2 select elements 0 and 1, and 3 gives
    // SQL_NO_DATA, which ends an application's loop over the records.
    if (number < 1)
        return SQL_ERROR;
    const auto &records = owner->diagnostics().records();
    // The cast is sound only because numbers below 1 are already gone; a negative one would become
    // a huge std::size_t and look like the end of the list.
    if (static_cast<std::size_t>(number) > records.size())
        return SQL_NO_DATA;
    // A reference into the owner's list, valid only as long as nothing is added to that list or
    // cleared from it.
    const OdbcDiagnostics::Record &record = records[static_cast<std::size_t>(number) - 1];
    if (state) {
        // OdbcText::write takes a diagnostics object to report to. A throwaway one leaves the
        // owner's list as it was; adding to that list could also move its elements and leave
        // record dangling.
        OdbcDiagnostics scratch;
        // Six characters are the five of a SQLSTATE and the terminator, so the caller's buffer
        // needs that room. The result is dropped and has no say in the return code.
        OdbcText::write(record.sqlState, state, 6, static_cast<SQLSMALLINT *>(nullptr), wide, false, scratch);
    }
    if (native)
        *native = record.nativeCode;
    OdbcDiagnostics scratch;
    // The message alone decides the return code, so a buffer too small for it shows there, and
    // textLength refers to the message and not to the SQLSTATE.
    return OdbcText::write(record.message, message, bufferLength, textLength, wide, false, scratch);
}

// Reads a single field for SQLGetDiagField and its W form, outside guarded so that the records
// survive. Two switches share the work: header fields, which belong to the handle's last call as a
// whole, are answered first whatever number says; the remaining fields need an existing record.
// For numeric fields value may be null, and the call then succeeds without writing.
SQLRETURN diagnosticField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                          SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT *length, bool wide)
{
    OdbcHandle *owner = anyHandle(type, handle);
    if (!owner)
        return SQL_INVALID_HANDLE;
    const auto &records = owner->diagnostics().records();
    OdbcDiagnostics scratch;
    switch (field) {
    // Header fields have to come before the range check, because applications ask for them with
    // number 0 and also when there are no records; the count is then 0 with SQL_SUCCESS, not
    // SQL_NO_DATA.
    case SQL_DIAG_NUMBER:
        if (value)
            *static_cast<SQLINTEGER *>(value) = static_cast<SQLINTEGER>(records.size());
        return SQL_SUCCESS;
    case SQL_DIAG_RETURNCODE:
        if (value)
            *static_cast<SQLRETURN *>(value) = records.empty() ? SQL_SUCCESS : SQL_ERROR;
        return SQL_SUCCESS;
    // Both are written as SQLLEN, which is wider than SQLINTEGER on 64-bit platforms, so the
    // caller's variable must have that size.
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT:
        if (value)
            *static_cast<SQLLEN *>(value) = 0;
        return SQL_SUCCESS;
    case SQL_DIAG_DYNAMIC_FUNCTION:
        return OdbcText::write("", value, bufferLength, length, wide, true, scratch);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
        if (value)
            *static_cast<SQLINTEGER *>(value) = SQL_DIAG_UNKNOWN_STATEMENT;
        return SQL_SUCCESS;
    default:
        break;
    }
    // From here on a record is needed. With one record, number 2 gives SQL_NO_DATA even for a
    // field that the switch below does not know; SQL_ERROR for an unknown field appears only when
    // the record exists.
    if (number < 1 || static_cast<std::size_t>(number) > records.size())
        return SQL_NO_DATA;
    const OdbcDiagnostics::Record &record = records[static_cast<std::size_t>(number) - 1];
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        // ODBC measures this function's buffer in bytes, whereas SQLGetDiagRec counts characters;
        // the flag before scratch is accordingly true in this function and false in
        // diagnosticRecord.
        return OdbcText::write(record.sqlState, value, bufferLength, length, wide, true, scratch);
    case SQL_DIAG_NATIVE:
        if (value)
            *static_cast<SQLINTEGER *>(value) = record.nativeCode;
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        return OdbcText::write(record.message, value, bufferLength, length, wide, true, scratch);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: IM002 gives "ODBC 3.0" and 08003 gives "ISO 9075". Both origin fields share the
        // answer.
        return OdbcText::write(record.sqlState.rfind("IM", 0) == 0 ? "ODBC 3.0" : "ISO 9075", value,
                               bufferLength, length, wide, true, scratch);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        return OdbcText::write("", value, bufferLength, length, wide, true, scratch);
    // A Record keeps neither row nor column, so both positions are reported as unknown. The types
    // differ: the row number is an SQLLEN, the column number an SQLINTEGER.
    case SQL_DIAG_ROW_NUMBER:
        if (value)
            *static_cast<SQLLEN *>(value) = SQL_ROW_NUMBER_UNKNOWN;
        return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
        if (value)
            *static_cast<SQLINTEGER *>(value) = SQL_COLUMN_NUMBER_UNKNOWN;
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

// A name argument of a catalogue function: nothing for a null pointer, which restricts nothing.
OdbcCatalogue::Text argument(const void *text, SQLSMALLINT length, bool wide)
{
    // Tested before reading, because ODBC tells a null argument from an empty one and a plain
    // string could not carry that difference. The length is ignored for a null pointer.
    if (!text)
        return std::nullopt;
    return OdbcText::read(text, length, wide);
}

// Shared body of SQLTables and SQLTablesW, and the pattern for the catalogue functions below:
// guarded supplies the statement, the statement's catalogue method supplies the OdbcCatalogue, and
// the inner lambda names the query to run on it. The lambdas capture the arguments by reference,
// so the inner one must be called before catalogue returns.
SQLRETURN tables(SQLHSTMT handle, const void *catalog, SQLSMALLINT catalogLength, const void *schema,
                 SQLSMALLINT schemaLength, const void *table, SQLSMALLINT tableLength, const void *types,
                 SQLSMALLINT typesLength, bool wide)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.catalogue([&](const OdbcCatalogue &c) {
            // The texts are converted here and not in the exported function, so that an exception
            // from the conversion is caught by guarded and does not cross the C boundary.
            return c.tables(argument(catalog, catalogLength, wide), argument(schema, schemaLength, wide),
                            argument(table, tableLength, wide), argument(types, typesLength, wide));
        });
    });
}

// Same path as tables, with a column name in place of the table types. The catalogue method and
// this helper share a name; the one called inside the lambda is the member of OdbcCatalogue.
SQLRETURN columns(SQLHSTMT handle, const void *catalog, SQLSMALLINT catalogLength, const void *schema,
                  SQLSMALLINT schemaLength, const void *table, SQLSMALLINT tableLength, const void *column,
                  SQLSMALLINT columnLength, bool wide)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.catalogue([&](const OdbcCatalogue &c) {
            return c.columns(argument(catalog, catalogLength, wide), argument(schema, schemaLength, wide),
                             argument(table, tableLength, wide), argument(column, columnLength, wide));
        });
    });
}

// Takes no fourth text: a primary key is looked up by its table alone.
SQLRETURN primaryKeys(SQLHSTMT handle, const void *catalog, SQLSMALLINT catalogLength, const void *schema,
                      SQLSMALLINT schemaLength, const void *table, SQLSMALLINT tableLength, bool wide)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.catalogue([&](const OdbcCatalogue &c) {
            return c.primaryKeys(argument(catalog, catalogLength, wide), argument(schema, schemaLength, wide),
                                 argument(table, tableLength, wide));
        });
    });
}

// unique is handed on as the application gave it, normally SQL_INDEX_UNIQUE or SQL_INDEX_ALL; no
// value is rejected at this level.
SQLRETURN statistics(SQLHSTMT handle, const void *catalog, SQLSMALLINT catalogLength, const void *schema,
                     SQLSMALLINT schemaLength, const void *table, SQLSMALLINT tableLength,
                     SQLUSMALLINT unique, bool wide)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.catalogue([&](const OdbcCatalogue &c) {
            return c.statistics(argument(catalog, catalogLength, wide), argument(schema, schemaLength, wide),
                                argument(table, tableLength, wide), unique);
        });
    });
}

// identifierType, normally SQL_BEST_ROWID or SQL_ROWVER, goes on unchecked and comes first, as in
// the ODBC signature; the three names follow the same null rule as in the other catalogue
// functions.
SQLRETURN specialColumns(SQLHSTMT handle, SQLUSMALLINT identifierType, const void *catalog,
                         SQLSMALLINT catalogLength, const void *schema, SQLSMALLINT schemaLength,
                         const void *table, SQLSMALLINT tableLength, bool wide)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.catalogue([&](const OdbcCatalogue &c) {
            return c.specialColumns(identifierType, argument(catalog, catalogLength, wide),
                                    argument(schema, schemaLength, wide), argument(table, tableLength, wide));
        });
    });
}

} // namespace

STANDIN_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    return allocate(type, input, output);
}

// For a connection this also disconnects, through release, so the application's handle and its
// link end together.
STANDIN_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    return release(type, handle);
}

// The value travels inside the pointer for integer attributes, and the length parameter is left
// unnamed because it is not used.
STANDIN_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER)
{
    return guarded(environmentOf(handle),
                   [&](OdbcEnvironment &e) { return e.setAttribute(attribute, value); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER, SQLINTEGER *length)
{
    return guarded(environmentOf(handle), [&](OdbcEnvironment &e) {
        // Written before the attribute is looked up, so the length is set even when getAttribute
        // then fails. It is the size of an SQLINTEGER whatever the attribute; the caller's buffer
        // length is not consulted, so value must have that room.
        if (length)
            *length = sizeof(SQLINTEGER);
        return e.getAttribute(attribute, value);
    });
}

// The window handle and the completion mode are ignored, so no dialog is ever shown:
// SQL_DRIVER_PROMPT takes the same path as SQL_DRIVER_NOPROMPT, and the string has to be
// sufficient as it stands.
STANDIN_EXPORT SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR *in, SQLSMALLINT inLength,
                                                  SQLCHAR *out, SQLSMALLINT outLength,
                                                  SQLSMALLINT *outWritten, SQLUSMALLINT)
{
    return driverConnect(handle, in, inLength, out, outLength, outWritten, false);
}

// Differs from the A form only in the wide flag, which must match the SQLWCHAR buffers: passing
// false would make OdbcText treat UTF-16 as UTF-8. The other W functions with texts follow the
// same rule.
STANDIN_EXPORT SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR *in,
                                                   SQLSMALLINT inLength, SQLWCHAR *out, SQLSMALLINT outLength,
                                                   SQLSMALLINT *outWritten, SQLUSMALLINT)
{
    return driverConnect(handle, in, inLength, out, outLength, outWritten, true);
}

// All three strings may be counted or passed with SQL_NTS; the shared helper forwards each length
// beside its text.
STANDIN_EXPORT SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR *dsn, SQLSMALLINT dsnLength,
                                            SQLCHAR *user, SQLSMALLINT userLength, SQLCHAR *password,
                                            SQLSMALLINT passwordLength)
{
    return connect(handle, dsn, dsnLength, user, userLength, password, passwordLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR *dsn, SQLSMALLINT dsnLength,
                                             SQLWCHAR *user, SQLSMALLINT userLength, SQLWCHAR *password,
                                             SQLSMALLINT passwordLength)
{
    return connect(handle, dsn, dsnLength, user, userLength, password, passwordLength, true);
}

// Ends the link but not the handle, which stays allocated until SQLFreeHandle. release calls
// disconnect once more there, so disconnect has to cope with a connection already closed.
STANDIN_EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle)
{
    return guarded(connectionOf(handle), [](OdbcConnection &c) { return c.disconnect(); });
}

// value is either an integer stored in the pointer or the address of a text, depending on the
// attribute. length and the encoding flag matter for the texts, so both are handed on and the
// connection decides.
STANDIN_EXPORT SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                                   SQLINTEGER length)
{
    return guarded(connectionOf(handle),
                   [&](OdbcConnection &c) { return c.setAttribute(attribute, value, length, false); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                                    SQLINTEGER length)
{
    return guarded(connectionOf(handle),
                   [&](OdbcConnection &c) { return c.setAttribute(attribute, value, length, true); });
}

// The connection needs the encoding flag because some attributes are texts, such as the current
// catalogue; for integer attributes both forms should behave alike.
STANDIN_EXPORT SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                                   SQLINTEGER bufferLength, SQLINTEGER *length)
{
    return guarded(connectionOf(handle), [&](OdbcConnection &c) {
        return c.getAttribute(attribute, value, bufferLength, length, false);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                                    SQLINTEGER bufferLength, SQLINTEGER *length)
{
    return guarded(connectionOf(handle), [&](OdbcConnection &c) {
        return c.getAttribute(attribute, value, bufferLength, length, true);
    });
}

// Answers may be texts or numbers depending on type, hence the separate W form; value must point
// to storage of the kind that type calls for.
STANDIN_EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                                            SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    return guarded(connectionOf(handle),
                   [&](OdbcConnection &c) { return c.getInfo(type, value, bufferLength, length, false); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                                             SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    return guarded(connectionOf(handle),
                   [&](OdbcConnection &c) { return c.getInfo(type, value, bufferLength, length, true); });
}

// The handle type selects the scope: an environment handle goes to the environment's
// endTransactions, a connection handle to that one connection. A statement handle is refused even
// when it is valid, because a transaction belongs to the connection.
STANDIN_EXPORT SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion)
{
    if (type == SQL_HANDLE_ENV)
        return guarded(environmentOf(handle),
                       [&](OdbcEnvironment &e) { return e.endTransactions(completion); });
    if (type == SQL_HANDLE_DBC)
        return guarded(connectionOf(handle), [&](OdbcConnection &c) { return c.endTransaction(completion); });
    return SQL_INVALID_HANDLE;
}

// The length is an SQLINTEGER here, unlike the SQLSMALLINT lengths of names, since statement text
// may be longer than 32767 characters.
STANDIN_EXPORT SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR *sql, SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.prepare(OdbcText::read(sql, length, false)); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR *sql, SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.prepare(OdbcText::read(sql, length, true)); });
}

// Runs the text given to an earlier SQLPrepare on the same handle. Only the diagnostics are
// cleared in between, not the statement's prepared state.
STANDIN_EXPORT SQLRETURN SQL_API SQLExecute(SQLHSTMT handle)
{
    return guarded(statementOf(handle), [](OdbcStatement &s) { return s.execute(); });
}

// Joins preparing and executing in one call on the statement; the SQL is converted inside guarded,
// so a failed conversion ends as a record and nothing is executed.
STANDIN_EXPORT SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR *sql, SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.executeDirect(OdbcText::read(sql, length, false)); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR *sql, SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.executeDirect(OdbcText::read(sql, length, true)); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT *count)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.numResultColumns(count); });
}

// The flag at the end concerns the column name only; type, size, digits and nullable are plain
// numbers and the same in both forms.
STANDIN_EXPORT SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR *name,
                                                SQLSMALLINT bufferLength, SQLSMALLINT *nameLength,
                                                SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                                                SQLSMALLINT *nullable)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.describeColumn(column, name, bufferLength, nameLength, type, size, digits, nullable, false);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT column, SQLWCHAR *name,
                                                 SQLSMALLINT bufferLength, SQLSMALLINT *nameLength,
                                                 SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                                                 SQLSMALLINT *nullable)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.describeColumn(column, name, bufferLength, nameLength, type, size, digits, nullable, true);
    });
}

// Depending on field the answer goes to text or to number, so both outputs are handed over and an
// application may leave the unneeded one null.
STANDIN_EXPORT SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                                 SQLPOINTER text, SQLSMALLINT bufferLength,
                                                 SQLSMALLINT *length, SQLLEN *number)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.columnAttribute(column, field, text, bufferLength, length, number, false);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                                  SQLPOINTER text, SQLSMALLINT bufferLength,
                                                  SQLSMALLINT *length, SQLLEN *number)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.columnAttribute(column, field, text, bufferLength, length, number, true);
    });
}

// ODBC defers the use of these buffers: target and indicator are filled by later fetches, so they
// must stay valid until the column is unbound or the statement is freed.
STANDIN_EXPORT SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType,
                                            SQLPOINTER target, SQLLEN bufferLength, SQLLEN *indicator)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.bindColumn(column, cType, target, bufferLength, indicator);
    });
}

// value and indicator are deferred as well: they are read when the statement is executed, not now,
// so the application can change their contents between executions without binding again.
STANDIN_EXPORT SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT ioType,
                                                  SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                                  SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                                  SQLLEN *indicator)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.bindParameter(number, ioType, cType, sqlType, columnSize, digits, value, bufferLength,
                               indicator);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT *count)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.numParameters(count); });
}

// Needs no W form, since each output is a number.
STANDIN_EXPORT SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT *type,
                                                  SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.describeParameter(number, type, size, digits, nullable);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLFetch(SQLHSTMT handle)
{
    return guarded(statementOf(handle), [](OdbcStatement &s) { return s.fetch(); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        // The check comes before fetch, so a refused orientation does not move the cursor. The
        // offset parameter is unnamed because it has no meaning for SQL_FETCH_NEXT, after which
        // this function and SQLFetch do the same.
        if (orientation != SQL_FETCH_NEXT)
            return s.diagnostics().fail("HY106", "Fetch type out of range: the cursor is forward-only");
        return s.fetch();
    });
}

// The C type is chosen per call and the data are copied at once, in contrast to SQLBindCol, whose
// buffers wait for the next fetch.
STANDIN_EXPORT SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType,
                                            SQLPOINTER target, SQLLEN bufferLength, SQLLEN *indicator)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) {
        return s.getData(column, cType, target, bufferLength, indicator);
    });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN *count)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.rowCount(count); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle)
{
    return guarded(statementOf(handle), [](OdbcStatement &s) { return s.moreResults(); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option)
{
    // SQL_DROP destroys the statement, so it takes the same path as SQLFreeHandle. It must not go
    // through guarded, which expects the handle to outlive the call. The other options keep the
    // handle and go to freeStatement.
    if (option == SQL_DROP)
        return release(SQL_HANDLE_STMT, handle);
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.freeStatement(option); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle)
{
    return guarded(statementOf(handle), [](OdbcStatement &s) { return s.closeCursor(true); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLCancel(SQLHSTMT handle)
{
    // No diagnostics are touched: the statement's own thread may be reading them.
    OdbcStatement *statement = statementOf(handle);
    // Without guarded the null test has to be made here, and no exception is turned into a record,
    // so cancel must not throw. It may also run while another thread is inside a call on the same
    // statement.
    return statement ? statement->cancel() : SQL_INVALID_HANDLE;
}

STANDIN_EXPORT SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                                SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.setAttribute(attribute, value, length); });
}

// Identical to the A form: the statement's setAttribute takes no encoding flag, because the
// standard statement attributes are numbers or pointers and not texts.
STANDIN_EXPORT SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                                 SQLINTEGER length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.setAttribute(attribute, value, length); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                                SQLINTEGER bufferLength, SQLINTEGER *length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.getAttribute(attribute, value, bufferLength, length); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                                 SQLINTEGER bufferLength, SQLINTEGER *length)
{
    return guarded(statementOf(handle),
                   [&](OdbcStatement &s) { return s.getAttribute(attribute, value, bufferLength, length); });
}

// Can be called repeatedly with rising numbers until SQL_NO_DATA; it leaves the records in place,
// as does SQLGetDiagField.
STANDIN_EXPORT SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                               SQLCHAR *state, SQLINTEGER *native, SQLCHAR *message,
                                               SQLSMALLINT bufferLength, SQLSMALLINT *textLength)
{
    return diagnosticRecord(type, handle, number, state, native, message, bufferLength, textLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                                SQLWCHAR *state, SQLINTEGER *native, SQLWCHAR *message,
                                                SQLSMALLINT bufferLength, SQLSMALLINT *textLength)
{
    return diagnosticRecord(type, handle, number, state, native, message, bufferLength, textLength, true);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                                 SQLSMALLINT field, SQLPOINTER value,
                                                 SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    return diagnosticField(type, handle, number, field, value, bufferLength, length, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                                  SQLSMALLINT field, SQLPOINTER value,
                                                  SQLSMALLINT bufferLength, SQLSMALLINT *length)
{
    return diagnosticField(type, handle, number, field, value, bufferLength, length, true);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function,
                                                 SQLUSMALLINT *supported)
{
    // The connection only has to be a valid handle; it need not be connected, and the answer does
    // not depend on it.
    return guarded(connectionOf(handle), [&](OdbcConnection &) {
        // The room needed behind supported depends on function: one element for a single function,
        // but a whole array for SQL_API_ALL_FUNCTIONS or SQL_API_ODBC3_ALL_FUNCTIONS.
        OdbcFunctionList::answer(function, supported);
        return SQL_SUCCESS;
    });
}

// types is a list of table types in one text, such as TABLE,VIEW, and is handed on whole, without
// being split here.
STANDIN_EXPORT SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR *catalog, SQLSMALLINT catalogLength,
                                           SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *table,
                                           SQLSMALLINT tableLength, SQLCHAR *types, SQLSMALLINT typesLength)
{
    return tables(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, types,
                  typesLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLTablesW(SQLHSTMT handle, SQLWCHAR *catalog, SQLSMALLINT catalogLength,
                                            SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *table,
                                            SQLSMALLINT tableLength, SQLWCHAR *types, SQLSMALLINT typesLength)
{
    return tables(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, types,
                  typesLength, true);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR *catalog, SQLSMALLINT catalogLength,
                                            SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *table,
                                            SQLSMALLINT tableLength, SQLCHAR *column,
                                            SQLSMALLINT columnLength)
{
    return columns(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                   columnLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLColumnsW(SQLHSTMT handle, SQLWCHAR *catalog, SQLSMALLINT catalogLength,
                                             SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *table,
                                             SQLSMALLINT tableLength, SQLWCHAR *column,
                                             SQLSMALLINT columnLength)
{
    return columns(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, column,
                   columnLength, true);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR *catalog, SQLSMALLINT catalogLength,
                                                SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *table,
                                                SQLSMALLINT tableLength)
{
    return primaryKeys(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR *catalog,
                                                 SQLSMALLINT catalogLength, SQLWCHAR *schema,
                                                 SQLSMALLINT schemaLength, SQLWCHAR *table,
                                                 SQLSMALLINT tableLength)
{
    return primaryKeys(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, true);
}

// The last parameter, by which an application chooses between quick and exact statistics, is
// unnamed and has no effect.
STANDIN_EXPORT SQLRETURN SQL_API SQLStatistics(SQLHSTMT handle, SQLCHAR *catalog, SQLSMALLINT catalogLength,
                                               SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *table,
                                               SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT)
{
    return statistics(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, unique,
                      false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT handle, SQLWCHAR *catalog, SQLSMALLINT catalogLength,
                                                SQLWCHAR *schema, SQLSMALLINT schemaLength, SQLWCHAR *table,
                                                SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT)
{
    return statistics(handle, catalog, catalogLength, schema, schemaLength, table, tableLength, unique, true);
}

// The scope and nullable parameters are unnamed and have no effect: whatever the application asks
// for there, the result depends on identifierType and the three names.
STANDIN_EXPORT SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT identifierType,
                                                   SQLCHAR *catalog, SQLSMALLINT catalogLength,
                                                   SQLCHAR *schema, SQLSMALLINT schemaLength, SQLCHAR *table,
                                                   SQLSMALLINT tableLength, SQLUSMALLINT, SQLUSMALLINT)
{
    return specialColumns(handle, identifierType, catalog, catalogLength, schema, schemaLength, table,
                          tableLength, false);
}

STANDIN_EXPORT SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT handle, SQLUSMALLINT identifierType,
                                                    SQLWCHAR *catalog, SQLSMALLINT catalogLength,
                                                    SQLWCHAR *schema, SQLSMALLINT schemaLength,
                                                    SQLWCHAR *table, SQLSMALLINT tableLength, SQLUSMALLINT,
                                                    SQLUSMALLINT)
{
    return specialColumns(handle, identifierType, catalog, catalogLength, schema, schemaLength, table,
                          tableLength, true);
}

// dataType is a number, so both forms make the same call; texts in the result set get their
// encoding later, from the C type used to fetch them.
STANDIN_EXPORT SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT dataType)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.typeInfo(dataType); });
}

STANDIN_EXPORT SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT dataType)
{
    return guarded(statementOf(handle), [&](OdbcStatement &s) { return s.typeInfo(dataType); });
}

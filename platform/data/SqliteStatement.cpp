/*
 * Compiles one SQL text, binds values to it and reads the resulting rows. The order is bind,
 * step() until it returns false, then reset() before binding again; the column readers need a
 * step() that has just returned true. Columns count from 0, unlike parameters. The connection is
 * borrowed for error messages, so it must stay open while the statement is in use.
 */
#include "platform/data/SqliteStatement.h"

#include "platform/data/DataError.h"

#include <sqlite3.h>

namespace {
// Call it straight after the failing call: sqlite3_errmsg describes the connection's most recent
// one. An interrupted call becomes Cancelled.
[[noreturn]] void fail(sqlite3 *db, int rc)
{
    throw DataError(QString::fromUtf8(sqlite3_errmsg(db)), {}, rc,
                    (rc & 0xff) == SQLITE_INTERRUPT ? DataError::Kind::Cancelled : DataError::Kind::Other);
}
} // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // No tail pointer is passed, so text after the first statement is ignored.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &statement, nullptr);
    m_statement.reset(statement);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // method returns. A null QString is bound as empty text; use bindNull() for NULL.
    const int rc = sqlite3_bind_text(m_statement.get(), index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, long long value)
{
    const int rc = sqlite3_bind_int64(m_statement.get(), index, value);
    // Fails for an index outside the statement's parameters, or while the statement is between
    // step() and reset().
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement.get(), index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc);
}

void SqliteStatement::execute()
{
    // Rows, if there are any, are discarded; stepping to the end is what completes the statement.
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    // Bound values survive a reset. The result is ignored because it only repeats a failure that
    // step() has already thrown.
    sqlite3_reset(m_statement.get());
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement.get());
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement.get(), column));
}

bool SqliteStatement::isNull(int column) const
{
    // Ask this before text() or integer(): their conversions can make the reported type
    // meaningless.
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), column));
    // Read after the text, so that it is the length of the UTF-8 form. The bytes last only until
    // the next step, reset or conversion, hence the copy into a QString; NULL gives a null
    // QString.
    const int size = sqlite3_column_bytes(m_statement.get(), column);
    return bytes ? QString::fromUtf8(bytes, size) : QString();
}

long long SqliteStatement::integer(int column) const
{
    // NULL reads as 0, so only isNull() tells the two apart.
    return sqlite3_column_int64(m_statement.get(), column);
}

/*
 * Opens a SQLite file, owns the connection and turns failing result codes into DataError. The
 * constructor sets up the handle that the other methods use, and prepare() lends it to a
 * SqliteStatement, which reports its own errors. createNew() first claims the file name on disk,
 * then goes through the same constructor to write the header.
 */
#include "platform/data/SqliteDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/SqliteStatement.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void SqliteDatabase::Closer::operator()(sqlite3 *db) const
{
    // The v2 close waits for statements not yet finalized, so a SqliteStatement may still be
    // destroyed after its database.
    sqlite3_close_v2(db);
}

SqliteDatabase::SqliteDatabase(const QString &fileName)
    : m_fileName(fileName)
{
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's lock around the connection, so two threads must not use one
    // object at the same time.
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db.reset(db); // closed on every path, also when the open failed
    if (rc != SQLITE_OK) {
        // db stays null when SQLite could not allocate a handle; the text then comes from the code
        // alone.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw DataError(QStringLiteral("Cannot open the database file %1: %2").arg(fileName, message), {},
                        rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // A locked file is retried for up to 5000 ms before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::createNew(const QString &fileName)
{
    // Made here first, exclusively: an existing file is never opened (and so never changed).
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        throw DataError(QStringLiteral("Cannot create the database file %1: %2")
                            .arg(fileName, QString::fromLocal8Bit(std::strerror(error))),
                        {}, error);
    }
    ::close(fd);
    // The file exists from here on. A failure removes it, or the next attempt would be refused by
    // O_EXCL; unwinding closes the connection before the unlink.
    try {
        SqliteDatabase database(fileName);
        // Setting the value, even to 0, makes SQLite write the first page; opening alone leaves
        // the file at zero bytes.
        database.executeBatch(QStringLiteral("PRAGMA user_version = 0"));
    } catch (...) {
        ::unlink(path.constData());
        throw;
    }
}

void SqliteDatabase::check(int resultCode, const QString &context) const
{
    if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE)
        return;
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    // Extended codes keep the primary code in the low byte: 266 (SQLITE_IOERR_READ) & 0xff is 10
    // (SQLITE_IOERR).
    const auto kind = (resultCode & 0xff) == SQLITE_INTERRUPT ? DataError::Kind::Cancelled : DataError::Kind::Other;
    throw DataError(message, {}, resultCode, kind);
}

void SqliteDatabase::executeBatch(const QString &sql)
{
    char *error = nullptr;
    // Execution stops at the first failing statement; earlier ones keep their effect unless the
    // batch opened a transaction.
    const int rc = sqlite3_exec(m_db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // The message belongs to SQLite's allocator and has been copied above, so it is freed
        // before the throw leaves.
        sqlite3_free(error);
        throw DataError(message, {}, rc);
    }
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    return SqliteStatement(m_db.get(), sql);
}

long long SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db.get());
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off from BEGIN until COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(m_db.get()) == 0;
}

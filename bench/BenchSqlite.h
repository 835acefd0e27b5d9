#pragma once

// SQLite for the benchmarks' own loops and set-up statements: handles that close themselves, and
// failures as std::runtime_error with SQLite's message.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

struct SqliteClose
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct SqliteFinalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;
using SqliteStatementHandle = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

[[noreturn]] inline void Fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

inline SqliteHandle OpenSqlite(const QString &path, int flags)
{
    sqlite3 *raw = nullptr;
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (result != SQLITE_OK)
        Fail(raw, "sqlite3_open_v2");
    return db;
}

#pragma once

#include <QString>

#include <memory>

struct sqlite3;
class SqliteStatement;

// An open SQLite database file (the SQLite C API under an owning handle). Every failure throws
// DataError with SQLite's own message and extended result code.
class SqliteDatabase
{
public:
    // Opens the file read-write, creating a missing file. Throws DataError when it cannot.
    explicit SqliteDatabase(const QString &fileName);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Creates a new, empty database file (with its header written, so that it is known as a
    // database). Throws DataError when the file exists already or cannot be made.
    static void createNew(const QString &fileName);

    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    [[nodiscard]] sqlite3 *handle() const { return m_db.get(); }

    // Runs one or more statements separated by ";" without results.
    void executeBatch(const QString &sql);
    [[nodiscard]] SqliteStatement prepare(const QString &sql);
    [[nodiscard]] long long lastInsertRowId() const;
    [[nodiscard]] bool inTransaction() const;

    // Throws DataError for a failed result code, with the database's current message.
    void check(int resultCode, const QString &context = {}) const;

private:
    struct Closer
    {
        void operator()(sqlite3 *db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    QString m_fileName;
};

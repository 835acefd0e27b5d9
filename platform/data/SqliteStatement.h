#pragma once

#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Parameters are bound by position from 1; step() moves to the next row.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    SqliteStatement(SqliteStatement &&) noexcept = default;
    SqliteStatement &operator=(SqliteStatement &&) noexcept = default;

    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bind(int index, long long value);
    SqliteStatement &bindNull(int index);

    // True while a row is available; throws DataError on failure.
    bool step();
    // Runs a statement that returns no rows.
    void execute();
    void reset();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] long long integer(int column) const;

private:
    struct Finalizer
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    sqlite3 *m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
};

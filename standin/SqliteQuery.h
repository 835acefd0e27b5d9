#pragma once

#include "standin/Personality.h"
#include "standin/StandinError.h"
#include "standin/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

// One prepared SQLite statement for the stand-in's own bookkeeping (users, options, events):
// bind, step, read, finalized on destruction. Failures throw StandinError.
class SqliteQuery
{
public:
    SqliteQuery(sqlite3 *db, std::string_view sql);
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery &) = delete;
    SqliteQuery &operator=(const SqliteQuery &) = delete;

    SqliteQuery &bind(int index, std::string_view text);
    SqliteQuery &bind(int index, std::int64_t number);
    SqliteQuery &bindBlob(int index, std::string_view bytes);
    SqliteQuery &bindNull(int index);

    // True while there is a row; false when the statement is done.
    bool step();
    // Steps to the end (for statements without rows).
    void run();

    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::string blob(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] bool isNull(int column) const;

    // Runs statements without results; throws on the first failure.
    static void execute(sqlite3 *db, std::string_view sql);
    // The first column of the first row as text, or nothing when there is no row or it is NULL.
    [[nodiscard]] static std::optional<std::string> scalar(sqlite3 *db, std::string_view sql);

    // The error for a failed SQLite call on db, worded and coded as the dialect's server would.
    [[nodiscard]] static StandinError error(sqlite3 *db, int resultCode,
                                            Dialect dialect = Dialect::SqlAnywhere);

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace standin

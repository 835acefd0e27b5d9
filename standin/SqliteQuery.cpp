/*
 * Wraps one prepared SQLite statement and turns SQLite's failures into StandinError. The
 * constructor compiles, the bind calls fill in parameters, step or run executes, the column
 * readers copy values out of the current row, and the destructor releases the statement. execute
 * and scalar are shortcuts for SQL without parameters. Failures of compiling and running go
 * through error, which reads the connection's latest error, so it must be called before anything
 * else uses that connection.
 */
#include "standin/SqliteQuery.h"

#include <sqlite3.h>

namespace standin {

namespace {

// The quoted name that SQLite's message ends with ("no such table: t" gives t).
std::string subject(const std::string &message, std::string_view prefix)
{
    std::string rest = message.substr(prefix.size());
    // The text here still begins with the separator: ": main.t" loses everything up to the colon
    // and then its blanks, leaving main.t.
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos) // "no such table: main.t"
        rest = rest.substr(colon + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.erase(rest.begin());
    return rest;
}

// Starting rfind at position 0 allows a match only at the very beginning, so the rest of the
// message is not searched.
bool startsWith(const std::string &text, std::string_view prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// Compiles only the first statement in the text. If this throws, the destructor does not run, but
// nothing leaks because SQLite sets the statement to null when compiling fails.
SqliteQuery::SqliteQuery(sqlite3 *db, std::string_view sql)
    : m_db(db)
{
    const int result =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (result != SQLITE_OK)
        throw error(db, result);
}

SqliteQuery::~SqliteQuery()
{
    sqlite3_finalize(m_statement);
}

// Parameter indexes start at 1, column numbers at 0. SQLite copies the text, so the caller's
// buffer may go away before step. Returning the query lets binds be chained.
SqliteQuery &SqliteQuery::bind(int index, std::string_view text)
{
    sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteQuery &SqliteQuery::bind(int index, std::int64_t number)
{
    sqlite3_bind_int64(m_statement, index, number);
    return *this;
}

SqliteQuery &SqliteQuery::bindBlob(int index, std::string_view bytes)
{
    sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteQuery &SqliteQuery::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

bool SqliteQuery::step()
{
    // Text holding nothing but blanks or comments compiles without an error to a null statement;
    // it counts as having no rows.
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw error(m_db, result);
}

// Steps to the end and drops any rows, since SQLite does the work of a statement during its steps.
void SqliteQuery::run()
{
    while (step()) {
    }
}

// The text is fetched before its length because the fetch may convert the value and change the
// length. NULL and an empty text look the same here; isNull tells them apart.
std::string SqliteQuery::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                 : std::string();
}

// SQLite returns a null pointer for an empty blob as well as for NULL, and both give an empty
// string.
std::string SqliteQuery::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                 : std::string();
}

std::int64_t SqliteQuery::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

// Ask this before reading the column: once text or integer has converted a value, SQLite no longer
// defines the type it reports.
bool SqliteQuery::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void SqliteQuery::execute(sqlite3 *db, std::string_view sql)
{
    // sqlite3_exec needs a terminating zero, which a string_view does not promise. It runs all
    // statements in the text and stops at the first failure; the effects of earlier ones are not
    // undone here.
    const std::string text(sql);
    const int result = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw error(db, result);
}

// Having no row and having a NULL in the first column both give nullopt. Rows after the first are
// not read.
std::optional<std::string> SqliteQuery::scalar(sqlite3 *db, std::string_view sql)
{
    SqliteQuery query(db, sql);
    if (!query.step() || query.isNull(0))
        return std::nullopt;
    return query.text(0);
}

// Uses the result code where it is specific enough and the wording of the message otherwise.
// Without a connection it falls back on SQLite's general text for the code.
StandinError SqliteQuery::error(sqlite3 *db, int resultCode, Dialect dialect)
{
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
    const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
    const bool anywhere = dialect == Dialect::SqlAnywhere;
    // The low byte is the primary code, so extended codes reach the same case: a NOT NULL failure
    // is 1299, and 1299 & 0xFF is 19, SQLITE_CONSTRAINT. The extended code then tells which
    // constraint failed.
    switch (resultCode & 0xFF) {
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_NOTNULL)
            return {"23000", anywhere ? -195 : 515, message};
        if (extended == SQLITE_CONSTRAINT_FOREIGNKEY)
            return {"23000", anywhere ? -194 : 547, message};
        return {"23000", anywhere ? -193 : 2627, message};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {"40001", anywhere ? -210 : 1205, "The database is locked by another connection: " + message};
    case SQLITE_READONLY:
        return {"HY000", anywhere ? -1 : 3906, message};
    case SQLITE_CANTOPEN:
        return {"08001", anywhere ? -82 : 4060, message};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return {"08001", anywhere ? -82 : 4060, "The file is not a database: " + message};
    case SQLITE_TOOBIG:
        return {"22001", anywhere ? -638 : 8152, message};
    case SQLITE_MISMATCH:
        return {"22018", anywhere ? -157 : 245, message};
    default:
        break;
    }
    // SQLite reports missing objects and bad syntax under one general code, so from here on the
    // English message decides. These tests depend on SQLite's wording.
    if (startsWith(message, "no such table")) {
        const std::string name = subject(message, "no such table");
        return anywhere ? StandinError("42S02", -141, "Table '" + name + "' not found")
                        : StandinError("42S02", 208, "Invalid object name '" + name + "'.");
    }
    if (startsWith(message, "no such column")) {
        const std::string name = subject(message, "no such column");
        return anywhere ? StandinError("42S22", -143, "Column '" + name + "' not found")
                        : StandinError("42S22", 207, "Invalid column name '" + name + "'.");
    }
    if (startsWith(message, "no such function")) {
        const std::string name = subject(message, "no such function");
        return anywhere
                   ? StandinError("42000", -265, "Procedure '" + name + "' not found")
                   : StandinError("42000", 195, "'" + name + "' is not a recognized built-in function name.");
    }
    if (startsWith(message, "no such trigger")) {
        const std::string name = subject(message, "no such trigger");
        return anywhere ? StandinError("42S02", -268, "Trigger '" + name + "' not found")
                        : StandinError("42S02", 3701, "Cannot drop the trigger '" + name + "'.");
    }
    // Searched for anywhere because the object's kind and name come first, as in "table t already
    // exists".
    if (message.find("already exists") != std::string::npos)
        return anywhere ? StandinError("42S01", -110, "Item already exists: " + message)
                        : StandinError("42S01", 2714, "There is already an object of that name: " + message);
    if (message.find("syntax error") != std::string::npos || startsWith(message, "near ") ||
        startsWith(message, "incomplete input") || startsWith(message, "unrecognized token"))
        return {"42000", anywhere ? -131 : 102, "Syntax error: " + message};
    // Whatever was not recognised keeps SQLite's own message under the general SQLSTATE.
    return {"HY000", anywhere ? -1 : 50000, message};
}

} // namespace standin

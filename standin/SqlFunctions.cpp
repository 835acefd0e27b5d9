/*
 * Adds the server functions to an SQLite connection as C callbacks. install registers them through
 * define, which hands SQLite the PropertySource as user data; when SQL calls a function, the
 * callback gets that source back with sourceOf, reads its arguments, and stores the answer in the
 * context. A StandinError thrown by a property lookup or by datediff is caught inside the
 * callback, because a C++ exception must not pass through SQLite's C code, and goes to both the
 * source and SQLite.
 */
#include "standin/SqlFunctions.h"

#include "standin/DateArithmetic.h"
#include "standin/DialectTranslator.h"
#include "standin/PropertySource.h"
#include "standin/SqlLexer.h"
#include "standin/SqliteQuery.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <ctime>

namespace standin {

namespace {

// The cast is right because define takes a PropertySource reference and passes exactly that
// address. Passing a pointer to a derived class instead could give a different address once it has
// gone through void.
PropertySource &sourceOf(sqlite3_context *context)
{
    return *static_cast<PropertySource *>(sqlite3_user_data(context));
}

// Fetches the text before the byte count, since fetching may convert the value to UTF-8 and the
// count must belong to the converted form. NULL becomes an empty string, so callers that treat
// NULL differently test the type first.
std::string argumentText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string();
}

void setResult(sqlite3_context *context, const Value &value)
{
    switch (value.type) {
    case Value::Type::Null:
        sqlite3_result_null(context);
        break;
    case Value::Type::Integer:
        sqlite3_result_int64(context, value.integer);
        break;
    case Value::Type::Real:
        sqlite3_result_double(context, value.real);
        break;
    case Value::Type::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; the value is
        // usually a temporary that dies with the callback.
        sqlite3_result_text(context, value.bytes.data(), static_cast<int>(value.bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    case Value::Type::Blob:
        sqlite3_result_blob(context, value.bytes.data(), static_cast<int>(value.bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
}

// SQLite's error result carries the message but not the SQLSTATE or the native code, so the whole
// error is also left with the source.
void fail(sqlite3_context *context, const StandinError &error)
{
    sourceOf(context).noteFunctionError(error);
    sqlite3_result_error(context, error.what(), -1);
}

// Calls one of the property source's lookups with the first argument.
template <Value (PropertySource::*Lookup)(std::string_view) const>
void lookup(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    // A NULL name gives NULL without asking the source. Further arguments are accepted but not
    // read, which is how the two-argument forms share this code.
    if (count < 1 || sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        setResult(context, (sourceOf(context).*Lookup)(argumentText(arguments[0])));
    } catch (const StandinError &error) {
        fail(context, error);
    }
}

void currentUser(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string user = sourceOf(context).currentUser();
    sqlite3_result_text(context, user.data(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
}

// Seconds and fraction come from one clock reading, so they cannot disagree when a second turns
// over between two calls. A format whose result does not fit the buffer gives an empty text.
std::string localNow(const char *format, bool milliseconds)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char buffer[64];
    std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    std::string text(buffer, length);
    if (milliseconds) {
        char fraction[24];
        // Cuts off rather than rounds, and pads to three digits: 7,900,000 nanoseconds become
        // ".007". Rounding could give 1000, which would need a carry into the seconds.
        std::snprintf(fraction, sizeof fraction, ".%03ld", now.tv_nsec / 1000000);
        text += fraction;
    }
    return text;
}

void now(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string text = localNow("%Y-%m-%d %H:%M:%S", true);
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void today(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string text = localNow("%Y-%m-%d", false);
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The arguments are the unit, the start and the end. A NULL date gives NULL; a text that does not
// parse as a date ends the query with SQLSTATE 22007.
void dateDiff(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[1]) == SQLITE_NULL || sqlite3_value_type(arguments[2]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        std::optional<DateArithmetic::Moment> moments[2];
        for (int i = 0; i < 2; ++i) {
            const std::string text = argumentText(arguments[i + 1]);
            moments[i] = DateArithmetic::parse(text);
            if (!moments[i])
                throw StandinError("22007", -157, "Cannot convert '" + text + "' to a timestamp");
        }
        sqlite3_result_int64(
            context, DateArithmetic::difference(argumentText(arguments[0]), *moments[0], *moments[1]));
    } catch (const StandinError &error) {
        fail(context, error);
    }
}

// "CREATE TRIGGER name {BEFORE | AFTER | INSTEAD OF} {INSERT | UPDATE | DELETE} ...": the event
// as 'I', 'U' or 'D', the time as 'B', 'A' or 'I'.
void triggerPart(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const std::string sql = argumentText(arguments[0]);
    const std::string part = argumentText(arguments[1]);
    std::string event;
    std::string time = "B"; // SQLite's default
    try {
        // Stops at the first event word, so statements in the trigger's body do not count: "CREATE
        // TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; END" gives time 'A' and event 'I'.
        // Quoted names are not words, so a trigger called "delete" does not end the search.
        for (const SqlToken &token : SqlLexer::tokenize(sql, Dialect::SqlAnywhere)) {
            if (token.isWord("AFTER"))
                time = "A";
            else if (token.isWord("INSTEAD"))
                time = "I";
            else if (token.isWord("INSERT") || token.isWord("UPDATE") || token.isWord("DELETE")) {
                event = std::string(
                    1, static_cast<char>(std::toupper(static_cast<unsigned char>(token.text[0]))));
                break;
            }
        }
    } catch (const StandinError &) {
        // A definition the lexer cannot read stays without event.
    }
    // A part other than "time" selects the event.
    const std::string &result = part == "time" ? time : event;
    sqlite3_result_text(context, result.data(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

// SQLite tells functions apart by name and argument count, so a name that takes one or two
// arguments is defined twice. The source is stored as a bare pointer with no destructor callback,
// so SQLite does not own it.
void define(sqlite3 *db, const char *name, int arguments, PropertySource &source,
            void (*function)(sqlite3_context *, int, sqlite3_value **), bool deterministic = false)
{
    // The deterministic flag lets SQLite reuse a result for equal arguments. It must stay off for
    // functions that read the clock or the session's state.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    const int result =
        sqlite3_create_function_v2(db, name, arguments, flags, &source, function, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw SqliteQuery::error(db, result);
}

} // namespace

void SqlFunctions::install(sqlite3 *db, PropertySource &source)
{
    define(db, "connection_property", 1, source, lookup<&PropertySource::connectionProperty>);
    define(db, "connection_property", 2, source, lookup<&PropertySource::connectionProperty>);
    define(db, "property", 1, source, lookup<&PropertySource::serverProperty>);
    define(db, "serverproperty", 1, source, lookup<&PropertySource::serverProperty>);
    define(db, "db_property", 1, source, lookup<&PropertySource::databaseProperty>);
    define(db, "db_property", 2, source, lookup<&PropertySource::databaseProperty>);
    define(db, "standin_global", 1, source, lookup<&PropertySource::globalVariable>);
    define(db, "current_user", 0, source, currentUser);
    define(db, "user_name", 0, source, currentUser);
    define(db, "suser_sname", 0, source, currentUser);
    define(db, "datediff", 3, source, dateDiff);
    define(db, "now", 0, source, now);
    define(db, "now", 1, source, now);
    define(db, "getdate", 0, source, now);
    define(db, "today", 0, source, today);
    define(db, "today", 1, source, today);
    // Depends on its two arguments alone, so it can be marked deterministic.
    define(db, "standin_trigger_part", 2, source, triggerPart, true);
}

} // namespace standin

/*
 * Builds two fixed tables of a million rows in an SQLite file or a PostgreSQL database, tells
 * whether an existing one is complete, and writes the statements and connection strings for
 * reading them. Each value is computed from the row number, so a rebuild gives the same rows. One
 * process-wide pointer selects the table: building, checking and the SELECT texts go through
 * Current(), so SetCurrent() has to come before them and stay the same between a build and its
 * check. SQLite gets "items" row by row from a prepared statement and "texts" from a single
 * INSERT; PostgreSQL computes both on the server.
 */
#include "bench/WorkbenchData.h"

#include "bench/BenchOdbc.h"
#include "bench/BenchSqlite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace WorkbenchData {

namespace {

// The order of the columns matters twice: Build() binds its ten values by position, and DataSet
// counts integers, then reals, then texts from the left.
constexpr char kCreate[] =
    "CREATE TABLE items(id INTEGER PRIMARY KEY, quantity INTEGER NOT NULL, customer INTEGER NOT NULL,"
    " created INTEGER NOT NULL, price REAL NOT NULL, weight REAL NOT NULL, ratio REAL NOT NULL,"
    " name VARCHAR(16) NOT NULL, code VARCHAR(8) NOT NULL, note VARCHAR(40))";

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db, sql);
}

// Letters from a seed: a short, varied text of the given length.
std::string Letters(qint64 seed, int length, bool capital)
{
    // Letter i lies (seed * 7 + i * 11) % 26 places after 'a'. Since 11 and 26 share no factor, 26
    // letters pass before one repeats. Seed 1, length 4 and capital give the offsets 7, 18, 3 and
    // 14, so "Hsdo". The seed must not be negative, or the remainder could fall below 'a'; length
    // 0 gives an empty text.
    std::string text(static_cast<std::size_t>(length), 'a');
    for (int i = 0; i < length; ++i)
        text[static_cast<std::size_t>(i)] =
            static_cast<char>((capital && i == 0 ? 'A' : 'a') + (seed * 7 + i * 11) % 26);
    return text;
}

// The text-heavy table, built by the same statement in SQLite and in PostgreSQL from a row number
// r (0 to 999,999): the reals computed in double precision from integers, the texts cut from one
// run of 62 characters.
constexpr char kTextsCreateSqlite[] =
    "CREATE TABLE texts(id INTEGER PRIMARY KEY, quantity INTEGER NOT NULL, created INTEGER NOT NULL,"
    " price REAL NOT NULL, weight REAL NOT NULL, ratio REAL NOT NULL, name TEXT NOT NULL,"
    " city TEXT NOT NULL, street TEXT NOT NULL, note TEXT)";
// Same columns in the same order as the SQLite table, because kTextsValues fills both by position.
constexpr char kTextsCreatePostgres[] =
    "CREATE TABLE texts(id bigint PRIMARY KEY, quantity bigint NOT NULL, created bigint NOT NULL,"
    " price double precision NOT NULL, weight double precision NOT NULL, ratio double precision NOT NULL,"
    " name varchar(40) NOT NULL, city varchar(40) NOT NULL, street varchar(40) NOT NULL, note varchar(40))";
// A macro rather than a constant, because only literals can be joined to their neighbours at
// compile time.
#define QUILLON_TEXTS_RUN "'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'"
// Both databases must accept this text: the casts to INTEGER are there because PostgreSQL's
// substr() takes no bigint. No text runs past the 62 characters: the furthest start is 31 and the
// greatest length 30. For r = 1 the row begins 2, 37, 1600000061, 0.97, 0.75, its name is 11
// characters from the second ("bcdefghijkl") and its city 13 from the eighth ("hijklmnopqrst").
constexpr char kTextsValues[] =
    "r + 1, r * 37 % 1000, 1600000000 + r * 61,"
    " CAST(r * 97 % 100000 AS DOUBLE PRECISION) / 100, CAST(r % 1000 AS DOUBLE PRECISION) * 0.25 + 0.5,"
    " CAST(r % 997 AS DOUBLE PRECISION) / 7,"
    " substr(" QUILLON_TEXTS_RUN ", 1 + CAST(r % 31 AS INTEGER), 10 + CAST(r % 21 AS INTEGER)),"
    " substr(" QUILLON_TEXTS_RUN ", 1 + CAST(r * 7 % 29 AS INTEGER), 10 + CAST(r * 3 % 21 AS INTEGER)),"
    " substr(" QUILLON_TEXTS_RUN ", 1 + CAST(r * 13 % 23 AS INTEGER), 10 + CAST(r * 5 % 21 AS INTEGER)),"
    " CASE WHEN r % 4 = 0 THEN NULL ELSE"
    "  substr(" QUILLON_TEXTS_RUN
    ", 1 + CAST(r * 17 % 19 AS INTEGER), 10 + CAST(r * 11 % 21 AS INTEGER)) END";
#undef QUILLON_TEXTS_RUN

const DataSet *g_current = nullptr;

} // namespace

// A single object for the whole run, which matters because the data set is recognised by its
// address. The counts 4 and 3 leave the last three of the ten columns as texts.
const DataSet &Items()
{
    static const DataSet items{"items",
                               "id, quantity, customer, created, price, weight, ratio, name, code, note",
                               4,
                               3,
                               "workbench-load-v1.sqlite",
                               "10 columns (4 integer, 3 real, 3 short texts, one nullable)"};
    return items;
}

const DataSet &Texts()
{
    static const DataSet texts{
        "texts",
        "id, quantity, created, price, weight, ratio, name, city, street, note",
        3,
        3,
        "workbench-texts-v1.sqlite",
        "10 columns, text-heavy (3 integer, 3 real, 4 texts of 10 to 30 characters, one "
        "nullable)"};
    return texts;
}

// The comparison is exact, upper and lower case included.
const DataSet *DataSetNamed(const QString &name)
{
    for (const DataSet *data : {&Items(), &Texts()})
        if (name == QLatin1String(data->name))
            return data;
    return nullptr;
}

const DataSet &Current()
{
    return g_current ? *g_current : Items();
}

// Keeps the address, not a copy. Pass the object that Items() or Texts() returns: a copy of
// Texts() would not compare equal by address, and Build() would then make "items".
void SetCurrent(const DataSet &data)
{
    g_current = &data;
}

QString SelectSql(qint64 rows)
{
    return QStringLiteral("SELECT %1 FROM %2 LIMIT %3")
        .arg(QLatin1String(Current().columns), QLatin1String(Current().name))
        .arg(rows);
}

QString OdbcConnectionString(const QString &path)
{
    return QStringLiteral("DRIVER={SQLite3};DATABASE=%1;StepAPI=1").arg(path);
}

// Starts from no file at all, so CREATE TABLE cannot meet an older table. A build that stops early
// can leave a partial file, which is what IsComplete() is for.
void Build(const QString &path)
{
    QFile::remove(path);
    SqliteHandle db = OpenSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // No rollback journal and no waiting for the disk: faster for a file that can be built again,
    // at the price of losing it in a crash.
    Exec(db.get(), "PRAGMA journal_mode=OFF");
    Exec(db.get(), "PRAGMA synchronous=OFF");
    if (&Current() == &Texts()) {
        static_assert(kTableRows == 1'000'000, "the INSERT makes 1,000,000 rows");
        Exec(db.get(), kTextsCreateSqlite);
        // The recursion starts at 0 and adds a row while r is below 999999, so r runs from 0 to
        // 999999. As one statement it is one transaction and needs no BEGIN.
        const QByteArray insert = QByteArray("WITH RECURSIVE s(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM s"
                                             " WHERE r < 999999) INSERT INTO texts SELECT ") +
                                  kTextsValues + " FROM s";
        Exec(db.get(), insert.constData());
        return;
    }
    Exec(db.get(), kCreate);
    // One transaction around all the rows; otherwise every INSERT would be committed by itself.
    Exec(db.get(), "BEGIN");
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "INSERT INTO items VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &raw, nullptr) !=
        SQLITE_OK)
        Fail(db.get(), "prepare INSERT");
    // Declared after the database handle and so destroyed before it: a statement has to be
    // finalized before its connection closes.
    const SqliteStatementHandle insert(raw);
    for (qint64 r = 0; r < kTableRows; ++r) {
        sqlite3_bind_int64(raw, 1, r + 1);
        sqlite3_bind_int64(raw, 2, r * 37 % 1000);
        // 7919 shares no factor with 100000, so the customers 1 to 100000 each occur ten times, in
        // scattered order. The product reaches about 7.9 billion, which needs the 64-bit row
        // number.
        sqlite3_bind_int64(raw, 3, r * 7919 % 100000 + 1);
        sqlite3_bind_int64(raw, 4, 1'600'000'000 + r * 61);
        sqlite3_bind_double(raw, 5, static_cast<double>(r * 97 % 100000) / 100);
        sqlite3_bind_double(raw, 6, static_cast<double>(r % 1000) * 0.25 + 0.5);
        sqlite3_bind_double(raw, 7, static_cast<double>(r % 997) / 7);
        // 4 to 12 letters, within the 16 the column declares.
        const std::string name = Letters(r, 4 + static_cast<int>(r % 9), true);
        sqlite3_bind_text(raw, 8, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        // The division is whole, so three rows in a row share their two letters. Row 5 has seed 1
        // and the number 105: "Hs-105".
        const std::string code = Letters(r / 3, 2, true) + "-" + std::to_string(100 + r % 900);
        sqlite3_bind_text(raw, 9, code.c_str(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
        // Null and empty text both occur and stay distinct: row 21 gets an empty note, row 84 a
        // null, because the test for four comes first.
        if (r % 4 == 0) {
            sqlite3_bind_null(raw, 10);
        } else {
            const std::string note = Letters(r * 3, static_cast<int>(r % 21), false); // "" when r % 21 == 0
            // SQLITE_TRANSIENT makes SQLite copy the text at once. That is needed here, as the
            // string is gone at the end of this block, before the statement is stepped.
            sqlite3_bind_text(raw, 10, note.c_str(), static_cast<int>(note.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(raw) != SQLITE_DONE)
            Fail(db.get(), "INSERT");
        // A statement must be reset before new values can be bound. Old bindings survive the
        // reset, so every round binds all ten.
        sqlite3_reset(raw);
    }
    Exec(db.get(), "COMMIT");
}

// The ids are inserted in rising order from 1, so the highest one equals kTableRows only if the
// last row got in. The rows between are not counted.
bool IsComplete(const QString &path)
{
    if (!QFile::exists(path))
        return false;
    try {
        SqliteHandle db = OpenSqlite(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt *raw = nullptr;
        const std::string sql = std::string("SELECT max(id) FROM ") + Current().name;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return false;
        const SqliteStatementHandle statement(raw);
        // On an empty table max() still returns a row, holding null; that reads as 0 and counts as
        // incomplete.
        return sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_int64(raw, 0) == kTableRows;
    } catch (const std::runtime_error &) {
        // A file that cannot be opened as a database is reported as incomplete, not as an error.
        return false;
    }
}

namespace {

// Set on the table as the last step of BuildPostgres(): a table without it is incomplete.
constexpr char kPostgresMarker[] = "quillon workbench-load-v1";
// Change the marker whenever the generated values change; a table made by the old formulas would
// otherwise still pass as complete.
constexpr char kPostgresTextsMarker[] = "quillon workbench-texts-v1";

// The table of Build() in PostgreSQL's types: bigint for the integers, double precision for the
// reals, varchar for the texts. The values come from the same expressions, evaluated by the server
// (integer division and modulo on bigint, the reals divided in double precision). Letters(seed,
// length, capital) depends on the seed only through seed * 7 % 26: "runs" holds the 21 letters
// for each of the 26 offsets, and a text is a prefix of one of them.
constexpr const char *kPostgresBuild[] = {
    "DROP TABLE IF EXISTS items",
    "CREATE TABLE items(id bigint PRIMARY KEY, quantity bigint NOT NULL, customer bigint NOT NULL,"
    " created bigint NOT NULL, price double precision NOT NULL, weight double precision NOT NULL,"
    " ratio double precision NOT NULL, name varchar(16) NOT NULL, code varchar(8) NOT NULL,"
    " note varchar(40))",
    "INSERT INTO items"
    " WITH letters AS ("
    "  SELECT array_agg(run ORDER BY k) AS runs FROM ("
    "   SELECT k, string_agg(chr(97 + (k + i * 11) % 26), '' ORDER BY i) AS run"
    "   FROM generate_series(0, 25) AS k, generate_series(0, 20) AS i GROUP BY k) AS t)"
    " SELECT r + 1, r * 37 % 1000, r * 7919 % 100000 + 1, 1600000000 + r * 61,"
    "  (r * 97 % 100000)::float8 / 100, (r % 1000)::float8 * 0.25 + 0.5, (r % 997)::float8 / 7,"
    "  upper(left(runs[r * 7 % 26 + 1], 1)) || substr(runs[r * 7 % 26 + 1], 2, 3 + (r % 9)::int),"
    "  upper(left(runs[r / 3 * 7 % 26 + 1], 1)) || substr(runs[r / 3 * 7 % 26 + 1], 2, 1)"
    "   || '-' || (100 + r % 900),"
    "  CASE WHEN r % 4 = 0 THEN NULL ELSE left(runs[r * 21 % 26 + 1], (r % 21)::int) END"
    " FROM letters, generate_series(0::bigint, 999999) AS r",
    // Hint bits and the visibility map set now, so that the first measured scan does not write
    // them; statistics for the planner.
    "VACUUM (FREEZE, ANALYZE) items",
};

// psqlODBC with no cursor attributes: for the statements that build and check the table.
QString PostgresPlainConnectionString(const QString &attributes)
{
    return QStringLiteral("DRIVER={%1};%2").arg(QLatin1String(kPostgresDriver), attributes);
}

} // namespace

QString PostgresSelectSql(qint64 rows)
{
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY id LIMIT %3")
        .arg(QLatin1String(Current().columns), QLatin1String(Current().name))
        .arg(rows);
}

QString PostgresCursorAttributes()
{
    // What the data-access layer adds for psqlODBC when the user sets nothing.
    return QStringLiteral("UseDeclareFetch=1;Fetch=10000");
}

QString PostgresConnectionString(const QString &attributes)
{
    return QStringLiteral("DRIVER={%1};%2;%3")
        .arg(QLatin1String(kPostgresDriver), PostgresCursorAttributes(), attributes);
}

void BuildPostgres(const QString &attributes)
{
    static_assert(kTableRows == 1'000'000, "the INSERT of kPostgresBuild makes 1,000,000 rows");
    // The building connection leaves out the cursor attributes the measured stages use.
    const OdbcConnection connection(PostgresPlainConnectionString(attributes));
    if (&Current() == &Texts()) {
        connection.exec("DROP TABLE IF EXISTS texts");
        connection.exec(kTextsCreatePostgres);
        // The series includes both ends, giving 1,000,000 rows, and the cast makes r a bigint as
        // the shared expressions expect.
        const QByteArray insert = QByteArray("INSERT INTO texts SELECT ") + kTextsValues +
                                  " FROM generate_series(0::bigint, 999999) AS r";
        connection.exec(insert.constData());
        // PostgreSQL refuses VACUUM inside a transaction block, so the connection has to commit
        // each statement by itself, as ODBC does by default.
        connection.exec("VACUUM (FREEZE, ANALYZE) texts");
        connection.exec((QByteArray("COMMENT ON TABLE texts IS '") + kPostgresTextsMarker + "'").constData());
        return;
    }
    // The statements depend on their order: drop, create, fill, vacuum. Dropping the table also
    // drops its old marker, so an interrupted rebuild cannot pass for the earlier complete one.
    for (const char *sql : kPostgresBuild)
        connection.exec(sql);
    const QByteArray comment = QByteArray("COMMENT ON TABLE items IS '") + kPostgresMarker + "'";
    connection.exec(comment.constData());
}

bool IsPostgresComplete(const QString &attributes)
{
    const OdbcConnection connection(PostgresPlainConnectionString(attributes));
    const bool texts = &Current() == &Texts();
    const std::string table = Current().name;
    // to_regclass() gives null for a table that does not exist, where naming it directly would be
    // an error. The marker is therefore tested before the count, which needs the table to be
    // there.
    if (connection.scalar(("SELECT obj_description(to_regclass('" + table + "'), 'pg_class')").c_str()) !=
        QLatin1String(texts ? kPostgresTextsMarker : kPostgresMarker))
        return false;
    return connection.scalar(("SELECT count(*) FROM " + table).c_str()) == QString::number(kTableRows);
}

// The server is asked for its own version; the driver's comes from the ODBC connection
// information.
QString PostgresVersions(const QString &attributes)
{
    const OdbcConnection connection(PostgresPlainConnectionString(attributes));
    return QStringLiteral("PostgreSQL %1, psqlODBC %2")
        .arg(connection.scalar("SHOW server_version"), connection.info(SQL_DRIVER_VER));
}

} // namespace WorkbenchData

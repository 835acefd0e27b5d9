#pragma once

#include <QString>

// The tables the stages read, 1,000,000 rows of ten columns each, integers first, then reals, then
// texts, the last text null in every fourth row:
// - "items": four integers, three reals, three short texts (7.4 bytes of cell data a cell);
// - "texts", text-heavy: three integers, three reals, four texts of 10 to 30 characters (12.3 bytes
//   a cell).
namespace WorkbenchData {

constexpr qint64 kTableRows = 1'000'000;
constexpr int kColumns = 10;

struct DataSet
{
    const char *name;     // the table's name, and the data set's on the command line
    const char *columns;  // the SELECT list
    int integers;         // the first columns
    int reals;            // the next ones; the rest are texts
    const char *file;     // the SQLite file, in the data folder
    const char *describe; // for the table's heading
};
[[nodiscard]] const DataSet &Items();
[[nodiscard]] const DataSet &Texts();
// Null for a name that is neither.
[[nodiscard]] const DataSet *DataSetNamed(const QString &name);
// The data set this process's stages read (Items() until set).
[[nodiscard]] const DataSet &Current();
void SetCurrent(const DataSet &data);

// The statement every stage runs, with LIMIT rows.
[[nodiscard]] QString SelectSql(qint64 rows);
// Creates the table in a new file at path (any file there is replaced). Throws std::runtime_error.
void Build(const QString &path);
// True when path holds a complete table built by Build().
[[nodiscard]] bool IsComplete(const QString &path);
// The ODBC connection string of the SQLite ODBC driver for the file, with the driver stepping
// through the result rather than buffering all of it at execute (the driver does so only with
// autocommit on).
[[nodiscard]] QString OdbcConnectionString(const QString &path);

// The same table in a PostgreSQL database, reached through psqlODBC with the ODBC attributes the
// caller gives (server, port, database, user, password: "Servername=...;Port=...;...").

// The ODBC driver name of psqlODBC as Debian's odbc-postgresql registers it.
inline constexpr char kPostgresDriver[] = "PostgreSQL Unicode";
// SelectSql's statement in the order of id: a PostgreSQL table scan has no defined order (a
// synchronized scan starts where another scan of the table is), so LIMIT alone could give other rows.
[[nodiscard]] QString PostgresSelectSql(qint64 rows);
// The psqlODBC attributes every PostgreSQL stage adds in front of the caller's (which therefore
// win where they name the same one): rows come from a cursor, a block of them per FETCH, instead of
// the whole result at execute.
[[nodiscard]] QString PostgresCursorAttributes();
// The ODBC connection string of the stages: the driver, PostgresCursorAttributes(), attributes.
[[nodiscard]] QString PostgresConnectionString(const QString &attributes);
// Creates the table with the values of Build() in the database (a table "items" there is
// replaced). Throws std::runtime_error; a build that stops halfway leaves a table that
// IsPostgresComplete() rejects.
void BuildPostgres(const QString &attributes);
// True when the database holds a complete table built by BuildPostgres(). Throws
// std::runtime_error when the server cannot be reached.
[[nodiscard]] bool IsPostgresComplete(const QString &attributes);
// "PostgreSQL <server version>, psqlODBC <driver version>". Throws std::runtime_error.
[[nodiscard]] QString PostgresVersions(const QString &attributes);

} // namespace WorkbenchData

#pragma once

// The measured stages of WorkbenchLoad_bench. Each stage runs in a process of its own, so that its
// peak resident memory is its own; the parent process starts one child per stage and size.

#include <QList>
#include <QPair>
#include <QString>

// The table every stage reads: 1,000,000 rows of four integers, three reals and three short texts,
// the last of which is null in every fourth row.
namespace WorkbenchData {

constexpr qint64 kTableRows = 1'000'000;
constexpr int kColumns = 10;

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

// What a stage reports: name=value lines, printed on standard output by the child.
using StageReport = QList<QPair<QString, QString>>;

struct StageRequest
{
    QString stage;
    QString database; // the SQLite file; for the PostgreSQL stages ("...-pg") the ODBC attributes
    qint64 rows = 0;
    int repetitions = 1; // the reported time is the fastest of them
};

// Runs one stage in this process, which must have a QApplication (the grid stages show a window).
// Always reports time_ms and maxrss_kb; other keys by stage. Throws std::exception on failure.
[[nodiscard]] StageReport RunStage(const StageRequest &request);

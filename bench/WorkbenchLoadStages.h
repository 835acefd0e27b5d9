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

} // namespace WorkbenchData

// What a stage reports: name=value lines, printed on standard output by the child.
using StageReport = QList<QPair<QString, QString>>;

struct StageRequest
{
    QString stage;
    QString database;
    qint64 rows = 0;
    int repetitions = 1; // the reported time is the fastest of them
};

// Runs one stage in this process, which must have a QApplication (the grid stages show a window).
// Always reports time_ms and maxrss_kb; other keys by stage. Throws std::exception on failure.
[[nodiscard]] StageReport RunStage(const StageRequest &request);

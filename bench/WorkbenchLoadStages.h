#pragma once

// The measured stages of WorkbenchLoad_bench. Each stage runs in a process of its own, so that its
// peak resident memory is its own; the parent process starts one child per stage and size.

#include "bench/WorkbenchData.h"

#include <QList>
#include <QPair>
#include <QString>

// What a stage reports: name=value lines, printed on standard output by the child.
using StageReport = QList<QPair<QString, QString>>;

struct StageRequest
{
    QString stage;
    QString database; // the SQLite file; for the PostgreSQL stages ("...-pg") the ODBC attributes
    qint64 rows = 0;
    int repetitions = 1; // reported: the fastest of them (time_ms) and their median (median_ms)
};

// Runs one stage in this process, which must have a QApplication (the grid stages show a window).
// Always reports time_ms, median_ms and maxrss_kb; other keys by stage. Throws std::exception on
// failure. "libpq-pg" (PostgreSQL's own client library in single-row mode) is there only when the
// bench was built with libpq (HasLibpq()).
[[nodiscard]] bool HasLibpq();
[[nodiscard]] StageReport RunStage(const StageRequest &request);

// The middle of some times (the mean of the two middle ones for an even count); 0 for none.
[[nodiscard]] double Median(QList<double> times);

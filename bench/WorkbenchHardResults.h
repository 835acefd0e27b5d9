#pragma once

// The stages of WorkbenchLoad_bench that are hard on the results grid for their shape rather than
// their length: a result of 1,000 columns, and results with one cell of 5 MiB (a text of many
// lines, a BLOB). Each opens its result in a results grid frame on a window, in grid mode as the
// main window shows it, and reports how long the first screen took and the longest time the
// window's event loop did not run.

#include "bench/WorkbenchLoadStages.h"

#include <QString>
#include <QStringList>

namespace HardResults {

// The stage names, in the order the table shows them.
[[nodiscard]] const QStringList &Stages();
// A label for the table ("1,000 columns x 1,000 rows", ...).
[[nodiscard]] QString Label(const QString &stage);
[[nodiscard]] bool IsStage(const QString &stage);
// Runs one stage in this process (which must have a QApplication): the statement needs no table,
// request.database is only the SQLite file the connection opens. Reports time_ms (open to the
// first painted screen of rows, fastest run), open_ms, build_ms, longest_gap_ms (the longest time
// between two passes of the event loop from the end of Query::open to the first screen) and
// maxrss_kb. Throws std::exception on failure.
[[nodiscard]] StageReport RunStage(const StageRequest &request);

} // namespace HardResults

/*
 * Times how long the program's grid takes to show results that are hard on it: a thousand columns,
 * or one cell of 5 MiB. The rows come from recursive queries, so no table has to exist. RunStage()
 * picks the statement, opens the connection, shows one frame and waits for its first paint, then
 * lets RunOnce() open, build and display the result once per repetition. A counter of paint events
 * on the grid's viewport tells both of them when something has been drawn. The fastest run is
 * reported, together with the longest pause found in any run.
 */
#include "bench/WorkbenchHardResults.h"

#include "grid/FrameQGrid.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace HardResults {

namespace {

constexpr int kWideColumns = 1000;
constexpr int kWideRows = 1000;
constexpr int kHugeCellBytes = 5 * 1024 * 1024;
constexpr int kHugeCellRows = 100;

// The names are matched exactly; a new stage has to be added to Stages(), Label() and RunStage()
// alike.
const QString kWide = QStringLiteral("grid-wide");
const QString kHugeText = QStringLiteral("grid-huge-text");
const QString kHugeBlob = QStringLiteral("grid-huge-blob");

// Rows 1..count, for statements that need no table.
QString Numbers(int count)
{
    // Ends in a space so that the SELECT can follow directly. A count of 3 gives the rows 1, 2 and
    // 3.
    return QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %1) ")
        .arg(count);
}

// 1,000 columns of integers, short texts and reals in turn.
QString WideSql()
{
    // Row 1 begins 1, 'value 2', 0.75. The 1,000 columns stay below SQLite's default limit of
    // 2,000.
    QStringList columns;
    for (int c = 0; c < kWideColumns; ++c) {
        switch (c % 3) {
        case 0:
            columns << QStringLiteral("i + %1 AS c%1").arg(c);
            break;
        case 1:
            columns << QStringLiteral("'value ' || (i + %1) AS c%1").arg(c);
            break;
        default:
            columns << QStringLiteral("(i + %1) * 0.25 AS c%1").arg(c);
            break;
        }
    }
    return Numbers(kWideRows) + QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM r");
}

// The first row's cell is 5 MiB: a text of 64-character lines, or random bytes; the other rows'
// cells are short.
QString HugeCellSql(bool blob)
{
    // hex(zeroblob(n)) is 2n zeros; every 64 of them become a line of 63 letters and a line feed.
    const QString line =
        QStringLiteral("The quick brown fox jumps over the lazy dog, then rests a while.").left(63);
    // For the text, zeroblob(2621440) becomes 5,242,880 zeros in hex; each 64 of them turn into
    // one line, which makes 81,920 lines and keeps the length at exactly 5 MiB. The blob's bytes
    // are random, so they differ from run to run while the size does not.
    const QString huge =
        blob ? QStringLiteral("randomblob(%1)").arg(kHugeCellBytes)
             : QStringLiteral("replace(hex(zeroblob(%1)), hex(zeroblob(32)), '%2' || char(10))")
                   .arg(kHugeCellBytes / 2)
                   .arg(line);
    const QString small = blob ? QStringLiteral("randomblob(16)") : QStringLiteral("'row ' || i");
    return Numbers(kHugeCellRows) +
           QStringLiteral(
               "SELECT i AS id, CASE WHEN i = 1 THEN %1 ELSE %2 END AS body, 'tail ' || i AS tail FROM r")
               .arg(huge, small);
}

double Milliseconds(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

QString Number(double value)
{
    return QString::number(value, 'f', 3);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    [[nodiscard]] int paints() const { return m_paints; }

protected:
    // Sees each event before the widget does. Returning false passes it on; true would swallow the
    // paint and leave the grid undrawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int m_paints = 0;
};

// The total includes the open and build times; what remains is the wait until the rows are on
// screen.
struct Times
{
    double totalMs = 0;
    double openMs = 0;
    double buildMs = 0;
    double longestGapMs = 0;
};

Times RunOnce(Connection &connection, TFrameQGrid &frame, const PaintCounter &paints, const QString &sql)
{
    Times times;
    Query query(&connection);
    query.setSql(sql);
    frame.SetDataSource(&query);
    DataGridTreeView *tree = frame.cxGridFrameQGrid->tree();
    // Paints from before this run must not count as this result being shown.
    const int paintsBefore = paints.paints();

    // A 1 ms timer fires on the first pass of the event loop after each millisecond: the longest
    // time between its ticks is the longest time the window could not repaint or take input.
    QElapsedTimer clock;
    double previous = 0;
    auto tick = [&](double now) {
        times.longestGapMs = std::max(times.longestGapMs, now - previous);
        previous = now;
    };
    QTimer passes;
    passes.setTimerType(Qt::PreciseTimer);
    passes.setInterval(1);
    QObject::connect(&passes, &QTimer::timeout, &passes, [&] { tick(Milliseconds(clock)); });

    clock.start();
    query.open();
    times.openMs = Milliseconds(clock);
    // Gaps are measured from the end of open(), so the time of the query itself is not counted as
    // one.
    previous = times.openMs;
    passes.start();
    frame.BuildColumns();
    times.buildMs = Milliseconds(clock) - times.openMs;
    // The timer cannot fire while BuildColumns() holds the thread, so its end is recorded by hand.
    // If opening ends at 40 ms and building at 190 ms, this records a gap of 150 ms.
    tick(Milliseconds(clock));
    QElapsedTimer limit;
    limit.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A paint alone could be of an empty grid, so there must also be a row under the top left
        // corner of the viewport.
        if (paints.paints() > paintsBefore && tree->indexAt(QPoint(1, 1)).isValid())
            break;
        if (limit.elapsed() > 120'000)
            throw std::runtime_error("the grid did not show its rows within 120 s");
    }
    times.totalMs = Milliseconds(clock);
    // Counts the stretch since the last tick, which may include the final paint.
    tick(times.totalMs);
    passes.stop();

    // The query lives on this function's stack, so the frame has to let go of it before returning.
    // The events left over are handled here, outside the measured time.
    frame.Clear();
    frame.SetDataSource(nullptr);
    QCoreApplication::processEvents();
    return times;
}

} // namespace

const QStringList &Stages()
{
    static const QStringList stages{kWide, kHugeText, kHugeBlob};
    return stages;
}

// The fixed English locale gives "1,000 columns x 1,000 rows" whatever the system's language.
QString Label(const QString &stage)
{
    const QLocale english(QLocale::English);
    if (stage == kWide)
        return QStringLiteral("%1 columns x %2 rows")
            .arg(english.toString(kWideColumns), english.toString(kWideRows));
    const QString size = QStringLiteral("%1 MiB").arg(kHugeCellBytes / (1024 * 1024));
    return stage == kHugeText ? QStringLiteral("a %1 text cell (lines of 64)").arg(size)
                              : QStringLiteral("a %1 BLOB cell").arg(size);
}

bool IsStage(const QString &stage)
{
    return Stages().contains(stage);
}

StageReport RunStage(const StageRequest &request)
{
    const QString sql = request.stage == kWide       ? WideSql()
                        : request.stage == kHugeText ? HugeCellSql(false)
                        : request.stage == kHugeBlob ? HugeCellSql(true)
                                                     : QString();
    if (sql.isEmpty())
        throw std::runtime_error("unknown stage " + request.stage.toStdString());

    Connection connection;
    connection.setDriverId(QStringLiteral("SQLite"));
    connection.params().add(QStringLiteral("Database"), request.database);
    connection.open();
    TFrameQGrid frame;
    frame.GridGridMode->setChecked(true);
    // setChecked() emits no triggered signal, so the action's handler is called directly.
    frame.GridGridModeExecute();
    frame.resize(1200, 800);
    frame.show();
    const PaintCounter paints(frame.cxGridFrameQGrid->tree()->viewport());
    QElapsedTimer limit;
    limit.start();
    // Lets the window's first appearance finish before any run is timed; after 5 s the runs start
    // anyway.
    while (paints.paints() == 0 && limit.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);

    Times best;
    // Infinity lets the first run become the best one.
    best.totalMs = std::numeric_limits<double>::infinity();
    double longestGap = 0;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        const Times times = RunOnce(connection, frame, paints, sql);
        // Kept apart from the best run: with totals of 300 and 250 ms and gaps of 120 and 90 ms,
        // longest_gap_ms is 90 and worst_gap_ms is 120.
        longestGap = std::max(longestGap, times.longestGapMs);
        if (times.totalMs < best.totalMs)
            best = times;
    }
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes and is the peak since the process started, so it covers
    // all repetitions together.
    getrusage(RUSAGE_SELF, &usage);
    return {{QStringLiteral("time_ms"), Number(best.totalMs)},
            {QStringLiteral("open_ms"), Number(best.openMs)},
            {QStringLiteral("build_ms"), Number(best.buildMs)},
            {QStringLiteral("longest_gap_ms"), Number(best.longestGapMs)},
            {QStringLiteral("worst_gap_ms"), Number(longestGap)},
            {QStringLiteral("maxrss_kb"), QString::number(usage.ru_maxrss)}};
}

} // namespace HardResults

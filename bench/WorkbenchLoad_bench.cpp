// Loading a query result, side by side: the bare SQLite and ODBC fetch loops (the limit), the
// data-access layer into a ResultSet, the results grid with grid mode off (every row) and on (the
// first screen), and the sqlite3 shell writing CSV, for 1,000 and 1,000,000 rows of ten columns;
// with --postgres also the same table in PostgreSQL through psqlODBC.
// Each stage runs in a child process of this program, so that its peak memory is its own.
// See bench/README.md for how to run it and what the lines compare.

#include "bench/WorkbenchHardResults.h"
#include "bench/WorkbenchLoadStages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

namespace {

// Below this many rows the fixed costs (the window's first layout and paint, starting the shell)
// outweigh the load itself: the load and memory goals are shown for information only.
constexpr qint64 kLoadGoalRows = 100'000;

// ---------------------------------------------------------------------------------------------
// Child: one stage

// Drops the offscreen platform's and QStandardPaths' notes that every child would print; passes
// everything else on to Qt's default handler.
QtMessageHandler g_defaultHandler = nullptr;

// The match is by substring and ignores the type, so a warning or critical message that happens to
// contain one of the two texts is dropped as well. The handler relies on g_defaultHandler being
// set, which StageMain does as it installs this function.
void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    g_defaultHandler(type, context, message);
}

// The child's half of the contract with RunChild: on success it prints the report as name=value
// lines on standard output and returns 0; on a std::exception it prints the reason on standard
// error and returns 1. Anything else written to standard output with a '=' in it would be taken
// for a figure by the parent.
int StageMain(int argc, char **argv)
{
    // Installed before QApplication is built, because the platform plugin and the standard paths
    // can print their notes during its construction.
    g_defaultHandler = qInstallMessageHandler(QuietHandler);
    // A full QApplication, unlike the parent's QCoreApplication, because widgets cannot exist
    // without one.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption stage(QStringLiteral("stage"), QString(), QStringLiteral("name"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("file"));
    const QCommandLineOption rows(QStringLiteral("rows"), QString(), QStringLiteral("n"),
                                  QStringLiteral("0"));
    const QCommandLineOption repetitions(QStringLiteral("repetitions"), QString(), QStringLiteral("n"),
                                         QStringLiteral("1"));
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("name"),
                                  QStringLiteral("items"));
    parser.addOptions({stage, database, rows, repetitions, data});
    parser.process(app);
    // RunChild passes the name of the parent's current data set, so the child selects the same one
    // before its stage starts. A name that DataSetNamed does not find leaves the child's current
    // set as it was.
    if (const WorkbenchData::DataSet *set = WorkbenchData::DataSetNamed(parser.value(data)))
        WorkbenchData::SetCurrent(*set);
    StageRequest request;
    request.stage = parser.value(stage);
    request.database = parser.value(database);
    // Text that is not a number becomes 0 here, which is also the row count that the idle
    // baselines are started with.
    request.rows = parser.value(rows).toLongLong();
    // toInt() gives 0 for unreadable text; the lower bound turns that, and negative numbers, into
    // one run.
    request.repetitions = std::max(1, parser.value(repetitions).toInt());
    try {
        // The whole report is collected before the first line is printed, so a stage that throws
        // leaves no half-written report from this function. The hard results have a runner of
        // their own; any other name goes to the general RunStage.
        const StageReport report =
            HardResults::IsStage(request.stage) ? HardResults::RunStage(request) : RunStage(request);
        QTextStream out(stdout);
        // Values are written without escaping, so they must not contain a line break, and a key
        // must not contain '='. A '=' inside a value is fine, since the parent splits at the first
        // one.
        for (const auto &[name, value] : report)
            out << name << '=' << value << '\n';
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "stage %s: %s\n", qPrintable(request.stage), error.what());
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Parent: every stage in a child, then the table

struct StageResult
{
    // Stays false when the child could not be started, ran out of time, crashed or returned a code
    // other than 0.
    bool ok = false;
    // The figures as text, by key. A key printed twice keeps its last value.
    QHash<QString, QString> values;

    // Gives nothing for a missing key, for text that is not a number, and for any key of a failed
    // child, even if that child printed the value before it failed. Callers can therefore test the
    // figure alone and need not look at ok first.
    [[nodiscard]] std::optional<double> number(const QString &key) const
    {
        bool valid = false;
        const double value = values.value(key).toDouble(&valid);
        return ok && valid ? std::optional<double>(value) : std::nullopt;
    }
};

// Blocks until the child has ended, so the measured processes run one after another and do not
// compete with each other for the machine. Failure is reported through StageResult::ok, not by an
// exception.
StageResult RunChild(const QString &stage, const QString &database, qint64 rows, int repetitions)
{
    std::fprintf(stderr, "  %s, %s, %lld rows...\n", qPrintable(stage), WorkbenchData::Current().name,
                 static_cast<long long>(rows));
    QProcess child;
    // The child is this same executable; the --stage argument is what makes main() take the
    // StageMain path.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--stage"), stage, QStringLiteral("--database"), database,
                        QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--repetitions"),
                        QString::number(repetitions), QStringLiteral("--data"),
                        QString::fromLatin1(WorkbenchData::Current().name)});
    // The child's standard error goes straight to the terminal, so its failure reason is seen at
    // once, while its standard output stays captured for parsing below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    StageResult result;
    // The limit is 15 minutes (900,000 ms) for the whole child, which for small loads covers all
    // its repetitions. waitForFinished() also returns false when the program could not be started,
    // so that case takes this path too.
    if (!child.waitForFinished(15 * 60 * 1000)) {
        child.kill();
        // Waits for the killed process to go, so that it no longer runs beside the next stage and
        // QProcess is not destroyed while its process is alive.
        child.waitForFinished();
        std::fprintf(stderr, "  %s did not finish\n", qPrintable(stage));
        return result;
    }
    // The exit code has a meaning only after a normal exit, so a crash has to be ruled out
    // separately.
    result.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // Splits at the first '=': "a=b=c" gives the key "a" and the value "b=c". Lines without
        // '=' or starting with it are skipped, which also drops the empty piece after the last
        // line break. trimmed() removes a carriage return left by text-mode output.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            result.values.insert(QString::fromUtf8(line.left(equals)),
                                 QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return result;
}

// Below kLoadGoalRows rows the runs share one child, so that all but the first find the process
// warm (the small loads are about the fixed costs of a warm program); the child reports the fastest
// run and the median. From kLoadGoalRows rows each run gets a fresh child (a result freed in the
// process leaves its memory in the malloc heap, and the next run's peak would include it), and the
// runs are interleaved: the first run of every stage, then the second of every stage, and so on, so
// that a slow spell of the machine falls on several stages rather than on all runs of one. The
// fastest run's figures count, with the median of the runs' times and the highest peak memory.
QHash<QString, StageResult> RunStages(const QStringList &stages,
                                      const std::function<QString(const QString &)> &source, qint64 rows,
                                      int repetitions)
{
    QHash<QString, StageResult> results;
    if (rows < kLoadGoalRows) {
        for (const QString &stage : stages)
            results.insert(stage, RunChild(stage, source(stage), rows, repetitions));
        return results;
    }
    QHash<QString, QList<StageResult>> runs;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (const QString &stage : stages) {
            // The first access creates the empty list. The reference stays usable because nothing
            // is added to the hash until the next stage's turn.
            QList<StageResult> &done = runs[stage];
            // A failure is therefore the last entry of its list. With three repetitions, a stage
            // that fails in its second run ends with two entries and is passed over in the third
            // round, while the other stages go on.
            if (!done.isEmpty() && !done.back().ok)
                continue; // failed once: its reason was printed
            done.append(RunChild(stage, source(stage), rows, 1));
        }
    }
    for (const QString &stage : stages) {
        const QList<StageResult> &done = runs[stage];
        StageResult best;
        QList<double> times;
        double peak = 0;
        double childrenPeak = 0;
        for (const StageResult &result : done) {
            // One failed run makes the whole stage count as failed: the failed result replaces the
            // best so far, and as its number() gives nothing, the table shows "failed" rather than
            // the time of an earlier good run.
            if (!result.ok) {
                best = result;
                break;
            }
            times << result.number(QStringLiteral("time_ms")).value_or(0);
            peak = std::max(peak, result.number(QStringLiteral("maxrss_kb")).value_or(0));
            childrenPeak =
                std::max(childrenPeak, result.number(QStringLiteral("children_maxrss_kb")).value_or(0));
            // The first good run is taken because best.ok starts as false; after that a run must
            // be strictly faster, so a tie keeps the earlier one. The whole result is copied, so
            // that open_ms, build_ms and the rest come from the same run as time_ms.
            if (!best.ok || result.number(QStringLiteral("time_ms")) < best.number(QStringLiteral("time_ms")))
                best = result;
        }
        if (best.ok) {
            // Each child ran once, so the median it reported is just its own time and is replaced
            // here. Runs of 900, 1000 and 1300 ms give time_ms 900 and median_ms 1000, and the
            // memory is the highest of the three even if the 1300 ms run had it.
            best.values.insert(QStringLiteral("median_ms"), QString::number(Median(times), 'f', 3));
            best.values.insert(QStringLiteral("maxrss_kb"), QString::number(peak));
            // The key is added only where the child reported it; otherwise a stage without a child
            // process would show a peak of 0 instead of no figure.
            if (best.values.contains(QStringLiteral("children_maxrss_kb")))
                best.values.insert(QStringLiteral("children_maxrss_kb"), QString::number(childrenPeak));
        }
        results.insert(stage, best);
    }
    return results;
}

// Reads the file once so that the first stage does not pay for the disk.
void WarmPageCache(const QString &path)
{
    // Failing to open the file is ignored: the measurement still works, the first reader merely
    // pays for the disk.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Blocks of 1 MiB, left uninitialized because read() overwrites them and the contents are
    // thrown away.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // read() returns 0 at the end of the file and -1 on an error, and both end the loop.
    while (file.read(buffer.data(), buffer.size()) > 0) {
    }
}

// One row of the results table. stage and bare are keys into the results of the current row count,
// baseline is a key into the idle results. A key that was not run yields a default StageResult,
// whose figures are empty, so the dependent columns print "-".
struct Line
{
    const char *label;
    QString stage;
    QString baseline;   // the idle stage whose peak memory is subtracted
    QString bare;       // the stage the time is compared with
    bool shell = false; // memory of the child's child (the sqlite3 process)
};

// The order here is both the order in which the stages run within a round and the order of the
// printed rows. The shell row names itself as baseline: that looks up the separate run with 0 rows
// in the idle results, not the measured one. A new row needs a stage name that RunStage knows,
// with an ending that fits its driver.
const QList<Line> &Lines()
{
    static const QList<Line> lines = {
        {"(a) SQLite  sqlite3_step loop", QStringLiteral("bare-sqlite"), QStringLiteral("idle-sqlite"),
         QStringLiteral("bare-sqlite")},
        {"(b) SQLite  Query::open + fetchAll", QStringLiteral("layer-sqlite"), QStringLiteral("idle-sqlite"),
         QStringLiteral("bare-sqlite")},
        {"(c) SQLite  grid mode off: full load", QStringLiteral("grid-full-sqlite"),
         QStringLiteral("idle-grid-sqlite"), QStringLiteral("bare-sqlite")},
        {"(d) SQLite  grid mode: first screen", QStringLiteral("grid-first-sqlite"),
         QStringLiteral("idle-grid-sqlite"), QStringLiteral("bare-sqlite")},
        {"(e) sqlite3 -csv > /dev/null", QStringLiteral("shell"), QStringLiteral("shell"),
         QStringLiteral("bare-sqlite"), true},
        {"(a) ODBC    SQLFetch + SQLGetData loop", QStringLiteral("bare-odbc"), QStringLiteral("idle-odbc"),
         QStringLiteral("bare-odbc")},
        {"(a2) ODBC   SQLBindCol block loop", QStringLiteral("bound-odbc"), QStringLiteral("idle-odbc"),
         QStringLiteral("bare-odbc")},
        {"(a3) ODBC   the same, storing every cell", QStringLiteral("store-odbc"),
         QStringLiteral("idle-odbc"), QStringLiteral("bare-odbc")},
        {"(b) ODBC    Query::open + fetchAll", QStringLiteral("layer-odbc"), QStringLiteral("idle-odbc"),
         QStringLiteral("bare-odbc")},
        {"(c) ODBC    grid mode off: full load", QStringLiteral("grid-full-odbc"),
         QStringLiteral("idle-grid-odbc"), QStringLiteral("bare-odbc")},
        {"(d) ODBC    grid mode: first screen", QStringLiteral("grid-first-odbc"),
         QStringLiteral("idle-grid-odbc"), QStringLiteral("bare-odbc")},
        {"(a) psqlODBC SQLFetch + SQLGetData loop", QStringLiteral("bare-pg"), QStringLiteral("idle-pg"),
         QStringLiteral("bare-pg")},
        {"(r) libpq   single-row mode loop", QStringLiteral("libpq-pg"), QStringLiteral("idle-pg"),
         QStringLiteral("bare-pg")},
        {"(a2) psqlODBC SQLBindCol block loop", QStringLiteral("bound-pg"), QStringLiteral("idle-pg"),
         QStringLiteral("bare-pg")},
        {"(a3) psqlODBC the same, storing every cell", QStringLiteral("store-pg"), QStringLiteral("idle-pg"),
         QStringLiteral("bare-pg")},
        {"(b) psqlODBC Query::open + fetchAll", QStringLiteral("layer-pg"), QStringLiteral("idle-pg"),
         QStringLiteral("bare-pg")},
        {"(c) psqlODBC grid mode off: full load", QStringLiteral("grid-full-pg"),
         QStringLiteral("idle-grid-pg"), QStringLiteral("bare-pg")},
        {"(d) psqlODBC grid mode: first screen", QStringLiteral("grid-first-pg"),
         QStringLiteral("idle-grid-pg"), QStringLiteral("bare-pg")},
    };
    return lines;
}

// The drivers of the table, by the ending of their stage names.
struct Driver
{
    // Appended to "bare-", "layer-", "grid-full-" and the like to form the keys of the results, so
    // it must match the endings used in Lines().
    QString suffix;
    QString name;
};

const QList<Driver> &Drivers()
{
    static const QList<Driver> drivers = {{QStringLiteral("sqlite"), QStringLiteral("SQLite")},
                                          {QStringLiteral("odbc"), QStringLiteral("ODBC")},
                                          {QStringLiteral("pg"), QStringLiteral("psqlODBC")}};
    return drivers;
}

// The ending decides two things in ParentMain: whether the stage needs --postgres, and whether its
// database argument holds ODBC attributes instead of a file path. "libpq-pg" counts as well.
bool IsPostgresStage(const QString &stage)
{
    return stage.endsWith(QLatin1String("-pg"));
}

// The fixed English locale groups digits as in 1,000,000 whatever the system's settings are, so
// reports from different machines look alike.
QString Count(qint64 value)
{
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(value));
}

// Fewer decimals as the number grows: 3.456 gives "3.46", 45.67 gives "45.7" and 1234.4 gives
// "1234". The choice is made before rounding, so 9.999 prints as "10.00".
QString Milliseconds(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : ms < 1000 ? 1 : 0);
}

// Takes bytes. The maxrss figures are in KiB, so callers multiply them by 1024 first.
QString Mebibytes(double bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}

// A missing figure prints as "-", which keeps it apart from a measured 0.
QString Cell(const std::optional<double> &value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}

// The goals the README states, checked against the figures.
struct Verdicts
{
    QStringList lines;
    // The three prefixes, here and in info(), are ten characters wide so that the texts line up. A
    // missed goal is only printed: ParentMain still returns 0.
    void add(bool met, const QString &text)
    {
        lines << (met ? QStringLiteral("  ok      ") : QStringLiteral("  MISSED  ")) + text;
    }
    void info(const QString &text) { lines << QStringLiteral("  (info)  ") + text; }
    // When the goal does not apply, met is ignored and the text is shown for information, so a bad
    // figure on a small load does not read as a missed goal.
    void add(bool applies, bool met, const QString &text) { applies ? add(met, text) : info(text); }
};

// The results that are hard on the grid for their shape (HardResults): each in a child of its own,
// the first screen and the longest stall of the event loop against their goals.
void RunHardResults(const QString &database, int repetitions, QTextStream &out, Verdicts &verdicts)
{
    std::fprintf(stderr, "Results hard on the grid:\n");
    out << "\nResults hard on the grid (SQLite, grid mode, a 1200x800 frame; fastest of " << repetitions
        << (repetitions == 1 ? " run" : " runs") << " in one process)\n";
    // A negative width pads on the right and a positive one on the left. The widths are repeated
    // in the rows below, so the two must change together or the columns shift.
    out << QStringLiteral("  %1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("result"), -40)
               .arg(QStringLiteral("screen ms"), 10)
               .arg(QStringLiteral("open ms"), 8)
               .arg(QStringLiteral("build ms"), 9)
               .arg(QStringLiteral("gap ms"), 7)
               .arg(QStringLiteral("peak MiB"), 9);
    for (const QString &stage : HardResults::Stages()) {
        // The row count is 0 because these statements read no table. The repetitions share one
        // child here, so the peak memory is that of the process over all of them.
        const StageResult result = RunChild(stage, database, 0, repetitions);
        const QString label = HardResults::Label(stage);
        auto cell = [&result](const char *key, int width) {
            const std::optional<double> value = result.number(QString::fromLatin1(key));
            return QStringLiteral("%1").arg(value ? Milliseconds(*value) : QStringLiteral("failed"), width);
        };
        const std::optional<double> peakKb = result.number(QStringLiteral("maxrss_kb"));
        out << QStringLiteral("  %1 ").arg(label, -40) << cell("time_ms", 10) << ' ' << cell("open_ms", 8)
            << ' ' << cell("build_ms", 9) << ' ' << cell("longest_gap_ms", 7) << ' '
            << QStringLiteral("%1").arg(peakKb ? Mebibytes(*peakKb * 1024) : QStringLiteral("-"), 9) << "\n";
        // A missing figure counts as a missed goal, not as one left out, so a stage that fails
        // cannot pass unnoticed. The bound is exclusive: 199.9 ms meets it, 200 ms does not.
        const std::optional<double> screen = result.number(QStringLiteral("time_ms"));
        verdicts.add(screen && *screen < 200,
                     QStringLiteral("%1: first screen %2 ms (goal < 200)")
                         .arg(label, screen ? Milliseconds(*screen) : QStringLiteral("failed")));
        // Every run counts here, not only the fastest: a stall in any of them is one the user sees.
        const std::optional<double> gap = result.number(QStringLiteral("worst_gap_ms"));
        // Judged on worst_gap_ms, whereas the table column above shows longest_gap_ms, so the two
        // numbers can differ for the same result. Exactly 100 ms still meets this goal.
        verdicts.add(gap && *gap <= 100,
                     QStringLiteral("%1: longest time without an event-loop pass %2 ms (goal <= 100)")
                         .arg(label, gap ? Milliseconds(*gap) : QStringLiteral("failed")));
    }
}

// Checks the options, prepares the databases, measures idle baselines and then the stages for each
// data set and size, and prints the goals last. It returns 2 for a bad --rows or --data value, 1
// when a database cannot be prepared, and 0 otherwise, including when stages failed or goals were
// missed.
int ParentMain(int argc, char **argv)
{
    // No window is opened in this process, so the core application is enough. It must exist before
    // the parser runs and before RunChild asks for the path of the executable.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times and peak memory of loading a query result: bare loops, the data-access layer, the "
        "results grid and the sqlite3 shell, through SQLite and through ODBC, and with --postgres "
        "through psqlODBC against PostgreSQL."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of the cached 1,000,000-row database (default: <temp>/quillon-bench)."),
        QStringLiteral("folder"), QDir::tempPath() + QStringLiteral("/quillon-bench"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Row counts, comma-separated (default 1000,1000000)."),
                                        QStringLiteral("list"), QStringLiteral("1000,1000000"));
    const QCommandLineOption smallRepetitions(
        QStringLiteral("small-repetitions"),
        QStringLiteral("Runs per stage below 100,000 rows; the fastest counts (default 5)."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption largeRepetitions(
        QStringLiteral("large-repetitions"),
        QStringLiteral(
            "Runs per stage from 100,000 rows, each in a fresh process; the fastest counts (default 3)."),
        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption noOdbc(QStringLiteral("no-odbc"), QStringLiteral("Skip the ODBC stages."));
    const QCommandLineOption postgres(
        QStringLiteral("postgres"),
        QStringLiteral("Also load the table from PostgreSQL through psqlODBC (\"PostgreSQL Unicode\"), "
                       "connecting with these ODBC attributes, e.g. "
                       "\"Servername=/tmp/pg;Port=5432;Database=postgres;UID=me;PWD=secret\". The table "
                       "\"items\" is created there when it is missing or incomplete."),
        QStringLiteral("attributes"));
    const QCommandLineOption hardOnly(
        QStringLiteral("hard-only"),
        QStringLiteral("Run only the results that are hard on the grid: 1,000 columns, a 5 MiB text cell, "
                       "a 5 MiB BLOB cell."));
    const QCommandLineOption hardRepetitions(
        QStringLiteral("hard-repetitions"),
        QStringLiteral("Runs of each of those results in one process; the fastest counts (default 3)."),
        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Data sets, comma-separated: items (short texts), texts (text-heavy) (default both)."),
        QStringLiteral("list"), QStringLiteral("items,texts"));
    parser.addOptions({dataDir, rowsOption, smallRepetitions, largeRepetitions, noOdbc, postgres, hardOnly,
                       hardRepetitions, dataOption});
    parser.process(app);

    QList<qint64> sizes;
    for (const QString &text : parser.value(rowsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Text that is not a number becomes 0 and is refused by the range check. The upper limit
        // is the size of the table: a larger request could not be filled, and the figures per cell
        // would be divided by rows that were not read.
        const qint64 rows = text.trimmed().toLongLong();
        if (rows <= 0 || rows > WorkbenchData::kTableRows) {
            std::fprintf(stderr, "--rows: %s is not between 1 and %lld\n", qPrintable(text),
                         static_cast<long long>(WorkbenchData::kTableRows));
            return 2;
        }
        sizes << rows;
    }

    // SQLite creates a missing file but not a missing folder, so the folder has to be there before
    // any database is opened or built.
    QDir().mkpath(parser.value(dataDir));
    const int hardRuns = std::max(1, parser.value(hardRepetitions).toInt());
    // This branch returns before the large databases are checked or built, which makes it a quick
    // way to run the hard results alone.
    if (parser.isSet(hardOnly)) {
        // Their statements read no table: an empty database will do.
        const QString empty = QDir(parser.value(dataDir)).absoluteFilePath(QStringLiteral("empty.sqlite"));
        sqlite3 *db = nullptr;
        const int opened = sqlite3_open(empty.toUtf8().constData(), &db);
        // Closed whether or not the opening worked: sqlite3_open usually hands out a handle even
        // on failure, and closing a null one does nothing.
        sqlite3_close(db);
        if (opened != SQLITE_OK) {
            std::fprintf(stderr, "Cannot create %s\n", qPrintable(empty));
            return 1;
        }
        QTextStream out(stdout);
        Verdicts verdicts;
        RunHardResults(empty, hardRuns, out, verdicts);
        out << "\nGoals\n" << verdicts.lines.join(QLatin1Char('\n')) << "\n";
        return 0;
    }
    const bool odbc = !parser.isSet(noOdbc);
    const bool pg = parser.isSet(postgres);
    const QString pgAttributes = parser.value(postgres);
    QList<const WorkbenchData::DataSet *> dataSets;
    for (const QString &name : parser.value(dataOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Names are checked before any building or measuring starts, so a typing error does not
        // surface after a long first data set.
        const WorkbenchData::DataSet *data = WorkbenchData::DataSetNamed(name.trimmed());
        if (!data) {
            std::fprintf(stderr, "--data: %s is neither items nor texts\n", qPrintable(name));
            return 2;
        }
        dataSets << data;
    }

    // The report goes to standard output and the progress notes to standard error, so redirecting
    // the output gives a clean report. The stream is buffered and is flushed at the latest when it
    // is destroyed, so the two can appear out of step on a terminal.
    QTextStream out(stdout);
    out << "Workbench load: SQLite " << sqlite3_libversion() << ", Qt " << qVersion() << ".\n"
        << "'best' is the fastest of the runs, 'median' their median (from 100,000 rows each run in a fresh\n"
        << "process, the stages' runs interleaved); 'peak' is the stage process's maxrss, '+MiB' the part\n"
        << "above an idle process (QApplication and an open connection; for the grid lines also the empty\n"
        << "frame on the window; for the shell the sqlite3 process at LIMIT 0). B/cell and x raw divide\n"
        << "'+MiB' by the cells and by the raw cell data (8 bytes per integer and real, UTF-8 text bytes, 0\n"
        << "for null). x bare and x shell divide the medians. Time goals are judged on the medians.\n";

    // Collected over all data sets, drivers and sizes, then printed once at the end, after the
    // tables.
    Verdicts verdicts;
    struct WindowCheck
    {
        qint64 rows;
        QString driver;
        // A copy, because the results it comes from live only for one pass of the size loop, while
        // the check is made after all the loops.
        StageResult result;
    };
    QList<WindowCheck> windowChecks;
    QString anyDatabase; // the hard results read no table

    for (const WorkbenchData::DataSet *data : dataSets) {
        // Has to come first in the loop: RunChild passes on the name of the current set, and
        // IsComplete and Build are called without being told which set is meant.
        WorkbenchData::SetCurrent(*data);
        const QString database =
            QDir(parser.value(dataDir)).absoluteFilePath(QString::fromLatin1(data->file));
        anyDatabase = database;
        if (!WorkbenchData::IsComplete(database)) {
            std::fprintf(stderr, "Building %s (1,000,000 rows, once)...\n", qPrintable(database));
            // The database is built under another name and renamed when finished, so an
            // interrupted build leaves no half-filled file under the final name. A complete file
            // from an earlier run is used again.
            const QString partial = database + QStringLiteral(".part");
            try {
                WorkbenchData::Build(partial);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "Building the database failed: %s\n", error.what());
                return 1;
            }
            // QFile::rename does not overwrite, so an old incomplete file must go first. If it
            // cannot be removed, the rename fails and is reported.
            QFile::remove(database);
            if (!QFile::rename(partial, database)) {
                std::fprintf(stderr, "Cannot rename %s\n", qPrintable(partial));
                return 1;
            }
        }
        // Placed after a possible build and before the first child, so that the first stage finds
        // the file in memory as the later ones do.
        WarmPageCache(database);

        QString pgVersions;
        if (pg) {
            try {
                if (!WorkbenchData::IsPostgresComplete(pgAttributes)) {
                    std::fprintf(stderr, "Building the table %s in PostgreSQL (1,000,000 rows, once)...\n",
                                 data->name);
                    WorkbenchData::BuildPostgres(pgAttributes);
                }
                pgVersions = WorkbenchData::PostgresVersions(pgAttributes);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "PostgreSQL: %s\n", error.what());
                return 1;
            }
        }
        // Whether a stage runs, and what it reads: the SQLite file or the PostgreSQL attributes.
        auto runs = [&](const QString &stage) {
            if (stage.startsWith(QLatin1String("libpq-")) && !HasLibpq())
                return false;
            // Reads as: a PostgreSQL stage runs if --postgres was given; any other runs if ODBC is
            // on or its name does not end in "-odbc". With --no-odbc, "bare-odbc" is left out
            // while "shell" and "bare-sqlite" still run.
            return IsPostgresStage(stage) ? pg : odbc || !stage.endsWith(QLatin1String("-odbc"));
        };
        auto source = [&](const QString &stage) { return IsPostgresStage(stage) ? pgAttributes : database; };
        std::fprintf(stderr, "Idle baselines:\n");
        QHash<QString, StageResult> baselines;
        // The shell at 0 rows gives the memory of a sqlite3 process that loads nothing. Like the
        // idle stages below, it is run once per data set and reused for all sizes.
        baselines.insert(QStringLiteral("shell"), RunChild(QStringLiteral("shell"), database, 0, 1));
        for (const Driver &driver : Drivers()) {
            for (const QString &stage :
                 {QStringLiteral("idle-") + driver.suffix, QStringLiteral("idle-grid-") + driver.suffix})
                if (runs(stage))
                    baselines.insert(stage, RunChild(stage, source(stage), 0, 1));
        }

        out << "\n=== " << data->name << ": SELECT of " << data->describe << " from\n" << database << "\n";
        if (pg)
            out << "psqlODBC lines: " << pgVersions << ", " << WorkbenchData::PostgresCursorAttributes()
                << ", the same table in PostgreSQL read with ORDER BY id"
                << (HasLibpq() ? "; line (r) reads it with libpq 15 in single-row mode" : "") << ".\n";

        for (const qint64 rows : sizes) {
            const int repetitions =
                parser.value(rows < kLoadGoalRows ? smallRepetitions : largeRepetitions).toInt();
            std::fprintf(stderr, "%s rows:\n", qPrintable(Count(rows)));
            // Stages that do not run are left out here and so have no entry in the results; the
            // table loop uses that to skip their rows.
            QStringList stages;
            for (const Line &line : Lines())
                if (runs(line.stage))
                    stages << line.stage;
            const QHash<QString, StageResult> results = RunStages(stages, source, rows, repetitions);

            const qint64 cells = rows * WorkbenchData::kColumns;
            // The size of the raw data comes from the first bare loop that reported it, SQLite
            // before ODBC before PostgreSQL. If none did, the "x raw" column shows "-" and the
            // memory goal is not judged.
            std::optional<double> raw =
                results.value(QStringLiteral("bare-sqlite")).number(QStringLiteral("raw_bytes"));
            for (const char *bare : {"bare-odbc", "bare-pg"})
                if (!raw)
                    raw = results.value(QString::fromLatin1(bare)).number(QStringLiteral("raw_bytes"));
            // The medians are what the ratios and the time goals use.
            const std::optional<double> shellMs =
                results.value(QStringLiteral("shell")).number(QStringLiteral("median_ms"));

            out << "\n"
                << Count(rows) << " rows (" << Count(cells) << " cells; raw cell data "
                << (raw ? Mebibytes(*raw) + QStringLiteral(" MiB") : QStringLiteral("?")) << ", "
                << repetitions << (repetitions == 1 ? " run" : " runs") << " per stage)\n";
            out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                       .arg(QStringLiteral("stage"), -40)
                       .arg(QStringLiteral("best ms"), 9)
                       .arg(QStringLiteral("median"), 9)
                       .arg(QStringLiteral("x bare"), 7)
                       .arg(QStringLiteral("x shell"), 7)
                       .arg(QStringLiteral("peak MiB"), 9)
                       .arg(QStringLiteral("+MiB"), 7)
                       .arg(QStringLiteral("B/cell"), 7)
                       .arg(QStringLiteral("x raw"), 6);
            for (const Line &line : Lines()) {
                if (!results.contains(line.stage))
                    continue;
                const StageResult &result = results[line.stage];
                // The shell stage starts sqlite3 as a process of its own, so the memory of
                // interest is that child's, not the stage's. The same key is used for the
                // baseline, which keeps like compared with like.
                const QString memoryKey =
                    line.shell ? QStringLiteral("children_maxrss_kb") : QStringLiteral("maxrss_kb");
                const std::optional<double> ms = result.number(QStringLiteral("time_ms"));
                const std::optional<double> medianMs = result.number(QStringLiteral("median_ms"));
                const std::optional<double> bareMs =
                    results.value(line.bare).number(QStringLiteral("median_ms"));
                const std::optional<double> peakKb = result.number(memoryKey);
                const std::optional<double> idleKb = baselines.value(line.baseline).number(memoryKey);
                // Example: a peak of 150,000 KiB over an idle 50,000 KiB leaves 102,400,000 bytes,
                // printed as 97.7 MiB; over 10,000,000 cells that is 10.2 B/cell. Idle and peak
                // come from different processes and vary a little, so a small negative difference
                // is raised to 0. If either is missing, the three columns show "-".
                std::optional<double> above;
                if (peakKb && idleKb)
                    above = std::max(0.0, *peakKb - *idleKb) * 1024;
                // Gives nothing when a figure is missing or the divisor is 0, so the column shows
                // "-" instead of an infinite ratio.
                auto ratio = [](const std::optional<double> &a, const std::optional<double> &b) {
                    return a && b && *b > 0 ? std::optional<double>(*a / *b) : std::nullopt;
                };
                // The line is left open here because the two checks below may add a remark to it;
                // the line break follows after them. The widths repeat those of the heading.
                out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9")
                           .arg(QString::fromLatin1(line.label), -40)
                           .arg(ms ? Milliseconds(*ms) : QStringLiteral("failed"), 9)
                           .arg(medianMs ? Milliseconds(*medianMs) : QStringLiteral("-"), 9)
                           .arg(Cell(ratio(medianMs, bareMs), 2), 7)
                           .arg(Cell(ratio(medianMs, shellMs), 2), 7)
                           .arg(peakKb ? Mebibytes(*peakKb * 1024) : QStringLiteral("-"), 9)
                           .arg(above ? Mebibytes(*above) : QStringLiteral("-"), 7)
                           .arg(Cell(above ? std::optional<double>(*above / static_cast<double>(cells))
                                           : std::nullopt,
                                     1),
                                7)
                           .arg(Cell(ratio(above, raw), 2), 6);
                // A load that stopped early would look fast, so the count is compared with the
                // request. The first-screen stages are exempt because they fetch just part of the
                // result, and a stage that reports no count is not checked.
                const std::optional<double> counted = result.number(QStringLiteral("rows"));
                if (result.ok && !line.stage.startsWith(QLatin1String("grid-first")) && counted &&
                    *counted != rows)
                    out << "  (read " << Count(static_cast<qint64>(*counted)) << " rows!)";
                // The bare loops read the same values the same way: other totals are other rows.
                const StageResult sqliteLoop = results.value(QStringLiteral("bare-sqlite"));
                // The checksum and the byte total are compared as text, so the loops must format
                // them alike, and a loop that leaves one out is marked as different. The SQLite
                // loop compares equal to itself. Nothing is compared when the SQLite loop failed,
                // as there is no reference then.
                const bool loop = line.stage.startsWith(QLatin1String("bare-")) ||
                                  line.stage.startsWith(QLatin1String("bound-")) ||
                                  line.stage.startsWith(QLatin1String("store-")) ||
                                  line.stage.startsWith(QLatin1String("libpq-"));
                if (result.ok && sqliteLoop.ok && loop &&
                    (result.values.value(QStringLiteral("checksum")) !=
                         sqliteLoop.values.value(QStringLiteral("checksum")) ||
                     result.values.value(QStringLiteral("raw_bytes")) !=
                         sqliteLoop.values.value(QStringLiteral("raw_bytes"))))
                    out << "  (rows differ from the SQLite loop's!)";
                out << "\n";
            }

            for (const Driver &each : Drivers()) {
                const QString &driver = each.suffix;
                const QString &name = each.name;
                if (!runs(QStringLiteral("bare-") + driver))
                    continue;
                // value() gives a default result with ok false for a stage that is not in the
                // hash, so the blocks below skip it without a separate test.
                const StageResult layer = results.value(QStringLiteral("layer-") + driver);
                const StageResult full = results.value(QStringLiteral("grid-full-") + driver);
                const StageResult first = results.value(QStringLiteral("grid-first-") + driver);
                // Returns the text without looking at ok, unlike number(), so it is called below
                // only where ok was tested.
                auto value = [](const StageResult &result, const char *key) {
                    return result.values.value(QString::fromLatin1(key));
                };
                auto ms = [](const StageResult &result, const char *key) {
                    const std::optional<double> number = result.number(QString::fromLatin1(key));
                    return number ? Milliseconds(*number) : QStringLiteral("?");
                };
                if (const std::optional<double> held = layer.number(QStringLiteral("resultset_bytes")))
                    out << "  (b) " << name << ": Query::open " << ms(layer, "open_ms")
                        << " ms (execute and the first block); "
                        << "ResultSet::memoryBytes() " << Mebibytes(*held) << " MiB, "
                        << QString::number(*held / static_cast<double>(cells), 'f', 1) << " B/cell\n";
                if (full.ok) {
                    // The time left after opening and BuildColumns is what the window needed to
                    // show the rows: a total of 1200 ms with 150 ms to open and 900 ms to build
                    // leaves 150 ms.
                    const double afterBuild = full.number(QStringLiteral("time_ms")).value_or(0) -
                                              full.number(QStringLiteral("open_ms")).value_or(0) -
                                              full.number(QStringLiteral("build_ms")).value_or(0);
                    out << "  (c) " << name << ": open " << ms(full, "open_ms") << " ms, BuildColumns "
                        << ms(full, "build_ms") << " ms, then " << Milliseconds(afterBuild)
                        << " ms to the painted screen; during BuildColumns " << value(full, "passes")
                        << " ticks of a 1 ms timer, " << value(full, "paints")
                        << " paints in the frame, longest gap " << ms(full, "longest_gap_ms")
                        << " ms (ending " << ms(full, "longest_gap_end_ms") << " ms into BuildColumns)\n";
                }
                if (first.ok)
                    out << "  (d) " << name << ": open " << ms(first, "open_ms") << " ms, BuildColumns "
                        << ms(first, "build_ms") << " ms, " << Count(value(first, "rows").toLongLong())
                        << " rows fetched for the first screen\n";

                // This goal is judged at every size, without the limit for small loads, because
                // the first screen should not depend on how many rows follow. A missing time
                // counts as missed.
                const std::optional<double> firstMs = first.number(QStringLiteral("median_ms"));
                const QString label = QStringLiteral("%1 %2").arg(name, QLatin1String(data->name));
                verdicts.add(firstMs && *firstMs < 50,
                             QStringLiteral("%1 %2 rows: grid-mode first screen %3 ms (goal < 50)")
                                 .arg(label, Count(rows),
                                      firstMs ? Milliseconds(*firstMs) : QStringLiteral("failed")));
                const std::optional<double> fullMs = full.number(QStringLiteral("median_ms"));
                const std::optional<double> bareMs =
                    results.value(QStringLiteral("bare-") + driver).number(QStringLiteral("median_ms"));
                const bool loadGoals = rows >= kLoadGoalRows;
                // If either time is missing, the comparison is left out instead of being counted
                // as missed. A full load of 1800 ms against a bare loop of 1000 ms prints as 1.80x
                // and meets the goal.
                if (fullMs && bareMs)
                    verdicts.add(
                        loadGoals, *fullMs <= 2 * *bareMs,
                        QStringLiteral("%1 %2 rows: full load %3 ms = %4x the bare loop (goal <= 2x)")
                            .arg(label, Count(rows), Milliseconds(*fullMs),
                                 QString::number(*fullMs / *bareMs, 'f', 2)));
                if (fullMs && shellMs) {
                    // A driver whose own fetch loop is slower than the shell cannot be beaten by anything
                    // built on it: then the line is shown for information. So is a PostgreSQL server
                    // against the shell reading a local SQLite file.
                    const bool driverCanWin =
                        (!bareMs || *bareMs < *shellMs) && driver != QLatin1String("pg");
                    QString text =
                        QStringLiteral("%1 %2 rows: full load %3 ms vs the shell %4 ms (goal: faster)")
                            .arg(label, Count(rows), Milliseconds(*fullMs), Milliseconds(*shellMs));
                    // Names the reason when the driver's own loop is no faster than the shell.
                    // With a bare loop of 900 ms and a shell of 800 ms, the goal becomes
                    // information and the text says that the loop alone takes 900 ms.
                    if (bareMs && *bareMs >= *shellMs)
                        text +=
                            QStringLiteral("; the bare loop alone takes %1 ms").arg(Milliseconds(*bareMs));
                    verdicts.add(loadGoals && driverCanWin, *fullMs < *shellMs, text);
                }
                // SQLite has no "bound-" or "store-" stage in Lines(), so for it both times are
                // empty and the next two goals produce no line.
                const std::optional<double> boundMs =
                    results.value(QStringLiteral("bound-") + driver).number(QStringLiteral("median_ms"));
                const std::optional<double> storeMs =
                    results.value(QStringLiteral("store-") + driver).number(QStringLiteral("median_ms"));
                if (fullMs && boundMs)
                    verdicts.add(loadGoals, *fullMs <= 1.3 * *boundMs,
                                 QStringLiteral(
                                     "%1 %2 rows: full load %3 ms = %4x the bound block loop (goal <= 1.3x)")
                                     .arg(label, Count(rows), Milliseconds(*fullMs),
                                          QString::number(*fullMs / *boundMs, 'f', 2)));
                if (fullMs && storeMs)
                    verdicts.add(
                        loadGoals, *fullMs <= 1.1 * *storeMs,
                        QStringLiteral("%1 %2 rows: full load %3 ms = %4x the storing loop (goal <= 1.1x)")
                            .arg(label, Count(rows), Milliseconds(*fullMs),
                                 QString::number(*fullMs / *storeMs, 'f', 2)));
                const std::optional<double> fullKb = full.number(QStringLiteral("maxrss_kb"));
                const std::optional<double> idleKb = baselines.value(QStringLiteral("idle-grid-") + driver)
                                                         .number(QStringLiteral("maxrss_kb"));
                if (fullKb && idleKb && raw) {
                    // Memory is measured above the idle grid process, so the window itself is not
                    // charged to the data. Example: 250,000 KiB against an idle 100,000 KiB is
                    // 153,600,000 bytes; with 120,000,000 bytes of raw data the factor is 1.28,
                    // within the goal.
                    const double factor = std::max(0.0, *fullKb - *idleKb) * 1024 / *raw;
                    verdicts.add(
                        loadGoals, factor <= 1.5,
                        QStringLiteral("%1 %2 rows: full-load memory %3x the raw cell data (goal <= 1.5x)")
                            .arg(label, Count(rows), QString::number(factor, 'f', 2)));
                }
                if (full.ok)
                    windowChecks.append(
                        {rows, QStringLiteral("%1 %2").arg(name, QLatin1String(data->name)), full});
            }
        }
    }
    if (!windowChecks.isEmpty()) {
        // The largest load is the one where a frozen window would show.
        const qint64 largest = sizes.isEmpty() ? 0 : *std::max_element(sizes.cbegin(), sizes.cend());
        for (const WindowCheck &check : windowChecks) {
            if (check.rows != largest)
                continue;
            // A missing or unreadable count becomes 0 and so reads as a window that did not
            // repaint.
            const int paints = check.result.values.value(QStringLiteral("paints")).toInt();
            verdicts.add(
                paints > 0,
                QStringLiteral("%1 %2 rows: the window repaints during the full load (%3 paints, "
                               "%4 ticks of a 1 ms timer, longest gap %5 ms)")
                    .arg(check.driver, Count(check.rows), QString::number(paints),
                         check.result.values.value(QStringLiteral("passes")),
                         Milliseconds(check.result.number(QStringLiteral("longest_gap_ms")).value_or(0))));
        }
    }
    // Run once, after all data sets, on the file of the last one. The name is empty if --data
    // listed no set, and then there is no database to open.
    if (!anyDatabase.isEmpty())
        RunHardResults(anyDatabase, hardRuns, out, verdicts);
    out << "\nGoals\n" << verdicts.lines.join(QLatin1Char('\n')) << "\n";
    return 0;
}

} // namespace

// The platform variable is set before any application object exists, since Qt reads it during
// construction, and the children inherit it from the parent. A value already set by the user is
// kept.
int main(int argc, char **argv)
{
    // The grid stages show a window; without a display it goes to the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments are searched by hand because the choice of application class comes before
    // QCommandLineParser can be used. The match is exact, so "--stage" must be an argument of its
    // own, as RunChild passes it; "--stage=name" would start the parent.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--stage") == 0)
            return StageMain(argc, argv);
    return ParentMain(argc, argv);
}

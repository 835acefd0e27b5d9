// Exporting the workbench result (SELECT of ten columns from the 1,000,000-row table of
// WorkbenchLoad_bench) from the results grid to a file in every format, side by side with the
// sqlite3 shell writing the same query as CSV to a file. Each export runs in a child process of its
// own so that its peak memory is its own; the export's part of it is the peak above a child that
// only loaded the same rows into the grid.

#include "bench/WorkbenchLoadStages.h"
#include "grid/FrameQGrid.h"
#include "grid/GridExportCommand.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridView.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// A name serves three ends: it is the word accepted in --formats, the tail of the stage name
// "export-<name>" and the extension of the file written.
struct Format
{
    const char *name;
    GridExportCommand::Type type;
};

// StageMain looks a format up here by name. A name typed in --formats that has no entry makes the
// child throw, and the table then shows that line as failed. A new format also has to be added to
// the default of --formats to be run without asking.
const QList<Format> kFormats = {
    {"csv", GridExportCommand::Csv}, {"txt", GridExportCommand::Text}, {"html", GridExportCommand::Html},
    {"xml", GridExportCommand::Xml}, {"xls", GridExportCommand::Excel}, {"pdf", GridExportCommand::Pdf},
};

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
// freed, so two stages in one process would hide each other's peaks. With RUSAGE_CHILDREN it is
// the peak of the largest child already waited for, not a sum.
long MaxRssKb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// One stage in this process: "load" (the rows into the grid, no file), "export-<format>" (open,
// grid mode, export to out), "shell" (sqlite3 -csv to out). Prints name=value lines.
int StageMain(const QString &stage, const QString &database, qint64 rows, const QString &out)
{
    // RunChild parses what goes to stdout here, so messages belong on stderr. The stream flushes
    // when it is destroyed on return.
    QTextStream report(stdout);
    QElapsedTimer clock;
    if (stage == QLatin1String("shell")) {
        QProcess shell;
        // The shell writes straight into the file, so its rows do not pass through this process
        // and add nothing to its time. This has to be set before start().
        shell.setStandardOutputFile(out);
        clock.start();
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), database,
                                                WorkbenchData::SelectSql(rows)});
        // Fifteen minutes is less than the thirty RunChild allows, so a slow shell ends as an
        // error of this stage before the parent kills it. The wait also has to come before
        // MaxRssKb(RUSAGE_CHILDREN), which counts only children already waited for.
        if (!shell.waitForFinished(15 * 60 * 1000) || shell.exitCode() != 0)
            throw std::runtime_error("sqlite3 failed");
        report << "time_ms=" << clock.elapsed() << "\nmaxrss_kb=" << MaxRssKb(RUSAGE_CHILDREN)
               << "\nbytes=" << QFileInfo(out).size() << '\n';
        return 0;
    }

    // The order of declaration matters: the frame is given a pointer to the query and the query
    // one to the connection, and destruction runs in reverse, so each goes before what it points
    // to.
    Connection connection;
    connection.setDriverId(QStringLiteral("SQLite"));
    connection.params().add(QStringLiteral("Database"), database);
    connection.open();
    Query query(&connection);
    query.setName(QStringLiteral("FDQuery1"));
    TFrameQGrid frame;
    frame.resize(1200, 800);
    frame.show();
    frame.SetDataSource(&query);
    // setChecked() emits toggled() but not triggered(), so the action's handler is called by hand
    // on the next line.
    frame.GridGridMode->setChecked(true);
    frame.GridGridModeExecute();
    // Handles the events that showing the frame queued, so that they count in the idle peak and
    // not in the timed part.
    QCoreApplication::processEvents();
    const long idleKb = MaxRssKb(RUSAGE_SELF);

    // As the main window does: open in grid mode, build the columns, then export.
    clock.start();
    query.setSql(WorkbenchData::SelectSql(rows));
    query.open();
    frame.BuildColumns();
    // The load stage reads every row into the grid and writes nothing; its peak is what the parent
    // subtracts from the peak of each export.
    if (stage == QLatin1String("load")) {
        if (!frame.cxGridFrameQGrid->loadAllRows(QStringLiteral("to measure")))
            throw std::runtime_error("load cancelled");
    } else {
        // "export-csv" gives "csv". A stage without a dash gives an empty text, which matches no
        // format and ends in "unknown stage".
        const QString format = stage.section(QLatin1Char('-'), 1);
        const auto it = std::find_if(kFormats.begin(), kFormats.end(),
                                     [&](const Format &f) { return format == QLatin1String(f.name); });
        if (it == kFormats.end())
            throw std::runtime_error("unknown stage");
        if (!frame.Exporter().WriteFile(out, it->type))
            throw std::runtime_error("export cancelled");
    }
    // For the load stage out is empty, so bytes comes out as 0.
    report << "time_ms=" << clock.elapsed() << "\nmaxrss_kb=" << MaxRssKb(RUSAGE_SELF) << "\nidle_kb=" << idleKb
           << "\nresult_bytes=" << query.resultSet()->memoryBytes() << "\nbytes=" << QFileInfo(out).size() << '\n';
    return 0;
}

// ok starts false, so a result returned early counts as failed. A name the child did not print
// reads as 0 from values.
struct Result
{
    bool ok = false;
    QHash<QString, double> values;
};

// Starts this same executable again with --stage, which main() sends to StageMain, and gathers the
// name=value lines it prints.
Result RunChild(const QString &stage, const QString &database, qint64 rows, const QString &out)
{
    std::fprintf(stderr, "  %s, %lld rows...\n", qPrintable(stage), static_cast<long long>(rows));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--stage"), stage, QStringLiteral("--database"), database, QStringLiteral("--rows"),
                        QString::number(rows), QStringLiteral("--out"), out});
    // Lets the child's error messages through to the terminal while its stdout stays captured for
    // parsing below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    Result result;
    // After kill() the second wait lets the process really end before the QProcess is destroyed.
    if (!child.waitForFinished(30 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    // The exit code means nothing after a crash, so the exit status is checked as well.
    result.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    // "time_ms=1234" has its sign at 7, giving the name "time_ms" and the value 1234. Requiring a
    // position above 0 skips the empty piece after the last newline.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            result.values.insert(QString::fromUtf8(line.left(equals)), line.mid(equals + 1).trimmed().toDouble());
    }
    // The child has already reported the size, so the file can go; large exports then do not pile
    // up on the disk and the next run starts without one. For the load stage the name is empty and
    // nothing is removed.
    QFile::remove(out);
    return result;
}

// The fastest of the runs, with the highest peak memory.
Result Best(const QString &stage, const QString &database, qint64 rows, const QString &out, int repetitions)
{
    Result best;
    double peak = 0;
    for (int i = 0; i < repetitions; ++i) {
        const Result result = RunChild(stage, database, rows, out);
        // One failed run fails the whole line, and the runs left are not started.
        if (!result.ok)
            return result;
        peak = std::max(peak, result.values.value(QStringLiteral("maxrss_kb")));
        // best.ok is false until the first run is stored, so that run is taken whatever its time.
        // Runs of 900 ms with 200000 KB, 850 ms with 190000 KB and 870 ms with 210000 KB give 850
        // ms with 210000 KB.
        if (!best.ok || result.values.value(QStringLiteral("time_ms")) < best.values.value(QStringLiteral("time_ms")))
            best = result;
    }
    best.values.insert(QStringLiteral("maxrss_kb"), peak);
    return best;
}

int ParentMain(QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Export of the workbench result in every format, against sqlite3 -csv."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder of the benchmark database."),
                                     QStringLiteral("dir"),
                                     QDir::tempPath() + QStringLiteral("/quillon-bench"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Row counts, comma-separated."),
                                        QStringLiteral("list"), QStringLiteral("100000,1000000"));
    const QCommandLineOption formatsOption(QStringLiteral("formats"), QStringLiteral("Formats, comma-separated."),
                                           QStringLiteral("list"), QStringLiteral("csv,txt,html,xml,xls,pdf"));
    const QCommandLineOption pdfRows(QStringLiteral("pdf-max-rows"),
                                     QStringLiteral("Largest result exported to PDF (a page per 50 rows)."),
                                     QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption repetitionsOption(QStringLiteral("repetitions"), QStringLiteral("Runs of each line."),
                                               QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({dataDir, rowsOption, formatsOption, pdfRows, repetitionsOption});
    parser.process(app);

    // The folder has to exist before the database is built in it and before QTemporaryDir makes
    // its own folder there, since that does not create missing parents.
    QDir().mkpath(parser.value(dataDir));
    const QString database = parser.value(dataDir) + QStringLiteral("/workbench-load-v1.sqlite");
    if (!WorkbenchData::IsComplete(database)) {
        std::fprintf(stderr, "Building %s...\n", qPrintable(database));
        WorkbenchData::Build(database);
    }
    // Removed with its contents when this function returns, so it has to outlive every child that
    // writes into it.
    QTemporaryDir outDir(parser.value(dataDir) + QStringLiteral("/export-XXXXXX"));
    // Text that is not a number converts to 0 and so becomes one run.
    const int repetitions = std::max(1, parser.value(repetitionsOption).toInt());
    const QStringList formats = parser.value(formatsOption).split(QLatin1Char(','), Qt::SkipEmptyParts);

    QTextStream out(stdout);
    out << "Export of SELECT <10 columns> FROM items LIMIT N from the grid (grid mode: the rows not yet\n"
           "fetched are read as the export runs), fastest of " << repetitions << " runs, each in a child process.\n"
           "time: Query::open to the file committed. +MiB export: peak memory above the child that loaded\n"
           "the same rows into the grid without exporting (the result set itself).\n\n";
    out << qSetFieldWidth(0) << "| rows | line | time ms | x shell | file MiB | peak MiB | +MiB export |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const QString &rowsText : parser.value(rowsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qint64 rows = rowsText.toLongLong();
        const Result shell = Best(QStringLiteral("shell"), database, rows, outDir.filePath(QStringLiteral("shell.csv")),
                                  repetitions);
        // Runs once because it serves as the memory baseline of the exports for this row count.
        const Result load = Best(QStringLiteral("load"), database, rows, QString(), 1);
        const double shellMs = shell.values.value(QStringLiteral("time_ms"));
        const double loadKb = load.values.value(QStringLiteral("maxrss_kb"));
        // Prints one row of the table against the shell time and load peak of the same row count.
        // 3000 ms against a shell time of 1500 prints 2.00, and an export peak of 307200 KB over a
        // load peak of 204800 prints 100.0 MiB.
        auto line = [&](const QString &label, const Result &result, bool export_) {
            out << "| " << rows << " | " << label << " | ";
            if (!result.ok) {
                out << "failed | | | | |\n";
                return;
            }
            const double ms = result.values.value(QStringLiteral("time_ms"));
            out << QString::number(ms, 'f', 0) << " | " << QString::number(ms / shellMs, 'f', 2) << " | "
                << QString::number(result.values.value(QStringLiteral("bytes")) / 1048576.0, 'f', 1) << " | "
                << QString::number(result.values.value(QStringLiteral("maxrss_kb")) / 1024.0, 'f', 1) << " | ";
            if (export_)
                out << QString::number((result.values.value(QStringLiteral("maxrss_kb")) - loadKb) / 1024.0, 'f', 1);
            out << " |\n";
            // The next line may take minutes, so each one is shown as soon as it is known.
            out.flush();
        };
        line(QStringLiteral("sqlite3 -csv > file"), shell, false);
        line(QStringLiteral("grid load only"), load, false);
        for (const QString &format : formats) {
            // With the defaults PDF is exported for 100000 rows and left out for 1000000, without
            // a line in the table.
            if (format == QLatin1String("pdf") && rows > parser.value(pdfRows).toLongLong())
                continue;
            const QString file = outDir.filePath(QStringLiteral("export.") + format);
            // Only CSV, the format the shell writes too, is repeated; the others run once and
            // their times are single measurements.
            line(QStringLiteral("export ") + format,
                 Best(QStringLiteral("export-") + format, database, rows, file, format == QLatin1String("csv") ? repetitions : 1),
                 true);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the QApplication is constructed, so this has to come first. It
    // lets the benchmark run where there is no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Checked before ParentMain because its parser does not know --stage and would end the process
    // with an error.
    if (arguments.contains(QStringLiteral("--stage"))) {
        auto value = [&](const char *name) { return arguments.value(arguments.indexOf(QLatin1String(name)) + 1); };
        try {
            // An exception becomes exit code 1, which RunChild reads as a failed run.
            return StageMain(value("--stage"), value("--database"), value("--rows").toLongLong(), value("--out"));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "stage %s: %s\n", qPrintable(value("--stage")), error.what());
            return 1;
        }
    }
    return ParentMain(app);
}

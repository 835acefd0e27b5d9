#include "bench/WorkbenchLoadStages.h"

#include "bench/BenchOdbc.h"
#include "bench/BenchSqlite.h"

#include "grid/FrameQGrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#ifdef QUILLON_BENCH_LIBPQ
#include <libpq-fe.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using WorkbenchData::kColumns;

// The data set's integers come first, then its reals, then its texts.
int IntegerColumns()
{
    return WorkbenchData::Current().integers;
}

int RealColumns()
{
    return WorkbenchData::Current().reals;
}

// The times of a stage's runs: the fastest and the median are reported.
class Runs
{
public:
    void add(double ms) { m_times << ms; }
    [[nodiscard]] double best() const
    {
        return m_times.isEmpty() ? 0 : *std::min_element(m_times.cbegin(), m_times.cend());
    }
    [[nodiscard]] double median() const { return Median(m_times); }

private:
    QList<double> m_times;
};

long MaxRssKb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

double Milliseconds(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

QString Number(double value)
{
    return QString::number(value, 'f', 3);
}

// Where a stage reads the table: the stage name's ending says which.
enum class Backend {
    Sqlite,     // the SQLite library ("...-sqlite")
    SqliteOdbc, // the SQLite ODBC driver ("...-odbc")
    Postgres,   // psqlODBC against a PostgreSQL server ("...-pg")
};

Backend BackendOf(const QString &stage)
{
    if (stage.endsWith(QLatin1String("-odbc")))
        return Backend::SqliteOdbc;
    if (stage.endsWith(QLatin1String("-pg")))
        return Backend::Postgres;
    return Backend::Sqlite;
}

// The bare loops' connection string: the streaming attributes the backend would add, written out.
QString OdbcConnectionStringFor(Backend backend, const QString &database)
{
    return backend == Backend::Postgres ? WorkbenchData::PostgresConnectionString(database)
                                        : WorkbenchData::OdbcConnectionString(database);
}

QString SelectSqlFor(Backend backend, qint64 rows)
{
    return backend == Backend::Postgres ? WorkbenchData::PostgresSelectSql(rows)
                                        : WorkbenchData::SelectSql(rows);
}

// What every measured loop leaves behind, so that the compiler keeps the reads. The loops read the
// same values the same way, so that equal rows give equal totals on every backend.
struct ReadTotals
{
    qint64 rows = 0;
    qint64 rawBytes = 0; // 8 per integer and real, the UTF-8 bytes of texts, 0 for nulls
    qint64 checksum = 0;
};

StageReport Report(const Runs &runs, const ReadTotals &totals)
{
    return {{QStringLiteral("time_ms"), Number(runs.best())},
            {QStringLiteral("median_ms"), Number(runs.median())},
            {QStringLiteral("rows"), QString::number(totals.rows)},
            {QStringLiteral("raw_bytes"), QString::number(totals.rawBytes)},
            {QStringLiteral("checksum"), QString::number(totals.checksum)}};
}

// (a) The limit: sqlite3_step and the typed column readers, nothing stored.
StageReport BareSqlite(const StageRequest &request)
{
    using namespace WorkbenchData;
    SqliteHandle db = OpenSqlite(request.database, SQLITE_OPEN_READONLY);
    const QByteArray sql = SelectSql(request.rows).toUtf8();
    Runs runs;
    ReadTotals totals;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        QElapsedTimer clock;
        clock.start();
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) !=
            SQLITE_OK)
            Fail(db.get(), "prepare SELECT");
        const SqliteStatementHandle statement(raw);
        totals = {};
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int c = 0; c < IntegerColumns(); ++c)
                totals.checksum += sqlite3_column_int64(raw, c);
            for (int c = IntegerColumns(); c < IntegerColumns() + RealColumns(); ++c)
                totals.checksum += static_cast<qint64>(sqlite3_column_double(raw, c));
            totals.rawBytes += 8 * (IntegerColumns() + RealColumns());
            for (int c = IntegerColumns() + RealColumns(); c < kColumns; ++c) {
                if (const unsigned char *text = sqlite3_column_text(raw, c)) {
                    totals.rawBytes += sqlite3_column_bytes(raw, c);
                    totals.checksum += text[0];
                }
            }
            ++totals.rows;
        }
        if (result != SQLITE_DONE)
            Fail(db.get(), "step");
        runs.add(Milliseconds(clock));
    }
    return Report(runs, totals);
}

// (a) through ODBC: SQLExecDirect, SQLFetch and SQLGetData per column into C types (texts as
// UTF-8 into one stack buffer), nothing stored; in autocommit mode, the ODBC default.
StageReport BareOdbc(const StageRequest &request, Backend backend)
{
    const OdbcConnection connection(OdbcConnectionStringFor(backend, request.database));
    QByteArray sql = SelectSqlFor(backend, request.rows).toUtf8();
    Runs runs;
    ReadTotals totals;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        QElapsedTimer clock;
        clock.start();
        const OdbcHandle statement(SQL_HANDLE_STMT, connection.get());
        statement.check(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS),
                        "SQLExecDirect");
        totals = {};
        SQLRETURN result = SQL_SUCCESS;
        char text[512];
        while (SQL_SUCCEEDED(result = SQLFetch(statement.get()))) {
            for (SQLUSMALLINT c = 1; c <= kColumns; ++c) {
                SQLLEN indicator = 0;
                if (c <= IntegerColumns()) {
                    SQLBIGINT value = 0;
                    statement.check(
                        SQLGetData(statement.get(), c, SQL_C_SBIGINT, &value, sizeof value, &indicator),
                        "SQLGetData");
                    totals.checksum += value;
                } else if (c <= IntegerColumns() + RealColumns()) {
                    SQLDOUBLE value = 0;
                    statement.check(
                        SQLGetData(statement.get(), c, SQL_C_DOUBLE, &value, sizeof value, &indicator),
                        "SQLGetData");
                    totals.checksum += static_cast<qint64>(value);
                } else {
                    statement.check(SQLGetData(statement.get(), c, SQL_C_CHAR, text, sizeof text, &indicator),
                                    "SQLGetData");
                    if (indicator != SQL_NULL_DATA) {
                        totals.rawBytes += indicator;
                        totals.checksum += static_cast<unsigned char>(text[0]);
                    }
                    continue;
                }
                if (indicator != SQL_NULL_DATA)
                    totals.rawBytes += 8;
            }
            ++totals.rows;
        }
        if (result != SQL_NO_DATA)
            statement.check(result, "SQLFetch");
        runs.add(Milliseconds(clock));
    }
    return Report(runs, totals);
}

// A connection of the data-access layer: "SQLite", or "ODBC" with the SQLite ODBC driver or with
// psqlODBC, as a user sets them up: no streaming options (the backend adds them, which makes the
// bare loop's connection string). For psqlODBC the server's attributes go to ODBC Advanced.
void OpenConnection(Connection &connection, Backend backend, const QString &database)
{
    switch (backend) {
    case Backend::SqliteOdbc:
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), QStringLiteral("SQLite3"));
        connection.setDriverId(QStringLiteral("ODBC"));
        connection.params().add(QStringLiteral("Database"), database);
        break;
    case Backend::Postgres:
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"),
                                                    QString::fromLatin1(WorkbenchData::kPostgresDriver));
        connection.setDriverId(QStringLiteral("ODBC"));
        connection.params().add(QStringLiteral("ODBCAdvanced"), database);
        break;
    case Backend::Sqlite:
        connection.setDriverId(QStringLiteral("SQLite"));
        connection.params().add(QStringLiteral("Database"), database);
        break;
    }
    connection.open();
}

// (a2) and (a3) through ODBC with bound column arrays: a rowset of 1,000 rows a SQLFetch, integers
// and reals into arrays of their C types, texts as UTF-16 (SQL_C_WCHAR) into arrays of 256
// characters a cell (the tables' texts are shorter). With store, every cell is kept as well:
// numbers in a vector per column, texts as std::u16string, nulls as a flag per cell: a plain
// fetch-and-store loop to hold the data-access layer against.
StageReport BoundOdbc(const StageRequest &request, Backend backend, bool store)
{
    const OdbcConnection connection(OdbcConnectionStringFor(backend, request.database));
    QByteArray sql = SelectSqlFor(backend, request.rows).toUtf8();
    constexpr SQLULEN kRowset = 1000;
    constexpr SQLLEN kTextBytes = (256 + 1) * sizeof(SQLWCHAR);
    Runs runs;
    ReadTotals totals;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        QElapsedTimer clock;
        clock.start();
        const OdbcHandle statement(SQL_HANDLE_STMT, connection.get());
        SQLULEN fetched = 0;
        statement.check(SQLSetStmtAttr(statement.get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                       reinterpret_cast<SQLPOINTER>(kRowset), SQL_IS_UINTEGER),
                        "SQL_ATTR_ROW_ARRAY_SIZE");
        SQLSetStmtAttr(statement.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::vector<std::vector<char>> values(kColumns);
        std::vector<std::vector<SQLLEN>> indicators(kColumns, std::vector<SQLLEN>(kRowset));
        for (int c = 0; c < kColumns; ++c) {
            const bool text = c >= IntegerColumns() + RealColumns();
            const SQLLEN bytes = text ? kTextBytes : 8;
            values[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(bytes) * kRowset);
            const SQLSMALLINT type = c < IntegerColumns() ? SQL_C_SBIGINT : text ? SQL_C_WCHAR : SQL_C_DOUBLE;
            statement.check(SQLBindCol(statement.get(), static_cast<SQLUSMALLINT>(c + 1), type,
                                       values[static_cast<std::size_t>(c)].data(), bytes,
                                       indicators[static_cast<std::size_t>(c)].data()),
                            "SQLBindCol");
        }
        statement.check(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS),
                        "SQLExecDirect");
        totals = {};
        std::vector<std::vector<qint64>> integers(kColumns);
        std::vector<std::vector<double>> reals(kColumns);
        std::vector<std::vector<std::u16string>> texts(kColumns);
        std::vector<std::vector<bool>> nulls(kColumns);
        SQLRETURN result = SQL_SUCCESS;
        while (SQL_SUCCEEDED(result = SQLFetch(statement.get()))) {
            for (SQLULEN row = 0; row < fetched; ++row) {
                for (int c = 0; c < kColumns; ++c) {
                    const auto column = static_cast<std::size_t>(c);
                    const SQLLEN indicator = indicators[column][row];
                    if (store)
                        nulls[column].push_back(indicator == SQL_NULL_DATA);
                    if (indicator == SQL_NULL_DATA)
                        continue;
                    const char *value = values[column].data();
                    if (c < IntegerColumns()) {
                        qint64 number = 0;
                        std::memcpy(&number, value + row * 8, 8);
                        totals.checksum += number;
                        totals.rawBytes += 8;
                        if (store)
                            integers[column].push_back(number);
                    } else if (c < IntegerColumns() + RealColumns()) {
                        double number = 0;
                        std::memcpy(&number, value + row * 8, 8);
                        totals.checksum += static_cast<qint64>(number);
                        totals.rawBytes += 8;
                        if (store)
                            reals[column].push_back(number);
                    } else {
                        const auto *units = reinterpret_cast<const char16_t *>(value + row * kTextBytes);
                        const auto length = static_cast<std::size_t>(indicator) / sizeof(char16_t);
                        // The raw bytes count UTF-8, as the other loops do: the tables' texts are ASCII.
                        totals.rawBytes += static_cast<qint64>(length);
                        totals.checksum += length > 0 ? static_cast<unsigned char>(units[0]) : 0;
                        if (store)
                            texts[column].emplace_back(units, length);
                    }
                }
                ++totals.rows;
            }
        }
        if (result != SQL_NO_DATA)
            statement.check(result, "SQLFetch");
        runs.add(Milliseconds(clock));
    }
    return Report(runs, totals);
}

#ifdef QUILLON_BENCH_LIBPQ
// libpq's connection string for the ODBC attributes of the PostgreSQL stages.
std::string LibpqConnectionInfo(const QString &attributes)
{
    static const QHash<QString, QString> kKeys = {
        {QStringLiteral("servername"), QStringLiteral("host")},
        {QStringLiteral("server"), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("port")},
        {QStringLiteral("database"), QStringLiteral("dbname")},
        {QStringLiteral("uid"), QStringLiteral("user")},
        {QStringLiteral("username"), QStringLiteral("user")},
        {QStringLiteral("pwd"), QStringLiteral("password")},
        {QStringLiteral("password"), QStringLiteral("password")},
    };
    QStringList pairs;
    for (const QString &pair : attributes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = kKeys.value(pair.left(equals).trimmed().toLower());
        if (equals <= 0 || key.isEmpty())
            continue;
        QString value = pair.mid(equals + 1).trimmed();
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        pairs << key + QStringLiteral("='") + value + QLatin1Char('\'');
    }
    return pairs.join(QLatin1Char(' ')).toStdString();
}

struct PgFinish
{
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
#endif

// (r) PostgreSQL's own client library, the reference for psqlODBC: the statement sent with
// PQsendQuery, the rows in single-row mode (each as it comes), every value read from its text as
// the ODBC loops read theirs, nothing kept.
StageReport LibpqLoop(const StageRequest &request)
{
#ifndef QUILLON_BENCH_LIBPQ
    (void)request;
    throw std::runtime_error("built without libpq (Debian package libpq-dev)");
#else
    const std::unique_ptr<PGconn, PgFinish> connection(
        PQconnectdb(LibpqConnectionInfo(request.database).c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.get()));
    const QByteArray sql = WorkbenchData::PostgresSelectSql(request.rows).toUtf8();
    Runs runs;
    ReadTotals totals;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        QElapsedTimer clock;
        clock.start();
        totals = {};
        if (!PQsendQuery(connection.get(), sql.constData()) || !PQsetSingleRowMode(connection.get()))
            throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(connection.get()));
        std::string failure;
        while (PGresult *result = PQgetResult(connection.get())) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE) {
                for (int c = 0; c < kColumns; ++c) {
                    if (PQgetisnull(result, 0, c))
                        continue;
                    const char *text = PQgetvalue(result, 0, c);
                    if (c < IntegerColumns()) {
                        totals.checksum += std::strtoll(text, nullptr, 10);
                        totals.rawBytes += 8;
                    } else if (c < IntegerColumns() + RealColumns()) {
                        totals.checksum += static_cast<qint64>(std::strtod(text, nullptr));
                        totals.rawBytes += 8;
                    } else {
                        totals.rawBytes += PQgetlength(result, 0, c);
                        totals.checksum += static_cast<unsigned char>(text[0]);
                    }
                }
                ++totals.rows;
            } else if (status != PGRES_TUPLES_OK && failure.empty()) {
                failure = PQresultErrorMessage(result);
            }
            PQclear(result);
        }
        if (!failure.empty())
            throw std::runtime_error("libpq: " + failure);
        runs.add(Milliseconds(clock));
    }
    return Report(runs, totals);
#endif
}

// (b) The data-access layer: Query::open (execute and the first block) and ResultSet::fetchAll.
StageReport Layer(const StageRequest &request, Backend backend)
{
    Connection connection;
    OpenConnection(connection, backend, request.database);
    double best = std::numeric_limits<double>::infinity();
    Runs runs;
    double openMs = 0;
    qint64 rows = 0;
    std::size_t held = 0;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        Query query(&connection);
        query.setSql(SelectSqlFor(backend, request.rows));
        QElapsedTimer clock;
        clock.start();
        ResultSet &result = query.open();
        const double opened = Milliseconds(clock);
        result.fetchAll();
        const double total = Milliseconds(clock);
        runs.add(total);
        if (total < best) {
            best = total;
            openMs = opened;
        }
        rows = result.rowCount();
        held = result.memoryBytes();
    }
    return {{QStringLiteral("time_ms"), Number(best)},
            {QStringLiteral("median_ms"), Number(runs.median())},
            {QStringLiteral("open_ms"), Number(openMs)},
            {QStringLiteral("rows"), QString::number(rows)},
            {QStringLiteral("resultset_bytes"), QString::number(held)}};
}

// Counts paint events of a widget and everything inside it, with their times on a clock.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *root, QWidget *viewport)
        : m_root(root)
        , m_viewport(viewport)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    PaintWatch(const PaintWatch &) = delete;
    PaintWatch &operator=(const PaintWatch &) = delete;

    [[nodiscard]] int paints() const { return m_paints; }
    [[nodiscard]] int viewportPaints() const { return m_viewportPaints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_root || m_root->isAncestorOf(widget))
            ++m_paints;
        if (widget == m_viewport)
            ++m_viewportPaints;
        return false;
    }

private:
    QWidget *m_root;
    QWidget *m_viewport;
    int m_paints = 0;
    int m_viewportPaints = 0;
};

// Processes events until the view's viewport has painted since paintsBefore with a row at its
// top-left corner: the first screen of rows is on the window. Throws after 30 s.
void WaitForRowsOnScreen(DataGridTreeView *tree, const PaintWatch &watch, int paintsBefore)
{
    QElapsedTimer limit;
    limit.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (watch.viewportPaints() > paintsBefore && tree->indexAt(QPoint(1, 1)).isValid())
            return;
        if (limit.elapsed() > 30'000)
            throw std::runtime_error("the grid did not show its rows within 30 s");
    }
}

// A results grid frame on the window, as the main window holds it, over a layer connection.
class GridBench
{
public:
    GridBench(Backend backend, const QString &database, bool gridMode)
    {
        OpenConnection(m_connection, backend, database);
        m_frame.GridGridMode->setChecked(gridMode);
        m_frame.resize(1200, 800);
        m_frame.show();
        m_watch = std::make_unique<PaintWatch>(&m_frame, tree()->viewport());
        WaitForRowsOnScreenOrIdle();
    }
    ~GridBench() { m_frame.SetDataSource(nullptr); }
    GridBench(const GridBench &) = delete;
    GridBench &operator=(const GridBench &) = delete;

    [[nodiscard]] TFrameQGrid &frame() { return m_frame; }
    [[nodiscard]] DataGridTreeView *tree() const { return m_frame.cxGridFrameQGrid->tree(); }
    [[nodiscard]] Connection &connection() { return m_connection; }
    [[nodiscard]] PaintWatch &watch() { return *m_watch; }

    // Empties the grid and unbinds its query, as the owner does.
    void clear()
    {
        m_frame.Clear();
        m_frame.SetDataSource(nullptr);
        QCoreApplication::processEvents();
    }

private:
    // The empty frame painted once: the window is up before anything is measured.
    void WaitForRowsOnScreenOrIdle()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_watch->viewportPaints() == 0 && limit.elapsed() < 5'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_watch->viewportPaints() == 0)
            throw std::runtime_error("the grid frame was never painted");
    }

    Connection m_connection;
    TFrameQGrid m_frame;
    std::unique_ptr<PaintWatch> m_watch;
};

struct GridTimes
{
    double totalMs = 0; // open to rows on screen
    double openMs = 0;
    double buildMs = 0;
    qint64 rows = 0;
    // During BuildColumns: ticks of a 1 ms timer (event-loop passes at most one a millisecond),
    // paints inside the frame, the longest time without a pass.
    int passes = 0;
    int paints = 0;
    double longestGapMs = 0;
    double longestGapEndMs = 0; // when that gap ended, from the start of BuildColumns
};

// One run of a grid stage: open the query, BuildColumns, wait for the first screen of rows.
GridTimes RunGrid(GridBench &bench, const QString &sql)
{
    GridTimes times;
    Query query(&bench.connection());
    query.setSql(sql);
    bench.frame().SetDataSource(&query);
    const int viewportPaintsBefore = bench.watch().viewportPaints();

    // A 1 ms timer fires on the first pass of the event loop after each millisecond: its ticks
    // during BuildColumns are the moments the window could repaint, and the gaps between them are
    // kept as they come (nothing per tick: a long load makes millions of passes). A zero-interval
    // timer would fire on every pass and keep the loop from ever sleeping: while a worker fetches
    // the rows, that spins the waiting main thread and takes a core from the fetch.
    QElapsedTimer clock;
    double previous = 0;
    auto tick = [&](double now) {
        if (now - previous > times.longestGapMs) {
            times.longestGapMs = now - previous;
            times.longestGapEndMs = now - times.openMs;
        }
        previous = now;
    };
    QTimer passes;
    passes.setTimerType(Qt::PreciseTimer);
    passes.setInterval(1);
    QObject::connect(&passes, &QTimer::timeout, &passes, [&] {
        ++times.passes;
        tick(Milliseconds(clock));
    });

    clock.start();
    query.open();
    times.openMs = Milliseconds(clock);
    previous = times.openMs;
    const int paintsBefore = bench.watch().paints();
    passes.start();
    bench.frame().BuildColumns();
    passes.stop();
    const double built = Milliseconds(clock);
    tick(built);
    times.buildMs = built - times.openMs;
    times.paints = bench.watch().paints() - paintsBefore;
    WaitForRowsOnScreen(bench.tree(), bench.watch(), viewportPaintsBefore);
    times.totalMs = Milliseconds(clock);
    times.rows = query.resultSet()->rowCount();
    bench.clear();
    return times;
}

// (c) grid mode off (every row loaded by BuildColumns) and (d) grid mode on (the first screen).
StageReport Grid(const StageRequest &request, Backend backend, bool gridMode)
{
    GridBench bench(backend, request.database, gridMode);
    const QString sql = SelectSqlFor(backend, request.rows);
    GridTimes best;
    best.totalMs = std::numeric_limits<double>::infinity();
    Runs runs;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        const GridTimes times = RunGrid(bench, sql);
        runs.add(times.totalMs);
        if (times.totalMs < best.totalMs)
            best = times;
    }
    return {{QStringLiteral("time_ms"), Number(best.totalMs)},
            {QStringLiteral("median_ms"), Number(runs.median())},
            {QStringLiteral("open_ms"), Number(best.openMs)},
            {QStringLiteral("build_ms"), Number(best.buildMs)},
            {QStringLiteral("rows"), QString::number(best.rows)},
            {QStringLiteral("passes"), QString::number(best.passes)},
            {QStringLiteral("paints"), QString::number(best.paints)},
            {QStringLiteral("longest_gap_ms"), Number(best.longestGapMs)},
            {QStringLiteral("longest_gap_end_ms"), Number(best.longestGapEndMs)}};
}

// (e) The sqlite3 command-line shell writing the rows as CSV to /dev/null; its peak memory is that
// of the largest finished child of this process.
StageReport Shell(const StageRequest &request)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty())
        throw std::runtime_error("the sqlite3 shell is not installed (Debian package sqlite3)");
    Runs runs;
    for (int repetition = 0; repetition < request.repetitions; ++repetition) {
        QProcess shell;
        shell.setProgram(program);
        shell.setArguments(
            {QStringLiteral("-csv"), request.database, WorkbenchData::SelectSql(request.rows)});
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        shell.start();
        if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
            throw std::runtime_error("sqlite3 failed: " + shell.errorString().toStdString());
        runs.add(Milliseconds(clock));
    }
    return {{QStringLiteral("time_ms"), Number(runs.best())},
            {QStringLiteral("median_ms"), Number(runs.median())},
            {QStringLiteral("rows"), QString::number(request.rows)},
            {QStringLiteral("children_maxrss_kb"), QString::number(MaxRssKb(RUSAGE_CHILDREN))}};
}

} // namespace

StageReport RunStage(const StageRequest &request)
{
    const QString &stage = request.stage;
    const Backend backend = BackendOf(stage);
    StageReport report;
    if (stage.startsWith(QLatin1String("idle-grid-"))) {
        const GridBench bench(backend, request.database, true);
        report = {{QStringLiteral("time_ms"), Number(0)}, {QStringLiteral("median_ms"), Number(0)}};
    } else if (stage.startsWith(QLatin1String("idle-"))) {
        Connection connection;
        OpenConnection(connection, backend, request.database);
        report = {{QStringLiteral("time_ms"), Number(0)}, {QStringLiteral("median_ms"), Number(0)}};
    } else if (stage.startsWith(QLatin1String("bound-"))) {
        report = BoundOdbc(request, backend, false);
    } else if (stage.startsWith(QLatin1String("store-"))) {
        report = BoundOdbc(request, backend, true);
    } else if (stage.startsWith(QLatin1String("libpq-"))) {
        report = LibpqLoop(request);
    } else if (stage.startsWith(QLatin1String("bare-"))) {
        report = backend == Backend::Sqlite ? BareSqlite(request) : BareOdbc(request, backend);
    } else if (stage.startsWith(QLatin1String("layer-"))) {
        report = Layer(request, backend);
    } else if (stage.startsWith(QLatin1String("grid-full-"))) {
        report = Grid(request, backend, false);
    } else if (stage.startsWith(QLatin1String("grid-first-"))) {
        report = Grid(request, backend, true);
    } else if (stage == QLatin1String("shell")) {
        report = Shell(request);
    } else {
        throw std::runtime_error("unknown stage " + stage.toStdString());
    }
    report.append({QStringLiteral("maxrss_kb"), QString::number(MaxRssKb(RUSAGE_SELF))});
    return report;
}

bool HasLibpq()
{
#ifdef QUILLON_BENCH_LIBPQ
    return true;
#else
    return false;
#endif
}

double Median(QList<double> times)
{
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    const qsizetype middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

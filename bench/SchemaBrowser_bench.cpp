// The schema browser on a large catalogue: a PostgreSQL schema of 2,000 tables of 20 columns read
// through psqlODBC. Measures, best and median of the repetitions:
//   (a) the table list: SQLTables through the catalogue reader, the tree filled and painted;
//   (b) opening a table: SQLColumns and SQLPrimaryKeys, its columns inserted and painted;
//   (c) the filter: each key of a typed name narrows the tree of 2,000 names and repaints it.
// See README.md for how to run it.

#include "platform/data/Catalogue.h"
#include "platform/data/ConnectionParameters.h"
#include "platform/data/DataError.h"
#include "platform/data/OdbcBackend.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/SchemaBrowser.h"
#include "platform/widgets/SchemaTreeModel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr char kDriver[] = "PostgreSQL Unicode";
constexpr char kSchema[] = "qbench_catalogue";
// Stored as the comment on the schema and compared on the next run. A change to kTables, kColumns
// or the table definition needs a new text here, or a schema already built is kept as it was.
constexpr char kMarker[] = "quillon schema-bench-v1";
constexpr int kTables = 2000;
constexpr int kColumns = 20;
constexpr int kTablesPerTransaction = 200; // the locks of one transaction stay within the server's table

// For statements whose result is not wanted; the prepared statement is gone by the end of the
// line.
void Run(ConnectionBackend &backend, const QString &sql)
{
    backend.prepare(sql)->execute();
}

// The first column of the first row as text. A statement without a result set, an empty result and
// a null all give an empty string, so callers cannot tell them apart.
QString Scalar(ConnectionBackend &backend, const QString &sql)
{
    auto statement = backend.prepare(sql);
    if (!statement->execute())
        return {};
    // The fields have to be taken before the next line moves the statement into the result set as
    // its source of rows.
    ResultSet rows(statement->fields());
    rows.setSource(std::move(statement));
    rows.fetchAll();
    return rows.rowCount() > 0 && !rows.isNull(0, 0) ? rows.value(0, 0).toString() : QString();
}

// The schema of kTables tables, built once and kept (marked by a comment as its last step).
void EnsureSchema(ConnectionBackend &backend)
{
    // A schema that does not exist gives no row, and one without a comment gives null; both come
    // back empty, differ from the marker and lead to a build.
    const QString marker = Scalar(
        backend, QStringLiteral("SELECT obj_description(oid, 'pg_namespace') FROM pg_namespace WHERE nspname = '%1'")
                     .arg(QLatin1String(kSchema)));
    backend.commit();
    if (marker == QLatin1String(kMarker))
        return;
    std::printf("Building %d tables of %d columns in schema %s ...\n", kTables, kColumns, kSchema);
    std::fflush(stdout);
    // A schema without the marker may be left from a build that was interrupted after some of its
    // commits, so it is dropped whole and not continued.
    Run(backend, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(QLatin1String(kSchema)));
    Run(backend, QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(kSchema)));
    backend.commit();
    // Batches run 1 to 200, 201 to 400 and so on to 1801 to 2000, each committed by itself. The
    // min() below keeps the last one within kTables if the two constants do not divide evenly.
    for (int first = 1; first <= kTables; first += kTablesPerTransaction) {
        // QString::arg fills %1 to %4 and leaves each %s for PostgreSQL's format(). The generated
        // columns start at c2 because id is the first, so c2 to c20 make up the 20 of kColumns.
        Run(backend, QStringLiteral("DO $$ DECLARE columns text; BEGIN"
                                    " SELECT string_agg(format('c%s varchar(40)', c), ', ') INTO columns"
                                    " FROM generate_series(2, %4) c;"
                                    " FOR t IN %2..%3 LOOP"
                                    " EXECUTE format('CREATE TABLE %1.t%s (id integer PRIMARY KEY, %s)', t, columns);"
                                    " END LOOP; END $$")
                         .arg(QLatin1String(kSchema))
                         .arg(first)
                         .arg(std::min(kTables, first + kTablesPerTransaction - 1))
                         .arg(kColumns));
        backend.commit();
    }
    Run(backend, QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'").arg(QLatin1String(kSchema), QLatin1String(kMarker)));
    backend.commit();
}

// Samples in milliseconds. Both figures need at least one, which main() ensures by running at
// least once.
struct Figures
{
    std::vector<double> ms;
    [[nodiscard]] double best() const { return *std::min_element(ms.begin(), ms.end()); }
    [[nodiscard]] double median() const
    {
        // Sorts a copy, so the samples keep their order. With an even count the upper of the two
        // middle values is taken: of four samples, the third smallest.
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// Taken from nanoseconds because elapsed() gives whole milliseconds, too coarse for a single key
// in the filter.
double Since(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Paints what changed now, as the screen would show it.
void Show(SchemaBrowser &browser)
{
    // Pending events go first so that delayed layout is done; repaint() then paints before it
    // returns, where update() would only queue the painting and leave it out of the measured time.
    QApplication::processEvents();
    browser.treeView()->viewport()->repaint();
}

// Finds the table in the model the view shows, since scrollTo() and expand() need an index of that
// model and not of the one beneath the proxy. Only children of kSchema are searched, so a table of
// the same name in another schema is not taken. The index is invalid if the name is missing or
// filtered out.
QModelIndex ShownTable(SchemaBrowser &browser, const QString &name)
{
    auto *proxy = qobject_cast<QAbstractProxyModel *>(browser.treeView()->model());
    for (int schema = 0; schema < proxy->rowCount(); ++schema) {
        const QModelIndex parent = proxy->index(schema, 0);
        if (parent.data().toString() != QLatin1String(kSchema))
            continue;
        for (int row = 0; row < proxy->rowCount(parent); ++row)
            if (proxy->index(row, 0, parent).data().toString() == name)
                return proxy->index(row, 0, parent);
    }
    return {};
}

// The verdict compares the median with the goal; the best time is only shown.
void Line(const char *label, const Figures &figures, double goalMs)
{
    std::printf("%-52s best %8.1f ms   median %8.1f ms   goal < %5.0f ms  %s\n", label, figures.best(), figures.median(),
                goalMs, figures.median() < goalMs ? "ok" : "MISSED");
}

int Usage()
{
    std::fprintf(stderr, "usage: SchemaBrowser_bench --postgres \"ODBC attributes\" [--repetitions 5]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication, which reads it when constructed. A platform chosen by the user
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString attributes;
    int repetitions = 5;
    for (int i = 1; i < argc; ++i) {
        const QByteArray option = argv[i];
        // An option given last without its value fails this test and ends in the usage text, as an
        // unknown one does.
        if (option == "--postgres" && i + 1 < argc)
            attributes = QString::fromLocal8Bit(argv[++i]);
        else if (option == "--repetitions" && i + 1 < argc)
            repetitions = std::max(1, QByteArray(argv[++i]).toInt());
        else
            return Usage();
    }
    if (attributes.isEmpty())
        return Usage();

    try {
        OdbcBackend backend(QStringLiteral("ODBC"), QLatin1String(kDriver));
        // UseDeclareFetch=1 makes psqlODBC read results through a cursor, a block at a time,
        // instead of taking the whole result at once.
        backend.open(ConnectionParameters::fromLines(
            {QStringLiteral("ODBCAdvanced=") + attributes + QStringLiteral(";UseDeclareFetch=1")}));
        EnsureSchema(backend);

        SchemaBrowser browser;
        browser.resize(420, 800);
        browser.show();
        // Sender and receiver live in the same thread, so this runs inside the call that emits the
        // signal. That is why the time of expand() below includes reading the columns from the
        // server.
        QObject::connect(&browser, &SchemaBrowser::columnsWanted, &browser, [&](const CatalogueTable &table) {
            browser.model()->setColumns(table, Catalogue::Columns(backend, table));
        });

        Figures list, expand, key;
        qsizetype tables = 0;
        for (int run = 0; run < repetitions; ++run) {
            // Each run fills an empty tree with no filter set, and the emptying is painted before
            // the timer starts.
            browser.clear();
            browser.filterEdit()->clear();
            Show(browser);

            QElapsedTimer timer;
            timer.start();
            std::vector<CatalogueTable> read = Catalogue::Tables(backend);
            browser.setTables(std::move(read));
            Show(browser);
            list.ms.push_back(Since(timer));
            tables = browser.model()->tableCount();

            // t1000 in the first run, t1001 in the second: no run opens a table that an earlier
            // one has read. The tables end at t2000, which leaves room for 1001 repetitions.
            const QModelIndex table = ShownTable(browser, QStringLiteral("t%1").arg(1000 + run));
            if (!table.isValid())
                throw DataError(QStringLiteral("The benchmark's tables are not in the tree"));
            // Brings the table into view before the timing, so that the inserted columns are
            // really painted and the scrolling is not counted.
            browser.treeView()->scrollTo(table);
            Show(browser);
            timer.start();
            browser.treeView()->expand(table); // asks for the columns, read at once above
            Show(browser);
            expand.ms.push_back(Since(timer));
            // Guards the figure: if the columns had not arrived during expand(), the time would be
            // that of opening an empty node.
            if (browser.treeView()->model()->rowCount(table) != kColumns)
                throw DataError(QStringLiteral("The table's columns did not come"));

            // A name typed key by key, then deleted key by key.
            const QString typed = QStringLiteral("t1%1").arg(run);
            // Run 3 types "t13", so the filter becomes "t", "t1" and "t13", and each step is a
            // sample of its own.
            for (int length = 1; length <= typed.size(); ++length) {
                timer.start();
                browser.filterEdit()->setText(typed.left(length));
                Show(browser);
                key.ms.push_back(Since(timer));
            }
            // Goes back through "t1" and "t" to the empty filter, where the whole list returns. A
            // three-letter name thus gives six samples, and five runs give thirty.
            for (int length = static_cast<int>(typed.size()) - 1; length >= 0; --length) {
                timer.start();
                browser.filterEdit()->setText(typed.left(length));
                Show(browser);
                key.ms.push_back(Since(timer));
            }
        }
        std::printf("Schema browser over psqlODBC: %lld tables and views in the tree, %d runs\n",
                    static_cast<long long>(tables), repetitions);
        Line("(a) table list read, tree filled and painted", list, 1000);
        Line("(b) a table opened: its columns read and painted", expand, 100);
        Line("(c) one key in the filter: tree narrowed and painted", key, 50);
        // A single slow key is felt while typing but hardly moves the median, so the worst one is
        // printed too.
        std::printf("    slowest key %.1f ms of %zu keys\n", *std::max_element(key.ms.begin(), key.ms.end()),
                    key.ms.size());
    } catch (const DataError &error) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

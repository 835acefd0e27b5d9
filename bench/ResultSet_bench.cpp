// Result storage: the columnar ResultSet against one QVariant per cell in a list per row (the way
// QtSql and most row caches hold a result), on the same 1,000,000 rows of two integers, a real and
// two short texts. Reports time per run, rows per second and resident bytes per cell beyond the
// text.

#include "platform/data/ResultSet.h"

#include <QList>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr qsizetype kRows = 1'000'000;
constexpr int kColumns = 5;

// Bytes of memory the process has resident, after handing the heap's free memory back to the
// system, so that what an earlier run freed and a later one reuses is not missed. Counts what the
// result set maps outside malloc too.
std::size_t ResidentBytes()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The text of column 3 (4 to 12 letters) or 4 (3 letters, null in every tenth row) of row r.
qsizetype RowText(qsizetype r, int column, char16_t (&buffer)[16])
{
    const qsizetype length = column == 3 ? 4 + r % 9 : 3;
    for (qsizetype i = 0; i < length; ++i)
        buffer[i] = static_cast<char16_t>(u'a' + (r + i) % 26);
    return length;
}

std::size_t TextBytes()
{
    std::size_t bytes = 0;
    for (qsizetype r = 0; r < kRows; ++r)
        bytes += static_cast<std::size_t>(4 + r % 9 + (r % 10 != 0 ? 3 : 0)) * sizeof(char16_t);
    return bytes;
}

// Appends the rows through the typed setters, as the SQLite and ODBC backends do.
class GeneratedRows : public RowSource
{
public:
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        char16_t buffer[16];
        qsizetype appended = 0;
        for (; appended < maxRows && m_next < kRows; ++appended, ++m_next) {
            const qsizetype r = m_next;
            into.beginRow();
            into.setInteger(0, r);
            into.setInteger(1, r * 37 % 1000);
            into.setReal(2, static_cast<double>(r) / 8);
            into.setText(3, QStringView(buffer, RowText(r, 3, buffer)));
            if (r % 10 != 0)
                into.setText(4, QStringView(buffer, RowText(r, 4, buffer)));
            into.endRow();
        }
        return appended;
    }

private:
    qsizetype m_next = 0;
};

QList<Field> Fields()
{
    QList<Field> fields;
    for (const FieldType type :
         {FieldType::Integer, FieldType::Integer, FieldType::Real, FieldType::Text, FieldType::Text})
        fields.append(Field{QStringLiteral("c"), {}, true, type, 0});
    return fields;
}

void ResultSetFetchAll(benchmark::State &state)
{
    const double textBytes = static_cast<double>(TextBytes());
    double residentPerCell = 0;
    double heldPerCell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = ResidentBytes();
        state.ResumeTiming();
        ResultSet rows(Fields());
        rows.setSource(std::make_unique<GeneratedRows>());
        rows.fetchAll();
        benchmark::DoNotOptimize(rows.rowCount());
        state.PauseTiming();
        residentPerCell = (static_cast<double>(ResidentBytes() - before) - textBytes) / (kRows * kColumns);
        heldPerCell = (static_cast<double>(rows.memoryBytes()) - textBytes) / (kRows * kColumns);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["resident_B_per_cell"] = residentPerCell;
    state.counters["memoryBytes_per_cell"] = heldPerCell;
}

void VariantRows(benchmark::State &state)
{
    const double textBytes = static_cast<double>(TextBytes());
    double residentPerCell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = ResidentBytes();
        state.ResumeTiming();
        QList<QVariantList> rows;
        char16_t buffer[16];
        for (qsizetype r = 0; r < kRows; ++r) {
            QVariantList row;
            row.reserve(kColumns);
            row.append(QVariant::fromValue(qint64(r)));
            row.append(QVariant::fromValue(qint64(r * 37 % 1000)));
            row.append(QVariant(static_cast<double>(r) / 8));
            row.append(QVariant(QString(reinterpret_cast<const QChar *>(buffer), RowText(r, 3, buffer))));
            row.append(r % 10 != 0
                           ? QVariant(QString(reinterpret_cast<const QChar *>(buffer), RowText(r, 4, buffer)))
                           : QVariant());
            rows.append(std::move(row));
        }
        benchmark::DoNotOptimize(rows.size());
        state.PauseTiming();
        residentPerCell = (static_cast<double>(ResidentBytes() - before) - textBytes) / (kRows * kColumns);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["resident_B_per_cell"] = residentPerCell;
}

// Reading every cell as text, the grid's and the exporters' path.
void ResultSetTextOfEveryCell(benchmark::State &state)
{
    ResultSet rows(Fields());
    rows.setSource(std::make_unique<GeneratedRows>());
    rows.fetchAll();
    for (auto _ : state) {
        qsizetype total = 0;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            for (int c = 0; c < kColumns; ++c)
                total += rows.text(r, c).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void ResultSetLocateText(benchmark::State &state)
{
    ResultSet rows(Fields());
    rows.setSource(std::make_unique<GeneratedRows>());
    rows.fetchAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(rows.locate(3, QStringLiteral("NOT THERE")));
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(ResultSetFetchAll)->Unit(benchmark::kMillisecond);
BENCHMARK(VariantRows)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultSetTextOfEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultSetLocateText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Result storage: the columnar ResultSet against one QVariant per cell in a list per row (the way
// QtSql and most row caches hold a result), on the same 1,000,000 rows of two integers, a real and
// two short texts. Reports time per run, rows per second and heap bytes per cell beyond the text.

#include "platform/data/ResultSet.h"

#include <QList>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr qsizetype kRows = 1'000'000;
constexpr int kColumns = 5;

// Bytes the process holds from malloc now, large blocks (which glibc maps on their own) included.
std::size_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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
    double heapPerCell = 0;
    double heldPerCell = 0;
    for (auto _ : state) {
        const std::size_t before = HeapBytes();
        ResultSet rows(Fields());
        rows.setSource(std::make_unique<GeneratedRows>());
        rows.fetchAll();
        benchmark::DoNotOptimize(rows.rowCount());
        state.PauseTiming();
        heapPerCell = (static_cast<double>(HeapBytes() - before) - textBytes) / (kRows * kColumns);
        heldPerCell = (static_cast<double>(rows.memoryBytes()) - textBytes) / (kRows * kColumns);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["heap_B_per_cell"] = heapPerCell;
    state.counters["memoryBytes_per_cell"] = heldPerCell;
}

void VariantRows(benchmark::State &state)
{
    const double textBytes = static_cast<double>(TextBytes());
    double heapPerCell = 0;
    for (auto _ : state) {
        const std::size_t before = HeapBytes();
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
        heapPerCell = (static_cast<double>(HeapBytes() - before) - textBytes) / (kRows * kColumns);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["heap_B_per_cell"] = heapPerCell;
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

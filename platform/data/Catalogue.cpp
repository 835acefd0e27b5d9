/*
 * Turns the result sets of ODBC catalogue calls into sorted lists of tables, columns and column
 * names. Each query builds a CatalogueRequest, has Read() run it and collect the rows, then picks
 * fields by position through Text() and Number(), which stand in for values a driver leaves out.
 * Sorting is done here, whatever order the driver used. No state is kept between calls, and errors
 * travel as DataError; the primary key lookup alone absorbs one, when IsUnsupported() says the
 * driver lacks the call.
 */
#include "platform/data/Catalogue.h"

#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <memory>
#include <QHash>

namespace {

// Runs a catalogue call and reads all of its rows.
std::unique_ptr<ResultSet> Read(ConnectionBackend &backend, const CatalogueRequest &request,
                                const Catalogue::Progress &progress)
{
    std::unique_ptr<StatementBackend> statement = backend.catalogue(request);
    if (!statement->execute())
        throw DataError(QStringLiteral("The data source's catalogue call returned no result set"));
    // The fields are taken from the statement before the next line moves it into the result set.
    auto rows = std::make_unique<ResultSet>(statement->fields());
    rows->setSource(std::move(statement));
    rows->fetchAll(progress);
    // A fetch that stopped early is reported as cancelled, so callers never mistake part of a
    // catalogue for the whole.
    if (!rows->allFetched())
        throw DataError(QStringLiteral("Operation canceled"), QStringLiteral("HY008"), 0, DataError::Kind::Cancelled);
    return rows;
}

QString Text(const ResultSet &rows, qsizetype row, int column)
{
    // A missing column and a NULL both read as empty text, so a driver that returns fewer columns
    // is not an error.
    if (column >= rows.columnCount() || rows.isNull(row, column))
        return {};
    return rows.value(row, column).toString();
}

qint64 Number(const ResultSet &rows, qsizetype row, int column, qint64 fallback)
{
    if (column >= rows.columnCount() || rows.isNull(row, column))
        return fallback;
    // Text that is not a number gives the fallback as well, not the 0 that toLongLong() returns on
    // failure.
    bool ok = false;
    const qint64 value = rows.value(row, column).toLongLong(&ok);
    return ok ? value : fallback;
}

// Names compared the way the catalogue sorts them; the exact name breaks ties.
bool NameLess(const QString &a, const QString &b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    // Without the tie-break "Orders" and "orders" would count as equal and keep whatever order the
    // driver gave them.
    return folded != 0 ? folded < 0 : a < b;
}

CatalogueTable::Type TypeOf(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("TABLE") || upper == QLatin1String("BASE TABLE"))
        return CatalogueTable::Type::Table;
    if (upper == QLatin1String("VIEW") || upper == QLatin1String("MATERIALIZED VIEW"))
        return CatalogueTable::Type::View;
    // Covers "SYSTEM TABLE" and "SYSTEM VIEW" alike; the exact "VIEW" test above does not catch
    // the latter.
    if (upper.startsWith(QLatin1String("SYSTEM")))
        return CatalogueTable::Type::SystemTable;
    return CatalogueTable::Type::Other;
}

// The same name, where "_" and "%" in a pattern let the driver answer rows of similar names too.
bool SameName(const QString &answered, const QString &asked)
{
    // An empty asked name sets no condition. Asked for "A_B", a driver may also answer "AXB",
    // which fails here.
    return asked.isEmpty() || answered == asked;
}

} // namespace

QString CatalogueColumn::typeText() const
{
    if (size < 0)
        return typeName;
    switch (dataType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
        return QStringLiteral("%1(%2)").arg(typeName).arg(size);
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Size 10 with decimals 2 gives "DECIMAL(10,2)"; with decimals 0, or -1 for unknown, it
        // gives "DECIMAL(10)".
        return decimals > 0 ? QStringLiteral("%1(%2,%3)").arg(typeName).arg(size).arg(decimals)
                            : QStringLiteral("%1(%2)").arg(typeName).arg(size);
    default:
        return typeName;
    }
}

std::vector<CatalogueTable> Catalogue::Tables(ConnectionBackend &backend, const Progress &progress)
{
    const std::unique_ptr<ResultSet> result = Read(backend, CatalogueRequest{}, progress);
    const ResultSet &rows = *result;
    std::vector<CatalogueTable> tables;
    tables.reserve(static_cast<std::size_t>(rows.rowCount()));
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        CatalogueTable table;
        table.catalog = Text(rows, row, 0);
        table.schema = Text(rows, row, 1);
        table.name = Text(rows, row, 2);
        table.typeName = Text(rows, row, 3);
        table.type = TypeOf(table.typeName);
        if (!table.name.isEmpty())
            tables.push_back(std::move(table));
    }
    // The catalog is not compared, so equal schema and name pairs from two catalogs stay in the
    // driver's order.
    std::stable_sort(tables.begin(), tables.end(), [](const CatalogueTable &a, const CatalogueTable &b) {
        if (a.schema != b.schema)
            return NameLess(a.schema, b.schema);
        return NameLess(a.name, b.name);
    });
    return tables;
}

std::vector<CatalogueColumn> Catalogue::Columns(ConnectionBackend &backend, const CatalogueTable &table,
                                                const Progress &progress)
{
    CatalogueRequest request{CatalogueRequest::Kind::Columns, table.catalog, table.schema, table.name};
    const std::unique_ptr<ResultSet> result = Read(backend, request, progress);
    const ResultSet &rows = *result;
    std::vector<CatalogueColumn> columns;
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        if (!SameName(Text(rows, row, 1), table.schema) || Text(rows, row, 2) != table.name)
            continue;
        CatalogueColumn column;
        column.name = Text(rows, row, 3);
        column.dataType = static_cast<int>(Number(rows, row, 4, 0));
        column.typeName = Text(rows, row, 5);
        // Positions count from 0, so 6 is the seventh column of SQLColumns. -1 marks a size not
        // given, which typeText() then leaves out.
        column.size = Number(rows, row, 6, -1);
        column.decimals = static_cast<int>(Number(rows, row, 8, -1));
        switch (Number(rows, row, 10, SQL_NULLABLE_UNKNOWN)) {
        case SQL_NO_NULLS:
            column.nullable = CatalogueColumn::Nullable::No;
            break;
        case SQL_NULLABLE:
            column.nullable = CatalogueColumn::Nullable::Yes;
            break;
        default:
            column.nullable = CatalogueColumn::Nullable::Unknown;
            break;
        }
        // Without an ordinal the column takes its place among the accepted rows: the third one
        // kept gets 3, since size() is still 2 here.
        column.ordinal = static_cast<int>(Number(rows, row, 16, static_cast<qint64>(columns.size()) + 1));
        columns.push_back(std::move(column));
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const CatalogueColumn &a, const CatalogueColumn &b) { return a.ordinal < b.ordinal; });

    // Views have no primary key; a driver without SQLPrimaryKeys leaves the columns unmarked.
    if (table.type == CatalogueTable::Type::View || columns.empty())
        return columns;
    request.kind = CatalogueRequest::Kind::PrimaryKeys;
    QHash<QString, int> sequence;
    try {
        const std::unique_ptr<ResultSet> found = Read(backend, request, progress);
        const ResultSet &keys = *found;
        for (qsizetype row = 0; row < keys.rowCount(); ++row) {
            if (SameName(Text(keys, row, 1), table.schema) && Text(keys, row, 2) == table.name)
                sequence[Text(keys, row, 3)] = static_cast<int>(Number(keys, row, 4, 1));
        }
    } catch (const DataError &error) {
        // A cancel or any other failure still reaches the caller; only a driver without the call
        // leaves the sequence empty.
        if (!IsUnsupported(error))
            throw;
    }
    for (CatalogueColumn &column : columns) {
        // 0 means outside the key. For a key on (B, A), B gets 1 and A gets 2, whatever their
        // column order.
        column.keySequence = sequence.value(column.name, 0);
    }
    return columns;
}

std::vector<CatalogueColumnNames> Catalogue::AllColumnNames(ConnectionBackend &backend, const Progress &progress)
{
    const std::unique_ptr<ResultSet> result =
        Read(backend, CatalogueRequest{CatalogueRequest::Kind::AllColumns, {}, {}, {}}, progress);
    const ResultSet &rows = *result;
    std::vector<CatalogueColumnNames> tables;
    // Rows come table by table; a table met again (a driver that orders otherwise) is joined up.
    QHash<QStringList, std::size_t> seen;
    // ordered[i] collects the columns of tables[i] with their ordinals; the two vectors must grow
    // together, as seen holds one index for both.
    std::vector<std::vector<std::pair<qint64, QString>>> ordered;
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        const QString name = Text(rows, row, 3);
        const QString table = Text(rows, row, 2);
        if (name.isEmpty() || table.isEmpty())
            continue;
        const QString catalog = Text(rows, row, 0);
        const QString schema = Text(rows, row, 1);
        // A list as key keeps the three parts apart; joined text could make two different tables
        // look the same.
        const QStringList key{catalog, schema, table};
        auto found = seen.constFind(key);
        if (found == seen.cend()) {
            CatalogueColumnNames names;
            names.table.catalog = catalog;
            names.table.schema = schema;
            names.table.name = table;
            found = seen.insert(key, tables.size());
            tables.push_back(std::move(names));
            ordered.emplace_back();
        }
        auto &columns = ordered[found.value()];
        columns.emplace_back(Number(rows, row, 16, static_cast<qint64>(columns.size()) + 1), name);
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        auto &columns = ordered[i];
        std::stable_sort(columns.begin(), columns.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        tables[i].columns.reserve(static_cast<qsizetype>(columns.size()));
        for (auto &column : columns)
            tables[i].columns.append(std::move(column.second));
    }
    return tables;
}

bool Catalogue::IsUnsupported(const DataError &error)
{
    // ODBC's IM001 says the driver does not support the function, HYC00 that the optional feature
    // is not implemented.
    return error.sqlState() == QLatin1String("IM001") || error.sqlState() == QLatin1String("HYC00");
}

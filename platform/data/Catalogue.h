#pragma once

#include "platform/data/CatalogueRequest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ConnectionBackend;
class DataError;

// A table, view or system table of the data source's catalogue.
struct CatalogueTable
{
    enum class Type { Table, View, SystemTable, Other };

    QString catalog; // null when the source names none
    QString schema;  // null when the source has no schemas
    QString name;
    Type type = Type::Table;
    QString typeName; // as the source calls it ("TABLE", "VIEW", "SYSTEM TABLE", "SYNONYM" ...)

    bool operator==(const CatalogueTable &) const = default;
};

// The column names of one table or view, in their order.
struct CatalogueColumnNames
{
    CatalogueTable table; // catalog, schema and name; the type is not known here
    QStringList columns;
};

// A column of a table or view.
struct CatalogueColumn
{
    enum class Nullable { No, Yes, Unknown };

    QString name;
    QString typeName;   // the source's name of the type ("varchar", "INTEGER", "numeric" ...)
    int dataType = 0;   // the ODBC SQL type, 0 when unknown
    qint64 size = -1;   // COLUMN_SIZE, -1 when the source gives none
    int decimals = -1;  // DECIMAL_DIGITS, -1 when the source gives none
    Nullable nullable = Nullable::Unknown;
    int ordinal = 0;    // from 1
    int keySequence = 0; // place in the primary key from 1, 0 when not a key column

    // "varchar(40)", "numeric(10,2)", "integer": the size where the type takes one.
    [[nodiscard]] QString typeText() const;
};

// Reads the catalogue of an open backend: the table list, and a table's columns with their primary
// key marks. Runs where the connection's user runs it (a command's worker); every failure throws
// DataError. A driver that lacks a catalogue function fails with SQLSTATE IM001 or HYC00
// (IsUnsupported). Nothing of the user's transaction or open results changes.
class Catalogue
{
public:
    // Called after each block of rows with the rows so far; false stops the reading, which then
    // throws a DataError of kind Cancelled.
    using Progress = std::function<bool(qsizetype)>;

    // Every table, view and system table, sorted by schema and name (case-insensitive).
    [[nodiscard]] static std::vector<CatalogueTable> Tables(ConnectionBackend &backend, const Progress &progress = {});
    // The table's columns in their order, with the primary key's columns marked. A source without
    // SQLPrimaryKeys gives columns without marks.
    [[nodiscard]] static std::vector<CatalogueColumn> Columns(ConnectionBackend &backend, const CatalogueTable &table,
                                                              const Progress &progress = {});

    // The names of every column of every table and view, in one read of the catalogue (for names
    // to complete: no types, no keys), tables in no particular order.
    [[nodiscard]] static std::vector<CatalogueColumnNames> AllColumnNames(ConnectionBackend &backend,
                                                                          const Progress &progress = {});
    // The driver does not have the catalogue function (SQLSTATE IM001, HYC00).
    [[nodiscard]] static bool IsUnsupported(const DataError &error);
};

#pragma once

#include <QChar>
#include <QString>

// What a backend's catalogue call lists. The answer is a result set with the leading columns of the
// ODBC catalogue function of that kind, in its order (later columns may be missing):
// - Tables (SQLTables): TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS; every table, view
//   and system table of every schema.
// - Columns (SQLColumns): TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME,
//   COLUMN_SIZE, BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE, REMARKS, COLUMN_DEF,
//   SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH, ORDINAL_POSITION, IS_NULLABLE.
// - PrimaryKeys (SQLPrimaryKeys): TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, KEY_SEQ, PK_NAME.
// - AllColumns (SQLColumns of every table): the columns of Columns for every table and view of
//   every schema; the request's names are not used.
// Names are exact names, never patterns: a backend that takes patterns escapes them, and may still
// answer rows of similar names, which the reader drops. A null schema or catalog stands for none.
struct CatalogueRequest
{
    enum class Kind { Tables, Columns, PrimaryKeys, AllColumns };

    Kind kind = Kind::Tables;
    QString catalog;
    QString schema;
    QString table;
};

// How a data source spells identifiers: the character that quotes them and what it does to the
// case of a name that is not quoted.
struct IdentifierStyle
{
    enum class Folding {
        None,  // names keep their case and match whatever the case (SQLite, SQL Server, SQL Anywhere)
        Lower, // unquoted names are folded to lower case (PostgreSQL)
        Upper, // unquoted names are folded to upper case
        Exact, // names are case-sensitive as written
    };

    QChar quote = QLatin1Char('"'); // null: the source does not quote identifiers
    Folding folding = Folding::None;
};

#pragma once

#include "standin/CatalogueResult.h"
#include "standin/Personality.h"
#include "standin/SearchArgument.h"

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The answers of the ODBC catalogue functions that read the database: SQLTables, SQLColumns,
// SQLPrimaryKeys, SQLStatistics and SQLSpecialColumns, with the columns and order ODBC 3 gives
// them.
//
// The database is read with fixed statements over sqlite_master and the pragma functions, the
// caller's names travelling only as bound values; names are matched here (SearchArgument). The
// statements run through the connection's link, so the same code serves files opened in process
// and databases in an engine.
//
// Owners: SQL Anywhere's tables and views belong to the DBA user (the user with user_id 1, as
// SYS.SYSTABLE's creator says), SQL Server's to "dbo"; the catalogue views and the stand-in's own
// tables are system tables of SYS ("sys"). Catalogues: SQL Server names the database (SQLGetInfo
// SQL_CATALOG_NAME "Y"), SQL Anywhere has none (NULL, "N").
class OdbcCatalogue
{
public:
    // Runs one SELECT with its parameters and answers every row. Throws StandinError.
    using Query =
        std::function<std::vector<Row>(const std::string &sql, const std::vector<Value> &parameters)>;
    using Text = std::optional<std::string>; // an argument; nothing for a null pointer

    // metadataId: SQL_ATTR_METADATA_ID is on, so pattern arguments are identifiers.
    OdbcCatalogue(Query query, Dialect dialect, std::string databaseName, bool metadataId);

    // types: a comma-separated list ("TABLE", "'TABLE','VIEW'"); nothing or empty for all.
    [[nodiscard]] CatalogueResult tables(const Text &catalog, const Text &schema, const Text &table,
                                         const Text &types) const;
    [[nodiscard]] CatalogueResult columns(const Text &catalog, const Text &schema, const Text &table,
                                          const Text &column) const;
    // Throws HY009 without a table name (also the three below).
    [[nodiscard]] CatalogueResult primaryKeys(const Text &catalog, const Text &schema,
                                              const Text &table) const;
    // unique: SQL_INDEX_UNIQUE or SQL_INDEX_ALL (else HY100). No SQL_TABLE_STAT row: SQLite keeps
    // no row counts.
    [[nodiscard]] CatalogueResult statistics(const Text &catalog, const Text &schema, const Text &table,
                                             SQLUSMALLINT unique) const;
    // SQL_BEST_ROWID: the primary key's columns, else the rowid of a table (a view has none);
    // SQL_ROWVER: no columns (nothing changes by itself on update). Else HY097.
    [[nodiscard]] CatalogueResult specialColumns(SQLUSMALLINT identifierType, const Text &catalog,
                                                 const Text &schema, const Text &table) const;

private:
    struct Table
    {
        std::string name;
        std::string schema;
        std::string type;     // TABLE, VIEW or SYSTEM TABLE
        std::string database; // SQLite's schema: main or temp
    };
    struct Column
    {
        std::string name;
        std::string declaredType;
        bool notNull = false;
        Value defaultValue;
        int keyPosition = 0; // in the primary key, 1-based; 0: not in it
    };

    [[nodiscard]] std::vector<Table> allTables() const;
    [[nodiscard]] std::vector<Table> findTables(const SearchArgument &catalog, const SearchArgument &schema,
                                                const SearchArgument &table) const;
    // The tables an ordinary (non-pattern) table argument names.
    [[nodiscard]] std::vector<Table> namedTables(const Text &catalog, const Text &schema,
                                                 const Text &table) const;
    [[nodiscard]] std::vector<Column> columnsOf(const Table &table) const;
    [[nodiscard]] SearchArgument patternArgument(const Text &text) const;
    [[nodiscard]] Value catalogCell() const;
    [[nodiscard]] std::string systemOwner() const;
    [[nodiscard]] bool catalogMatches(const SearchArgument &catalog) const;

    Query m_query;
    Dialect m_dialect;
    std::string m_databaseName;
    bool m_metadataId;
};

} // namespace standin

#pragma once

#include "standin/CatalogueResult.h"
#include "standin/Personality.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

namespace standin {

// The SQL types the driver describes data with, as SQLGetTypeInfo lists them and SQLColumns
// and SQLSpecialColumns describe columns. The SQL type of a column comes from
// OdbcValueConverter::sqlType, the same mapping that describes result columns.
class OdbcTypeInfo
{
public:
    // How a column of a table is described in the rows of SQLColumns and SQLSpecialColumns.
    struct ColumnFacts
    {
        SQLSMALLINT dataType = SQL_WVARCHAR;
        std::string typeName;
        std::int64_t columnSize = 0;
        std::int64_t bufferLength = 0; // octets
        std::optional<std::int64_t> decimalDigits;
        std::optional<std::int64_t> radix;
        SQLSMALLINT sqlDataType = SQL_WVARCHAR; // SQL_DATETIME for dates and times
        std::optional<std::int64_t> datetimeSub;
        bool characterOrBinary = false;
    };

    // SQLGetTypeInfo: every type (SQL_ALL_TYPES) or the one asked for (no rows for a type the
    // driver does not use), ordered by DATA_TYPE. The ODBC 2 date and time codes count as their
    // ODBC 3 counterparts.
    [[nodiscard]] static CatalogueResult typeInfo(SQLSMALLINT dataType, Dialect dialect);

    // A column declared with declaredType in SQLite (empty for an expression of a view).
    [[nodiscard]] static ColumnFacts columnFacts(const std::string &declaredType, Dialect dialect);

    // The data source's name of an SQL type that the driver uses.
    [[nodiscard]] static std::string typeName(SQLSMALLINT dataType, Dialect dialect);
};

} // namespace standin

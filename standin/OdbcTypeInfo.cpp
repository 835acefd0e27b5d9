/*
 * Describes SQL types to ODBC clients, both as the SQLGetTypeInfo result and as the facts about a
 * single declared column. One constant table drives typeInfo and typeName, with the dialect
 * choosing only which of a row's two names is shown. The columnFacts function starts from a
 * declared type instead: describeDeclared and OdbcValueConverter settle its SQL type, and a switch
 * derives buffer length, digits and radix from that. It turns to typeName only when the
 * declaration holds no name of its own.
 */
#include "standin/OdbcTypeInfo.h"

#include "standin/OdbcValueConverter.h"
#include "standin/SqliteValues.h"
#include "standin/TextUtilities.h"

#include <algorithm>
#include <array>
#include <limits>

namespace standin {

namespace {

// One row of SQLGetTypeInfo. Sizes are the largest the stand-in describes columns with
// (SqliteValues' describeDeclared): a timestamp keeps milliseconds, hence 23 characters and a
// scale of 3, which clients read to decide how many fraction digits to send.
struct TypeRow
{
    // The concise type code, which typeName and typeInfo both match rows by.
    SQLSMALLINT dataType;
    const char *anywhereName;
    const char *sqlServerName;
    // Counted in the type's own measure: digits for numbers (38 for numeric), characters for text
    // and dates (10 for 2024-01-31), bytes for binary.
    std::int64_t columnSize;
    const char *quote; // literal prefix and suffix, or null
    // What a client must supply in parentheses after the name, comma separated; null when the type
    // takes nothing.
    const char *createParams;
    bool caseSensitive;
    // SQL_SEARCHABLE allows every comparison including LIKE, SQL_PRED_BASIC all but LIKE, and
    // SQL_PRED_NONE none.
    SQLSMALLINT searchable;
    // Empty means that sign does not apply and becomes NULL, which differs from false, meaning a
    // signed number.
    std::optional<bool> isUnsigned;
    // Empty when the type has no scale, as opposed to 0, which says that no fraction digits are
    // kept.
    std::optional<std::int64_t> minimumScale;
    std::optional<std::int64_t> maximumScale;
    std::optional<std::int64_t> datetimeSub;
    // Also marks the row as numeric: typeInfo answers AUTO_UNIQUE_VALUE only for rows that have a
    // radix.
    std::optional<std::int64_t> radix;
};

// Size given for the long types, and the ceiling for the buffer lengths computed in columnFacts.
constexpr std::int64_t longSize = std::numeric_limits<std::int32_t>::max();

const std::array<TypeRow, 12> &typeRows()
{
    // Rows stand in ascending order of type code, from SQL_WLONGVARCHAR (-10) to
    // SQL_TYPE_TIMESTAMP (93), because SQLGetTypeInfo results are ordered by DATA_TYPE and
    // typeInfo emits them as they come. A new row belongs at its sorted place, and the array size
    // must grow with it: a size larger than the list would leave rows with null names.
    static const std::array<TypeRow, 12> rows = {{
        {SQL_WLONGVARCHAR,
         "long varchar",
         "ntext",
         longSize,
         "'",
         nullptr,
         false,
         SQL_SEARCHABLE,
         {},
         {},
         {},
         {},
         {}},
        {SQL_WVARCHAR,
         "varchar",
         "nvarchar",
         32767,
         "'",
         "max length",
         false,
         SQL_SEARCHABLE,
         {},
         {},
         {},
         {},
         {}},
        {SQL_BIT, "bit", "bit", 1, nullptr, nullptr, false, SQL_PRED_BASIC, {}, 0, 0, {}, {}},
        {SQL_BIGINT, "bigint", "bigint", 19, nullptr, nullptr, false, SQL_PRED_BASIC, false, 0, 0, {}, 10},
        {SQL_LONGVARBINARY,
         "long binary",
         "image",
         longSize,
         nullptr,
         nullptr,
         false,
         SQL_PRED_NONE,
         {},
         {},
         {},
         {},
         {}},
        {SQL_VARBINARY,
         "binary",
         "varbinary",
         32767,
         nullptr,
         "max length",
         false,
         SQL_PRED_BASIC,
         {},
         {},
         {},
         {},
         {}},
        {SQL_NUMERIC,
         "numeric",
         "numeric",
         38,
         nullptr,
         "precision,scale",
         false,
         SQL_PRED_BASIC,
         false,
         0,
         38,
         {},
         10},
        {SQL_INTEGER, "integer", "int", 10, nullptr, nullptr, false, SQL_PRED_BASIC, false, 0, 0, {}, 10},
        {SQL_DOUBLE, "double", "float", 15, nullptr, nullptr, false, SQL_PRED_BASIC, false, {}, {}, {}, 10},
        {SQL_TYPE_DATE,
         "date",
         "date",
         10,
         "'",
         nullptr,
         false,
         SQL_PRED_BASIC,
         {},
         {},
         {},
         SQL_CODE_DATE,
         {}},
        {SQL_TYPE_TIME, "time", "time", 8, "'", nullptr, false, SQL_PRED_BASIC, {}, 0, 0, SQL_CODE_TIME, {}},
        {SQL_TYPE_TIMESTAMP,
         "timestamp",
         "datetime",
         23,
         "'",
         nullptr,
         false,
         SQL_PRED_BASIC,
         {},
         0,
         3,
         SQL_CODE_TIMESTAMP,
         {}},
    }};
    return rows;
}

Value optionalInteger(const std::optional<std::int64_t> &number)
{
    return number ? integerCell(*number) : Value::null();
}

Value optionalText(const char *text)
{
    return text ? textCell(text) : Value::null();
}

bool isDatetime(SQLSMALLINT type)
{
    return type == SQL_TYPE_DATE || type == SQL_TYPE_TIME || type == SQL_TYPE_TIMESTAMP;
}

} // namespace

std::string OdbcTypeInfo::typeName(SQLSMALLINT dataType, Dialect dialect)
{
    for (const TypeRow &row : typeRows())
        if (row.dataType == dataType)
            return dialect == Dialect::SqlServer ? row.sqlServerName : row.anywhereName;
    // Types without a row, such as SQL_VARCHAR, are named as variable-length text.
    return dialect == Dialect::SqlServer ? "nvarchar" : "varchar";
}

CatalogueResult OdbcTypeInfo::typeInfo(SQLSMALLINT dataType, Dialect dialect)
{
    // Maps the ODBC 2 date and time codes to their ODBC 3 forms, since the table holds only the
    // latter. A request for SQL_TIMESTAMP (11) thus finds the SQL_TYPE_TIMESTAMP (93) row.
    switch (dataType) {
    case SQL_DATE:
        dataType = SQL_TYPE_DATE;
        break;
    case SQL_TIME:
        dataType = SQL_TYPE_TIME;
        break;
    case SQL_TIMESTAMP:
        dataType = SQL_TYPE_TIMESTAMP;
        break;
    default:
        break;
    }
    CatalogueResult result;
    // The 19 columns follow the order ODBC fixes for this result, as clients may read them by
    // number. The cells pushed below are matched by position alone, so both lists must change
    // together.
    result.textColumn("TYPE_NAME", false);
    result.integerColumn("DATA_TYPE", false);
    result.integerColumn("COLUMN_SIZE");
    result.textColumn("LITERAL_PREFIX");
    result.textColumn("LITERAL_SUFFIX");
    result.textColumn("CREATE_PARAMS");
    result.integerColumn("NULLABLE", false);
    result.integerColumn("CASE_SENSITIVE", false);
    result.integerColumn("SEARCHABLE", false);
    result.integerColumn("UNSIGNED_ATTRIBUTE");
    result.integerColumn("FIXED_PREC_SCALE", false);
    result.integerColumn("AUTO_UNIQUE_VALUE");
    result.textColumn("LOCAL_TYPE_NAME");
    result.integerColumn("MINIMUM_SCALE");
    result.integerColumn("MAXIMUM_SCALE");
    result.integerColumn("SQL_DATA_TYPE", false);
    result.integerColumn("SQL_DATETIME_SUB");
    result.integerColumn("NUM_PREC_RADIX");
    result.integerColumn("INTERVAL_PRECISION");
    for (const TypeRow &type : typeRows()) {
        // A code that matches no row leaves the result with its columns but no rows.
        if (dataType != SQL_ALL_TYPES && dataType != type.dataType)
            continue;
        const std::string name = dialect == Dialect::SqlServer ? type.sqlServerName : type.anywhereName;
        const bool numeric = type.radix.has_value();
        result.rows.push_back({
            textCell(name),
            integerCell(type.dataType),
            integerCell(type.columnSize),
            optionalText(type.quote),
            optionalText(type.quote),
            optionalText(type.createParams),
            integerCell(SQL_NULLABLE),
            integerCell(type.caseSensitive ? SQL_TRUE : SQL_FALSE),
            integerCell(type.searchable),
            type.isUnsigned ? integerCell(*type.isUnsigned ? SQL_TRUE : SQL_FALSE) : Value::null(),
            integerCell(SQL_FALSE),
            numeric ? integerCell(SQL_FALSE) : Value::null(),
            textCell(name),
            optionalInteger(type.minimumScale),
            optionalInteger(type.maximumScale),
            integerCell(isDatetime(type.dataType) ? SQL_DATETIME : type.dataType),
            optionalInteger(type.datetimeSub),
            optionalInteger(type.radix),
            Value::null(),
        });
    }
    return result;
}

OdbcTypeInfo::ColumnFacts OdbcTypeInfo::columnFacts(const std::string &declaredType, Dialect dialect)
{
    // The column name is left empty because only the declared type matters here.
    const ColumnInfo column = describeDeclared({}, declaredType);
    ColumnFacts facts;
    facts.dataType = OdbcValueConverter::sqlType(column);
    facts.columnSize = column.size;
    // The type as declared, without its length or precision ("CHAR(128)" is a "char").
    std::string declared = trim(declaredType.substr(0, declaredType.find('(')));
    // A declaration that is empty, or has nothing before its parenthesis, gets the dialect's name
    // for the type instead.
    facts.typeName = declared.empty() ? typeName(facts.dataType, dialect) : lower(declared);
    facts.sqlDataType = isDatetime(facts.dataType) ? SQLSMALLINT(SQL_DATETIME) : facts.dataType;
    // Fields a case leaves alone keep their defaults from ColumnFacts; SQL_DOUBLE, for one, sets
    // no decimalDigits.
    switch (facts.dataType) {
    case SQL_INTEGER:
        facts.bufferLength = 4;
        facts.decimalDigits = 0;
        facts.radix = 10;
        break;
    case SQL_BIGINT:
        facts.bufferLength = 8;
        facts.decimalDigits = 0;
        facts.radix = 10;
        break;
    case SQL_DOUBLE:
        facts.bufferLength = 8;
        facts.radix = 10;
        break;
    case SQL_NUMERIC:
        // A numeric(10,2) column with size 10 needs 12.
        facts.bufferLength = column.size + 2; // sign and decimal point
        facts.decimalDigits = column.digits;
        facts.radix = 10;
        break;
    case SQL_BIT:
        facts.bufferLength = 1;
        facts.decimalDigits = 0;
        break;
    case SQL_TYPE_DATE:
        facts.bufferLength = sizeof(SQL_DATE_STRUCT);
        facts.datetimeSub = SQL_CODE_DATE;
        break;
    case SQL_TYPE_TIME:
        facts.bufferLength = sizeof(SQL_TIME_STRUCT);
        facts.decimalDigits = 0;
        facts.datetimeSub = SQL_CODE_TIME;
        break;
    case SQL_TYPE_TIMESTAMP:
        facts.bufferLength = sizeof(SQL_TIMESTAMP_STRUCT);
        facts.decimalDigits = column.digits;
        facts.datetimeSub = SQL_CODE_TIMESTAMP;
        break;
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        facts.bufferLength = column.size;
        facts.characterOrBinary = true;
        break;
    default: // wide character data: two octets a character
        // Widened to 64 bits before doubling, then capped: a size of 100 gives 200, while
        // 2147483647 would give 4294967294 and is cut back to 2147483647.
        facts.bufferLength = std::min<std::int64_t>(std::int64_t(column.size) * 2, longSize);
        facts.characterOrBinary = true;
        break;
    }
    return facts;
}

} // namespace standin

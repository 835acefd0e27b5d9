#include "standin/OdbcCatalogue.h"

#include "standin/CatalogueViews.h"
#include "standin/OdbcTypeInfo.h"
#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace standin {

namespace {

// The spelling counts twice: tables() compares these with the caller's upper-cased list, and sorts
// by them, which puts SYSTEM TABLE before TABLE and TABLE before VIEW.
const char *const tableType = "TABLE";
const char *const viewType = "VIEW";
const char *const systemTableType = "SYSTEM TABLE";

// NULL and real values come out as an empty string, so a caller that must keep NULL apart tests
// for it first, as columns() does for a default and statistics() for a column name.
std::string textOf(const Value &value)
{
    switch (value.type) {
    case Value::Type::Integer:
        return std::to_string(value.integer);
    case Value::Type::Text:
    case Value::Type::Blob:
        return value.bytes;
    default:
        return {};
    }
}

std::int64_t integerOf(const Value &value)
{
    if (value.type == Value::Type::Integer)
        return value.integer;
    if (value.type == Value::Type::Real)
        return static_cast<std::int64_t>(value.real);
    // The leading "0" gives stoll a digit to read whatever the text is: "" becomes "0" and gives
    // 0, "abc" becomes "0abc" and gives 0, "12" becomes "012" and gives 12, since stoll reads base
    // 10 and not octal here.
    return value.type == Value::Type::Text ? std::stoll("0" + value.bytes) : 0;
}

Value optionalCell(const std::optional<std::int64_t> &number)
{
    // A fact that does not apply has to reach the application as NULL; a 0 would say, for example,
    // that a type has decimal digits and their number is zero.
    return number ? integerCell(*number) : Value::null();
}

// "TABLE,VIEW", "'TABLE', 'VIEW'": the upper-case names; empty for no restriction.
std::set<std::string> tableTypes(const std::optional<std::string> &list)
{
    std::set<std::string> types;
    if (!list)
        return types;
    for (const std::string &part : split(*list, ',')) {
        std::string type = trim(part);
        // The length test keeps a lone quote, which is both the first and the last character, from
        // passing as a pair. " 'View'" is trimmed to "'View'", loses its quotes and is stored as
        // VIEW.
        if (type.size() >= 2 && type.front() == '\'' && type.back() == '\'')
            type = trim(type.substr(1, type.size() - 2));
        // Empty parts and "%" add nothing, so a list of "%" alone leaves the set empty, which
        // tables() reads as no restriction. In "%,VIEW" the VIEW still restricts.
        if (!type.empty() && type != "%")
            types.insert(upper(type));
    }
    return types;
}

StandinError nullTableName()
{
    return {"HY009", -1, "Invalid use of null pointer: a table name is required"};
}

} // namespace

// The query is only stored here and runs at each catalogue request, so whatever it captures by
// reference has to live as long as this object.
OdbcCatalogue::OdbcCatalogue(Query query, Dialect dialect, std::string databaseName, bool metadataId)
    : m_query(std::move(query))
    , m_dialect(dialect)
    , m_databaseName(std::move(databaseName))
    , m_metadataId(metadataId)
{
}

// For the arguments that ODBC defines as search patterns. Arguments that ODBC takes literally,
// such as the catalogue in columns() and all three in namedTables(), are built as identifiers
// without coming through here.
SearchArgument OdbcCatalogue::patternArgument(const Text &text) const
{
    return {text, m_metadataId ? SearchArgument::Kind::Identifier : SearchArgument::Kind::Pattern};
}

// Fills TABLE_CAT in the rows that describe tables. It has to agree with catalogMatches(), which
// compares a catalogue argument with the same database name, and with what SQLGetInfo says about
// catalogue support.
Value OdbcCatalogue::catalogCell() const
{
    return m_dialect == Dialect::SqlServer ? textCell(m_databaseName) : Value::null();
}

std::string OdbcCatalogue::systemOwner() const
{
    return m_dialect == Dialect::SqlServer ? "sys" : "SYS";
}

bool OdbcCatalogue::catalogMatches(const SearchArgument &catalog) const
{
    // SQL Anywhere has a single, unnamed catalogue: whatever names it means this database.
    return m_dialect != Dialect::SqlServer || catalog.matches(m_databaseName);
}

std::vector<OdbcCatalogue::Table> OdbcCatalogue::allTables() const
{
    std::string userOwner = "dbo";
    if (m_dialect == Dialect::SqlAnywhere) {
        // User 1 owns the ordinary tables in the SQL Anywhere dialect. Without such a row, or with
        // a row that has no cells, the owner falls back to "DBA"; the SQL Server dialect never
        // runs this query and keeps "dbo".
        const std::vector<Row> owner =
            m_query("SELECT user_name FROM standin_user WHERE user_id = ?", {Value::ofInteger(1)});
        userOwner = owner.empty() || owner.front().empty() ? "DBA" : textOf(owner.front().front());
    }
    std::vector<Table> tables;
    // An unqualified sqlite_master is that of the main database. SQLite's own tables, such as
    // sqlite_sequence, are left out by comparing the first 7 characters; in a LIKE pattern the
    // underscore would match any character.
    const std::vector<Row> rows =
        m_query("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                "AND substr(name, 1, 7) <> 'sqlite_'",
                {});
    for (const Row &row : rows) {
        Table table;
        table.name = textOf(row[0]);
        table.database = "main";
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test: "Standin_User" is a system table, "my_standin_x" is not.
        if (lower(table.name).rfind("standin_", 0) == 0) {
            table.type = systemTableType;
            table.schema = systemOwner();
        } else {
            table.type = textOf(row[1]) == "view" ? viewType : tableType;
            table.schema = userOwner;
        }
        tables.push_back(std::move(table));
    }
    for (const std::string &view : CatalogueViews::viewNames())
        tables.push_back(Table{m_dialect == Dialect::SqlServer ? view : upper(view), systemOwner(),
                               systemTableType, "temp"});
    return tables;
}

std::vector<OdbcCatalogue::Table> OdbcCatalogue::findTables(const SearchArgument &catalog,
                                                            const SearchArgument &schema,
                                                            const SearchArgument &table) const
{
    std::vector<Table> found;
    // Each table has the same catalogue, so one test before reading the schema is enough.
    if (!catalogMatches(catalog))
        return found;
    // The list is a temporary that lives until the loop ends, which is why its elements may be
    // moved out instead of copied.
    for (Table &candidate : allTables())
        if (schema.matches(candidate.schema) && table.matches(candidate.name))
            found.push_back(std::move(candidate));
    // In the order of the names as the database compares them: without regard to case.
    std::sort(found.begin(), found.end(), [](const Table &a, const Table &b) {
        // The name as written is the last key and only settles the order of names that differ in
        // nothing but case, so that the result does not depend on the order of reading.
        return std::tuple(lower(a.schema), lower(a.name), a.name) <
               std::tuple(lower(b.schema), lower(b.name), b.name);
    });
    return found;
}

std::vector<OdbcCatalogue::Table> OdbcCatalogue::namedTables(const Text &catalog, const Text &schema,
                                                             const Text &table) const
{
    // Checked before the database is read. Only a null pointer is refused; an empty name is a name
    // and goes on to the matching. The result is a list because matching does not stop at the
    // first table found.
    if (!table)
        throw nullTableName();
    using Kind = SearchArgument::Kind;
    return findTables(SearchArgument(catalog, Kind::Identifier), SearchArgument(schema, Kind::Identifier),
                      SearchArgument(table, Kind::Identifier));
}

std::vector<OdbcCatalogue::Column> OdbcCatalogue::columnsOf(const Table &table) const
{
    // cid, name, type, notnull, dflt_value, pk, hidden
    const std::vector<Row> rows = m_query("SELECT * FROM pragma_table_xinfo(?, ?)",
                                          {Value::ofText(table.name), Value::ofText(table.database)});
    std::vector<Column> columns;
    for (const Row &row : rows) {
        // The size test protects row[6]. Only the value 1 is dropped: generated columns carry 2 or
        // 3 there and are kept as ordinary columns.
        if (row.size() < 7 || integerOf(row[6]) == 1) // a virtual table's hidden column
            continue;
        Column column;
        column.name = textOf(row[1]);
        column.declaredType = textOf(row[2]);
        column.notNull = integerOf(row[3]) != 0;
        column.defaultValue = row[4];
        // SQLite gives 0 for a column outside the primary key and otherwise its 1-based place in
        // the key, which need not follow the order of the columns in the table.
        column.keyPosition = static_cast<int>(integerOf(row[5]));
        columns.push_back(std::move(column));
    }
    // The count is needed because only a key of a single column can be the rowid. With PRIMARY KEY
    // (a, b) the count is 2 and an INTEGER column a stays nullable unless declared NOT NULL; the
    // declared type must also be exactly INTEGER, so an INT key is not the rowid either.
    const auto keyColumns =
        std::count_if(columns.begin(), columns.end(), [](const Column &c) { return c.keyPosition > 0; });
    // A key column is not NOT NULL by itself in SQLite, but an INTEGER PRIMARY KEY is the rowid,
    // which never is NULL.
    for (Column &column : columns)
        if (table.type == tableType && keyColumns == 1 && column.keyPosition > 0 &&
            iequals(trim(column.declaredType), "INTEGER"))
            column.notNull = true; // the rowid itself
    return columns;
}

CatalogueResult OdbcCatalogue::tables(const Text &catalog, const Text &schema, const Text &table,
                                      const Text &types) const
{
    CatalogueResult result;
    result.textColumn("TABLE_CAT");
    result.textColumn("TABLE_SCHEM");
    result.textColumn("TABLE_NAME");
    result.textColumn("TABLE_TYPE");
    result.textColumn("REMARKS");
    // ODBC tells a null pointer from an empty string here. The enumerations below need empty
    // strings, so a catalogue of "%" with null schema and table is an ordinary search for tables;
    // for the catalogue of such a search both count as absent.
    auto emptyOrAbsent = [](const Text &t) { return !t || t->empty(); };
    auto isEmpty = [](const Text &t) { return t && t->empty(); };
    auto isAll = [](const Text &t) { return t && *t == SQL_ALL_CATALOGS; };

    // The enumerations: catalogues, owners, table types.
    if (isAll(catalog) && isEmpty(schema) && isEmpty(table)) {
        // SQL Anywhere has no catalogues to list, so its enumeration is an empty result and not a
        // row of NULLs.
        if (m_dialect == Dialect::SqlServer)
            result.rows.push_back(
                {textCell(m_databaseName), Value::null(), Value::null(), Value::null(), Value::null()});
        return result;
    }
    if (isAll(schema) && isEmpty(catalog) && isEmpty(table)) {
        // The set removes duplicates and sorts. An owner is listed only if it owns something:
        // without user tables and views, the SQL Server dialect gives "sys" but not "dbo".
        std::set<std::string> owners;
        for (const Table &t : allTables())
            owners.insert(t.schema);
        for (const std::string &owner : owners)
            result.rows.push_back(
                {Value::null(), textCell(owner), Value::null(), Value::null(), Value::null()});
        return result;
    }
    if (isAll(types) && isEmpty(catalog) && isEmpty(schema) && isEmpty(table)) {
        // A fixed list, given even when the database holds no view, and already in the order in
        // which the types sort.
        for (const char *type : {systemTableType, tableType, viewType})
            result.rows.push_back(
                {Value::null(), Value::null(), Value::null(), textCell(type), Value::null()});
        return result;
    }

    const std::set<std::string> wanted = tableTypes(types);
    // An empty catalogue string is treated like a null one here, while schema and table are passed
    // on as given.
    std::vector<Table> found =
        findTables(emptyOrAbsent(catalog) ? SearchArgument() : patternArgument(catalog),
                   patternArgument(schema), patternArgument(table));
    // A type that no table has, such as SYNONYM, is still a restriction: it leaves the set
    // non-empty, and asking for it alone gives no rows.
    std::erase_if(found, [&](const Table &t) { return !wanted.empty() && wanted.count(t.type) == 0; });
    // The sort must be stable: it groups by type and keeps the order by owner and name that
    // findTables() made within each type.
    std::stable_sort(found.begin(), found.end(),
                     [](const Table &a, const Table &b) { return a.type < b.type; });
    for (const Table &t : found)
        result.rows.push_back(
            {catalogCell(), textCell(t.schema), textCell(t.name), textCell(t.type), Value::null()});
    return result;
}

CatalogueResult OdbcCatalogue::columns(const Text &catalog, const Text &schema, const Text &table,
                                       const Text &column) const
{
    CatalogueResult result;
    result.textColumn("TABLE_CAT");
    result.textColumn("TABLE_SCHEM");
    result.textColumn("TABLE_NAME", false);
    result.textColumn("COLUMN_NAME", false);
    result.integerColumn("DATA_TYPE", false);
    result.textColumn("TYPE_NAME", false);
    result.integerColumn("COLUMN_SIZE");
    result.integerColumn("BUFFER_LENGTH");
    result.integerColumn("DECIMAL_DIGITS");
    result.integerColumn("NUM_PREC_RADIX");
    result.integerColumn("NULLABLE", false);
    result.textColumn("REMARKS");
    result.textColumn("COLUMN_DEF");
    result.integerColumn("SQL_DATA_TYPE", false);
    result.integerColumn("SQL_DATETIME_SUB");
    result.integerColumn("CHAR_OCTET_LENGTH");
    result.integerColumn("ORDINAL_POSITION", false);
    result.textColumn("IS_NULLABLE");
    const SearchArgument columnName = patternArgument(column);
    // The catalogue is an ordinary argument in SQLColumns, unlike schema, table and column, which
    // are patterns.
    const std::vector<Table> found = findTables(SearchArgument(catalog, SearchArgument::Kind::Identifier),
                                                patternArgument(schema), patternArgument(table));
    for (const Table &t : found) {
        std::int64_t ordinal = 0;
        for (const Column &c : columnsOf(t)) {
            // Counted before the name is tested, so ORDINAL_POSITION is the place in the table and
            // not in the result: asking for c in a table (a, b, c) gives 3.
            ++ordinal;
            if (!columnName.matches(c.name))
                continue;
            const OdbcTypeInfo::ColumnFacts facts = OdbcTypeInfo::columnFacts(c.declaredType, m_dialect);
            // COLUMN_DEF tests for NULL itself, because textOf() would turn a missing default into
            // an empty one. CHAR_OCTET_LENGTH repeats the buffer length for character and binary
            // types and is NULL for the others.
            result.rows.push_back({
                catalogCell(),
                textCell(t.schema),
                textCell(t.name),
                textCell(c.name),
                integerCell(facts.dataType),
                textCell(facts.typeName),
                integerCell(facts.columnSize),
                integerCell(facts.bufferLength),
                optionalCell(facts.decimalDigits),
                optionalCell(facts.radix),
                integerCell(c.notNull ? SQL_NO_NULLS : SQL_NULLABLE),
                Value::null(),
                c.defaultValue.isNull() ? Value::null() : textCell(textOf(c.defaultValue)),
                integerCell(facts.sqlDataType),
                optionalCell(facts.datetimeSub),
                facts.characterOrBinary ? integerCell(facts.bufferLength) : Value::null(),
                integerCell(ordinal),
                textCell(c.notNull ? "NO" : "YES"),
            });
        }
    }
    return result;
}

CatalogueResult OdbcCatalogue::primaryKeys(const Text &catalog, const Text &schema, const Text &table) const
{
    CatalogueResult result;
    result.textColumn("TABLE_CAT");
    result.textColumn("TABLE_SCHEM");
    result.textColumn("TABLE_NAME", false);
    result.textColumn("COLUMN_NAME", false);
    result.integerColumn("KEY_SEQ", false);
    result.textColumn("PK_NAME");
    for (const Table &t : namedTables(catalog, schema, table)) {
        std::vector<Column> keys = columnsOf(t);
        std::erase_if(keys, [](const Column &c) { return c.keyPosition == 0; });
        std::sort(keys.begin(), keys.end(),
                  [](const Column &a, const Column &b) { return a.keyPosition < b.keyPosition; });
        for (const Column &c : keys)
            result.rows.push_back({catalogCell(), textCell(t.schema), textCell(t.name), textCell(c.name),
                                   integerCell(c.keyPosition), Value::null()});
    }
    return result;
}

CatalogueResult OdbcCatalogue::statistics(const Text &catalog, const Text &schema, const Text &table,
                                          SQLUSMALLINT unique) const
{
    // Tested before the table name, so a call with both wrong gets HY100 and not HY009.
    if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL)
        throw StandinError("HY100", -1, "Uniqueness option type out of range");
    CatalogueResult result;
    result.textColumn("TABLE_CAT");
    result.textColumn("TABLE_SCHEM");
    result.textColumn("TABLE_NAME", false);
    result.integerColumn("NON_UNIQUE");
    result.textColumn("INDEX_QUALIFIER");
    result.textColumn("INDEX_NAME");
    result.integerColumn("TYPE", false);
    result.integerColumn("ORDINAL_POSITION");
    result.textColumn("COLUMN_NAME");
    result.textColumn("ASC_OR_DESC");
    result.integerColumn("CARDINALITY");
    result.integerColumn("PAGES");
    result.textColumn("FILTER_CONDITION");
    for (const Table &t : namedTables(catalog, schema, table)) {
        if (t.type == viewType)
            continue;
        struct Index
        {
            bool nonUnique;
            std::string name;
        };
        std::vector<Index> indexes;
        // seq, name, unique, origin, partial
        for (const Row &row : m_query("SELECT * FROM pragma_index_list(?, ?)",
                                      {Value::ofText(t.name), Value::ofText(t.database)}))
            if (row.size() >= 3 && (unique == SQL_INDEX_ALL || integerOf(row[2]) != 0))
                indexes.push_back(Index{integerOf(row[2]) == 0, textOf(row[1])});
        std::sort(indexes.begin(), indexes.end(), [](const Index &a, const Index &b) {
            return std::tie(a.nonUnique, a.name) < std::tie(b.nonUnique, b.name);
        });
        for (const Index &index : indexes) {
            // seqno, cid, name, desc, coll, key
            std::int64_t position = 0;
            for (const Row &row : m_query("SELECT * FROM pragma_index_xinfo(?, ?)",
                                          {Value::ofText(index.name), Value::ofText(t.database)})) {
                // index_xinfo also lists the columns SQLite appends to find the row, such as the
                // rowid, with key set to 0. They are not part of the index as declared.
                if (row.size() < 6 || integerOf(row[5]) == 0)
                    continue;
                // The position grows only for rows that are reported, so it runs 1, 2, 3 within
                // each index. An indexed expression has no column name and gives NULL.
                result.rows.push_back({catalogCell(), textCell(t.schema), textCell(t.name),
                                       integerCell(index.nonUnique ? SQL_TRUE : SQL_FALSE), Value::null(),
                                       textCell(index.name), integerCell(SQL_INDEX_OTHER),
                                       integerCell(++position),
                                       row[2].isNull() ? Value::null() : textCell(textOf(row[2])),
                                       textCell(integerOf(row[3]) != 0 ? "D" : "A"), Value::null(),
                                       Value::null(), Value::null()});
            }
        }
    }
    return result;
}

CatalogueResult OdbcCatalogue::specialColumns(SQLUSMALLINT identifierType, const Text &catalog,
                                              const Text &schema, const Text &table) const
{
    if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER)
        throw StandinError("HY097", -1, "Column type out of range");
    CatalogueResult result;
    result.integerColumn("SCOPE");
    result.textColumn("COLUMN_NAME", false);
    result.integerColumn("DATA_TYPE", false);
    result.textColumn("TYPE_NAME", false);
    result.integerColumn("COLUMN_SIZE");
    result.integerColumn("BUFFER_LENGTH");
    result.integerColumn("DECIMAL_DIGITS");
    result.integerColumn("PSEUDO_COLUMN");
    // Looked up before the SQL_ROWVER return so that a missing table name throws HY009 for both
    // identifier types.
    const std::vector<Table> found = namedTables(catalog, schema, table);
    if (identifierType == SQL_ROWVER)
        return result;
    for (const Table &t : found) {
        std::vector<Column> keys = columnsOf(t);
        std::erase_if(keys, [](const Column &c) { return c.keyPosition == 0; });
        std::sort(keys.begin(), keys.end(),
                  [](const Column &a, const Column &b) { return a.keyPosition < b.keyPosition; });
        for (const Column &c : keys) {
            const OdbcTypeInfo::ColumnFacts facts = OdbcTypeInfo::columnFacts(c.declaredType, m_dialect);
            result.rows.push_back({integerCell(SQL_SCOPE_SESSION), textCell(c.name),
                                   integerCell(facts.dataType), textCell(facts.typeName),
                                   integerCell(facts.columnSize), integerCell(facts.bufferLength),
                                   optionalCell(facts.decimalDigits), integerCell(SQL_PC_NOT_PSEUDO)});
        }
        // Testing the type alone would let the catalogue views through, because they are listed as
        // SYSTEM TABLE; having no rowid, they are kept out by their "temp" database.
        if (keys.empty() && t.type != viewType && t.database == "main") {
            // A table without a primary key: its rows stay where they are until a VACUUM.
            const OdbcTypeInfo::ColumnFacts facts = OdbcTypeInfo::columnFacts("BIGINT", m_dialect);
            // The scope is only the transaction, narrower than that of a key, because a VACUUM may
            // renumber such rows and cannot run inside a transaction. SQL_PC_PSEUDO tells the
            // application that columns() does not list this column.
            result.rows.push_back({integerCell(SQL_SCOPE_TRANSACTION), textCell("rowid"),
                                   integerCell(facts.dataType), textCell(facts.typeName),
                                   integerCell(facts.columnSize), integerCell(facts.bufferLength),
                                   integerCell(0), integerCell(SQL_PC_PSEUDO)});
        }
    }
    return result;
}

} // namespace standin

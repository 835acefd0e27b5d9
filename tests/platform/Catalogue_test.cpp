/*
 * Reads the tables, views, columns and keys of a database through Catalogue and compares them with
 * objects the tests have just created. CatalogueTest runs each of its tests on SQLite directly, on
 * SQLite through ODBC and on PostgreSQL through ODBC; SetUp opens the source, clears leftovers,
 * creates the objects and commits, and TearDown undoes this in reverse. CatalogueReading covers
 * stopping a long read halfway. The Quoting tests need no database: they check how SqlIdentifier
 * writes a name for a given IdentifierStyle.
 */
#include "platform/data/Catalogue.h"

#include "platform/data/DataError.h"
#include "platform/data/OdbcBackend.h"
#include "platform/data/ResultSet.h"
#include "platform/data/SqlIdentifier.h"
#include "platform/data/SqliteBackend.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>

// GoogleTest finds this overload by argument-dependent lookup, so it stands in the global
// namespace beside QString and not in the unnamed one below. Without it a failed comparison would
// not show the text as a plain quoted string.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

enum class Source { Sqlite, SqliteOdbc, Postgres };

// Also supplies the test name suffixes at the instantiation below, so the words may hold letters,
// digits and underscores only and must differ from each other.
std::ostream &operator<<(std::ostream &os, Source source)
{
    switch (source) {
    case Source::Sqlite:
        return os << "sqlite";
    case Source::SqliteOdbc:
        return os << "sqlite_odbc";
    case Source::Postgres:
        return os << "postgres_odbc";
    }
    return os;
}

// Runs one statement and drops it on return, ignoring what execute() gives back, so it suits
// statements whose rows nobody needs. It doesn't commit: the caller decides when.
void Change(ConnectionBackend &backend, const QString &sql)
{
    auto statement = backend.prepare(sql);
    statement->execute();
}

// One source with two tables (one with a composite key), a view, two tables whose names differ only
// where "_" would match anything, and on PostgreSQL a second schema with a table of its own.
class CatalogueTest : public IsolatedTest, public testing::WithParamInterface<Source>
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the database paths below are built from home().
        IsolatedTest::SetUp();
        // The process id keeps test processes that share one PostgreSQL server apart: with id 4711
        // the table is qc4711_orders and the second schema qc_sales_4711.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        switch (GetParam()) {
        case Source::Sqlite:
            m_backend = std::make_unique<SqliteBackend>();
            m_backend->open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/c.sqlite"}));
            break;
        case Source::SqliteOdbc:
            m_backend = std::make_unique<OdbcBackend>(QStringLiteral("ODBC"), QStringLiteral("SQLite3"));
            m_backend->open(ConnectionParameters::fromLines(
                {QStringLiteral("Database=") + home() + "/c.sqlite", QStringLiteral("ODBCAdvanced=StepAPI=1")}));
            break;
        case Source::Postgres: {
            const PostgresServer server = PostgresServer::shared();
            // Skipping returns from SetUp at once with m_backend still null, which is why TearDown
            // tests it before use.
            if (!server.available())
                GTEST_SKIP() << PostgresServer::skipReason().toStdString();
            m_backend = std::make_unique<OdbcBackend>(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
            m_backend->open(server.odbcParameters());
            // Set for PostgreSQL alone; the tests take a non-empty m_schema as the sign that the
            // source has a second schema.
            m_schema = QStringLiteral("qc_sales_") + suffix;
            break;
        }
        }
        m_prefix = GetParam() == Source::Postgres ? QStringLiteral("qc") + suffix + QLatin1Char('_') : QString();
        // An earlier run that ended early may have left objects under the same names, and CREATE
        // would then fail. The prefix and the schema name must be set by now, as the DROP
        // statements are built from them.
        dropObjects();
        // The key is declared as (line, id) while the columns come as id, line. The two orders
        // differ on purpose: a reader that numbered key columns by table position would otherwise
        // go unnoticed.
        Change(*m_backend, QStringLiteral("CREATE TABLE %1orders (id INTEGER, line INTEGER, note VARCHAR(40) NOT NULL,"
                                          " amount NUMERIC(10,2), PRIMARY KEY (line, id))")
                               .arg(m_prefix));
        Change(*m_backend, QStringLiteral("CREATE TABLE %1customer (id INTEGER PRIMARY KEY, name VARCHAR(30))").arg(m_prefix));
        Change(*m_backend,
               QStringLiteral("CREATE VIEW %1big_orders AS SELECT id, amount FROM %1orders WHERE amount > 100").arg(m_prefix));
        // The column names differ as well, so a test can tell from the answer which of the two
        // tables was read.
        Change(*m_backend, QStringLiteral("CREATE TABLE %1a_b (only_here INTEGER)").arg(m_prefix));
        Change(*m_backend, QStringLiteral("CREATE TABLE %1axb (not_here INTEGER)").arg(m_prefix));
        if (!m_schema.isEmpty()) {
            Change(*m_backend, QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
            Change(*m_backend, QStringLiteral("CREATE TABLE %1.region (code CHAR(2) PRIMARY KEY)").arg(m_schema));
            // Has the same table name as in the first schema but another column, so a lookup that
            // ignores the schema shows up.
            Change(*m_backend, QStringLiteral("CREATE TABLE %1.%2orders (other INTEGER)").arg(m_schema, m_prefix));
        }
        // Each test starts with its objects stored and no transaction open, which the checks on
        // transactions depend on.
        m_backend->commit();
    }

    void TearDown() override
    {
        if (m_backend) {
            // Ends whatever the test left open. PostgreSQL also refuses every further statement in
            // a failed transaction until it is rolled back, so the drops could not run without
            // this.
            m_backend->rollback();
            dropObjects();
            m_backend->commit();
            // Closes the source before the base fixture is torn down, the reverse of the order in
            // SetUp.
            m_backend.reset();
        }
        IsolatedTest::TearDown();
    }

    // The order matters: the view goes before the orders table it selects from, since PostgreSQL
    // won't drop a table that a view still needs. CASCADE empties the second schema along with it,
    // and IF EXISTS lets the same code run before anything was created.
    void dropObjects()
    {
        if (!m_schema.isEmpty())
            Change(*m_backend, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        Change(*m_backend, QStringLiteral("DROP VIEW IF EXISTS %1big_orders").arg(m_prefix));
        for (const char *table : {"orders", "customer", "a_b", "axb"})
            Change(*m_backend, QStringLiteral("DROP TABLE IF EXISTS %1%2").arg(m_prefix, QLatin1String(table)));
        m_backend->commit();
    }

    // The schema under which a source lists the tables made without one: PostgreSQL puts them in
    // public, while the SQLite sources are expected to report an empty schema.
    [[nodiscard]] QString userSchema() const
    {
        return GetParam() == Source::Postgres ? QStringLiteral("public") : QString();
    }

    // Adds the prefix to the name itself, so callers pass the bare "orders". It returns a copy,
    // not a pointer or iterator, because several tests pass the temporary result of
    // Catalogue::Tables, which is gone after the call.
    [[nodiscard]] std::optional<CatalogueTable> find(const std::vector<CatalogueTable> &tables, const QString &schema,
                                                     const QString &name) const
    {
        const auto found = std::find_if(tables.begin(), tables.end(), [&](const CatalogueTable &table) {
            return table.schema == schema && table.name == m_prefix + name;
        });
        if (found == tables.end())
            return std::nullopt;
        return *found;
    }

    [[nodiscard]] static QStringList names(const std::vector<CatalogueColumn> &columns)
    {
        QStringList list;
        for (const CatalogueColumn &column : columns)
            list << column.name;
        return list;
    }

    std::unique_ptr<ConnectionBackend> m_backend;
    QString m_prefix; // PostgreSQL's database is shared with other tests: names of this test's own
    QString m_schema; // a second schema, where the source has schemas
};

TEST_P(CatalogueTest, lists_tables_and_views_of_every_schema)
{
    const std::vector<CatalogueTable> tables = Catalogue::Tables(*m_backend);
    const auto orders = find(tables, userSchema(), "orders");
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->type, CatalogueTable::Type::Table);
    const auto view = find(tables, userSchema(), "big_orders");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->type, CatalogueTable::Type::View);
    EXPECT_TRUE(find(tables, userSchema(), "customer"));
    if (!m_schema.isEmpty()) {
        EXPECT_TRUE(find(tables, m_schema, "orders"));
        // Searched by hand because region was created without the prefix that find() would add.
        const auto region = std::find_if(tables.begin(), tables.end(), [&](const CatalogueTable &table) {
            return table.schema == m_schema && table.name == "region";
        });
        EXPECT_NE(region, tables.end());
    }
    // Sorted by schema, then name.
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end(), [](const CatalogueTable &a, const CatalogueTable &b) {
        // Case is ignored in both parts, and the name decides only when the schemas compare equal.
        // A plain operator< would put "B" before "a" and reject a list that is in the expected
        // order.
        const int bySchema = QString::compare(a.schema, b.schema, Qt::CaseInsensitive);
        return bySchema != 0 ? bySchema < 0 : QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    }));
}

TEST_P(CatalogueTest, columns_come_in_order_with_type_nullability_and_the_key_in_key_order)
{
    const auto orders = find(Catalogue::Tables(*m_backend), userSchema(), "orders");
    ASSERT_TRUE(orders);
    const std::vector<CatalogueColumn> columns = Catalogue::Columns(*m_backend, *orders);
    // Stops the test on a mismatch, as the checks below index into columns by position.
    ASSERT_EQ(names(columns), QStringList({"id", "line", "note", "amount"}));
    // The key is (line, id). The SQLite ODBC driver numbers key columns in table order: its
    // answer is shown as it is.
    const bool keyOrder = GetParam() != Source::SqliteOdbc;
    EXPECT_EQ(columns[0].keySequence, keyOrder ? 2 : 1);
    EXPECT_EQ(columns[1].keySequence, keyOrder ? 1 : 2);
    EXPECT_EQ(columns[2].keySequence, 0);
    EXPECT_EQ(columns[2].nullable, CatalogueColumn::Nullable::No);
    EXPECT_EQ(columns[3].nullable, CatalogueColumn::Nullable::Yes);
    // Ordinals count from one too, so the column at index 3 has ordinal 4.
    EXPECT_EQ(columns[3].ordinal, 4);
    // Only the length is looked for, which leaves each source free to spell the type name in its
    // own way.
    EXPECT_TRUE(columns[2].typeText().contains("40")) << columns[2].typeText().toStdString();
    EXPECT_TRUE(columns[3].typeText().toLower().startsWith("numeric")) << columns[3].typeText().toStdString();
    EXPECT_TRUE(columns[3].typeText().contains("10,2")) << columns[3].typeText().toStdString();

    // A rowid alias (INTEGER PRIMARY KEY) holds no NULL, although it is not declared NOT NULL. The
    // SQLite ODBC driver calls it nullable: its answer is shown as it is.
    const auto customer = find(Catalogue::Tables(*m_backend), userSchema(), "customer");
    ASSERT_TRUE(customer);
    const std::vector<CatalogueColumn> customerColumns = Catalogue::Columns(*m_backend, *customer);
    ASSERT_EQ(names(customerColumns), QStringList({"id", "name"}));
    if (GetParam() != Source::SqliteOdbc) {
        EXPECT_EQ(customerColumns[0].nullable, CatalogueColumn::Nullable::No);
    }
    EXPECT_EQ(customerColumns[1].nullable, CatalogueColumn::Nullable::Yes);

    const auto view = find(Catalogue::Tables(*m_backend), userSchema(), "big_orders");
    ASSERT_TRUE(view);
    const std::vector<CatalogueColumn> viewColumns = Catalogue::Columns(*m_backend, *view);
    EXPECT_EQ(names(viewColumns), QStringList({"id", "amount"}));
    EXPECT_TRUE(std::all_of(viewColumns.begin(), viewColumns.end(),
                            [](const CatalogueColumn &column) { return column.keySequence == 0; }));
}

TEST_P(CatalogueTest, every_columns_name_comes_in_one_read_table_by_table_in_order)
{
    const std::vector<CatalogueColumnNames> all = Catalogue::AllColumnNames(*m_backend);
    // Takes the full table name, prefix included, unlike find(). A table missing from the answer
    // gives nullopt, which never equals a list, so it can't be mistaken for a table without
    // columns.
    const auto columnsOf = [&](const QString &schema, const QString &name) -> std::optional<QStringList> {
        const auto found = std::find_if(all.begin(), all.end(), [&](const CatalogueColumnNames &names) {
            return names.table.schema == schema && names.table.name == name;
        });
        if (found == all.end())
            return std::nullopt;
        return found->columns;
    };
    EXPECT_EQ(columnsOf(userSchema(), m_prefix + "orders"), QStringList({"id", "line", "note", "amount"}));
    EXPECT_EQ(columnsOf(userSchema(), m_prefix + "big_orders"), QStringList({"id", "amount"}));
    EXPECT_EQ(columnsOf(userSchema(), m_prefix + "a_b"), QStringList({"only_here"}));
    EXPECT_EQ(columnsOf(userSchema(), m_prefix + "axb"), QStringList({"not_here"}));
    if (!m_schema.isEmpty()) { // the same name in another schema keeps its own columns
        EXPECT_EQ(columnsOf(m_schema, m_prefix + "orders"), QStringList({"other"}));
    }
}

TEST_P(CatalogueTest, a_name_is_never_taken_for_a_pattern)
{
    const std::vector<CatalogueTable> tables = Catalogue::Tables(*m_backend);
    const auto underscore = find(tables, userSchema(), "a_b");
    ASSERT_TRUE(underscore);
    // As a LIKE pattern a_b would match axb too, and not_here would turn up in this list.
    EXPECT_EQ(names(Catalogue::Columns(*m_backend, *underscore)), QStringList({"only_here"}));
    if (!m_schema.isEmpty()) {
        // The same table name in the other schema has columns of its own.
        const auto other = find(tables, m_schema, "orders");
        ASSERT_TRUE(other);
        EXPECT_EQ(names(Catalogue::Columns(*m_backend, *other)), QStringList({"other"}));
    }
}

TEST_P(CatalogueTest, reading_leaves_the_users_open_result_and_transaction_alone)
{
    // The recursion starts at 1 and adds one while i < 600, so it yields the ids 1 to 600. That
    // has to be more than one block, or the result below would be complete after its first fetch;
    // the assertion on allFetched() guards this.
    Change(*m_backend, QStringLiteral("INSERT INTO %1customer (id, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                      "SELECT i + 1 FROM n WHERE i < 600) SELECT i, 'c' || i FROM n")
                           .arg(m_prefix));
    m_backend->commit();
    const auto orders = find(Catalogue::Tables(*m_backend), userSchema(), "orders");
    ASSERT_TRUE(orders);

    // A result fetched in part, outside a transaction (where the SQLite ODBC driver with StepAPI=1
    // steps the statement row by row).
    auto open = m_backend->prepare(QStringLiteral("SELECT id FROM %1customer ORDER BY id").arg(m_prefix));
    ASSERT_TRUE(open->execute());
    // The fields are read before the statement is moved into the result set: after the move, open
    // is null.
    ResultSet rows(open->fields());
    rows.setSource(std::move(open));
    rows.fetchMore(ResultSet::kBlockSize);
    ASSERT_FALSE(rows.allFetched());
    // These reads run while the user's statement is halfway through its rows. If they reset it or
    // closed its cursor, fetchAll() could not reach all 600 rows, the last at index 599 with id
    // 600.
    EXPECT_FALSE(Catalogue::Tables(*m_backend).empty());
    EXPECT_EQ(Catalogue::Columns(*m_backend, *orders).size(), 4U);
    rows.fetchAll();
    EXPECT_EQ(rows.rowCount(), 600);
    EXPECT_EQ(rows.integer(599, 0), 600);

    // Uncommitted work stays uncommitted, and the user's rollback takes it.
    Change(*m_backend, QStringLiteral("INSERT INTO %1orders (id, line, note) VALUES (1, 1, 'pending')").arg(m_prefix));
    ASSERT_TRUE(m_backend->inTransaction());
    EXPECT_FALSE(Catalogue::Tables(*m_backend).empty());
    EXPECT_EQ(Catalogue::Columns(*m_backend, *orders).size(), 4U);
    EXPECT_TRUE(m_backend->inTransaction());
    // Had a catalogue read committed, there would be nothing left to roll back and the count below
    // would be 1.
    m_backend->rollback();
    auto count = m_backend->prepare(QStringLiteral("SELECT count(*) FROM %1orders").arg(m_prefix));
    ASSERT_TRUE(count->execute());
    ResultSet counted(count->fields());
    counted.setSource(std::move(count));
    counted.fetchAll();
    EXPECT_EQ(counted.value(0, 0).toLongLong(), 0) << "the catalogue committed the user's insert";
}

TEST_P(CatalogueTest, identifiers_are_quoted_the_way_the_source_folds_them)
{
    const IdentifierStyle style = m_backend->identifierStyle();
    EXPECT_EQ(style.quote, QLatin1Char('"'));
    // The SQLite ODBC driver calls its identifiers case-sensitive (SQL_IC_SENSITIVE): names are
    // then quoted only for what they hold, never for their case.
    const IdentifierStyle::Folding expected = GetParam() == Source::Postgres     ? IdentifierStyle::Folding::Lower
                                              : GetParam() == Source::SqliteOdbc ? IdentifierStyle::Folding::Exact
                                                                                 : IdentifierStyle::Folding::None;
    EXPECT_EQ(style.folding, expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, CatalogueTest, testing::Values(Source::Sqlite, Source::SqliteOdbc, Source::Postgres),
                         [](const testing::TestParamInfo<Source> &param) {
                             // Names each run after its source, as in
                             // Sources/CatalogueTest.a_name_is_never_taken_for_a_pattern/sqlite,
                             // instead of by a bare index.
                             std::ostringstream name;
                             name << param.param;
                             return name.str();
                         });

// Gives TEST_F tests the isolated home() without the source parameter and the tables of
// CatalogueTest.
class CatalogueReading : public IsolatedTest
{
};

TEST_F(CatalogueReading, stopping_between_blocks_ends_with_a_cancelled_error_and_leaves_the_source_usable)
{
    SqliteBackend backend;
    backend.open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/many.sqlite"}));
    // Three blocks' worth of tables leave plenty to read after the first block, so stopping there
    // really cuts the read short.
    for (int i = 0; i < 3 * ResultSet::kBlockSize; ++i)
        Change(backend, QStringLiteral("CREATE TABLE t%1 (x)").arg(i));
    backend.commit();

    // The callback asks to stop by returning false. Its first call raises blocks to 1, and 1 < 1
    // is false, so the read ends there; a count still at 1 afterwards shows that the callback was
    // not called again.
    int blocks = 0;
    try {
        (void)Catalogue::Tables(backend, [&](qsizetype) { return ++blocks < 1; });
        FAIL() << "no error";
    } catch (const DataError &error) {
        EXPECT_EQ(error.kind(), DataError::Kind::Cancelled);
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(Catalogue::Tables(backend).size(), std::size_t(3 * ResultSet::kBlockSize));
}

// One name and how it should look in SQL. The name field becomes part of the test name, so it may
// hold letters, digits and underscores only.
struct QuotingCase
{
    const char *name;
    IdentifierStyle style;
    QString identifier;
    QString expected;
};

// Prints the case by its name in failure messages; GoogleTest would otherwise dump the bytes of
// the struct.
void PrintTo(const QuotingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Quoting : public testing::TestWithParam<QuotingCase>
{
};

TEST_P(Quoting, a_name_is_quoted_only_when_the_source_needs_it)
{
    EXPECT_EQ(SqlIdentifier::Quoted(GetParam().identifier, GetParam().style), GetParam().expected);
}

// Three ways to treat unquoted names. With kMixed, capitals alone need no quotes. With kLower,
// MyTable would become mytable and has to be quoted, while my_table survives unchanged. With
// kUpper it is the lower-case name that needs them.
const IdentifierStyle kMixed{QLatin1Char('"'), IdentifierStyle::Folding::None};
const IdentifierStyle kLower{QLatin1Char('"'), IdentifierStyle::Folding::Lower};
const IdentifierStyle kUpper{QLatin1Char('"'), IdentifierStyle::Folding::Upper};

// Each case holds a style, a name and the expected text. A quote inside a name is doubled before
// the outer pair goes on, so a"b becomes "a""b". A null QChar as quote means there is nothing to
// quote with, and even a name with a blank comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Quoting,
    testing::Values(QuotingCase{"plain", kMixed, "orders", "orders"},
                    QuotingCase{"mixed_case_where_case_does_not_matter", kMixed, "OrderLines", "OrderLines"},
                    QuotingCase{"underscore_digits_dollar", kMixed, "_t1$x", "_t1$x"},
                    QuotingCase{"reserved_word", kMixed, "Order", "\"Order\""},
                    QuotingCase{"blank", kMixed, "my table", "\"my table\""},
                    QuotingCase{"leading_digit", kMixed, "1st", "\"1st\""},
                    QuotingCase{"non_ascii_letter", kMixed, QString::fromUtf8("größe"), QString::fromUtf8("\"größe\"")},
                    QuotingCase{"quote_inside_is_doubled", kMixed, "a\"b", "\"a\"\"b\""},
                    QuotingCase{"upper_case_where_unquoted_names_fold_to_lower", kLower, "MyTable", "\"MyTable\""},
                    QuotingCase{"lower_case_where_unquoted_names_fold_to_lower", kLower, "my_table", "my_table"},
                    QuotingCase{"lower_case_where_unquoted_names_fold_to_upper", kUpper, "name", "\"name\""},
                    QuotingCase{"a_source_without_quotes", IdentifierStyle{QChar(), IdentifierStyle::Folding::None},
                                "my table", "my table"}),
    [](const testing::TestParamInfo<QuotingCase> &param) { return std::string(param.param.name); });

TEST(QuotingQualified, a_schema_qualifies_the_name_and_each_part_is_quoted_on_its_own)
{
    // The dot stays outside the quotes, since one pair around both parts would make a single name
    // that contains a dot. An empty schema adds neither text nor dot.
    EXPECT_EQ(SqlIdentifier::Qualified("public", "MyTable", kLower), "public.\"MyTable\"");
    EXPECT_EQ(SqlIdentifier::Qualified({}, "orders", kLower), "orders");
}

} // namespace

/*
 * Checks SQL completion with names read from real SQLite and PostgreSQL catalogues, and the
 * reading of the statement around the cursor on fixed texts. The database tests create the same
 * two tables, commit, fill a SqlCompletion through Load and hand it to ExpectCompletions, so both
 * backends must lead to the same candidates. At turns a marked text into the text and cursor that
 * the completion takes. The last test builds its tables by hand, because it needs several schemas.
 */
#include "platform/data/SqlCompletion.h"

#include "platform/data/OdbcBackend.h"
#include "platform/data/SqliteBackend.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cursor is where "|" stands.
QStringList At(const SqlCompletion &completion, const char *marked, int minimumPrefix = 3)
{
    // The mark's own index is the cursor once the mark is gone: "SEL|" becomes "SEL" with the
    // cursor at 3. Each marked text needs a "|", and the first one counts.
    QString text = QString::fromUtf8(marked);
    const qsizetype cursor = text.indexOf(u'|');
    text.remove(cursor, 1);
    return completion.candidates(text, cursor, minimumPrefix);
}

void Change(ConnectionBackend &backend, const QString &sql)
{
    // Leaves the transaction open; the tests commit after their last change.
    backend.prepare(sql)->execute();
}

// Names read from a real catalogue as the workbench reads them: the table list and every
// column's name in one read; or, with readTables, a table's columns the way the schema browser
// reads them when a table is opened.
void Load(SqlCompletion &completion, ConnectionBackend &backend, const QString &prefix, bool readTables = false)
{
    std::vector<CatalogueTable> tables = Catalogue::Tables(backend);
    completion.setTables(tables);
    if (!readTables) {
        // One read covers the whole catalogue, so the prefix plays no part here.
        for (const CatalogueColumnNames &names : Catalogue::AllColumnNames(backend))
            completion.addColumns(names.table, names.columns);
        return;
    }
    for (const CatalogueTable &table : tables) {
        // On a shared server this keeps the reads to the test's own tables. An empty prefix lets
        // every table through.
        if (!table.name.startsWith(prefix))
            continue;
        QStringList columns;
        for (const CatalogueColumn &column : Catalogue::Columns(backend, table))
            columns << column.name;
        completion.setColumns(table, columns);
    }
}

void ExpectCompletions(const SqlCompletion &completion, const QString &prefix)
{
    // At takes UTF-8 bytes, so the statements are joined as QByteArray; each temporary lives until
    // its At call has returned.
    const QByteArray orders = (prefix + "orders").toUtf8();
    // Keywords and names after three characters, in their groups: columns of the statement's
    // tables, then tables, then keywords.
    EXPECT_EQ(At(completion, QByteArray("SELECT amo| FROM " + orders).constData()), QStringList({"amount"}));
    EXPECT_EQ(At(completion, "SEL|"), QStringList({"SELECT"}));
    // Two characters are below the default minimum of three, so nothing is offered; with a minimum
    // of 0 the same text gives both keywords, whatever its case.
    EXPECT_TRUE(At(completion, "se|").isEmpty());
    EXPECT_EQ(At(completion, "se|", 0), QStringList({"SELECT", "SET"}));
    const QStringList tables = At(completion, QByteArray("SELECT * FROM " + prefix.toUtf8() + "ord|").constData());
    // The tables were created with orders first, so finding order_lines in front shows that they
    // are sorted by name.
    ASSERT_GE(tables.size(), 2);
    EXPECT_EQ(tables.mid(0, 2), QStringList({prefix + "order_lines", prefix + "orders"})); // keywords after
    // After a ".": the columns of the table or of its alias, whatever is typed.
    EXPECT_EQ(At(completion, QByteArray("SELECT o.| FROM " + orders + " o").constData()),
              QStringList({"amount", "customer_id", "id"}));
    // A single letter after the "." is enough, although the minimum is three, and it narrows the
    // columns to those that start with it.
    EXPECT_EQ(At(completion, QByteArray("SELECT o.c| FROM " + orders + " AS o").constData()),
              QStringList({"customer_id"}));
    EXPECT_EQ(At(completion, QByteArray("SELECT " + orders + ".i| FROM " + orders).constData()), QStringList({"id"}));
    // Columns of the tables named come before tables and keywords.
    EXPECT_EQ(At(completion, QByteArray("SELECT * FROM " + orders + " WHERE cus|").constData()).first(),
              "customer_id");
}

// Gives the tests home(), the directory where the SQLite file is made.
class Completion : public IsolatedTest
{
};

TEST_F(Completion, offers_names_from_a_real_sqlite_schema)
{
    SqliteBackend backend;
    backend.open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/c.sqlite"}));
    Change(backend, "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, amount NUMERIC)");
    Change(backend, "CREATE TABLE order_lines (order_id INTEGER, item TEXT)");
    backend.commit();
    SqlCompletion completion;
    Load(completion, backend, {});
    // The file belongs to this test alone, so its tables need no prefix.
    ExpectCompletions(completion, {});
    // The single read has filled in the columns of orders, so no table of this statement is left
    // to be read.
    EXPECT_TRUE(completion.tablesWithoutColumns(QStringLiteral("SELECT * FROM orders")).empty());
}

TEST_F(Completion, offers_names_from_postgresql)
{
    const PostgresServer server = PostgresServer::shared();
    if (!server.available())
        GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    OdbcBackend backend(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
    backend.open(server.odbcParameters());
    // The process number in the names keeps test runs on the same server at the same time out of
    // each other's tables.
    const QString prefix = QStringLiteral("qcomp%1_").arg(QCoreApplication::applicationPid());
    // Clears tables that a stopped run with the same process number may have left, which would
    // make CREATE TABLE fail.
    Change(backend, QStringLiteral("DROP TABLE IF EXISTS %1orders, %1order_lines").arg(prefix));
    Change(backend, QStringLiteral("CREATE TABLE %1orders (id integer PRIMARY KEY, customer_id integer, amount numeric)")
                        .arg(prefix));
    Change(backend, QStringLiteral("CREATE TABLE %1order_lines (order_id integer, item text)").arg(prefix));
    backend.commit();
    for (const bool readTables : {false, true}) {
        SCOPED_TRACE(readTables ? "columns read table by table" : "every column in one read");
        // A new object for each way of reading, so columns from the first round cannot make the
        // second one pass.
        SqlCompletion completion;
        Load(completion, backend, prefix, readTables);
        ExpectCompletions(completion, prefix);
    }
    // Reached even when a check in ExpectCompletions fails, since its ASSERT leaves only that
    // function.
    Change(backend, QStringLiteral("DROP TABLE %1orders, %1order_lines").arg(prefix));
    backend.commit();
}

TEST(CompletionWords, the_word_at_the_cursor_and_the_tables_a_statement_names)
{
    // Offset 16 is just after "na", which starts at 14. The quoted name before the "." comes back
    // without its quotes, with its blank kept.
    const SqlCompletion::Word word = SqlCompletion::WordAt(QStringLiteral("SELECT \"My T\".na FROM x"), 16);
    EXPECT_EQ(word.prefix, "na");
    EXPECT_EQ(word.qualifier, "My T");
    EXPECT_EQ(word.start, 14);
    // Keys are the names a column can be qualified with, aliases as well as table names; values
    // are the tables without their schema. A join, a comma list and a subquery each add theirs.
    const QHash<QString, QString> named = SqlCompletion::TablesNamed(
        QStringLiteral("SELECT * FROM sales.orders o JOIN \"Order Lines\" AS l ON 1=1, customer WHERE x IN "
                       "(SELECT 1 FROM dual)"));
    EXPECT_EQ(named.value("o"), "orders");
    EXPECT_EQ(named.value("orders"), "orders");
    EXPECT_EQ(named.value("l"), "Order Lines");
    EXPECT_EQ(named.value("customer"), "customer");
    EXPECT_EQ(named.value("dual"), "dual");
    // WHERE stands where an alias of customer could stand, but a keyword is not taken for one.
    EXPECT_FALSE(named.contains("where"));
}

} // namespace

TEST(CompletionSchemas, after_a_schemas_name_its_tables_are_offered)
{
    SqlCompletion completion;
    const auto table = [](const char *schema, const char *name) {
        return CatalogueTable{{}, QString::fromLatin1(schema), QString::fromLatin1(name), CatalogueTable::Type::Table, {}};
    };
    completion.setTables({table("sales", "orders"), table("sales", "regions"), table("hr", "staff"), table("hr", "payroll")});
    // Only payroll gets columns; the other tables are known by name alone.
    completion.setColumns(table("hr", "payroll"), {QStringLiteral("amount")});
    EXPECT_EQ(At(completion, "SELECT * FROM SALES.|"), QStringList({"orders", "regions"})) << "ignoring case";
    EXPECT_EQ(At(completion, "SELECT * FROM sales.r|"), QStringList({"regions"}));
    EXPECT_EQ(At(completion, "SELECT * FROM hr.|"), QStringList({"payroll", "staff"}));
    // The statement names the table with its schema, yet the bare table name is enough to qualify
    // a column.
    EXPECT_EQ(At(completion, "SELECT payroll.| FROM hr.payroll"), QStringList({"amount"}));
    // An alias whose columns are not known offers nothing rather than tables.
    EXPECT_TRUE(At(completion, "SELECT x.| FROM unknown x").isEmpty());
}

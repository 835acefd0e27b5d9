/*
 * Checks the data layer from the text of a statement to its transactions. Tables of cases cover
 * the replacing of macros and parameters and the classing of statements; the other tests run on a
 * SQLite file in the test's home folder, with the connection's events recorded in a list. A
 * successful change leaves a transaction open until it is committed or rolled back, so a test has
 * to end it before another connection can see or write the data. Results arrive in blocks, and
 * some tests check what stays readable once the query or connection behind them has gone.
 */
#include "platform/data/Connection.h"
#include "platform/data/ConnectionEvents.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/data/StatementKind.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

struct PrepareCase
{
    const char *sql;
    const char *prepared;
    // Names in the order of the question marks, with a repeated name listed again: :a used twice
    // gives a, a.
    QStringList params;
};

class QueryText : public testing::TestWithParam<PrepareCase>
{
};

TEST_P(QueryText, substitutes_macros_and_marks_parameters_outside_quotes_and_comments)
{
    Query query;
    query.setSql(QString::fromUtf8(GetParam().sql));
    // Both macros have a value in every case, so a quoted "!table" that comes back unchanged was
    // kept because of its quotes and not for want of a value.
    query.setMacro("table", "sales");
    query.setMacro("cols", "a, b");
    EXPECT_EQ(query.preparedSql(), QString::fromUtf8(GetParam().prepared));
    EXPECT_EQ(query.paramNames(), GetParam().params);
}

// Both ! and & introduce a macro, but != and an & followed by a blank are operators, and :: is a
// cast and no parameter. A doubled quote does not end a string, so :y in 'it''s :y' stays. Square
// brackets quote a name just as double quotes do. A macro without a value, such as !unknown, is
// left as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryText,
    testing::Values(PrepareCase{"SELECT !cols FROM &table WHERE id = :id", "SELECT a, b FROM sales WHERE id = ?", {"id"}},
                    PrepareCase{"SELECT ':id', \"!table\" -- :x\n/* &table */", "SELECT ':id', \"!table\" -- :x\n/* &table */", {}},
                    PrepareCase{"SELECT x::int, 'it''s :y' FROM t WHERE a = :a AND b = :a", "SELECT x::int, 'it''s :y' FROM t WHERE a = ? AND b = ?", {"a", "a"}},
                    PrepareCase{"SELECT a != b, c & d, !unknown FROM t", "SELECT a != b, c & d, !unknown FROM t", {}},
                    PrepareCase{"SELECT [odd :name] FROM t", "SELECT [odd :name] FROM t", {}}));

struct KindCase
{
    const char *sql;
    StatementKind kind;
};

class StatementKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P(StatementKinds, follow_the_first_keyword)
{
    EXPECT_EQ(ClassifyStatement(QString::fromUtf8(GetParam().sql)), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementKinds,
    testing::Values(KindCase{"select 1", StatementKind::Read}, KindCase{"  -- c\n/* x */ WITH a AS (SELECT 1) SELECT * FROM a", StatementKind::Read},
                    KindCase{"insert into t values (1)", StatementKind::Change}, KindCase{"CALL sa_conn_info()", StatementKind::Change},
                    KindCase{"commit work", StatementKind::Commit}, KindCase{"ROLLBACK", StatementKind::Rollback},
                    KindCase{"rollback to savepoint s", StatementKind::Change}, KindCase{"begin transaction", StatementKind::Begin},
                    KindCase{"START TRANSACTION", StatementKind::Begin}, KindCase{"", StatementKind::Read},
                    KindCase{"WITH x AS (SELECT 1) DELETE FROM t", StatementKind::Change},
                    KindCase{"with x as (select 1) insert into t select * from x", StatementKind::Change},
                    KindCase{"SELECT * INTO copy FROM t", StatementKind::Change},
                    KindCase{"EXPLAIN ANALYZE UPDATE t SET a = 1", StatementKind::Change},
                    KindCase{"SELECT 'delete', \"update\", [insert], t.drop /* create */ FROM t -- into", StatementKind::Read},
                    KindCase{"SELECT :into FROM t", StatementKind::Read},
                    KindCase{"PRAGMA table_info(t)", StatementKind::Read},
                    KindCase{"PRAGMA user_version = 3", StatementKind::Change}));

// Records what the connection reports.
class RecordingEvents : public ConnectionEvents
{
public:
    // Every event adds one entry to the same list, so a test can check the order of events as well
    // as their presence.
    void beforeConnect() override { log << "beforeConnect"; }
    void afterConnect() override { log << "afterConnect"; }
    void beforeDisconnect() override { log << "beforeDisconnect"; }
    void afterDisconnect() override { log << "afterDisconnect"; }
    void afterStartTransaction() override { log << "startTransaction"; }
    void afterCommit() override { log << "commit"; }
    void afterRollback() override { log << "rollback"; }
    void error(const DataError &e) override { log << "error: " + e.message(); }
    QStringList log;
};

class SqliteConnection : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_file = home() + "/data.sqlite";
        Open(m_connection);
    }
    void Open(Connection &connection)
    {
        // Set before open(), or beforeConnect would go unrecorded. Every connection opened through
        // this method reports to the same m_events, so their entries share one log.
        connection.setEvents(&m_events);
        connection.setDriverId("SQLite");
        connection.params().add("Database", m_file);
        connection.params().add("DriverID", "SQLite");
        connection.open();
    }
    qint64 Count(Connection &connection, const QString &table)
    {
        Query query(&connection);
        // The table name is joined to the statement as it stands, so a caller can add a condition:
        // "t WHERE x = 100" counts just those rows.
        query.setSql("SELECT count(*) FROM " + table);
        return query.open().integer(0, 0);
    }

    QString m_file;
    // Declared before m_connection and therefore destroyed after it, because the connection was
    // given its address and may still report while it closes.
    RecordingEvents m_events;
    Connection m_connection;
};

TEST_F(SqliteConnection, opens_with_events_and_reads_typed_columns)
{
    EXPECT_EQ(m_events.log.mid(0, 2), (QStringList{"beforeConnect", "afterConnect"}));
    Query query(&m_connection);
    // Expressions have no declared column type in SQLite, so the Integer and Real expected below
    // have to come from the values themselves.
    query.setSql("SELECT 42 AS n, 2.5 AS r, 'zürich' AS t, NULL AS z, x'0102' AS b, char(65279) || 'x' AS m");
    ResultSet &rows = query.open();
    ASSERT_EQ(rows.columnCount(), 6);
    EXPECT_EQ(rows.fields()[0].name, "n");
    EXPECT_EQ(rows.fields()[0].type, FieldType::Integer);
    EXPECT_EQ(rows.fields()[1].type, FieldType::Real);
    EXPECT_EQ(rows.integer(0, 0), 42);
    EXPECT_DOUBLE_EQ(rows.real(0, 1), 2.5);
    EXPECT_EQ(rows.text(0, 2), "zürich");
    EXPECT_TRUE(rows.isNull(0, 3));
    EXPECT_EQ(rows.blob(0, 4), QByteArray("\x01\x02", 2));
    EXPECT_EQ(rows.text(0, 5), QString(QChar(0xFEFF)) + "x") << "a leading byte order mark is part of the value";
    m_connection.close();
    EXPECT_EQ(m_events.log.mid(m_events.log.size() - 2), (QStringList{"beforeDisconnect", "afterDisconnect"}));
}

TEST_F(SqliteConnection, binds_typed_parameters_and_fetches_rows_in_blocks)
{
    Query create(&m_connection);
    create.setSql("CREATE TABLE t (id INTEGER, name TEXT, day DATE, amount REAL, data BLOB)");
    create.execute();
    Query insert(&m_connection);
    insert.setSql("INSERT INTO t VALUES (:id, :name, :day, :amount, :data)");
    for (int i = 0; i < 1000; ++i) {
        insert.setParam("id", i, FieldType::Integer);
        // Even rows get a null name and odd rows n1, n3 and so on, which is why row 998 is null
        // further down and row 999 reads n999.
        insert.setParam("name", i % 2 ? QVariant(QString("n%1").arg(i)) : QVariant(), FieldType::Text);
        insert.setParam("day", QDate(2026, 12, 15), FieldType::Date);
        insert.setParam("amount", i / 4.0, FieldType::Real);
        insert.setParam("data", QByteArray("ab"), FieldType::Blob);
        EXPECT_EQ(insert.execute(), 1);
    }
    Query select(&m_connection);
    select.setSql("SELECT * FROM t ORDER BY id");
    ResultSet &rows = select.open();
    // open() brings just the first block; the other rows wait behind the cursor until fetchAll()
    // asks for them.
    EXPECT_EQ(rows.rowCount(), ResultSet::kBlockSize);
    EXPECT_FALSE(rows.allFetched());
    rows.fetchAll();
    ASSERT_EQ(rows.rowCount(), 1000);
    EXPECT_EQ(rows.integer(999, 0), 999);
    EXPECT_EQ(rows.text(999, 1), "n999");
    EXPECT_TRUE(rows.isNull(998, 1));
    // SQLite has no storage type for dates, so the type is taken from the column's declaration,
    // DAY being declared as DATE.
    EXPECT_EQ(rows.fields()[2].type, FieldType::Date);
    EXPECT_EQ(rows.value(5, 2).toDate(), QDate(2026, 12, 15));
    // 999 / 4.0 is 249.75, which a double holds exactly.
    EXPECT_DOUBLE_EQ(rows.real(999, 3), 249.75);
    // The stored text is n501, so the search ignores case. The row found equals the id because the
    // ids start at 0 and the rows are sorted by them.
    EXPECT_EQ(rows.locate(1, "N501"), 501);
}

// A result may outlive the session its cursor was open on (a grid keeps showing it): the rows that
// came stay readable, and fetching more fails with the layer's error instead of reaching a
// statement of a closed database or a connection that is gone.
TEST_F(SqliteConnection, a_result_outliving_its_connection_keeps_its_rows_and_fetches_no_more)
{
    const struct
    {
        const char *what;
        // The function takes the owning pointer by reference, so that one case can close the
        // connection and the other can destroy it.
        std::function<void(std::unique_ptr<Connection> &)> end;
    } cases[] = {
        {"closed", [](std::unique_ptr<Connection> &connection) { connection->close(); }},
        {"destroyed", [](std::unique_ptr<Connection> &connection) { connection.reset(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto connection = std::make_unique<Connection>();
        Open(*connection);
        Query query(connection.get());
        // Counts from 1 to 1000 without a table. That is more than one block, so the cursor is
        // still open when the connection ends.
        query.setSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                     "SELECT i, 'row ' || i FROM n");
        ResultSet &rows = query.open();
        ASSERT_EQ(rows.rowCount(), ResultSet::kBlockSize);

        c.end(connection);
        // The source may be gone or may remain without a connection; in both cases the result no
        // longer leads to the old one.
        EXPECT_EQ(rows.source() ? rows.source()->connection() : nullptr, nullptr);
        try {
            rows.fetchMore(ResultSet::kBlockSize);
            ADD_FAILURE() << "fetching from a closed connection succeeded";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains("closed")) << e.message().toStdString();
        }
        EXPECT_EQ(rows.rowCount(), ResultSet::kBlockSize);
        // Row 255 holds 'row 256' because the count starts at 1.
        EXPECT_EQ(rows.text(255, 1), "row 256");
    }
}

// Whoever shares a query's result keeps the rows that came once the query closes, runs again or
// goes. The query ends the cursor then: no more rows come, and the statement no longer holds the
// file (another connection may write at once).
TEST_F(SqliteConnection, a_shared_result_keeps_its_rows_and_ends_its_cursor_with_the_query)
{
    Query setup(&m_connection);
    // The COMMIT at the end matters: without it m_connection would keep its transaction open, and
    // the second connection could not write.
    setup.setSql("CREATE TABLE t (x INTEGER); INSERT INTO t WITH RECURSIVE n(i) AS "
                 "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i FROM n; COMMIT");
    setup.execute();
    Connection writer;
    Open(writer);
    const struct
    {
        const char *what;
        std::function<void(std::unique_ptr<Query> &)> end;
    } cases[] = {
        {"closes", [](std::unique_ptr<Query> &query) { query->close(); }},
        {"runs again", [](std::unique_ptr<Query> &query) { query->setSql("SELECT 1"); }},
        {"goes", [](std::unique_ptr<Query> &query) { query.reset(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Held by pointer so that the last case can destroy the query while rows still shares its
        // result.
        auto query = std::make_unique<Query>(&m_connection);
        query->setSql("SELECT x FROM t ORDER BY x");
        query->open();
        const std::shared_ptr<ResultSet> rows = query->sharedResultSet();
        ASSERT_EQ(rows->rowCount(), ResultSet::kBlockSize);

        // In the "runs again" case setting the new text is enough to end the cursor; SELECT 1
        // itself is never run.
        c.end(query);
        // True although only the first of the 1000 rows have come: it says that no more will
        // follow. Fetching then returns 0, whereas a result whose connection was closed throws.
        EXPECT_TRUE(rows->allFetched());
        EXPECT_EQ(rows->fetchMore(ResultSet::kBlockSize), 0);
        EXPECT_EQ(rows->rowCount(), ResultSet::kBlockSize);
        EXPECT_EQ(rows->integer(255, 0), 256);
        Query write(&writer);
        // The update changes no value but still needs the write lock. The COMMIT ends the writer's
        // transaction, so nothing stays locked for the next case.
        write.setSql("UPDATE t SET x = x WHERE x = 1; COMMIT");
        EXPECT_NO_THROW(write.execute());
    }
}

TEST_F(SqliteConnection, runs_in_manual_commit_mode_until_the_users_commit_or_rollback)
{
    Query query(&m_connection);
    query.setSql("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)");
    query.execute();
    EXPECT_TRUE(m_connection.inTransaction());
    EXPECT_TRUE(m_events.log.contains("startTransaction"));

    Connection other;
    // Opened by hand and not through Open(), so that its events stay out of m_events, whose last
    // entry is checked below.
    other.setDriverId("SQLite");
    other.params().add("Database", m_file);
    other.open();
    Query probe(&other);
    // Creating the table is uncommitted too, so counting the rows of t here would fail; the
    // question goes to sqlite_master instead.
    probe.setSql("SELECT count(*) FROM sqlite_master WHERE name = 't'");
    EXPECT_EQ(probe.open().integer(0, 0), 0); // not committed yet

    query.setSql("COMMIT");
    // A COMMIT run as a statement must also reach the connection's own state: inTransaction()
    // turns false and the commit event is recorded.
    query.execute();
    EXPECT_FALSE(m_connection.inTransaction());
    EXPECT_EQ(m_events.log.last(), "commit");
    EXPECT_EQ(Count(other, "t"), 1);

    query.setSql("DELETE FROM t");
    query.execute();
    query.setSql("ROLLBACK");
    query.execute();
    EXPECT_EQ(m_events.log.last(), "rollback");
    EXPECT_EQ(Count(m_connection, "t"), 1);
}

// Whatever its first word, a statement that writes waits for the user's COMMIT; one that fails
// half-way leaves the transaction open for the user to decide.
TEST_F(SqliteConnection, a_change_behind_a_read_keyword_or_a_failing_change_stays_uncommitted)
{
    Query query(&m_connection);
    query.setSql("CREATE TABLE t (x INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2); COMMIT");
    query.execute();
    ASSERT_FALSE(m_connection.inTransaction());

    // The subquery yields 1, so this deletes one of the two rows, and the count of 2 after the
    // rollback shows that it is back.
    query.setSql("WITH gone AS (SELECT 1) DELETE FROM t WHERE x IN (SELECT * FROM gone)");
    query.execute();
    EXPECT_TRUE(m_connection.inTransaction());
    query.setSql("ROLLBACK");
    query.execute();
    EXPECT_EQ(Count(m_connection, "t"), 2) << "the delete was rolled back";

    // The update turns 2 into 3 and succeeds; the insert then repeats the key 1 and fails, which
    // leaves the update pending.
    query.setSql("UPDATE t SET x = 3 WHERE x = 2; INSERT INTO t VALUES (1)"); // the insert fails
    EXPECT_THROW(query.execute(), DataError);
    EXPECT_TRUE(m_connection.inTransaction()) << "the update before the failure is pending";
    query.setSql("SELECT count(*) FROM t");
    query.open();
    EXPECT_TRUE(m_connection.inTransaction()) << "a read ends nothing";
    m_connection.rollback();
    query.setSql("SELECT max(x) FROM t");
    // The highest value is 2 again and not 3, so the rollback also undid the update that had
    // succeeded.
    EXPECT_EQ(query.open().integer(0, 0), 2);
}

// A change that fails before it changed anything leaves no transaction behind when none was open
// before it: another program can write to the file at once. Inside a transaction that already
// holds work, the failure leaves that transaction to the user.
TEST_F(SqliteConnection, a_failing_first_change_ends_the_transaction_begun_for_it)
{
    Query query(&m_connection);
    query.setSql("CREATE TABLE t (x INTEGER PRIMARY KEY); INSERT INTO t VALUES (1); COMMIT");
    query.execute();

    sqlite3 *other = nullptr;
    // A plain SQLite handle stands for the other program. Outside a transaction each of its
    // statements commits by itself, and as no busy timeout is set, a locked file makes it fail at
    // once.
    ASSERT_EQ(sqlite3_open(m_file.toUtf8().constData(), &other), SQLITE_OK);
    const auto otherCanWrite = [other] {
        // A null in an INTEGER PRIMARY KEY column is given a key above the highest one, so this
        // insert does not collide with a row and its result depends on the lock.
        return sqlite3_exec(other, "INSERT INTO t VALUES (NULL)", nullptr, nullptr, nullptr) == SQLITE_OK;
    };

    // The order matters. The update in the second text needs a row other than 1, and the first
    // round's otherCanWrite() adds it as row 2; with row 1 alone the update would change nothing
    // and succeed. In the third text SQLite undoes the whole statement, so row 50 goes again when
    // the key 1 collides.
    for (const char *failing : {"INSERT INTO t VALUES (1)", "SELECT 1; UPDATE t SET x = 1 WHERE x <> 1",
                                "INSERT INTO t VALUES (50), (1) RETURNING x"}) {
        SCOPED_TRACE(failing);
        // Cleared in each round, because the set-up has already recorded a startTransaction that
        // would spoil the check below.
        m_events.log.clear();
        query.setSql(failing);
        EXPECT_THROW(query.execute(), DataError);
        EXPECT_FALSE(m_connection.inTransaction());
        EXPECT_FALSE(m_events.log.contains("startTransaction"));
        EXPECT_TRUE(otherCanWrite());
    }

    query.setSql("INSERT INTO t VALUES (100)");
    query.execute();
    query.setSql("INSERT INTO t VALUES (1)");
    EXPECT_THROW(query.execute(), DataError);
    EXPECT_TRUE(m_connection.inTransaction()) << "the user's transaction stays as it was";
    // The pending row 100 still holds the write lock, so the other handle is refused until the
    // commit.
    EXPECT_FALSE(otherCanWrite());
    m_connection.commit();
    EXPECT_EQ(Count(m_connection, "t WHERE x = 100"), 1);
    sqlite3_close(other);
}

TEST_F(SqliteConnection, errors_carry_the_data_sources_message_and_are_reported)
{
    Query query(&m_connection);
    query.setSql("SELEC 1");
    try {
        query.execute();
        FAIL();
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains("syntax error")) << e.message().toStdString();
        EXPECT_EQ(e.kind(), DataError::Kind::Other);
    }
    EXPECT_TRUE(m_events.log.last().startsWith("error: "));

    query.setSql("CREATE TABLE a (x); SELECT * FROM missing_table");
    EXPECT_THROW(query.open(), DataError);
    // A result without rows is still a result, so open() succeeds with a count of 0. A CREATE
    // TABLE gives no result set at all, and open() throws.
    query.setSql("SELECT 1 WHERE 0");
    EXPECT_EQ(query.open().rowCount(), 0);
    query.setSql("CREATE TABLE b (x)");
    EXPECT_THROW(query.open(), DataError); // no result set
}

TEST_F(SqliteConnection, a_file_that_is_not_a_database_fails_to_open_with_its_name)
{
    const QString bad = home() + "/bad.sqlite";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite does not read the file when it opens a handle, so open() has to go on and access it
    // for this content to be refused here.
    file.write(QByteArray(2048, 'x'));
    file.close();
    Connection connection;
    connection.setDriverId("SQLite");
    connection.params().add("Database", bad);
    try {
        connection.open();
        FAIL();
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains("not a database")) << e.message().toStdString();
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(SqliteConnection, the_login_prompt_asks_the_handler_and_a_cancelled_login_fails)
{
    Connection connection;
    connection.setDriverId("SQLite");
    connection.params().add("Database", m_file);
    connection.setLoginPrompt(true);
    // The handler is static and so serves every connection. Returning false cancels the login,
    // even though a user name was filled in.
    Connection::setLoginHandler([](QString &user, QString &, const QString &) {
        user = "asked";
        return false;
    });
    try {
        connection.open();
        FAIL();
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains("Login cancelled"));
    }
    QStringList reasons;
    Connection::setLoginHandler([&reasons](QString &, QString &, const QString &reason) {
        reasons << reason;
        return true;
    });
    // The second argument is handed to the handler as its reason. The list checked below has
    // exactly one entry, so the handler is asked once.
    connection.setLoginPrompt(true, "The saved password cannot be read");
    connection.open();
    EXPECT_EQ(reasons, QStringList{"The saved password cannot be read"});
    // Takes the handler away before the test ends, since it refers to the local list of reasons
    // and would otherwise outlive it.
    Connection::setLoginHandler({});
}

} // namespace

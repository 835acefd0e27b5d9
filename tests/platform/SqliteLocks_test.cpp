#include "platform/data/CommandExecutor.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

namespace {

// Cancels the command as soon as the indicator shows (after the options' delay).
class CancellingIndicator : public WaitIndicator
{
public:
    void show(const std::function<void()> &cancel) override { cancel(); }
    void hide() override {}
};

// An SQLite file with a table t of 1,000 rows, a Connection on it, and another program's
// connection (a plain sqlite3 handle that never waits) that can lock it.
class SqliteLocks : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_file = home() + "/shared.sqlite";
        ASSERT_EQ(sqlite3_open(m_file.toUtf8().constData(), &m_other), SQLITE_OK);
        Other("CREATE TABLE t (x INTEGER); INSERT INTO t WITH RECURSIVE n(i) AS "
              "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i FROM n");
        m_connection.setDriverId("SQLite");
        m_connection.params().add("Database", m_file);
    }
    void TearDown() override
    {
        m_connection.close();
        sqlite3_close(m_other);
        IsolatedTest::TearDown();
    }

    // Runs SQL on the other program's connection; its result code.
    int Other(const char *sql) { return sqlite3_exec(m_other, sql, nullptr, nullptr, nullptr); }

    // Runs the statement as a user's command; the error it ended with (kind Other and an empty
    // message when it succeeded), and how long it took.
    DataError Run(const QString &sql, const CommandOptions &options, WaitIndicator *indicator = nullptr)
    {
        Query query(&m_connection);
        query.setSql(sql);
        QElapsedTimer clock;
        clock.start();
        try {
            CommandExecutor::Run(query, options, indicator);
        } catch (const DataError &e) {
            m_elapsedMs = clock.elapsed();
            return e;
        }
        m_elapsedMs = clock.elapsed();
        return DataError(QString());
    }

    QString m_file;
    sqlite3 *m_other = nullptr;
    Connection m_connection;
    qint64 m_elapsedMs = 0;
};

// The other program holds an exclusive lock: a command waits for it until its time limit, until
// Cancel, or until the lock goes, and the connection stays usable afterwards.
TEST_F(SqliteLocks, a_command_waits_for_another_programs_lock_until_its_limit_or_cancel)
{
    m_connection.open();
    ASSERT_EQ(Other("BEGIN EXCLUSIVE"), SQLITE_OK);

    const DataError limited = Run("SELECT count(*) FROM t", CommandOptions{5000, 1000});
    EXPECT_EQ(limited.kind(), DataError::Kind::Timeout);
    EXPECT_EQ(limited.message(), "The database is locked by another program; gave up after 1 s");
    EXPECT_FALSE(m_connection.inTransaction());

    CancellingIndicator indicator; // no time limit: only Cancel ends the wait
    const DataError cancelled = Run("INSERT INTO t VALUES (0)", CommandOptions{300, 0}, &indicator);
    EXPECT_EQ(cancelled.kind(), DataError::Kind::Cancelled) << cancelled.message().toStdString();
    EXPECT_TRUE(cancelled.message().contains("locked by another program"))
        << cancelled.message().toStdString();
    EXPECT_LT(m_elapsedMs, 1500) << "well past the Cancel";
    EXPECT_FALSE(m_connection.inTransaction()) << "the transaction begun for the insert ended";

    QObject context;
    QTimer::singleShot(300, &context, [this] { EXPECT_EQ(Other("COMMIT"), SQLITE_OK); });
    const DataError none = Run("INSERT INTO t VALUES (0)", CommandOptions{5000, 0});
    EXPECT_TRUE(none.message().isEmpty()) << none.message().toStdString();
    EXPECT_GE(m_elapsedMs, 250) << "it waited for the lock";
    EXPECT_TRUE(m_connection.inTransaction());
    m_connection.commit();
    EXPECT_EQ(Other("BEGIN EXCLUSIVE; COMMIT"), SQLITE_OK) << "the commit let the file go";
}

// Where nobody can cancel (a statement outside a command) and at open, the wait is bounded: five
// seconds, or the login time limit at open.
TEST_F(SqliteLocks, outside_a_command_and_at_open_the_wait_is_bounded)
{
    ASSERT_EQ(Other("BEGIN EXCLUSIVE"), SQLITE_OK);
    m_connection.setLoginTimeout(700);
    try {
        m_connection.open();
        FAIL() << "opened a file locked exclusively";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Timeout);
        EXPECT_EQ(e.message(), "The database is locked by another program; gave up after 0.7 s");
    }
    EXPECT_FALSE(m_connection.isOpen());

    ASSERT_EQ(Other("COMMIT"), SQLITE_OK);
    m_connection.open();
    ASSERT_EQ(Other("BEGIN EXCLUSIVE"), SQLITE_OK);
    Query query(&m_connection);
    query.setSql("SELECT count(*) FROM t");
    try {
        query.open();
        FAIL() << "read a file locked exclusively";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Timeout);
        EXPECT_EQ(e.message(), "The database is locked by another program; gave up after 5 s");
    }
}

// A result in grid mode that is still open holds SQLite's read lock, so another program cannot
// write (rollback journal); fetching it to the end lets the file go.
TEST_F(SqliteLocks, an_open_result_holds_the_read_lock_until_fully_fetched)
{
    m_connection.open();
    Query query(&m_connection);
    query.setSql("SELECT x FROM t");
    const ResultSet &rows = query.open();
    ASSERT_FALSE(rows.allFetched());
    EXPECT_EQ(Other("INSERT INTO t VALUES (0)"), SQLITE_BUSY);

    query.sharedResultSet()->fetchAll();
    EXPECT_EQ(rows.rowCount(), 1000);
    EXPECT_EQ(Other("INSERT INTO t VALUES (0)"), SQLITE_OK);
}

} // namespace

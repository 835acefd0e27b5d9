/*
 * Runs statements, commits and logins through CommandExecutor while the calling thread keeps its
 * event loop turning, and checks how each one ends: with rows, cancelled, timed out or with the
 * connection lost. The Commands tests use SQLite, or PostgreSQL where a server has to be busy or
 * restarted. SilentServerLogin connects to a server that never answers, and StoppedServer freezes
 * one under an open transaction. Cancelling is driven by a wait indicator that cancels as soon as
 * it is shown, and timers on the calling thread prove that the thread was not blocked.
 */
#include "platform/data/CommandExecutor.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionEvents.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/WaitDialog.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnansweringServers.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The recursion has no end condition, so count(*) never gets to return its row; the statement ends
// only when it is interrupted.
const char *kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// Stands in for a user who presses Cancel the moment the indicator appears: show() calls cancel
// before it returns. The two counters let a test check that showing and hiding are paired.
class CancellingIndicator : public WaitIndicator
{
public:
    void show(const std::function<void()> &cancel) override
    {
        ++shown;
        cancel();
    }
    void hide() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};

class Commands : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_connection.setDriverId("SQLite");
        m_connection.params().add("Database", home() + "/c.sqlite");
        m_connection.open();
    }
    // Called after an interrupted command, to show that the interruption hit that statement alone
    // and the same connection still answers.
    void ExpectUsable()
    {
        Query query(&m_connection);
        query.setSql("SELECT 7");
        EXPECT_TRUE(CommandExecutor::Run(query, {}, nullptr));
        EXPECT_EQ(query.resultSet()->integer(0, 0), 7);
    }
    Connection m_connection;
};

TEST_F(Commands, a_quick_command_returns_its_rows_without_the_indicator)
{
    // Doubles as a trap: if it were shown for this quick command, it would cancel it.
    CancellingIndicator indicator;
    Query query(&m_connection);
    query.setSql("SELECT 1 UNION ALL SELECT 2");
    ASSERT_TRUE(CommandExecutor::Run(query, {}, &indicator));
    EXPECT_EQ(query.resultSet()->rowCount(), 2);
    EXPECT_EQ(indicator.shown, 0);
}

TEST_F(Commands, cancel_from_the_indicator_ends_the_command_with_a_cancelled_error)
{
    CancellingIndicator indicator;
    Query query(&m_connection);
    query.setSql(kEndless);
    try {
        CommandExecutor::Run(query, CommandOptions{50, 0}, &indicator);
        FAIL();
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Cancelled);
    }
    // Hidden once as well, although Run left by an exception.
    EXPECT_EQ(indicator.shown, 1);
    EXPECT_EQ(indicator.hidden, 1);
    ExpectUsable();
}

TEST_F(Commands, the_time_limit_ends_the_command_with_a_timeout_error)
{
    Query query(&m_connection);
    query.setSql(kEndless);
    try {
        // Without an indicator nobody can cancel, so the time limit has to be what ends the
        // statement.
        CommandExecutor::Run(query, CommandOptions{5000, 100}, nullptr);
        FAIL();
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Timeout);
        EXPECT_TRUE(e.message().contains("time limit")) << e.message().toStdString();
    }
    ExpectUsable();
}

TEST_F(Commands, the_wait_dialog_cancel_button_stops_the_command)
{
    WaitDialog dialog;
    // Ties the timer to this test. It is destroyed before the dialog, so a timer that has not
    // fired by then is dropped and its lambda never touches a dead dialog.
    QObject context;
    QTimer::singleShot(300, &context, [&dialog] {
        if (dialog.isVisible())
            dialog.cancelButton()->click();
    });
    Query query(&m_connection);
    query.setSql(kEndless);
    EXPECT_THROW(CommandExecutor::Run(query, CommandOptions{50, 0}, &dialog), DataError);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Working...");
    ExpectUsable();
}

// A keep-alive tick, or anything else of the window's, while a command runs on the worker: the
// ping is skipped rather than sent beside the statement, a statement is refused, and the command
// still answers Cancel. (A ping on the busy connection once replaced the running call, so Cancel
// no longer reached the statement, and mixed both threads' messages on one link.)
void ExpectOneUserWhileACommandRuns(Connection &connection, const QString &longStatement)
{
    // Each tick raises pings and, if the extra statement is refused, refused too; equal totals at
    // the end mean that no statement slipped through while the command ran.
    int pings = 0;
    int refused = 0;
    // The timer lives on the calling thread, so it fires during Run only if Run keeps this
    // thread's event loop going.
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        EXPECT_TRUE(connection.isBusy());
        EXPECT_TRUE(connection.ping());
        ++pings;
        Query other(&connection);
        other.setSql(QStringLiteral("SELECT 1"));
        try {
            // Calls the query directly, without CommandExecutor, as code of the window might. Only
            // an error that mentions "busy" counts as refused; another error, or success, leaves
            // refused behind pings.
            other.openOrExecute();
        } catch (const DataError &e) {
            if (e.message().contains(QLatin1String("busy")))
                ++refused;
        }
    });
    ticks.start(20);
    CancellingIndicator indicator;
    Query query(&connection);
    query.setSql(longStatement);
    try {
        CommandExecutor::Run(query, CommandOptions{400, 0}, &indicator);
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Cancelled) << e.message().toStdString();
    }
    // The handler expects a busy connection, which holds only while the long statement runs, so
    // the ticks must end before the connection is checked and used again.
    ticks.stop();
    // Five ticks at 20 ms take about 100 ms, a low bound that a slow machine can still meet.
    EXPECT_GE(pings, 5);
    EXPECT_EQ(refused, pings);
    EXPECT_FALSE(connection.isBusy());
    EXPECT_TRUE(connection.ping());
    Query after(&connection);
    after.setSql(QStringLiteral("SELECT 7"));
    ASSERT_TRUE(CommandExecutor::Run(after, {}, nullptr));
    EXPECT_EQ(after.resultSet()->integer(0, 0), 7);
}

TEST_F(Commands, while_a_command_runs_on_sqlite_the_connection_has_no_other_user)
{
    ExpectOneUserWhileACommandRuns(m_connection, QString::fromLatin1(kEndless));
}

TEST_F(Commands, while_a_command_runs_on_postgres_the_connection_has_no_other_user)
{
    const PostgresServer server = PostgresServer::shared();
    if (!server.available())
        GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    PsqlOdbcConnection psql(server);
    psql.connection.open();
    // The sleep lasts a minute, far longer than the test should take, so a statement that reaches
    // its end means that the cancel never arrived.
    ExpectOneUserWhileACommandRuns(psql.connection, QStringLiteral("SELECT pg_sleep(60)"));
}

// A server restarted under the user's open transaction took the uncommitted INSERT with it: the
// COMMIT that met the loss must not run on the new session and "succeed" on nothing. Without an
// open transaction the statement runs again on the new session, as before.
TEST_F(Commands, after_a_loss_only_a_statement_outside_a_transaction_runs_again)
{
    const PostgresServer shared = PostgresServer::shared();
    if (!shared.available())
        GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A server of its own, because this test stops and restarts it, which would break other tests
    // on the shared one.
    const PostgresServer server = shared.privateServer(folder.path());
    QString output;
    ASSERT_TRUE(server.start(&output)) << output.toStdString();
    // Stands after the start and before the connection, so on every way out, failed assertions
    // included, the connection is destroyed first, then this guard, and the data folder last.
    const StopServerAtEnd stopAtEnd(server);
    auto restart = [&] {
        ASSERT_TRUE(server.stop(&output)) << output.toStdString();
        ASSERT_TRUE(server.start(&output)) << output.toStdString();
    };

    PsqlOdbcConnection psql(server);
    Connection &connection = psql.connection;
    connection.setAutoReconnect(true);
    connection.open();
    // Returns the first value of the first row, or -1 for a statement that leaves no result, such
    // as CREATE or COMMIT.
    auto run = [&connection](const QString &sql) {
        Query query(&connection);
        query.setSql(sql);
        CommandExecutor::Run(query, {}, nullptr);
        return query.isActive() ? query.resultSet()->integer(0, 0) : -1;
    };
    run(QStringLiteral("CREATE TABLE kept (n integer)"));
    // The table is committed so that it outlives the restart; only the INSERT that follows is left
    // open to be lost.
    run(QStringLiteral("COMMIT"));

    run(QStringLiteral("INSERT INTO kept VALUES (1)"));
    // Makes sure the INSERT left a transaction open; otherwise the COMMIT below would have no lost
    // work to report.
    ASSERT_TRUE(connection.inTransaction());
    restart();
    try {
        run(QStringLiteral("COMMIT"));
        ADD_FAILURE() << "the COMMIT ran on the new session";
    } catch (const DataError &e) {
        // The driver's reason, then what became of the work and of the statement.
        EXPECT_TRUE(e.message().startsWith("The connection was lost: ")) << e.message().toStdString();
        // The prefix checked above has 25 characters, at index 0 to 24. A line break beyond index
        // 26 leaves at least two characters between them for the driver's reason.
        EXPECT_GT(e.message().indexOf('\n'), 26) << e.message().toStdString();
        EXPECT_TRUE(
            e.message().endsWith("\nIts uncommitted changes were rolled back by the data source, and the "
                                 "statement was not run."))
            << e.message().toStdString();
    }
    // The loss was answered with a new session: the connection is open again but has no
    // transaction. The count of 0 then shows that the table survived and the row did not.
    EXPECT_TRUE(connection.isOpen());
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM kept")), 0);

    restart();
    EXPECT_EQ(run(QStringLiteral("SELECT 5")), 5) << "a read outside a transaction runs again";
}

} // namespace

namespace {

// Counts the ticks of the calling thread's event loop: a call that holds the thread lets none by.
class Ticks
{
public:
    Ticks()
    {
        // Naming the timer as context ends the connection with it, so the lambda can't run on a
        // destroyed object.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++count; });
        m_timer.start(20);
    }
    int count = 0;

private:
    QTimer m_timer;
};

// The events of a connection whose owner gives a stuck call up when asked.
class GivingUp : public ConnectionEvents
{
public:
    // Returning true agrees to give the connection up. The counters let a test check that the
    // question, the rollback and the loss are each reported exactly once.
    bool abandonStuckCall() override
    {
        ++asked;
        return true;
    }
    void afterRollback() override { ++rolledBack; }
    void lost() override { ++lostCount; }
    int asked = 0;
    int rolledBack = 0;
    int lostCount = 0;
};

class SilentServerLogin : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_TRUE(m_server.listening());
        // The driver name belongs to the one DriverManager of the whole process, so the old value
        // is read before it is replaced, and TearDown puts it back for the tests that follow.
        m_previous = DriverManager::instance().odbcDriverName(QStringLiteral("ODBC"));
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
        m_connection.setDriverId(QStringLiteral("ODBC"));
        m_connection.params() = m_server.odbcParameters();
    }
    void TearDown() override
    {
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), m_previous);
        IsolatedTest::TearDown();
    }
    SilentServer m_server;
    Connection m_connection;
    QString m_previous;
};

// A server that takes the connection and never answers held the window for good: the login ran
// on the user-interface thread with no time limit.
TEST_F(SilentServerLogin, a_login_that_gets_no_answer_ends_at_the_login_time_limit_while_the_window_runs)
{
    m_connection.setLoginTimeout(1000);
    const Ticks ticks;
    // No indicator is passed and the server stays silent, so neither a cancel nor an answer can
    // end this call.
    EXPECT_THROW(CommandExecutor::Open(m_connection, CommandOptions{60000, 0}, nullptr), DataError);
    EXPECT_FALSE(m_connection.isOpen());
    // More than five ticks of 20 ms went by during the login, which a login that held this thread
    // would not have let happen.
    EXPECT_GT(ticks.count, 5);
}

TEST_F(SilentServerLogin, cancel_gives_a_login_that_gets_no_answer_up_at_once)
{
    const Ticks ticks;
    CancellingIndicator indicator;
    try {
        // This test sets no login time limit of its own; the indicator's cancel is what should end
        // the call, and the kind and the exact message tell that apart from a timeout or a failed
        // login.
        CommandExecutor::Open(m_connection, CommandOptions{300, 0}, &indicator);
        ADD_FAILURE() << "the login succeeded";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Cancelled) << e.message().toStdString();
        EXPECT_EQ(e.message(), "Connecting was cancelled.");
    }
    EXPECT_EQ(indicator.shown, 1);
    EXPECT_FALSE(m_connection.isOpen());
    EXPECT_GT(ticks.count, 5);
}

// A server stopped (SIGSTOP) under an open transaction: neither the statement, nor its cancel
// (psqlODBC's waits for the server), nor a commit ever ends. The window keeps running, and once the
// owner agrees the connection is given up: it is lost, its transaction reported rolled back.
class StoppedServer : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        const PostgresServer shared = PostgresServer::shared();
        if (!shared.available())
            GTEST_SKIP() << PostgresServer::skipReason().toStdString();
        // The server's processes are going to be frozen, so the test needs a server that nobody
        // else is using.
        m_server = shared.privateServer(m_folder.path());
        QString output;
        ASSERT_TRUE(m_server.start(&output)) << output.toStdString();
        m_stopAtEnd = std::make_unique<StopServerAtEnd>(m_server);
        m_psql = std::make_unique<PsqlOdbcConnection>(m_server);
        // The events are attached before the connection opens, so nothing it reports can be
        // missed.
        m_psql->connection.setEvents(&m_events);
        m_psql->connection.open();
        Query query(&m_psql->connection);
        query.setSql(QStringLiteral("CREATE TEMPORARY TABLE pending (n integer)"));
        // Opens the transaction that is to be lost and creates the table for the statement case. A
        // temporary table exists in this session only, so nothing has to be dropped later.
        CommandExecutor::Run(query, {}, nullptr);
        ASSERT_TRUE(m_psql->connection.inTransaction());
        // Asks for the id of the server process behind this very connection. It has to happen now:
        // once that process is paused, it can no longer answer.
        query.setSql(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(CommandExecutor::Run(query, {}, nullptr));
        m_backendPid = query.resultSet()->integer(0, 0);
    }
    void TearDown() override
    {
        // The connection goes before the guard of its server. After a skipped SetUp both pointers
        // are null and the resets do nothing.
        m_psql.reset();
        m_stopAtEnd.reset();
        IsolatedTest::TearDown();
    }

    QTemporaryDir m_folder;
    PostgresServer m_server;
    std::unique_ptr<StopServerAtEnd> m_stopAtEnd;
    // Declared before m_psql, so it outlives the connection that holds a pointer to it.
    GivingUp m_events;
    std::unique_ptr<PsqlOdbcConnection> m_psql;
    qint64 m_backendPid = 0;
};

using Call = std::function<void(Connection &, WaitIndicator *)>;
// One operation to try on a stopped server. The name becomes the test's suffix, so it must be a
// plain word and unique.
struct StuckCall
{
    const char *name;
    Call call;
};

class StoppedServerCalls : public StoppedServer, public ::testing::WithParamInterface<StuckCall>
{
};

TEST_P(StoppedServerCalls, a_call_that_does_not_end_after_cancel_is_given_up_once_the_owner_agrees)
{
    Connection &connection = m_psql->connection;
    // Created only after SetUp has finished its queries. It goes out of scope at the end of the
    // test body, before TearDown closes the connection and the server.
    const PausedPostgres paused(m_server, m_backendPid);
    // Stopping processes may not be possible in every environment, and without it the call would
    // simply succeed, so the test is skipped.
    if (!paused.stopped())
        GTEST_SKIP() << "the server's processes cannot be stopped here";
    const Ticks ticks;
    CancellingIndicator indicator;
    try {
        GetParam().call(connection, &indicator);
        ADD_FAILURE() << "the call ended on a stopped server";
    } catch (const DataError &e) {
        // Lost, not Cancelled, although Cancel was pressed: the server never confirmed the cancel,
        // so what ended was the connection and not just the statement.
        EXPECT_EQ(e.kind(), DataError::Kind::Lost) << e.message().toStdString();
        EXPECT_EQ(e.message(),
                  "The data source did not answer, and the connection was given up; its uncommitted "
                  "changes are rolled back by the data source.");
    }
    EXPECT_EQ(indicator.shown, 1);
    EXPECT_EQ(m_events.asked, 1);
    EXPECT_EQ(m_events.rolledBack, 1);
    EXPECT_EQ(m_events.lostCount, 1);
    EXPECT_FALSE(connection.isOpen());
    // Must be false even though the server never answered the call, or the connection would stay
    // blocked for its owner.
    EXPECT_FALSE(connection.isBusy());
    EXPECT_GT(ticks.count, 10);
}

// The two cases take different ways through CommandExecutor: Run for a statement inside the open
// transaction, and EndTransaction for the commit itself. Both must end with the same error and the
// same reports to the owner.
INSTANTIATE_TEST_SUITE_P(
    Calls, StoppedServerCalls,
    ::testing::Values(
        StuckCall{"statement",
                  [](Connection &connection, WaitIndicator *indicator) {
                      Query query(&connection);
                      // Uses the temporary table that SetUp created in the still open transaction.
                      query.setSql(QStringLiteral("INSERT INTO pending VALUES (1)"));
                      CommandExecutor::Run(query, CommandOptions{200, 0, 500}, indicator);
                  }},
        StuckCall{
            "commit",
            [](Connection &connection, WaitIndicator *indicator) {
                CommandExecutor::EndTransaction(connection, true, CommandOptions{200, 0, 500}, indicator);
            }}),
    [](const ::testing::TestParamInfo<StuckCall> &call) { return std::string(call.param.name); });

} // namespace

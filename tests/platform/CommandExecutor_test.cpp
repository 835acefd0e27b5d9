#include "platform/data/CommandExecutor.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/WaitDialog.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const char *kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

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
    EXPECT_EQ(indicator.shown, 1);
    EXPECT_EQ(indicator.hidden, 1);
    ExpectUsable();
}

TEST_F(Commands, the_time_limit_ends_the_command_with_a_timeout_error)
{
    Query query(&m_connection);
    query.setSql(kEndless);
    try {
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
    int pings = 0;
    int refused = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        EXPECT_TRUE(connection.isBusy());
        EXPECT_TRUE(connection.ping());
        ++pings;
        Query other(&connection);
        other.setSql(QStringLiteral("SELECT 1"));
        try {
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
    ticks.stop();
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
    const PostgresServer server = shared.privateServer(folder.path());
    QString output;
    ASSERT_TRUE(server.start(&output)) << output.toStdString();
    const StopServerAtEnd stopAtEnd(server);
    auto restart = [&] {
        ASSERT_TRUE(server.stop(&output)) << output.toStdString();
        ASSERT_TRUE(server.start(&output)) << output.toStdString();
    };

    PsqlOdbcConnection psql(server);
    Connection &connection = psql.connection;
    connection.setAutoReconnect(true);
    connection.open();
    auto run = [&connection](const QString &sql) {
        Query query(&connection);
        query.setSql(sql);
        CommandExecutor::Run(query, {}, nullptr);
        return query.isActive() ? query.resultSet()->integer(0, 0) : -1;
    };
    run(QStringLiteral("CREATE TABLE kept (n integer)"));
    run(QStringLiteral("COMMIT"));

    run(QStringLiteral("INSERT INTO kept VALUES (1)"));
    ASSERT_TRUE(connection.inTransaction());
    restart();
    try {
        run(QStringLiteral("COMMIT"));
        ADD_FAILURE() << "the COMMIT ran on the new session";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(),
                  "The connection was lost; its uncommitted changes were rolled back by the data source.");
    }
    EXPECT_TRUE(connection.isOpen());
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(run(QStringLiteral("SELECT count(*) FROM kept")), 0);

    restart();
    EXPECT_EQ(run(QStringLiteral("SELECT 5")), 5) << "a read outside a transaction runs again";
}

} // namespace

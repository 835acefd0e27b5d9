#include "database/maintenance/SysTabRegistry.h"
#include "platform/data/CommandExecutor.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "tests/database/StandinFixture.h"

#include <QAction>
#include <QTest>
#include <QTimer>

// The database module on a stand-in network server: an engine started by the test, reached over
// "tcpip" because a host name is set, kept alive by the ping, lost when the engine stops and
// reconnected by the keep-alive when it is back.
namespace {

const QString kServer = QStringLiteral("srv");

class StandinNetworkServerTest : public StandinTest
{
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        CreateDatabaseFile(DatabaseFile());
        TVlFDConnectionSettings *s = FDConnectionSettings();
        s->HostName = QStringLiteral("localhost");
        s->Server = kServer;
        s->DatabaseFile.clear();
        s->PingConnection = true;
        s->PingInterval = 100;
    }
    QProcess &StartServer() { return StartEngine("dbeng12", {"-n", kServer, DatabaseFile()}, kServer); }
    qint64 SelectNumber(int number)
    {
        Query query(&m_module->FDConnection1);
        query.setSql(QStringLiteral("SELECT %1").arg(number));
        return query.open().integer(0, 0);
    }
};

TEST_F(StandinNetworkServerTest, a_host_name_connects_through_tcpip_and_arms_the_keep_alive)
{
    StartServer();
    LogCapture log;
    Connect();

    EXPECT_TRUE(m_module->GetConnectionParams().contains("ODBCAdvanced=CommLinks=tcpip(host=localhost);"))
        << m_module->GetConnectionParams().join(" | ").toStdString();
    EXPECT_TRUE(log.contains("CommLinks=tcpip(host=localhost)")) << log.all().toStdString();
    EXPECT_TRUE(m_module->IsNetworkServer());
    EXPECT_EQ(m_module->GetServerName(), kServer);
    EXPECT_EQ(m_module->GetDatabaseFileName(m_module->FDConnection1), DatabaseFile());
    EXPECT_EQ(AlertTexts(), QStringList{"Connected to " + kServer}) << AlertTexts().join(" | ").toStdString();
    EXPECT_TRUE(m_module->TimerConnectionPing->isActive());
    EXPECT_EQ(m_module->TimerConnectionPing->interval(), 100);
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_TRUE(m_module->ActionDatabaseBackup->isEnabled());

    // Some ticks later it is still alive and nothing was asked or shown.
    QTest::qWait(350);
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(AlertTexts().size(), 1);
}

// Cancels the command some time after it shows.
class LateCancel : public WaitIndicator
{
public:
    void show(const std::function<void()> &cancel) override { QTimer::singleShot(700, cancel); }
    void hide() override {}
};

// The keep-alive ticks while a long statement runs on the worker: each tick is skipped (the
// connection is the worker's), Cancel still reaches the statement, and the link is fine after.
TEST_F(StandinNetworkServerTest, keep_alive_ticks_during_a_long_statement_are_skipped_and_cancel_still_works)
{
    StartServer();
    Connect();
    ASSERT_TRUE(m_module->TimerConnectionPing->isActive());
    LogCapture log;
    Query query(&m_module->FDConnection1);
    query.setSql(QStringLiteral("WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM c) SELECT count(*) FROM c"));
    LateCancel indicator;
    try {
        CommandExecutor::Run(query, CommandOptions{0, 0}, &indicator);
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Cancelled) << e.message().toStdString();
    }
    EXPECT_GE(log.lines().filter("Ping skipped: the connection is busy").size(), 3) << log.all().toStdString();
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_FALSE(AlertTexts().contains("Ping() failed")) << AlertTexts().join(" | ").toStdString();
    EXPECT_EQ(SelectNumber(5), 5);
    QTest::qWait(250); // and the keep-alive pings again
    EXPECT_TRUE(m_module->IsConnected());
}

TEST_F(StandinNetworkServerTest, a_personal_engine_without_host_is_not_kept_alive)
{
    StartServer();
    FDConnectionSettings()->HostName.clear();
    Connect();
    EXPECT_FALSE(m_module->IsNetworkServer());
    EXPECT_FALSE(m_module->TimerConnectionPing->isActive());
}

TEST_F(StandinNetworkServerTest, a_stopped_engine_is_a_loss_and_the_keep_alive_reconnects_when_it_is_back)
{
    QProcess *engine = &StartServer();
    Connect();
    const QDateTime started = m_module->ConnectedAt;
    ASSERT_TRUE(started.isValid());

    // The engine goes: the next statement asks, "No" fails it.
    Stop(*engine);
    LogCapture log;
    m_answer = false;
    EXPECT_THROW(SelectNumber(1), DataError);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(
        m_questions.first().startsWith("The active Data Source connection has been lost. Would you like "
                                       "to recover the connection?\n\n"));
    EXPECT_TRUE(m_questions.first().contains("\n\nStarted: "));
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseDisconnect->isEnabled());

    // Given up, the keep-alive tries again at every tick and says so.
    EXPECT_TRUE(m_module->TimerConnectionPing->isActive());
    ASSERT_TRUE(WaitFor([] { return AlertTexts().count("Ping() failed") >= 2; }, 5000))
        << AlertTexts().join(" | ").toStdString();
    EXPECT_TRUE(log.contains("DMDatabase::FDConnection1Lost()"));
    EXPECT_FALSE(m_module->IsConnected());

    // Back: the next tick connects again, with the connect's alert.
    StartServer();
    ASSERT_TRUE(WaitFor([this] { return m_module->IsConnected(); }, 5000))
        << AlertTexts().join(" | ").toStdString();
    EXPECT_EQ(AlertTexts().count("Connected to " + kServer), 2);
    EXPECT_EQ(SelectNumber(2), 2);
    EXPECT_GT(m_module->ConnectedAt, started);
    EXPECT_TRUE(m_module->TimerConnectionPing->isActive());
    EXPECT_EQ(m_questions.size(), 1);
}

TEST_F(StandinNetworkServerTest, answering_yes_to_the_recovery_question_reconnects_to_the_restarted_engine)
{
    FDConnectionSettings()->PingConnection = false; // only the statement meets the loss
    QProcess *engine = &StartServer();
    Connect();
    Stop(*engine);
    StartServer();
    m_answer = true;
    EXPECT_EQ(SelectNumber(3), 3);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseDisconnect->isEnabled());
}

} // namespace

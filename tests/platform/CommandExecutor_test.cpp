#include "platform/data/CommandExecutor.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/WaitDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>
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

} // namespace

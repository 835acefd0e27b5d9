#include "Setting/FDConnectionSettings.h"
#include "Setting/ProtectedPassword.h"
#include "Setting/frames/FrameSettingsDataSource.h"
#include "app/DatabasePromptBoxes.h"
#include "database/DMDatabase.h"
#include "database/DataSourceDescription.h"
#include "platform/data/CommandExecutor.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/AlertTexts.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnansweringServers.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

// The database module's connection lifecycle against a PostgreSQL server through psqlODBC: the
// "ODBC" driver with no ODBC driver name reaches the server through a data source of odbc.ini,
// which is how a user points it at a socket folder and port.
namespace {


class DatabaseModuleOnPostgres : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_server = PostgresServer::shared();
        if (!m_server.available())
            GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    }
    void TearDown() override
    {
        m_module.reset();
        IsolatedTest::TearDown();
    }

    // Writes a data source for server (each under a name of its own: unixODBC caches a name's
    // entry for a while) and points the settings at it through ODBC Advanced.
    // Leaves a change of the user's pending on the module's connection; the session's server
    // process, for stopping it.
    qint64 PendingChangeBackend(Query &query)
    {
        query.setSql(QStringLiteral("CREATE TEMPORARY TABLE pending (n integer)"));
        CommandExecutor::Run(query, {}, nullptr);
        query.setSql(QStringLiteral("SELECT pg_backend_pid()"));
        CommandExecutor::Run(query, {}, nullptr);
        return query.resultSet()->integer(0, 0);
    }

    void UseServer(const PostgresServer &server)
    {
        static int serial = 0;
        const QString name =
            QStringLiteral("QuillonPg%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        QFile ini(odbcFolder() + QStringLiteral("/odbc.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[ODBC Data Sources]\n%1=%2\n\n[%1]\nDriver=%2\nServername=%3\nPort=%4\n"
                                 "Database=%5\nUseDeclareFetch=1\n")
                      .arg(name, PostgresServer::odbcDriverName(), server.folder())
                      .arg(server.port())
                      .arg(server.database())
                      .toUtf8());
        ini.close();

        TVlFDConnectionSettings *s = FDConnectionSettings();
        s->DriverID = QStringLiteral("ODBC");
        s->ODBCDriver.clear();
        s->ODBCAdvanced = QStringLiteral("DSN=") + name;
        s->User_Name = server.user();
        s->Password = server.password();
        s->AutoReconnect = false;
        s->PingConnection = false;
        m_module = std::make_unique<TDMDatabase>(DatabasePromptBoxes());
        m_module->Prompt.AskYesNo = [this](const QString &question) {
            m_questions << question;
            return m_answer;
        };
    }

    // Starts a server of the test's own, to stop and start.
    std::optional<PostgresServer> StartPrivateServer()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        const PostgresServer server = m_server.privateServer(m_folder->path());
        QString output;
        if (!server.start(&output)) {
            ADD_FAILURE() << output.toStdString();
            return std::nullopt;
        }
        return server;
    }

    static void Restart(const PostgresServer &server)
    {
        QString output;
        ASSERT_TRUE(server.stop(&output)) << output.toStdString();
        ASSERT_TRUE(server.start(&output)) << output.toStdString();
    }

    qint64 SelectNumber(int number)
    {
        Query query(&m_module->FDConnection1);
        query.setSql(QStringLiteral("SELECT %1").arg(number));
        return query.open().integer(0, 0);
    }


    PostgresServer m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TDMDatabase> m_module;
    QStringList m_questions;
    bool m_answer = false;
};

TEST_F(DatabaseModuleOnPostgres, connects_and_answers_statements)
{
    UseServer(m_server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    EXPECT_FALSE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_TRUE(m_module->ActionDatabaseDisconnect->isEnabled());
    EXPECT_EQ(SelectNumber(42), 42);
    EXPECT_TRUE(AlertTexts().isEmpty()) << AlertTexts().join(" | ").toStdString();
}

// The driver names the source without a statement, so a change of the user's stays pending.
TEST_F(DatabaseModuleOnPostgres, is_described_by_the_driver_without_touching_the_user_s_transaction)
{
    UseServer(m_server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    Query query(&m_module->FDConnection1);
    PendingChangeBackend(query);
    ASSERT_TRUE(m_module->FDConnection1.inTransaction());

    const DataSourceDescription description = DataSourceDescription::Of(*m_module);
    EXPECT_EQ(description.Text(), QStringLiteral("PostgreSQL through ODBC: %1 on %2 as %3")
                                      .arg(m_server.database(), m_server.folder(), m_server.user()));
    EXPECT_TRUE(description.Details().contains("ODBCAdvanced=DSN=QuillonPg"))
        << description.Details().toStdString();
    if (!m_server.password().isEmpty()) {
        EXPECT_FALSE(description.Details().contains(m_server.password()));
    }
    EXPECT_TRUE(m_module->FDConnection1.inTransaction());
    query.setSql(QStringLiteral("SELECT count(*) FROM pending"));
    EXPECT_EQ(query.open().integer(0, 0), 0); // the temporary table of the transaction is still there
}

// The registry table has no shape for another ODBC source: nothing is created in the user's
// database, so connecting again meets no table of ours either.
TEST_F(DatabaseModuleOnPostgres, connecting_twice_leaves_no_registry_table_and_no_error)
{
    UseServer(m_server);
    const LogCapture log;
    for (int connect = 1; connect <= 2; ++connect) {
        m_module->ActionDatabaseConnectExecute();
        ASSERT_TRUE(m_module->IsConnected()) << connect << AlertTexts().join(" | ").toStdString();
        EXPECT_TRUE(AlertTexts().isEmpty()) << connect << AlertTexts().join(" | ").toStdString();
        Query query(&m_module->FDConnection1);
        query.setSql(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename = 'trvnta30_systab'"));
        EXPECT_EQ(query.open().integer(0, 0), 0) << connect;
        query.close();
        EXPECT_FALSE(m_module->FDConnection1.inTransaction()) << connect;
        m_module->ActionDatabaseDisconnectExecute();
        ASSERT_FALSE(m_module->IsConnected());
    }
    EXPECT_FALSE(log.contains("CREATE TABLE")) << log.all().toStdString();
    EXPECT_FALSE(log.contains("DropAllTriggers")) << log.all().toStdString();
}

// A source without a data source entry: the ODBC driver, the server and ODBC Advanced's port and
// database reach it; the hidden Database and File name fields hold stale values that must not.
TEST_F(DatabaseModuleOnPostgres, odbc_advanced_attributes_reach_the_driver_and_hidden_fields_do_not)
{
    UseServer(m_server);
    TVlFDConnectionSettings *s = FDConnectionSettings();
    s->ODBCDriver = PostgresServer::odbcDriverName();
    s->Server = m_server.folder();
    s->Database = QStringLiteral("stale_database");
    s->DatabaseFile = QStringLiteral("Quillon.db");
    s->ODBCAdvanced =
        QStringLiteral("Port=%1; Database=%2 ;UseDeclareFetch=1").arg(m_server.port()).arg(m_server.database());
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    Query query(&m_module->FDConnection1);
    query.setSql(QStringLiteral("SELECT current_database()"));
    EXPECT_EQ(query.open().text(0, 0), m_server.database());
    query.close();
    m_module->ActionDatabaseDisconnectExecute();

    // A malformed pair stops the connect with a message that names it.
    s->ODBCAdvanced = QStringLiteral("Port=%1;Database").arg(m_server.port());
    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(AlertTexts().contains("ODBC Advanced: \"Database\" is not a name=value pair."))
        << AlertTexts().join(" | ").toStdString();
}

// The connect dialog's frame reaches a data source named in ODBC Advanced.
TEST_F(DatabaseModuleOnPostgres, the_settings_frame_connects_to_a_data_source_named_in_odbc_advanced)
{
    UseServer(m_server);
    const QString advanced = FDConnectionSettings()->ODBCAdvanced;
    FDConnectionSettings()->DriverID = QStringLiteral("SQLite");
    {
        TFrameSettingsDataSource frame(*m_module);
        frame.ComboBoxDriverName->setCurrentText(QStringLiteral("ODBC"));
        EXPECT_TRUE(frame.EditODBCAdvanced->isVisibleTo(frame.GroupConnectionProperties));
        EXPECT_FALSE(frame.EditDatabase->isVisibleTo(frame.GroupConnectionProperties));
        frame.EditDatabase->setText(QStringLiteral("stale_database"));
        frame.EditODBCAdvanced->setText(advanced);
        frame.ActionDataSourceConnect->trigger();
        EXPECT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
        EXPECT_EQ(SelectNumber(7), 7);
    }
}

TEST_F(DatabaseModuleOnPostgres, a_wrong_password_gives_one_alert_and_keeps_connect_enabled)
{
    UseServer(m_server);
    FDConnectionSettings()->Password = QStringLiteral("not-the-password");
    const LogCapture log;
    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseDisconnect->isEnabled());
    const QStringList alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains("password authentication failed")) << alerts.first().toStdString();
    EXPECT_FALSE(log.contains("not-the-password")) << "the log masks the password";
    EXPECT_EQ(FDConnectionSettings()->Password, "not-the-password") << "what the user typed stays";
}

// A stored password that cannot be read now (the key changed) is not sent empty: the connect asks
// for it through the login prompt, and the stored one stays as it was.
TEST_F(DatabaseModuleOnPostgres, a_stored_password_that_cannot_be_read_now_is_asked_for)
{
    UseServer(m_server);
    FreeFDConnectionSettings(); // saved with the password protected
    {
        QFile key(ProtectedPassword::KeyFileName());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(QByteArray(32, 'k'));
    }
    ASSERT_EQ(FDConnectionSettings()->Password, "");
    ASSERT_TRUE(FDConnectionSettings()->SecretUnreadable());
    QStringList asked;
    QString reason;
    Connection::setLoginHandler([&](QString &user, QString &password, const QString &why) {
        asked << user;
        reason = why;
        password = m_server.password();
        return true;
    });
    m_module->ActionDatabaseConnectExecute();
    Connection::setLoginHandler(nullptr);
    EXPECT_EQ(asked, QStringList{m_server.user()});
    EXPECT_TRUE(
        reason.startsWith("The saved password cannot be read: The protected secret cannot be decrypted"))
        << reason.toStdString();
    EXPECT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
}

TEST_F(DatabaseModuleOnPostgres, a_stopped_server_brings_the_recovery_question_no_fails_and_yes_recovers)
{
    const std::optional<PostgresServer> server = StartPrivateServer();
    ASSERT_TRUE(server);
    const StopServerAtEnd stopAtEnd(*server);
    UseServer(*server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();

    // The server goes away under an open transaction (the busy cursor shows it): the next
    // statement asks, and "No" fails the statement and leaves the program disconnected, with its
    // commands off and the cursor back.
    // Shared: the module outlives this body and runs the hook again when it closes.
    const auto afterDisconnectSteps = std::make_shared<int>(0);
    QObject::connect(m_module.get(), &TDMDatabase::Disconnected, [afterDisconnectSteps] { ++*afterDisconnectSteps; });
    const QCursor *cursorBefore = QGuiApplication::overrideCursor();
    ExecuteSql(m_module->FDConnection1, QStringLiteral("CREATE TEMPORARY TABLE t (n integer)"));
    ASSERT_TRUE(m_module->FDConnection1.inTransaction());
    ASSERT_NE(QGuiApplication::overrideCursor(), cursorBefore);
    QString output;
    ASSERT_TRUE(server->stop(&output)) << output.toStdString();
    m_answer = false;
    Query query(&m_module->FDConnection1);
    query.setSql(QStringLiteral("SELECT 1"));
    EXPECT_THROW(CommandExecutor::Run(query, {}, nullptr), DataError);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().startsWith(
        "The active Data Source connection has been lost. Would you like to recover the connection?"));
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    for (QAction *command : {m_module->ActionDatabaseDisconnect, m_module->ActionDatabaseBackup,
                             m_module->ActionDatabaseSync, m_module->ActionDatabaseCopy,
                             m_module->ActionDatabaseTruncateLog})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_FALSE(m_module->ConnectedAt.isValid());
    EXPECT_EQ(*afterDisconnectSteps, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), cursorBefore);

    // Back up, connected again, and the server restarts under the connection: "Yes" recovers and
    // the statement runs.
    ASSERT_TRUE(server->start(&output)) << output.toStdString();
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    Restart(*server);
    m_answer = true;
    m_questions.clear();
    query.setSql(QStringLiteral("SELECT 2"));
    ASSERT_TRUE(CommandExecutor::Run(query, {}, nullptr));
    EXPECT_EQ(query.resultSet()->integer(0, 0), 2);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseDisconnect->isEnabled());
}

// Whatever follows the user's transaction (the status bar's mark) learns that a lost session took
// it, whether the connection is given up or recovered.
TEST_F(DatabaseModuleOnPostgres, a_lost_session_tells_that_its_transaction_ended)
{
    const std::optional<PostgresServer> server = StartPrivateServer();
    ASSERT_TRUE(server);
    const StopServerAtEnd stopAtEnd(*server);
    UseServer(*server);
    QList<bool> told; // inTransaction() at each TransactionStateChanged
    QObject::connect(m_module.get(), &TDMDatabase::TransactionStateChanged, m_module.get(),
                     [&] { told << m_module->FDConnection1.inTransaction(); });
    for (const bool recover : {false, true}) {
        m_module->ActionDatabaseConnectExecute();
        ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
        told.clear();
        ExecuteSql(m_module->FDConnection1, QStringLiteral("CREATE TEMPORARY TABLE t (n integer)"));
        EXPECT_EQ(told, QList<bool>{true}) << recover;
        Restart(*server);
        m_answer = recover;
        Query query(&m_module->FDConnection1);
        query.setSql(QStringLiteral("SELECT 1"));
        EXPECT_THROW(CommandExecutor::Run(query, {}, nullptr), DataError) << recover;
        EXPECT_EQ(told, (QList<bool>{true, false})) << recover;
        EXPECT_EQ(m_module->IsConnected(), recover);
    }
}

TEST_F(DatabaseModuleOnPostgres, auto_reconnect_recovers_without_a_question)
{
    const std::optional<PostgresServer> server = StartPrivateServer();
    ASSERT_TRUE(server);
    const StopServerAtEnd stopAtEnd(*server);
    UseServer(*server);
    FDConnectionSettings()->AutoReconnect = true;
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();

    Restart(*server);
    EXPECT_EQ(SelectNumber(3), 3);
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_module->IsConnected());
}

class CancellingIndicator : public WaitIndicator
{
public:
    void show(const std::function<void()> &cancel) override { cancel(); }
    void hide() override {}
};

TEST_F(DatabaseModuleOnPostgres, cancel_and_time_limit_end_the_statement_and_keep_the_connection)
{
    UseServer(m_server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();

    struct Case
    {
        CommandOptions options;
        bool cancel;
        DataError::Kind kind;
    };
    for (const Case &c : {Case{{50, 0}, true, DataError::Kind::Cancelled},
                          Case{{60000, 500}, false, DataError::Kind::Timeout}}) {
        CancellingIndicator indicator;
        Query query(&m_module->FDConnection1);
        query.setSql(QStringLiteral("SELECT pg_sleep(60)"));
        try {
            CommandExecutor::Run(query, c.options, c.cancel ? &indicator : nullptr);
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const DataError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
        EXPECT_TRUE(m_module->IsConnected());
        EXPECT_EQ(SelectNumber(5), 5) << "the connection stays usable";
    }
    EXPECT_TRUE(m_questions.isEmpty());
}

// Presses Cancel as soon as it is shown, and counts the ticks of the window's event loop while it
// waits: a call that holds the window lets none by.
class CancellingWait : public WaitIndicator
{
public:
    CancellingWait()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ++ticks; });
        m_timer.start(20);
    }
    void show(const std::function<void()> &cancel) override
    {
        ++shown;
        cancel();
    }
    void hide() override {}
    int shown = 0;
    int ticks = 0;

private:
    QTimer m_timer;
};

// Connect on start-up to a server that took the connection and never answered froze the window
// for good (the login ran on the user-interface thread): now it waits on the worker, with Cancel.
TEST_F(DatabaseModuleOnPostgres,
       connecting_to_a_server_that_never_answers_keeps_the_window_running_until_cancel)
{
    const SilentServer silent;
    ASSERT_TRUE(silent.listening());
    const ConnectionParameters parameters = silent.odbcParameters();
    TVlFDConnectionSettings *s = FDConnectionSettings();
    s->DriverID = QStringLiteral("ODBC");
    s->ODBCDriver = PostgresServer::odbcDriverName();
    s->Server = parameters.value(QStringLiteral("Server"));
    s->ODBCAdvanced = parameters.value(QStringLiteral("ODBCAdvanced"));
    s->User_Name = parameters.value(QStringLiteral("User_Name"));
    s->Password = parameters.value(QStringLiteral("Password"));
    s->PingConnection = false;
    m_module = std::make_unique<TDMDatabase>(DatabasePromptBoxes());
    CancellingWait wait;
    m_module->Waiting = &wait;
    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_EQ(wait.shown, 1);
    EXPECT_GT(wait.ticks, 10);
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_TRUE(AlertTexts().contains("Connecting was cancelled.")) << AlertTexts().join(" | ").toStdString();
}

// A server stopped under the user's transaction: Cancel cannot stop the statement (psqlODBC's
// cancel waits for the server too), so the module's prompt offers to abandon the connection, and
// Yes gives it up: lost, Connect enabled again, the window never held.
TEST_F(DatabaseModuleOnPostgres, a_statement_on_a_stopped_server_is_given_up_through_the_modules_prompt)
{
    const std::optional<PostgresServer> server = StartPrivateServer();
    ASSERT_TRUE(server);
    const StopServerAtEnd stopAtEnd(*server);
    UseServer(*server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    Query query(&m_module->FDConnection1);
    const qint64 backend = PendingChangeBackend(query);
    ASSERT_TRUE(m_module->FDConnection1.inTransaction());

    const PausedPostgres paused(*server, backend);
    if (!paused.stopped())
        GTEST_SKIP() << "the server's processes cannot be stopped here";
    m_answer = true;
    CancellingWait wait;
    query.setSql(QStringLiteral("INSERT INTO pending VALUES (1)"));
    try {
        CommandExecutor::Run(query, CommandOptions{200, 0, 500}, &wait);
        ADD_FAILURE() << "the statement ended on a stopped server";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Lost);
        EXPECT_TRUE(e.message().contains("rolled back")) << e.message().toStdString();
    }
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.front().startsWith("The data source does not answer"))
        << m_questions.front().toStdString();
    EXPECT_GT(wait.ticks, 10);
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    EXPECT_FALSE(m_module->ActionDatabaseDisconnect->isEnabled());
}

// Disconnect with uncommitted changes on a stopped server: the commit the user chose runs on the
// worker with the wait dialog (it once froze the window), and is given up like a statement.
TEST_F(DatabaseModuleOnPostgres, committing_at_disconnect_on_a_stopped_server_keeps_the_window_running)
{
    const std::optional<PostgresServer> server = StartPrivateServer();
    ASSERT_TRUE(server);
    const StopServerAtEnd stopAtEnd(*server);
    UseServer(*server);
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected()) << AlertTexts().join(" | ").toStdString();
    Query query(&m_module->FDConnection1);
    const qint64 backend = PendingChangeBackend(query);
    query.close();
    QStringList errors;
    m_module->Prompt.AskPendingChanges = [](const QString &, bool) {
        return DatabasePrompt::PendingChanges::Commit;
    };
    m_module->Prompt.ShowError = [&errors](const QString &text) { errors << text; };

    const PausedPostgres paused(*server, backend);
    if (!paused.stopped())
        GTEST_SKIP() << "the server's processes cannot be stopped here";
    m_answer = true; // abandon
    CancellingWait wait;
    m_module->Waiting = &wait;
    m_module->ActionDatabaseDisconnectExecute();
    EXPECT_EQ(wait.shown, 1);
    EXPECT_GT(wait.ticks, 10);
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(m_module->ActionDatabaseConnect->isEnabled());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("given up")) << errors.front().toStdString();
}

} // namespace

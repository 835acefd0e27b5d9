#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlExecution.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "grid/GridExportCommand.h"
#include "platform/TerminationSignals.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/Application.h"
#include "system/DMSystem.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UnansweringServers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

// SIGTERM while a statement runs: the statement is cancelled, the program shuts down the normal
// way, and the uncommitted change is rolled back with a line in the log. A signal tells every
// event loop of the process to end for good, so the program's part runs in a process of its own:
// this test binary started again for the disabled test below.
namespace {

constexpr char kRunning[] = "quillon-test: the statement runs";

class TerminationChild : public IsolatedTest
{
protected:
    // The connection settings of the server, asked for nothing at connect and disconnect.
    static void UseServer(const PostgresServer &server)
    {
        TVlFDConnectionSettings *s = FDConnectionSettings();
        s->DriverID = QStringLiteral("ODBC");
        s->ODBCDriver = PostgresServer::odbcDriverName();
        s->Server = server.folder();
        s->ODBCAdvanced = QStringLiteral("Port=%1;Database=%2").arg(server.port()).arg(server.database());
        s->User_Name = server.user();
        s->Password = server.password();
        DBSettings()->ConnectOnStartup = false;
        DBSettings()->PromptOnDisconnect = false;
    }

    // The main window on the shared server, shown and connected.
    void ShowConnectedWindow()
    {
        const PostgresServer server = PostgresServer::shared();
        ASSERT_TRUE(server.available());
        UseServer(server);
        m_images = std::make_unique<TMenuImages>();
        m_window = std::make_unique<TISql>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->Database().ActionDatabaseConnectExecute();
        ASSERT_TRUE(m_window->Database().IsConnected());
    }

    void Run(const QString &sql)
    {
        m_window->MemoSQL->setPlainText(sql);
        m_window->SQLExecute->trigger();
    }

    // What main() does once its event loop has ended.
    void ShutDown()
    {
        Application::SetTerminating(true);
        m_window.reset();
        releaseSingletons();
        FreeSystemModule();
        m_images.reset();
        Application::SetTerminating(false);
    }

    std::unique_ptr<TMenuImages> m_images;
    std::unique_ptr<TISql> m_window;
};

// The program's part: connects the main window to the PostgreSQL server, leaves a change
// uncommitted, runs a statement of ten minutes and, once the signal has ended it, shuts down as
// main() does after its event loop.
TEST_F(TerminationChild, DISABLED_a_long_statement_until_a_termination_signal)
{
    const LogCapture log;
    TerminationSignals signals;
    ShowConnectedWindow();
    if (HasFatalFailure())
        return;
    Run(QStringLiteral("CREATE TEMPORARY TABLE pending (n integer)"));
    ASSERT_TRUE(m_window->Database().FDConnection1.inTransaction());

    QTimer::singleShot(300, [] {
        std::puts(kRunning);
        std::fflush(stdout);
    });
    Run(QStringLiteral("SELECT pg_sleep(600)"));

    ShutDown();
    EXPECT_TRUE(log.contains("The application is quitting: the running statement is cancelled"))
        << log.all().toStdString();
    EXPECT_TRUE(log.contains("Shutting down: the uncommitted changes were rolled back"))
        << log.all().toStdString();
}

TEST(TerminationSignal, sigterm_during_a_long_statement_cancels_it_and_shuts_down_normally)
{
    if (!PostgresServer::shared().available())
        GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral(
             "--gtest_filter=TerminationChild.DISABLED_a_long_statement_until_a_termination_signal"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    while (!output.contains(kRunning) && program.state() == QProcess::Running &&
           program.waitForReadyRead(60000))
        output += program.readAll();
    ASSERT_TRUE(output.contains(kRunning)) << output.toStdString();
    QTest::qWait(200);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // Far less than the statement's ten minutes; a program that does not end is killed.
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    output += program.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

constexpr char kBackendLine[] = "quillon-test: backend ";

// The program's part for a server that stops answering: connects, leaves a change uncommitted,
// says which backend serves it, waits until the test has stopped the server (the file named by
// QUILLON_TEST_STOPPED appears), then runs a statement that never gets an answer.
TEST_F(TerminationChild, DISABLED_a_statement_on_a_stopped_server_until_a_termination_signal)
{
    const LogCapture log;
    TerminationSignals signals;
    ShowConnectedWindow();
    if (HasFatalFailure())
        return;
    Run(QStringLiteral("CREATE TEMPORARY TABLE pending (n integer)"));
    Run(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_TRUE(m_window->Database().FDConnection1.inTransaction());
    std::printf("%s%lld\n", kBackendLine,
                static_cast<long long>(m_window->Execution->FDQuery1.resultSet()->integer(0, 0)));
    std::fflush(stdout);
    const QString stopped = qEnvironmentVariable("QUILLON_TEST_STOPPED");
    for (int i = 0; i < 1200 && !QFile::exists(stopped); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(QFile::exists(stopped));

    QTimer::singleShot(300, [] {
        std::puts(kRunning);
        std::fflush(stdout);
    });
    Run(QStringLiteral("SELECT 1"));

    ShutDown();
    EXPECT_TRUE(log.contains("The application is quitting: the call that does not end is given up"))
        << log.all().toStdString();
}

// SIGTERM while the server does not answer at all: the statement and its cancel never end, yet the
// program ends, the normal way, within seconds (it once waited for the server for good).
TEST(TerminationSignal, sigterm_while_the_server_does_not_answer_ends_the_program)
{
    const PostgresServer shared = PostgresServer::shared();
    if (!shared.available())
        GTEST_SKIP() << PostgresServer::skipReason().toStdString();
    QTemporaryDir serverFolder; // the server's user takes it over
    QTemporaryDir folder;
    ASSERT_TRUE(serverFolder.isValid() && folder.isValid());
    const PostgresServer server = shared.privateServer(serverFolder.path());
    QString serverOutput;
    ASSERT_TRUE(server.start(&serverOutput)) << serverOutput.toStdString();
    const StopServerAtEnd stopAtEnd(server);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLON_TEST_PG_DIR"), server.folder());
    const QString stopped = folder.path() + QStringLiteral("/stopped");
    environment.insert(QStringLiteral("QUILLON_TEST_STOPPED"), stopped);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=TerminationChild.DISABLED_a_statement_on_a_stopped_server_"
                                  "until_a_termination_signal"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    const auto readUntil = [&](const char *text) {
        while (!output.contains(text) && program.state() == QProcess::Running &&
               program.waitForReadyRead(60000))
            output += program.readAll();
        return output.contains(text);
    };
    ASSERT_TRUE(readUntil(kBackendLine)) << output.toStdString();
    ASSERT_TRUE(readUntil("\n")) << output.toStdString();
    const QRegularExpressionMatch pid =
        QRegularExpression(QStringLiteral("%1(\\d+)").arg(QLatin1String(kBackendLine)))
            .match(QString::fromUtf8(output));
    ASSERT_TRUE(pid.hasMatch()) << output.toStdString();
    PausedPostgres paused(server, pid.captured(1).toLongLong());
    if (!paused.stopped()) {
        program.kill();
        program.waitForFinished();
        GTEST_SKIP() << "the server's processes cannot be stopped here";
    }
    QFile flag(stopped);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    ASSERT_TRUE(readUntil(kRunning)) << output.toStdString();
    QTest::qWait(500);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // Ten seconds are promised; a little more here for a loaded machine.
    const bool ended = program.waitForFinished(20000);
    if (!ended)
        program.kill();
    paused.resume();
    output += program.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

constexpr char kExporting[] = "quillon-test: the export runs";

class TerminationDuringExport : public MainWindowOnSqlite
{
};

// The program's part: writes a long result as PDF over an older file from inside the event loop,
// as the Export command does, until a termination signal stops it.
TEST_F(TerminationDuringExport, DISABLED_a_pdf_export_until_a_termination_signal)
{
    Connect();
    Run(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) "
                       "SELECT x, 'row ' || x AS label FROM c"));
    const QString old = home() + QStringLiteral("/old.pdf");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    TerminationSignals signals;
    GridExportCommand &exporter = m_window->FrameQGrid->Exporter();
    const auto progress = exporter.Progress;
    bool told = false;
    exporter.Progress = [&](qsizetype rows) {
        if (!told) {
            told = true;
            std::puts(kExporting);
            std::fflush(stdout);
        }
        return progress(rows);
    };
    bool written = true;
    QTimer::singleShot(0, m_window.get(), [&] { written = exporter.WriteFile(old, GridExportCommand::Pdf); });
    QCoreApplication::exec(); // until the signal ends it
    EXPECT_TRUE(told);
    EXPECT_FALSE(written) << "the export stopped as Esc stops it";
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old contents");
    EXPECT_EQ(QDir(home()).entryList({QStringLiteral("old.pdf*"), QStringLiteral(".old.pdf*")},
                                     QDir::Files | QDir::Hidden),
              QStringList({"old.pdf"}));
}

TEST(TerminationSignal, sigterm_during_a_pdf_export_stops_it_keeps_the_old_file_and_ends_the_program)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral(
             "--gtest_filter=TerminationDuringExport.DISABLED_a_pdf_export_until_a_termination_signal"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    while (!output.contains(kExporting) && program.state() == QProcess::Running &&
           program.waitForReadyRead(60000))
        output += program.readAll();
    ASSERT_TRUE(output.contains(kExporting)) << output.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    output += program.readAll();
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

} // namespace

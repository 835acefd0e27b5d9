#include "Setting/VlDBSettings.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/data/SqliteDatabase.h"
#include "platform/data/SqliteStatement.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>
#include <vector>

namespace {

QString ProgramFile()
{
    return QCoreApplication::applicationDirPath() + "/quillon"; // built beside the tests
}

// True once a process started from programFile listens for later ones.
bool WaitUntilListening(const QString &programFile, int ms = 20000)
{
    const QString name = SingleInstanceGuard(programFile).serverName();
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

class SingleInstance : public IsolatedTest
{
protected:
    std::unique_ptr<QProcess> Start(const QString &program, const QStringList &arguments = {},
                                    const QString &folder = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments(arguments);
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    static void Stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
};

TEST_F(SingleInstance, a_second_process_from_the_same_file_ends_at_once_and_a_copy_elsewhere_runs)
{
    ASSERT_TRUE(QFileInfo::exists(ProgramFile())) << ProgramFile().toStdString();
    auto first = Start(ProgramFile());
    ASSERT_TRUE(WaitUntilListening(ProgramFile()));

    auto second = Start(ProgramFile());
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    QTemporaryDir elsewhere;
    const QString copy = elsewhere.path() + "/quillon";
    ASSERT_TRUE(QFile::copy(ProgramFile(), copy));
    auto third = Start(copy);
    EXPECT_TRUE(WaitUntilListening(copy));
    EXPECT_EQ(third->state(), QProcess::Running);

    Stop(*third);
    Stop(*first);
}

// "quillon FILE" while Quillon runs: the running window opens the file (named relative to the
// folder the second start ran in), and the second start ends.
TEST_F(SingleInstance, a_second_start_hands_its_files_to_the_running_window)
{
    DBSettings()->ConnectOnStartup = false;
    DBSettings()->PromptOnDisconnect = false;
    IsolatedTest::releaseSingletons(); // stored for the programs started below
    const QString database = home() + QStringLiteral("/handed.sqlite");
    SqliteDatabase(database).executeBatch(QStringLiteral("CREATE TABLE t(x)"));
    const auto connectedTo = [&database] {
        // Connecting a file read-write gives it the registry table.
        SqliteDatabase file(database);
        SqliteStatement query =
            file.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'trvnta30_systab'"));
        return query.step() && query.integer(0) == 1;
    };

    auto first = Start(ProgramFile());
    ASSERT_TRUE(WaitUntilListening(ProgramFile()));
    auto second = Start(ProgramFile(), {QStringLiteral("handed.sqlite")}, home());
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitFor(connectedTo, 20000));
    QTest::qWait(1000); // the running window goes on after the request
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
}

// A release build switches core dumps off at start (a dump would hold passwords in the clear):
// the running program's core size limit, as the kernel shows it, is 0.
TEST_F(SingleInstance, the_running_program_writes_no_core_dump)
{
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds keep core dumps";
#endif
    auto program = Start(ProgramFile());
    ASSERT_TRUE(WaitUntilListening(ProgramFile()));
    QFile limits(QStringLiteral("/proc/%1/limits").arg(program->processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QString coreLine = QString::fromLatin1(limits.readAll())
                                 .split(QLatin1Char('\n'))
                                 .filter(QStringLiteral("Max core file size"))
                                 .value(0);
    EXPECT_EQ(coreLine.simplified(), "Max core file size 0 0 bytes");
    Stop(*program);
}

// Processes started at the same moment: exactly one runs; the socket lives in the user's private
// folder, not under a predictable name in the shared temporary folder.
TEST_F(SingleInstance, of_processes_started_together_exactly_one_runs)
{
    const QString name = SingleInstanceGuard(ProgramFile()).serverName();
    const QFileInfo folder(QFileInfo(name).absolutePath());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 4; ++i)
        processes.push_back(Start(ProgramFile()));
    ASSERT_TRUE(WaitUntilListening(ProgramFile()));
    QDeadlineTimer deadline(20000);
    int running = 4;
    while (!deadline.hasExpired()) {
        running = 0;
        for (auto &process : processes)
            running += process->state() == QProcess::Running ? 1 : 0;
        if (running == 1)
            break;
        QTest::qWait(100); // QProcess learns of an end from the event loop
    }
    EXPECT_EQ(running, 1);
    for (auto &process : processes)
        if (process->state() == QProcess::Running)
            Stop(*process);
}

TEST(SingleInstanceIdentity, ignores_letter_case_and_differs_per_path)
{
    EXPECT_EQ(SingleInstanceGuard("/opt/Quillon/bin/quillon").serverName(),
              SingleInstanceGuard("/OPT/quillon/BIN/Quillon").serverName());
    EXPECT_NE(SingleInstanceGuard("/opt/a/quillon").serverName(), SingleInstanceGuard("/opt/b/quillon").serverName());
}

} // namespace

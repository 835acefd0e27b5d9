#include "platform/SingleInstanceGuard.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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
    std::unique_ptr<QProcess> Start(const QString &program)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(program);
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

TEST(SingleInstanceIdentity, ignores_letter_case_and_differs_per_path)
{
    EXPECT_EQ(SingleInstanceGuard("/opt/Quillon/bin/quillon").serverName(),
              SingleInstanceGuard("/OPT/quillon/BIN/Quillon").serverName());
    EXPECT_NE(SingleInstanceGuard("/opt/a/quillon").serverName(), SingleInstanceGuard("/opt/b/quillon").serverName());
}

} // namespace

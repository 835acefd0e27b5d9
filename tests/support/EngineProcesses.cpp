/*
 * Launches engine processes and owns them until stopAll(), treating an engine as ready once its
 * socket file exists.
 */
#include "tests/support/EngineProcesses.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

QProcess &EngineProcesses::start(const QString &program, const QStringList &arguments,
                                 const QString &serverName)
{
    // Held by pointer, so the returned reference stays valid when the vector grows; it ends with
    // stopAll().
    auto engine = std::make_unique<QProcess>();
    engine->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine->start(QDir(qEnvironmentVariable("QUILLON_BUILD_DIR")).filePath(QStringLiteral("bin/") + program),
                  arguments);
    EXPECT_TRUE(engine->waitForStarted(5000)) << program.toStdString();
    // The file name is the server name in lower case: "Main" waits for main.sock.
    const QString socket = qEnvironmentVariable("QUILLON_STANDIN_RUNTIME_DIR") + QLatin1Char('/') +
                           serverName.toLower() + QStringLiteral(".sock");
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(socket); }, 5000)) << socket.toStdString();
    m_engines.push_back(std::move(engine));
    return *m_engines.back();
}

void EngineProcesses::stopAll()
{
    for (const auto &engine : m_engines)
        stop(*engine);
    m_engines.clear();
}

void EngineProcesses::stop(QProcess &engine)
{
    // Makes stopping twice harmless, as when a test stops an engine itself and stopAll() reaches
    // it later.
    if (engine.state() == QProcess::NotRunning)
        return;
    engine.terminate();
    if (!engine.waitForFinished(5000)) {
        engine.kill();
        // Waits again after the kill so that the process is reaped before its QProcess is
        // destroyed.
        engine.waitForFinished(5000);
    }
}

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Stand-in engine programs of the build (bin/ below QUILLON_BUILD_DIR) run as children of the test
// process. The engines still running when the object goes are stopped.
class EngineProcesses
{
public:
    EngineProcesses() = default;
    ~EngineProcesses() { stopAll(); }
    EngineProcesses(const EngineProcesses &) = delete;
    EngineProcesses &operator=(const EngineProcesses &) = delete;

    // Starts the program and waits until the socket of serverName appears in
    // QUILLON_STANDIN_RUNTIME_DIR. An engine that does not start or listen within five seconds
    // fails the test (not fatally); its process is returned all the same.
    QProcess &start(const QString &program, const QStringList &arguments, const QString &serverName);
    // Stops every engine started here and forgets them.
    void stopAll();

    // Terminates the engine (SIGTERM) and kills it when it has not ended within five seconds.
    static void stop(QProcess &engine);

private:
    std::vector<std::unique_ptr<QProcess>> m_engines;
};

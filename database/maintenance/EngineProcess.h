#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

// The local database engine the module started to create a database, kept under the module's
// control until the holder goes: destroying the holder ends the engine (SIGTERM, the engine's
// clean shut-down, the counterpart of terminating it with exit code 0) and waits for it.
//
// The engine is started with an argument list, never through a shell, in the caller's environment
// and current folder, with no descriptors of ours but its standard output and error (standard
// input is /dev/null). The program is looked up
//   1. on PATH, so that an installed engine wins, then
//   2. in the program's own folder (QCoreApplication::applicationDirPath()), where the build puts
//      the stand-in engines dbeng8 ... dbeng17.
//
// Starting again replaces the remembered engine without ending the one before: that one keeps
// running on its own. An engine that ends by itself is reaped as soon as the thread's event loop
// learns of it (no zombie stays for the session); the remembered one is then forgotten.
class EngineProcess
{
public:
    EngineProcess();
    ~EngineProcess();
    EngineProcess(const EngineProcess &) = delete;
    EngineProcess &operator=(const EngineProcess &) = delete;

    // The program's path by the order above, or "" when neither has it.
    [[nodiscard]] static QString Locate(const QString &program);

    // Starts the program; 0 on success, otherwise the system's error number (ENOENT when the
    // program is nowhere to be found), and nothing is remembered.
    [[nodiscard]] int Start(const QString &program, const QStringList &arguments);

    [[nodiscard]] bool HoldsProcess() const { return m_pid > 0; }
    [[nodiscard]] pid_t ProcessId() const { return m_pid; }

    // Ends the remembered engine now, as destruction does.
    void Terminate();

private:
    // Reaps pid when it ends, through a pidfd that becomes readable then.
    void Watch(pid_t pid);
    void Unwatch(pid_t pid);
    void Ended(pid_t pid);

    pid_t m_pid = 0;
    std::vector<pid_t> m_released; // replaced by a later start, not ended by us
    std::map<pid_t, std::unique_ptr<QSocketNotifier>> m_watches; // each on its pidfd
};

/*
 * Runs engines as child processes and collects their exit status, since an ended child stays a
 * zombie until waitpid() is called for it. Start() remembers the pid and Watch() ties a pidfd to
 * the event loop, so that Ended() can reap the child when it exits. Terminate() removes that watch
 * first and does the reaping itself, blocking the thread meanwhile. The notifier handlers hold
 * this object's address, so the destructor must remove every watch.
 */
#include "database/maintenance/EngineProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// How long an engine may take to shut down after SIGTERM before it is killed.
const int kShutdownWaitMs = 5000;

class SpawnFileActions
{
public:
    SpawnFileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions &) = delete;
    SpawnFileActions &operator=(const SpawnFileActions &) = delete;
    posix_spawn_file_actions_t *get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Never blocks: a child still running gives 0 and so false. ECHILD means there is no such child
// left to wait for, which counts as reaped.
bool Reaped(pid_t pid)
{
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

} // namespace

EngineProcess::EngineProcess() = default;

EngineProcess::~EngineProcess()
{
    Terminate();
    // Replaced engines get no signal here: one that has ended is reaped, one still running is left
    // alone.
    for (const pid_t pid : m_released)
        (void)Reaped(pid);
    while (!m_watches.empty())
        Unwatch(m_watches.begin()->first);
}

void EngineProcess::Watch(pid_t pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return; // an older kernel: reaped when terminated or when the holder goes, as before
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this, pid] { Ended(pid); });
    m_watches[pid] = std::move(notifier);
}

void EngineProcess::Unwatch(pid_t pid)
{
    const auto found = m_watches.find(pid);
    if (found == m_watches.end())
        return;
    // Ownership is taken out first so that erasing the entry does not delete the notifier. It is
    // disabled before its descriptor is closed, because the number may be reused at once by
    // another file.
    QSocketNotifier *notifier = found->second.release();
    m_watches.erase(found);
    notifier->setEnabled(false);
    close(static_cast<int>(notifier->socket()));
    // It may be the sender of the signal being handled.
    notifier->deleteLater();
}

void EngineProcess::Ended(pid_t pid)
{
    if (!Reaped(pid))
        return;
    Unwatch(pid);
    std::erase(m_released, pid);
    if (m_pid == pid)
        m_pid = 0;
}

QString EngineProcess::Locate(const QString &program)
{
    const QString onPath = QStandardPaths::findExecutable(program);
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(program, {QCoreApplication::applicationDirPath()});
}

int EngineProcess::Start(const QString &program, const QStringList &arguments)
{
    const QString path = Locate(program);
    if (path.isEmpty())
        return ENOENT;

    const QByteArray file = QFile::encodeName(path);
    // argv will hold pointers into these byte arrays, so they must stay alive and unchanged until
    // posix_spawn() returns. The first entry is the program's full path, as argv[0].
    std::vector<QByteArray> texts{file};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    SpawnFileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, file.constData(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0)
        return error;
    // Reached only after a successful spawn, so a failed start leaves the earlier engine
    // remembered.
    if (m_pid > 0)
        m_released.push_back(m_pid);
    m_pid = pid;
    Watch(pid);
    return 0;
}

void EngineProcess::Terminate()
{
    if (m_pid <= 0)
        return;
    const pid_t pid = m_pid;
    m_pid = 0;
    Unwatch(pid);
    // An engine that has already ended needs no signal. If it has not been reaped, its pid can't
    // have been given to another process, so the signals below reach the right one.
    if (Reaped(pid))
        return;
    kill(pid, SIGTERM);
    // Polls every 10 ms, up to 500 times for 5000 ms. After that SIGKILL can't be ignored, so the
    // final wait may block.
    for (int waited = 0; waited < kShutdownWaitMs; waited += 10) {
        if (Reaped(pid))
            return;
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

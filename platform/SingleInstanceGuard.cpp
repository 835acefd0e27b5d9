#include "platform/SingleInstanceGuard.h"

#include "platform/log/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kOpen = QByteArrayLiteral("open ");
// What a listener takes from one later process before it drops the connection.
constexpr qint64 kMaxRequestBytes = 1024 * 1024;
constexpr qsizetype kMaxArguments = 1000;

// What one later process has sent so far. Lines are acted on once complete.
class Request
{
public:
    enum class State { Reading, Activate, Drop };

    // Takes the bytes that came; Activate once the "activate" line came (the arguments are then
    // complete), Drop when the sender went past the limits.
    State take(const QByteArray &bytes)
    {
        m_received += bytes.size();
        if (m_received > kMaxRequestBytes)
            return State::Drop;
        m_pending += bytes;
        qsizetype start = 0;
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
            QByteArray line = m_pending.mid(start, end - start);
            start = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (line == kActivate) {
                m_pending.clear();
                return State::Activate;
            }
            if (line.startsWith(kOpen)) {
                const auto decoded = QByteArray::fromBase64Encoding(line.mid(kOpen.size()),
                                                                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    continue;
                if (m_arguments.size() == kMaxArguments)
                    return State::Drop;
                m_arguments.append(QString::fromUtf8(*decoded));
            }
        }
        m_pending.remove(0, start);
        return State::Reading;
    }

    [[nodiscard]] const QStringList &arguments() const { return m_arguments; }

private:
    QByteArray m_pending;
    qint64 m_received = 0;
    QStringList m_arguments;
};

// The folder of the socket: $XDG_RUNTIME_DIR (the user's own, 0700) or else a folder of ours in
// the temporary folder, made 0700 and used only while it is ours and nobody else's to write.
QString SocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0)
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/quillon-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

// The user on the other end of a connected local socket; -1 when it cannot be told.
long PeerUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

// Holds an exclusive lock on a file while it lives (released when the process ends, too).
class FileLock
{
public:
    explicit FileLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd;
};

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &identity, QObject *parent)
    : QObject(parent)
{
    const QByteArray key =
        QCryptographicHash::hash(identity.toCaseFolded().toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString folder = SocketFolder();
    const QString name =
        QStringLiteral("quillon-%1-%2").arg(::getuid()).arg(QString::fromLatin1(key.left(32)));
    // Without a private folder there is no socket to trust: each process runs on its own.
    m_serverName = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::activateRunningInstance(const QStringList &arguments)
{
    if (m_serverName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    // Only a process of this user is asked, and believed.
    if (PeerUser(socket.socketDescriptor()) != static_cast<long>(::getuid())) {
        Log().message(
            QStringLiteral("Single instance: %1 belongs to another user; ignored").arg(m_serverName));
        return false;
    }
    QByteArray request;
    for (const QString &argument : arguments)
        request += kOpen + argument.toUtf8().toBase64() + '\n';
    request += kActivate + '\n';
    socket.write(request);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceGuard::claim(const QStringList &arguments)
{
    if (m_serverName.isEmpty())
        return true;
    // One process at a time looks for a running one and starts listening: two started at the
    // same moment never both find nobody.
    const FileLock lock(m_serverName + QStringLiteral(".lock"));
    if (activateRunningInstance(arguments))
        return false;
    if (!listen())
        Log().message(QStringLiteral("Single instance: cannot listen on %1; this process runs on its own")
                          .arg(m_serverName));
    return true;
}

bool SingleInstanceGuard::listen()
{
    if (m_serverName.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Removed only when nobody answers on it: a file left by a process that crashed. A live
        // socket (of this user or another) stays.
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (PeerUser(socket->socketDescriptor()) != static_cast<long>(::getuid())) {
                socket->abort();
                continue;
            }
            auto request = std::make_shared<Request>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, request] {
                const Request::State state = request->take(socket->readAll());
                if (state == Request::State::Reading)
                    return;
                socket->abort(); // one request per connection: what follows is not read
                if (state == Request::State::Drop) {
                    Log().message(QStringLiteral("Single instance: a request past the limits was dropped"));
                    return;
                }
                // From the event loop, with the socket done with: a receiver may run event loops
                // of its own (a connect with its wait dialog), in which the socket goes.
                QMetaObject::invokeMethod(
                    this, [this, arguments = request->arguments()] { Q_EMIT activationRequested(arguments); },
                    Qt::QueuedConnection);
            });
        }
    });
    return true;
}

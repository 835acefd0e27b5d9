#include "platform/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

SingleInstanceGuard::SingleInstanceGuard(const QString &identity, QObject *parent)
    : QObject(parent)
{
    // The socket name carries the user, so that other users' processes never meet ours.
    const QByteArray key = QCryptographicHash::hash(identity.toCaseFolded().toUtf8(), QCryptographicHash::Sha256).toHex();
    m_serverName = QStringLiteral("quillon-%1-%2").arg(::getuid()).arg(QString::fromLatin1(key.left(32)));
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::activateRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A socket file left by a process that crashed: nobody answered on it, so remove it.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate"))
                    Q_EMIT activationRequested();
            });
        }
    });
    return true;
}

/*
 * Provides two kinds of unresponsive server: a listening socket whose connections are never
 * accepted, and a PostgreSQL server frozen by signals. The second stops the postmaster before the
 * backend and records that in m_stopped, so that a second resume() does nothing.
 */
#include "tests/support/UnansweringServers.h"

#include "tests/support/PostgresServer.h"

#include <QFile>
#include <QHostAddress>

#include <csignal>

SilentServer::SilentServer()
{
    // Connections wait in the listening socket's queue: nobody reads from them or writes to them.
    if (m_socket.listen(QHostAddress::LocalHost, 0))
        m_socket.pauseAccepting();
}

ConnectionParameters SilentServer::odbcParameters() const
{
    ConnectionParameters parameters;
    parameters.add(QStringLiteral("DriverID"), QStringLiteral("ODBC"));
    parameters.add(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    parameters.add(QStringLiteral("User_Name"), QStringLiteral("nobody"));
    parameters.add(QStringLiteral("Password"), QStringLiteral("nothing"));
    // The port is the one the system picked, since listen() was given port 0.
    parameters.add(QStringLiteral("ODBCAdvanced"),
                   QStringLiteral("Port=%1;Database=postgres;SSLMode=disable").arg(m_socket.serverPort()));
    return parameters;
}

PausedPostgres::PausedPostgres(const PostgresServer &server, qint64 backendPid)
    : m_backend(static_cast<pid_t>(backendPid))
{
    QFile pidFile(server.folder() + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    m_postmaster = static_cast<pid_t>(pidFile.readLine().trimmed().toLongLong());
    // A zero or negative pid would make kill() address a group of processes instead of one.
    if (m_postmaster <= 0 || m_backend <= 0)
        return;
    if (::kill(m_postmaster, SIGSTOP) != 0)
        return;
    m_stopped = true;
    // A half-done pause is undone here, which leaves stopped() false.
    if (::kill(m_backend, SIGSTOP) != 0)
        resume();
}

PausedPostgres::~PausedPostgres()
{
    resume();
}

void PausedPostgres::resume()
{
    if (!m_stopped)
        return;
    m_stopped = false;
    ::kill(m_backend, SIGCONT);
    ::kill(m_postmaster, SIGCONT);
}

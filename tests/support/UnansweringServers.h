#pragma once

#include "platform/data/ConnectionParameters.h"

#include <QString>
#include <QTcpServer>

#include <sys/types.h>

class PostgresServer;

// A TCP port on 127.0.0.1 that takes connections and never says a word, as a server that is
// there but stopped answering. psqlODBC reaches it through Servername and Port.
class SilentServer
{
public:
    SilentServer();
    [[nodiscard]] bool listening() const { return m_socket.isListening(); }
    // Parameters of the "ODBC" driver (psqlODBC) for this port.
    [[nodiscard]] ConnectionParameters odbcParameters() const;

private:
    QTcpServer m_socket;
};

// Stops a PostgreSQL server's postmaster and one of its backends with SIGSTOP while it lives, and
// lets them go on with SIGCONT however the test ends. stopped() is false when the processes could
// not be signalled (another user's server).
class PausedPostgres
{
public:
    PausedPostgres(const PostgresServer &server, qint64 backendPid);
    ~PausedPostgres();
    PausedPostgres(const PausedPostgres &) = delete;
    PausedPostgres &operator=(const PausedPostgres &) = delete;

    [[nodiscard]] bool stopped() const { return m_stopped; }
    // Lets them go on now.
    void resume();

private:
    pid_t m_postmaster = 0;
    pid_t m_backend = 0;
    bool m_stopped = false;
};

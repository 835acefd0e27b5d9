#pragma once

#include "platform/data/Connection.h"
#include "platform/data/ConnectionParameters.h"
#include "platform/data/DriverManager.h"

#include <QString>

// The PostgreSQL test server of scripts/test.sh, as tests reach it: scripts/test.sh starts one
// server (scripts/pg-test-server.sh) on a Unix socket in a temporary folder before the tests and
// stops it after them, and exports where it is:
//
//   QUILLON_TEST_PG_DIR       the server's folder, which also holds its socket
//   QUILLON_TEST_PG_PORT      the port (names the socket file)
//   QUILLON_TEST_PG_USER      the test user, the cluster's superuser
//   QUILLON_TEST_PG_PASSWORD  its password (the server asks for it: a wrong one fails)
//   QUILLON_TEST_PG_DATABASE  the database to use
//   QUILLON_TEST_PG_SCRIPT    scripts/pg-test-server.sh, to stop and start servers
//
// Run without scripts/test.sh (straight from the build folder) the variables are missing:
// available() is false and tests skip with skipReason().
class PostgresServer
{
public:
    // The server scripts/test.sh started.
    static PostgresServer shared();

    [[nodiscard]] bool available() const { return !m_folder.isEmpty(); }
    [[nodiscard]] static QString skipReason();

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] const QString &user() const { return m_user; }
    [[nodiscard]] const QString &password() const { return m_password; }
    [[nodiscard]] const QString &database() const { return m_database; }

    // The name under which odbc-postgresql registers its Unicode driver.
    [[nodiscard]] static QString odbcDriverName() { return QStringLiteral("PostgreSQL Unicode"); }
    // Parameters for the "ODBC" driver: the socket folder as the server, the port and
    // UseDeclareFetch=1 (rows come as they are fetched, not all at execute) in ODBCAdvanced.
    [[nodiscard]] ConnectionParameters odbcParameters() const;

    // A server of its own in folder (created by the first start), for tests that stop and start
    // it; same user, password and port as the shared one. stop() it before the folder goes.
    [[nodiscard]] PostgresServer privateServer(const QString &folder) const;

    // Run scripts/pg-test-server.sh on this server's folder; false with the script's output in
    // *output when it fails.
    bool start(QString *output = nullptr) const;
    bool stop(QString *output = nullptr) const;

private:
    bool run(const QString &action, QString *output) const;

    QString m_folder;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_database;
    QString m_script;
};

// Stops a private server when the test ends, however it ends.
class StopServerAtEnd
{
public:
    explicit StopServerAtEnd(const PostgresServer &server)
        : m_server(server)
    {
    }
    ~StopServerAtEnd() { m_server.stop(); }
    StopServerAtEnd(const StopServerAtEnd &) = delete;
    StopServerAtEnd &operator=(const StopServerAtEnd &) = delete;

private:
    const PostgresServer &m_server;
};

// The "ODBC" driver reaches psqlODBC while this lives; the connection opens on the server.
class PsqlOdbcConnection
{
public:
    explicit PsqlOdbcConnection(const PostgresServer &server)
        : m_previous(DriverManager::instance().odbcDriverName(QStringLiteral("ODBC")))
    {
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
        connection.setDriverId(QStringLiteral("ODBC"));
        connection.params() = server.odbcParameters();
    }
    ~PsqlOdbcConnection()
    {
        connection.close();
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), m_previous);
    }
    PsqlOdbcConnection(const PsqlOdbcConnection &) = delete;
    PsqlOdbcConnection &operator=(const PsqlOdbcConnection &) = delete;

    Connection connection;

private:
    QString m_previous;
};

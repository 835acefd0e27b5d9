/*
 * Describes a PostgreSQL server by values taken from the environment and controls it through a
 * shell script. shared() reads the variables, privateServer() derives a copy for another folder,
 * and start() and stop() both pass through run(), which hands the values on to the script.
 */
#include "tests/support/PostgresServer.h"

#include <QProcess>
#include <QProcessEnvironment>

PostgresServer PostgresServer::shared()
{
    PostgresServer server;
    const QString folder = qEnvironmentVariable("QUILLON_TEST_PG_DIR");
    const QString script = qEnvironmentVariable("QUILLON_TEST_PG_SCRIPT");
    // Returns the server still empty, so available() is false when either variable is missing,
    // even if the folder is set.
    if (folder.isEmpty() || script.isEmpty())
        return server;
    server.m_folder = folder;
    server.m_script = script;
    server.m_port = qEnvironmentVariableIntValue("QUILLON_TEST_PG_PORT");
    server.m_user = qEnvironmentVariable("QUILLON_TEST_PG_USER");
    server.m_password = qEnvironmentVariable("QUILLON_TEST_PG_PASSWORD");
    // The fallback applies only when the variable is unset, not when it is set but empty.
    server.m_database = qEnvironmentVariable("QUILLON_TEST_PG_DATABASE", QStringLiteral("postgres"));
    return server;
}

QString PostgresServer::skipReason()
{
    return QStringLiteral(
        "no PostgreSQL test server: scripts/test.sh starts one and sets QUILLON_TEST_PG_DIR "
        "and QUILLON_TEST_PG_SCRIPT");
}

ConnectionParameters PostgresServer::odbcParameters() const
{
    ConnectionParameters parameters;
    parameters.add(QStringLiteral("DriverID"), QStringLiteral("ODBC"));
    parameters.add(QStringLiteral("Database"), m_database);
    parameters.add(QStringLiteral("Server"), m_folder);
    parameters.add(QStringLiteral("User_Name"), m_user);
    parameters.add(QStringLiteral("Password"), m_password);
    // Port 5433, for example, gives "Port=5433;UseDeclareFetch=1".
    parameters.add(QStringLiteral("ODBCAdvanced"), QStringLiteral("Port=%1;UseDeclareFetch=1").arg(m_port));
    return parameters;
}

PostgresServer PostgresServer::privateServer(const QString &folder) const
{
    // Keeping the same port causes no clash, because the socket file lies in each server's own
    // folder.
    PostgresServer server = *this;
    server.m_folder = folder;
    return server;
}

bool PostgresServer::start(QString *output) const
{
    return run(QStringLiteral("start"), output);
}

bool PostgresServer::stop(QString *output) const
{
    return run(QStringLiteral("stop"), output);
}

bool PostgresServer::run(const QString &action, QString *output) const
{
    QProcess process;
    // Starts from the full environment, so that the script still has PATH and the like, and then
    // sets this server's values over it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLON_TEST_PG_PORT"), QString::number(m_port));
    environment.insert(QStringLiteral("QUILLON_TEST_PG_USER"), m_user);
    environment.insert(QStringLiteral("QUILLON_TEST_PG_PASSWORD"), m_password);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {m_script, action, m_folder});
    const bool finished = process.waitForFinished(120000);
    // Read before the timeout is handled, so the caller also gets the partial output of a script
    // that hung. Standard error is included because the channels are merged.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // The exit code is meaningful only after a normal exit, so that is tested first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

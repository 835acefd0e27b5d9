#include "tests/standin/StandinOdbc.h"
#include "tests/support/TestEnvironment.h"

#include "standin/DatabaseCreator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#if defined(__SANITIZE_ADDRESS__)
#include <link.h>
#endif

namespace {

// Generic ODBC clients (pyodbc, unixODBC's isql) on the stand-in driver, loaded by its path. Each
// is skipped where the client is not installed.
class StandinGenericClientsTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
        qputenv("QUILLON_STANDIN_MSSQL_DIR", (home() + "/mssql").toLocal8Bit());
        QDir().mkpath(home() + "/data");
    }
    void TearDown() override
    {
        qunsetenv("QUILLON_STANDIN_RUNTIME_DIR");
        qunsetenv("QUILLON_STANDIN_MSSQL_DIR");
        IsolatedTest::TearDown();
    }

    // A new, empty SQL Anywhere database, as a connection string.
    QString anywhereDatabase(const QString &name)
    {
        const std::string file = (home() + "/data/" + name + ".db").toStdString();
        standin::DatabaseCreator::create(file, "dba", "sql");
        return QString::fromStdString("DRIVER=" + StandinOdbc::driverPath() +
                                      ";DriverName=SQL Anywhere 17;UID=dba;PWD=sql;DBF=" + file);
    }

    // The environment of a client. A client that is not built with the sanitizers loads a driver
    // built with them only when their runtimes come first, preloaded; its own leaks are not ours
    // to report.
    static QProcessEnvironment clientEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
        QStringList runtimes;
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                const QString name = QString::fromLocal8Bit(info->dlpi_name);
                if (name.contains("libasan.so") || name.contains("libubsan.so"))
                    static_cast<QStringList *>(data)->append(name);
                return 0;
            },
            &runtimes);
        environment.insert("LD_PRELOAD", runtimes.join(':'));
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
#endif
        return environment;
    }

    // Runs the program to its end; false (with what it wrote) when it did not end by itself.
    static bool run(QProcess &process, const QString &program, const QStringList &arguments,
                    const QByteArray &input = {})
    {
        process.setProcessEnvironment(clientEnvironment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return false;
        process.write(input);
        process.closeWriteChannel();
        return process.waitForFinished(60000);
    }

    // A Python 3 that imports pyodbc (the one on PATH may be another installation than the
    // system's, which has the package), or nothing.
    static QString pythonWithPyodbc()
    {
        const QStringList candidates = {QStandardPaths::findExecutable("python3"), "/usr/bin/python3"};
        for (const QString &python : candidates) {
            if (python.isEmpty() || !QFile::exists(python))
                continue;
            QProcess probe;
            if (run(probe, python, {"-c", "import pyodbc"}) && probe.exitCode() == 0)
                return python;
        }
        return {};
    }
};

TEST_F(StandinGenericClientsTest, pyodbc_reads_the_catalogue_and_keeps_the_milliseconds_of_a_timestamp)
{
    const QString python = pythonWithPyodbc();
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 with pyodbc";
    const QString script = TestEnvironment::fixturesFolder() + "/standin/pyodbc_catalogue.py";
    const QStringList connections = {
        anywhereDatabase("pyodbc"),
        QString::fromStdString("DRIVER=" + StandinOdbc::driverPath() +
                               ";DriverName=SQL Server Native Client 11.0;SERVER=(local);DATABASE=master;"
                               "Trusted_Connection=Yes"),
    };
    for (const QString &connection : connections) {
        QProcess process;
        ASSERT_TRUE(run(process, python, {script, connection})) << process.errorString().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << connection.toStdString() << "\n"
                                         << process.readAllStandardError().toStdString();
    }
}

TEST_F(StandinGenericClientsTest, isql_help_lists_the_tables_and_the_columns_of_one)
{
    const QString isql = QStandardPaths::findExecutable("isql");
    if (isql.isEmpty())
        GTEST_SKIP() << "unixODBC's isql is not installed";
    const QString connection = anywhereDatabase("isql");
    {
        StandinOdbc odbc;
        ASSERT_TRUE(odbc.connect(connection.section(';', 1, -1).toStdString())) << odbc.error().message;
        ASSERT_TRUE(odbc.execute("CREATE TABLE invoice (invoice_no INTEGER PRIMARY KEY, issued TIMESTAMP)"));
        ASSERT_TRUE(odbc.execute("CREATE VIEW recent_invoice AS SELECT invoice_no FROM invoice"));
    }
    QProcess process;
    ASSERT_TRUE(run(process, isql, {"-v", "-k", connection}, "help\nhelp invoice\nquit\n"));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    // help: a row per table with owner and type.
    EXPECT_TRUE(output.contains(QRegularExpression(R"(\|\s*dba\s*\|\s*invoice\s*\|\s*TABLE\s*\|)")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QRegularExpression(R"(\|\s*recent_invoice\s*\|\s*VIEW\s*\|)")));
    EXPECT_TRUE(output.contains(QRegularExpression(R"(\|\s*SYSTABLE\s*\|\s*SYSTEM TABLE\s*\|)")));
    // help invoice: a row per column with its type.
    EXPECT_TRUE(output.contains(QRegularExpression(R"(\|\s*invoice_no\s*\|\s*4\s*\|\s*integer\s*\|)")));
    EXPECT_TRUE(output.contains(QRegularExpression(R"(\|\s*issued\s*\|\s*93\s*\|\s*timestamp\s*\|)")));
    EXPECT_FALSE(output.contains("IM001")) << output.toStdString();
}

} // namespace

/*
 * Runs OdbcBackend through its connection strings, typed rows, transactions, cancelling, timeouts
 * and lost connections. The string cases need no driver; others open SQLite files under the test's
 * home folder or connect to a PostgreSQL server, and are skipped when that server is needed but
 * not available. In the driver fixtures setUpSource() opens the connection, createTable() notes
 * each table it makes, and TearDown() drops those tables before the connection goes. The helpers
 * selectAll(), change() and countRows() run statements, and failureOf() turns a thrown DataError
 * into a value to inspect.
 */
#include "platform/data/OdbcBackend.h"
#include "platform/data/OdbcDataSources.h"

#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

// Readable QStrings in failure messages (internal linkage: no clash with other test files).
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// ---------------------------------------------------------------------------------------------
// Connection strings

struct ConnectionStringCase
{
    // Becomes the last part of the test's name as well, so it has to be unique among the cases and
    // keep to letters, digits and underscores.
    const char *name;
    QString driverId;
    QString odbcDriverName;
    QStringList parameters;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const ConnectionStringCase &c, std::ostream *os)
{
    *os << c.name;
}

class OdbcConnectionStringTest : public testing::TestWithParam<ConnectionStringCase>
{
};

TEST(OdbcConnectionString, a_driver_loaded_by_its_path_is_told_the_name_it_plays)
{
    const auto parameters = ConnectionParameters::fromLines({"DriverID=ASA", "User_Name=dba", "DatabaseFile=/d/a.db"});
    // The path takes the place of the driver's name in DRIVER, and the name moves to DriverName,
    // so that the library still learns which driver it is to act as.
    EXPECT_EQ(OdbcBackend::connectionString("ASA", "SQL Anywhere 12", parameters, "/opt/q/lib/standin.so"),
              "DRIVER={/opt/q/lib/standin.so};DriverName=SQL Anywhere 12;UID=dba;DBF=/d/a.db");
    // Inside braces a semicolon is plain text, but a closing brace has to be doubled: "path}/x" is
    // written "path}}/x", or the value would end in the middle of the path.
    EXPECT_EQ(OdbcBackend::connectionString("ASA", "SQL Anywhere 12", parameters, "/odd;path}/x.so"),
              "DRIVER={/odd;path}}/x.so};DriverName=SQL Anywhere 12;UID=dba;DBF=/d/a.db");
}

TEST_P(OdbcConnectionStringTest, builds_the_connection_string_from_the_parameter_list)
{
    const ConnectionStringCase &c = GetParam();
    EXPECT_EQ(OdbcBackend::connectionString(c.driverId, c.odbcDriverName,
                                            ConnectionParameters::fromLines(c.parameters)),
              c.expected);
}

// The driver id decides the keywords and their order, whatever the order of the list: "ASA" gives
// UID, PWD, ENG, DBN, DBF, while "ODBC" puts DATABASE and SERVER before UID and PWD. Empty values
// are left out, and MetaDefSchema does not reach the driver. Windows authentication drops the
// login even when one is given. Braces go around " padded ", "host=1" and "p;w}d{=", but "plain
// name" with its inner space needs none. Semicolons at either end of the advanced options are
// trimmed, so the joined text has no empty attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, OdbcConnectionStringTest,
    testing::Values(
        ConnectionStringCase{
            "asa_every_parameter",
            "ASA",
            "SQL Anywhere 17",
            {"DriverID=ASA", "User_Name=dba", "Password=sql", "Server=demo17", "Database=sales",
             "DatabaseFile=/srv/data/sales.db", "MetaDefSchema=DBA",
             "ODBCAdvanced=CommLinks=tcpip(host=db1);AutoStop=No"},
            "DRIVER={SQL Anywhere 17};UID=dba;PWD=sql;ENG=demo17;DBN=sales;DBF=/srv/data/sales.db;"
            "CommLinks=tcpip(host=db1);AutoStop=No"},
        ConnectionStringCase{
            "asa_leaves_out_empty_values",
            "ASA",
            "Adaptive Server Anywhere 8.0",
            {"User_Name=dba", "Password=", "Server=", "Database", "DatabaseFile=/srv/x.db", "ODBCAdvanced="},
            "DRIVER={Adaptive Server Anywhere 8.0};UID=dba;DBF=/srv/x.db"},
        ConnectionStringCase{"asa_without_driver_name_uses_the_database_as_data_source_name",
                             "ASA",
                             "",
                             {"Database=Trevanta1", "User_Name=dba", "Password=sql"},
                             "DSN=Trevanta1;UID=dba;PWD=sql"},
        ConnectionStringCase{
            "values_that_odbc_would_misread_go_in_braces",
            "ODBC",
            "Odd}Driver",
            {"User_Name= padded ", "Password=p;w}d{=", "Server=host=1", "Database=plain name"},
            "DRIVER={Odd}}Driver};DATABASE=plain name;SERVER={host=1};UID={ padded };PWD={p;w}}d{=}"},
        ConnectionStringCase{
            "mssql_with_windows_authentication",
            "MSSQL",
            "SQL Server Native Client 11.0",
            {"Server=HOST\\SQLEXPRESS", "Database=sales", "OSAuthent=Yes", "User_Name=sa", "Password=x"},
            "DRIVER={SQL Server Native Client 11.0};SERVER=HOST\\SQLEXPRESS;DATABASE=sales;"
            "Trusted_Connection=Yes"},
        ConnectionStringCase{"mssql_with_a_server_login",
                             "MSSQL",
                             "SQL Server Native Client 11.0",
                             {"Server=db1", "Database=sales", "OSAuthent=No", "User_Name=sa", "Password=x"},
                             "DRIVER={SQL Server Native Client 11.0};SERVER=db1;DATABASE=sales;UID=sa;PWD=x"},
        ConnectionStringCase{
            "odbc_passes_the_advanced_options_on_as_they_are",
            "ODBC",
            "PostgreSQL Unicode",
            {"Database=postgres", "Server=/tmp/pg", "User_Name=quillon", "Password=secret",
             "ODBCAdvanced=;Port=5432;UseDeclareFetch=1;"},
            "DRIVER={PostgreSQL Unicode};DATABASE=postgres;SERVER=/tmp/pg;UID=quillon;PWD=secret;"
            "Port=5432;UseDeclareFetch=1"},
        ConnectionStringCase{"odbc_takes_the_database_file_when_there_is_no_database",
                             "ODBC",
                             "SQLite3",
                             {"DatabaseFile=/data/my notes.db", "ODBCAdvanced=StepAPI=1"},
                             "DRIVER={SQLite3};DATABASE=/data/my notes.db;StepAPI=1"},
        ConnectionStringCase{"odbc_data_source_name_leaves_the_database_file_out",
                             "ODBC",
                             "",
                             {"Database=Notes", "DatabaseFile=/data/notes.db", "User_Name=me"},
                             "DSN=Notes;UID=me"}),
    [](const testing::TestParamInfo<ConnectionStringCase> &param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------------------
// Helpers for the tests against real drivers

std::optional<DataError> failureOf(const std::function<void()> &action)
{
    // An empty result means that the action succeeded. Only DataError is caught; an exception of
    // another type passes through and fails the test in GoogleTest's own handler.
    try {
        action();
    } catch (const DataError &error) {
        return error;
    }
    return std::nullopt;
}

// Runs a statement that has a result set and fetches all of it.
std::unique_ptr<ResultSet> selectAll(ConnectionBackend &backend, const QString &sql,
                                     const QList<QVariant> &values = {})
{
    // The three steps depend on their order: values are bound before execute(), and the fields are
    // read after it, when the statement has run.
    auto statement = backend.prepare(sql);
    if (!values.isEmpty())
        statement->bind(values);
    const bool hasResult = statement->execute();
    EXPECT_TRUE(hasResult) << sql.toStdString();
    auto result = std::make_unique<ResultSet>(statement->fields());
    // The result takes over the statement, because the rows are still to be pulled from it by
    // fetchAll(). The fields had to be copied out first: after the move the local pointer is null.
    if (hasResult)
        result->setSource(std::move(statement));
    result->fetchAll();
    return result;
}

// Runs a statement without a result set; returns the rows it changed.
qint64 change(ConnectionBackend &backend, const QString &sql, const QList<QVariant> &values = {})
{
    auto statement = backend.prepare(sql);
    if (!values.isEmpty())
        statement->bind(values);
    // execute() returns true for a statement with a result set, so this also catches a query
    // passed here by mistake. The count is read while the statement is still alive.
    EXPECT_FALSE(statement->execute()) << sql.toStdString();
    return statement->rowsAffected();
}

qint64 countRows(ConnectionBackend &backend, const QString &table)
{
    const auto result = selectAll(backend, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    // Anything but a single row gives -1, which no expected count equals, so the comparison in the
    // calling test fails without reading a cell that is not there.
    const qint64 count = result->rowCount() == 1 ? result->integer(0, 0) : -1;
    backend.rollback(); // ends the reading transaction, which would hold SQLite's lock
    return count;
}

// Runs the statement on a worker thread and calls cancel() until it ends; returns its failure and
// how long it ran.
std::pair<std::optional<DataError>, qint64> cancelWhileRunning(ConnectionBackend &backend, const QString &sql)
{
    // Prepared here but executed on the worker, while cancel() is called on the backend from this
    // thread. The statement outlives the worker because of the join below.
    auto statement = backend.prepare(sql);
    // The flag is the only variable that both threads use at the same time. The plain optional
    // next to it is written by the worker and read here after the join, so it needs no lock.
    std::atomic<bool> done = false;
    std::optional<DataError> failure;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        failure = failureOf([&] {
            // The rows are fetched too, since a driver that steps through its result may do the
            // long work in the fetch and not in execute(). The empty loop body just drains the
            // blocks.
            if (statement->execute()) {
                ResultSet rows(statement->fields());
                while (statement->fetch(rows, ResultSet::kBlockSize) > 0) {
                }
            }
        });
        done = true;
    });
    // Gives the statement time to start: a cancel with nothing running has no effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One cancel could fall between two driver calls and be lost, so it is repeated every 100 ms.
    // After 20 s the loop gives up, and the join then waits for the statement to end by itself, as
    // pg_sleep(60) does after a minute.
    while (!done && clock.elapsed() < 20000) {
        backend.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    // The time includes the 300 ms of waiting before the first cancel, which callers have to allow
    // for in their limits.
    return {failure, clock.elapsed()};
}

// A data source reached through a real ODBC driver, with what differs between them.
struct OdbcSource
{
    // Also the suffix of the test names, so plain letters only.
    const char *name;
    bool postgres;
    // Column types as they are pasted into CREATE TABLE. They follow each source's own spelling,
    // because the drivers derive the reported field types from these declarations.
    QString bigintType, realType, textType, blobType, dateType, timeType, timestampType, booleanType;
    QString longStatement;    // runs for minutes unless cancelled
    QString syntaxErrorState; // prefix of the SQLSTATE of "SELEC 1"
    QString syntaxErrorText;  // part of the driver's message for it
};

void PrintTo(const OdbcSource &source, std::ostream *os)
{
    *os << source.name;
}

// The long statement counts up to two billion without needing a table. It yields a single row at
// the very end, so a cancel has to interrupt the running step itself; stopping between two rows
// would come too late.
const OdbcSource sqliteSource{"SQLite",
                              false,
                              "INTEGER",
                              "REAL",
                              "TEXT",
                              "BLOB",
                              "DATE",
                              "TIME",
                              "TIMESTAMP",
                              "BOOLEAN",
                              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                              "2000000000) SELECT COUNT(*) FROM c",
                              "HY000",
                              "near \"SELEC\": syntax error"};

// 42601 is PostgreSQL's own code for a syntax error, whereas the SQLite driver reports the general
// HY000. That is why the state and the text are kept with each source.
const OdbcSource postgresSource{"PostgreSQL",
                                true,
                                "bigint",
                                "double precision",
                                "text",
                                "bytea",
                                "date",
                                "time",
                                "timestamp",
                                "boolean",
                                "SELECT pg_sleep(60)",
                                "42601",
                                "syntax error at or near \"SELEC\""};

// Each test gets its own SQLite file, or tables of its own on the shared PostgreSQL server (dropped
// again at the end).
class OdbcDriverTest : public IsolatedTest
{
protected:
    // Kept apart from SetUp() because the source is either the test parameter or a fixed constant.
    // The skip leaves only this function, so a SetUp() has to call it as its last step. m_backend
    // is then still null, which TearDown() allows for.
    void setUpSource(const OdbcSource &source)
    {
        m_source = &source;
        m_server = PostgresServer::shared();
        if (source.postgres && !m_server.available())
            GTEST_SKIP() << PostgresServer::skipReason().toStdString();
        m_backend = openBackend();
    }

    void TearDown() override
    {
        // The backend is null after a skip or when the test has closed it itself, and then nothing
        // can be dropped.
        if (m_backend && !m_tables.isEmpty()) {
            const auto failure = failureOf([this] {
                // A transaction left open by the test is ended first: it could hold locks, and on
                // PostgreSQL a failed one would refuse the DROP statements.
                m_backend->rollback();
                for (const QString &table : std::as_const(m_tables))
                    change(*m_backend, QStringLiteral("DROP TABLE IF EXISTS ") + table);
                m_backend->commit();
            });
            // A failed clean-up is reported as a test failure and not thrown, so that the lines
            // below still close the connection and take down the base fixture.
            EXPECT_FALSE(failure) << failure->message().toStdString();
        }
        // Closed before the base class takes down the environment, since the SQLite file lies
        // under home().
        m_backend.reset();
        IsolatedTest::TearDown();
    }

    [[nodiscard]] QString odbcDriverName() const
    {
        return m_source->postgres ? PostgresServer::odbcDriverName() : QStringLiteral("SQLite3");
    }

    [[nodiscard]] ConnectionParameters parameters() const
    {
        if (m_source->postgres)
            return m_server.odbcParameters();
        // The path is the same for the whole test, so a second openBackend() reaches the same
        // data. The tests that look at uncommitted changes from another connection rely on this.
        return ConnectionParameters::fromLines(
            {QStringLiteral("Database=") + home() + QStringLiteral("/data.sqlite"),
             QStringLiteral("ODBCAdvanced=StepAPI=1")});
    }

    [[nodiscard]] std::unique_ptr<OdbcBackend> openBackend() const
    {
        auto backend = std::make_unique<OdbcBackend>(QStringLiteral("ODBC"), odbcDriverName());
        // A failed open is recorded, but the backend is returned all the same. The pointer is not
        // null then, and the statements that follow fail on their own.
        const auto failure = failureOf([&] { backend->open(parameters()); });
        EXPECT_FALSE(failure) << failure->message().toStdString();
        return backend;
    }

    // A table of this test, created (after any leftover of an earlier run is dropped) and committed.
    QString createTable(const char *name, const QString &columns)
    {
        // The process id keeps test processes apart that run at the same time on the shared
        // server: "rows" in process 4711 becomes qt_rows_4711. The name is all lower case, so
        // PostgreSQL's folding of unquoted names leaves it unchanged.
        const QString table =
            QStringLiteral("qt_%1_%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid());
        // Noted before the table exists, so TearDown() also clears up when one of the next
        // statements fails. DROP TABLE IF EXISTS accepts a table that was never made.
        m_tables << table;
        change(*m_backend, QStringLiteral("DROP TABLE IF EXISTS ") + table);
        change(*m_backend, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
        // Both databases create tables within the transaction. Without this commit other
        // connections would not see the table, and the first rollback in a test would remove it.
        m_backend->commit();
        return table;
    }

    // Not owned. It points to the test parameter or to one of the constants above, which outlive
    // the test, and stays null in a fixture that does not call setUpSource().
    const OdbcSource *m_source = nullptr;
    PostgresServer m_server;
    std::unique_ptr<OdbcBackend> m_backend;
    // Names of the tables to drop at the end, in the order of their creation.
    QStringList m_tables;
};

class OdbcBackendTest : public OdbcDriverTest, public testing::WithParamInterface<OdbcSource>
{
protected:
    void SetUp() override
    {
        // The base goes first, because opening a SQLite source needs the home folder.
        OdbcDriverTest::SetUp();
        setUpSource(GetParam());
    }
};

// ---------------------------------------------------------------------------------------------
// Behaviour common to the drivers

// 1000 rows in blocks of 256: once through the block cursor (numbers and dates only) and once row
// by row (texts, whose values may exceed what the driver declares, come through SQLGetData).
TEST_P(OdbcBackendTest, typed_rows_come_in_blocks_across_block_boundaries)
{
    const OdbcSource &s = GetParam();
    const QString table =
        createTable("rows", QStringLiteral("id %1, amount %2, day %3, stamp %4, name %5, note %5")
                                .arg(s.bigintType, s.realType, s.dateType, s.timestampType, s.textType));
    constexpr int rowCount = 1000;
    const QDate firstDay(2024, 1, 1);
    // NULL in rows 3, 10, 17 and so on. Multiples of 1.5 are exact in binary, so the values can be
    // compared with == after the round trip.
    auto amount = [](int i) { return i % 7 == 3 ? QVariant() : QVariant(i * 1.5); };
    // Day and time both change with the row: row 1 is 2024-01-02 12:00:01.001, row 999 is
    // 2026-09-26 12:16:39.999. The time stays clear of midnight, so the date part depends on
    // addDays() alone.
    auto stamp = [&](int i) { return QDateTime(firstDay.addDays(i), QTime(12, 0).addMSecs(i * 1001)); };
    // Fractions of a second only where there are any.
    auto stampText = [&](int i) {
        // Below 1000 the milliseconds equal the row number, so only row 0 takes the form without a
        // fraction, "2024-01-01 12:00:00".
        return stamp(i).toString(stamp(i).time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // NULL in rows 5, 16, 27 and so on, out of step with the NULLs of amount. The other values mix
    // characters of two and three UTF-8 bytes.
    auto name = [](int i) {
        return i % 11 == 5 ? QVariant()
                           : QVariant(QStringLiteral("Zeile %1 \u2013 Gr\u00fc\u00dfe \u20ac \u2713").arg(i));
    };
    // Every 100th note is longer than a first SQLGetData piece (2048 UTF-16 units) several times over.
    auto note = [](int i) {
        // The long notes have from 9000 units in row 0 to 9900 in row 900, each more than four
        // pieces of 2048. The differing lengths reveal a value that ends up in the wrong row, and
        // every block of 256 holds at least two of them.
        return i % 100 == 0 ? QString(9000 + i, QChar(0x00e4)) : QStringLiteral("n%1").arg(i);
    };
    {
        // One prepared statement serves all the rows, and the surrounding block releases it before
        // the commit.
        auto insert =
            m_backend->prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(table));
        for (int i = 0; i < rowCount; ++i) {
            insert->bind({qint64(i), amount(i), firstDay.addDays(i), stamp(i), name(i), note(i)});
            ASSERT_FALSE(insert->execute());
            ASSERT_EQ(insert->rowsAffected(), 1);
        }
    }
    m_backend->commit();

    auto fetchInBlocks = [&](const QString &columns) {
        auto statement =
            m_backend->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns, table));
        EXPECT_TRUE(statement->execute());
        auto rows = std::make_unique<ResultSet>(statement->fields());
        QList<qsizetype> blocks;
        QList<bool> ended; // the statement knows the end once the short last block is taken
        // 1000 rows make three full blocks of 256 and a last one of 232. A full block says nothing
        // about the end; a short one does, so exhausted() turns true with the fourth block, before
        // a fetch has returned 0.
        for (qsizetype n; (n = statement->fetch(*rows, ResultSet::kBlockSize)) > 0;) {
            blocks << n;
            ended << statement->exhausted();
        }
        EXPECT_EQ(blocks, QList<qsizetype>({256, 256, 256, 232}));
        EXPECT_EQ(ended, QList<bool>({false, false, false, true}));
        EXPECT_EQ(statement->fetch(*rows, ResultSet::kBlockSize), 0) << "the end stays the end";
        return rows;
    };

    // Four columns of fixed size, which the driver can write straight into arrays, so this pass
    // goes through the block cursor.
    const auto fixed = fetchInBlocks(QStringLiteral("id, amount, day, stamp"));
    ASSERT_EQ(fixed->rowCount(), rowCount);
    EXPECT_EQ(fixed->fields().at(0).name, "id");
    EXPECT_EQ(fixed->fields().at(0).type, FieldType::Integer);
    EXPECT_EQ(fixed->fields().at(1).type, FieldType::Real);
    EXPECT_EQ(fixed->fields().at(2).type, FieldType::Date);
    EXPECT_EQ(fixed->fields().at(3).type, FieldType::DateTime);
    for (int i = 0; i < rowCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fixed->integer(i, 0), i);
        ASSERT_EQ(fixed->isNull(i, 1), amount(i).isNull());
        // A NULL reads as 0.0 here, the same as row 0's real value, which is why isNull() is
        // checked separately.
        ASSERT_EQ(fixed->real(i, 1), amount(i).isNull() ? 0.0 : i * 1.5);
        ASSERT_EQ(fixed->text(i, 2), firstDay.addDays(i).toString(Qt::ISODate));
        ASSERT_EQ(fixed->text(i, 3), stampText(i));
    }

    // The text columns make this pass go row by row, yet the blocks handed to the caller have to
    // be the same as before.
    const auto texts = fetchInBlocks(QStringLiteral("id, name, note"));
    ASSERT_EQ(texts->rowCount(), rowCount);
    EXPECT_EQ(texts->fields().at(1).type, FieldType::Text);
    for (int i = 0; i < rowCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(texts->integer(i, 0), i);
        ASSERT_EQ(texts->isNull(i, 1), name(i).isNull());
        // A NULL compares equal to an empty text in this check, so the line before it is the one
        // that tells them apart.
        ASSERT_EQ(texts->text(i, 1), name(i).toString());
        ASSERT_EQ(texts->text(i, 2), note(i));
    }
}

TEST_P(OdbcBackendTest, parameters_of_every_type_round_trip)
{
    const OdbcSource &s = GetParam();
    const QString table = createTable(
        "params", QStringLiteral("big %1, small %1, r %2, b %3, t %4, bin %5, d %6, tm %7, ts %8, "
                                 "missing %1")
                      .arg(s.bigintType, s.realType, s.booleanType, s.textType, s.blobType, s.dateType,
                           s.timeType, s.timestampType));
    // The quotes would break the statement if the value were pasted into the SQL text and not
    // bound.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac \u2713 'quoted' \"double\"");
    // The length is given because the first byte is zero and would end a C string. The literal is
    // split because a, b and c are hex digits and would otherwise be read as part of the \xff
    // escape.
    const QByteArray bytes("\x00\x01\xfe\xff"
                           "abc",
                           7);
    // The NULL goes into an integer column, through the parameter type the driver describes.
    EXPECT_EQ(change(*m_backend,
                     QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table),
                     {(qint64(1) << 40) + 7, -42, 2.5, true, text, bytes, QDate(2024, 2, 29),
                      QTime(13, 14, 15), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 123)), QVariant()}),
              1);

    const auto rows = selectAll(*m_backend, QStringLiteral("SELECT * FROM %1").arg(table));
    ASSERT_EQ(rows->rowCount(), 1);
    // 1099511627783 does not fit into 32 bits, so a value cut short on either way would show here.
    // The next column holds a small negative number for the sign.
    EXPECT_EQ(rows->integer(0, 0), (qint64(1) << 40) + 7);
    EXPECT_EQ(rows->integer(0, 1), -42);
    EXPECT_EQ(rows->real(0, 2), 2.5);
    EXPECT_EQ(rows->integer(0, 3), 1); // psqlODBC passes booleans on as the text "1"
    EXPECT_EQ(rows->text(0, 4), text);
    EXPECT_EQ(rows->fields().at(5).type, FieldType::Blob);
    EXPECT_EQ(rows->blob(0, 5), bytes);
    EXPECT_EQ(rows->text(0, 6), "2024-02-29");
    EXPECT_EQ(rows->text(0, 7), "13:14:15");
    // The milliseconds survive both directions, while the plain time above has none to carry.
    EXPECT_EQ(rows->text(0, 8), "2024-02-29 13:14:15.123");
    EXPECT_TRUE(rows->isNull(0, 9));

    // Parameters in a WHERE clause, and a statement executed again with other values.
    auto statement =
        m_backend->prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE t = ? AND big > ?").arg(table));
    // The row's big value is 2^40 + 7: above the limit 1, so it is counted, and below 2^41, so it
    // is not. If the values of the first execution lingered, the second count would be 1 again.
    for (const auto &[limit, expected] : {std::pair{qint64(1), 1}, std::pair{qint64(1) << 41, 0}}) {
        statement->bind({text, limit});
        ASSERT_TRUE(statement->execute());
        ResultSet count(statement->fields());
        ASSERT_EQ(statement->fetch(count, 10), 1);
        EXPECT_EQ(count.integer(0, 0), expected);
    }
}

TEST_P(OdbcBackendTest, changes_stay_in_the_transaction_until_commit_or_rollback)
{
    const QString table = createTable("tx", QStringLiteral("id %1").arg(GetParam().bigintType));
    // A second connection to the same data sees only what has been committed, so it serves as the
    // witness for the first one.
    const auto other = openBackend();
    EXPECT_FALSE(m_backend->inTransaction());

    EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT id FROM ") + table)->rowCount(), 0);
    EXPECT_FALSE(m_backend->inTransaction()) << "reading starts nothing";
    EXPECT_EQ(change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (1), (2), (3)").arg(table)), 3);
    EXPECT_TRUE(m_backend->inTransaction());
    // countRows() ends its reading transaction on the other connection. On SQLite a read lock left
    // there would keep the commit below from going through.
    EXPECT_EQ(countRows(*other, table), 0) << "not committed yet";
    m_backend->commit();
    EXPECT_FALSE(m_backend->inTransaction());
    EXPECT_EQ(countRows(*other, table), 3);

    // Removes the rows 2 and 3. The bound value takes the place of the marker, and the count comes
    // from the driver.
    EXPECT_EQ(change(*m_backend, QStringLiteral("DELETE FROM %1 WHERE id >= ?").arg(table), {2}), 2);
    // A change that finds no row reports 0 and is not an error. The transaction opened by the
    // DELETE stays open.
    EXPECT_EQ(change(*m_backend, QStringLiteral("UPDATE %1 SET id = 10 WHERE id = 99").arg(table)), 0);
    EXPECT_TRUE(m_backend->inTransaction());
    m_backend->rollback();
    EXPECT_FALSE(m_backend->inTransaction());
    EXPECT_EQ(countRows(*m_backend, table), 3) << "the delete was undone";
    EXPECT_EQ(countRows(*other, table), 3);
}

// Nothing is committed behind the user's back: not a change that starts with a read keyword, not
// a change made after a failing one.
TEST_P(OdbcBackendTest, a_change_behind_a_read_keyword_or_after_a_failure_waits_for_the_users_commit)
{
    // The primary key is what makes the second insert of the value 1 fail further down.
    const QString table = createTable("hidden", QStringLiteral("id %1 PRIMARY KEY").arg(GetParam().bigintType));
    change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (1), (2)").arg(table));
    m_backend->commit();

    // psqlODBC declares a cursor for whatever starts with WITH, which a DELETE cannot be in.
    if (GetParam().postgres) {
        // SELECT INTO creates a table although it starts with SELECT. It has no result set, so it
        // goes through change(), and it has to open a transaction like any other change.
        change(*m_backend, QStringLiteral("SELECT id INTO %1_copy FROM %1").arg(table));
        EXPECT_TRUE(m_backend->inTransaction());
        m_backend->rollback();
        // The catalogue is asked for the name, because selecting from a table that is gone would
        // itself be an error.
        EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT relname FROM pg_class WHERE relname = '%1_copy'").arg(table))
                      ->rowCount(),
                  0)
            << "the new table was rolled back";
    } else {
        // The DELETE stands behind a WITH clause, so the first word alone does not show that the
        // statement changes data. It removes row 1 of the two.
        change(*m_backend,
               QStringLiteral("WITH gone AS (SELECT 1 AS id) DELETE FROM %1 WHERE id IN (SELECT id FROM gone)").arg(table));
        EXPECT_TRUE(m_backend->inTransaction());
        m_backend->rollback();
        EXPECT_EQ(countRows(*m_backend, table), 2) << "the delete was rolled back";
    }

    EXPECT_TRUE(failureOf([&] { change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table)); }));
    EXPECT_TRUE(m_backend->inTransaction()) << "a failed change may have left work behind";
    m_backend->rollback();

    // Fails a second time and is rolled back, so that the next insert starts directly after a
    // failure. That insert must open a transaction of its own and not be committed at once; the
    // count at the end would be 3 if it were.
    EXPECT_TRUE(failureOf([&] { change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table)); }));
    m_backend->rollback();
    change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (3)").arg(table));
    EXPECT_TRUE(m_backend->inTransaction());
    m_backend->rollback();
    EXPECT_EQ(countRows(*m_backend, table), 2) << "the insert after the failure was not committed";
}

TEST_P(OdbcBackendTest, a_syntax_error_carries_the_drivers_message_and_sqlstate)
{
    // Depending on the driver the error may come from preparing or from executing. selectAll()
    // does both, so the test does not depend on which.
    const auto failure = failureOf([this] { selectAll(*m_backend, QStringLiteral("SELEC 1")); });
    // Stops the test here, because the lines below read the optional and need a value in it.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->sqlState().startsWith(GetParam().syntaxErrorState))
        << failure->sqlState().toStdString();
    EXPECT_TRUE(failure->message().contains(GetParam().syntaxErrorText)) << failure->message().toStdString();
    EXPECT_EQ(failure->kind(), DataError::Kind::Other);

    // On PostgreSQL an error inside an open transaction makes later statements fail until a
    // rollback. This query goes through without one, so the failed read has left no such
    // transaction behind.
    EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT 7"))->integer(0, 0), 7)
        << "the connection stays usable";
    EXPECT_NO_THROW(m_backend->ping());
}

TEST_P(OdbcBackendTest, cancel_from_another_thread_ends_a_long_statement)
{
    const auto [failure, elapsed] = cancelWhileRunning(*m_backend, GetParam().longStatement);
    // An empty failure would mean that the statement ran to its end in spite of the cancels.
    ASSERT_TRUE(failure) << "the statement was not stopped";
    EXPECT_EQ(failure->kind(), DataError::Kind::Cancelled) << failure->message().toStdString();
    // Far below the 60 s that pg_sleep would take, with room for the 300 ms before the first
    // cancel and for a slow machine.
    EXPECT_LT(elapsed, 10000);

    EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT 7"))->integer(0, 0), 7)
        << "the connection stays usable";
    m_backend->cancel(); // with nothing running: no effect on what comes next
    EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT 8"))->integer(0, 0), 8);
}

// A result set may outlive the connection (the grid keeps it); once the connection is closed its
// remaining rows fail cleanly instead of reaching freed handles.
TEST_P(OdbcBackendTest, a_result_outliving_its_connection_fails_cleanly)
{
    // Two rows, so that one is still to be fetched when the connection goes.
    auto statement = m_backend->prepare(QStringLiteral("SELECT 1 UNION ALL SELECT 2"));
    ASSERT_TRUE(statement->execute());
    ResultSet rows(statement->fields());
    // The fields were read in the line before, while the local pointer still held the statement.
    // From here the result owns it.
    rows.setSource(std::move(statement));
    EXPECT_EQ(rows.fetchMore(1), 1);

    // Destroys the connection while the result still holds its statement. The result itself goes
    // at the end of the test, so its own clean-up also runs without a connection.
    m_backend.reset();
    const auto failure = failureOf([&] { rows.fetchMore(1); });
    ASSERT_TRUE(failure);
    // The row fetched earlier is still there, and the failed fetch has added none.
    EXPECT_EQ(rows.rowCount(), 1);
}

// Texts of a declared length are read through buffers of that length; a value longer than its
// column says (SQLite keeps any text in a VARCHAR(4); psqlODBC declares 255 for a varchar of no
// length) is read again in full, wherever it falls in a block of rows.
TEST_P(OdbcBackendTest, a_text_longer_than_its_declared_length_comes_whole)
{
    const QString table =
        createTable("bounded", QStringLiteral("id %1, v %2, w %2")
                                   .arg(m_source->bigintType,
                                        QLatin1String(m_source->postgres ? "varchar" : "VARCHAR(4)")));
    // 5003 UTF-16 units: 5000 letters, one for the é and a surrogate pair for the emoji. The wide
    // characters at the very end show a value that was cut or split there.
    const QString longText = QString(5000, QLatin1Char('x')) + QString::fromUtf8("é😀");
    // The special values fall on the ids 7 to 9, 307 to 309 and 607 to 609. With blocks of 256
    // rows the long text is the 7th row of the first block, the 51st of the second and the 95th of
    // the third.
    const auto expected = [&](int id) -> QString {
        switch (id % 300) {
        case 7:
            return longText;
        case 8:
            return {}; // null
        case 9:
            return QString::fromUtf8("😀😀😀😀"); // four characters, eight UTF-16 units
        default:
            // At most three digits for these ids, so an ordinary value fits into the declared four
            // characters.
            return QString::number(id % 1000);
        }
    };
    for (int id = 1; id <= 700; ++id) {
        const QString v = expected(id);
        change(*m_backend, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(table),
               {id, v.isNull() ? QVariant() : QVariant(v), QStringLiteral("w%1").arg(id % 100)});
    }
    m_backend->commit();
    const auto rows = selectAll(*m_backend, QStringLiteral("SELECT id, v, w FROM %1 ORDER BY id").arg(table));
    ASSERT_EQ(rows->rowCount(), 700);
    for (int row = 0; row < 700; ++row) {
        SCOPED_TRACE(row);
        const int id = static_cast<int>(rows->integer(row, 0));
        // The ids start at 1 and the rows at 0. Stopping at the first mismatch keeps a lost or
        // doubled row from producing hundreds of follow-up failures.
        ASSERT_EQ(id, row + 1);
        EXPECT_EQ(rows->isNull(row, 1), expected(id).isNull());
        EXPECT_EQ(rows->text(row, 1), expected(id));
        // This column comes after the oversized one in the same row, so it shows that reading v
        // again in full leaves its neighbour intact.
        EXPECT_EQ(rows->text(row, 2), QStringLiteral("w%1").arg(id % 100));
    }
}

// Each test of the fixture runs once per source, with the source's name as its suffix, for example
// "/SQLite".
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcBackendTest, testing::Values(sqliteSource, postgresSource),
                         [](const testing::TestParamInfo<OdbcSource> &param) {
                             return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Opening

class OdbcBackendOpenTest : public IsolatedTest
{
};

TEST_F(OdbcBackendOpenTest,
       an_unknown_driver_fails_with_the_driver_managers_message_and_no_password_in_the_log)
{
    const LogCapture log;
    OdbcBackend backend(QStringLiteral("ODBC"), QStringLiteral("No Such Driver 1.0"));
    const auto failure = failureOf([&] {
        // The semicolon makes the password go into braces in the connection string. Masking has to
        // cover the braced value as a whole, or "pw" would be left behind in the log.
        backend.open(ConnectionParameters::fromLines({"Database=x", "User_Name=me", "Password=Secr3t;pw"}));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->sqlState(), "01000") << failure->message().toStdString(); // unixODBC: "Can't open lib"
    EXPECT_TRUE(failure->message().contains("No Such Driver 1.0")) << failure->message().toStdString();
    // A failed open leaves the object closed, not half open.
    EXPECT_FALSE(backend.isOpen());
    EXPECT_TRUE(log.contains("DRIVER={No Such Driver 1.0};DATABASE=x;UID=me;PWD=***"))
        << log.all().toStdString();
    EXPECT_FALSE(log.contains("Secr3t")) << log.all().toStdString();
}

// "ODBC Advanced" must not choose the library the driver manager loads: DRIVER (even hidden in a
// braced value), FILEDSN and SAVEFILE are refused before the driver manager sees the text. Each
// case would open the file through the SQLite ODBC driver in place of the chosen one otherwise.
TEST_F(OdbcBackendOpenTest, odbc_advanced_cannot_choose_the_driver_library)
{
    // The real library of the installed driver, so that the texts below would work if they reached
    // the driver manager.
    const QString library = OdbcDataSources::driverLibrary(QStringLiteral("SQLite3"));
    ASSERT_FALSE(library.isEmpty());
    const QString database = home() + "/s.sqlite";
    const QString dsnFile = home() + "/sqlite.dsn";
    const QString saved = home() + "/saved.dsn";
    QFile dsn(dsnFile);
    ASSERT_TRUE(dsn.open(QIODevice::WriteOnly));
    // A file data source that names the same library, for the FILEDSN case. It is closed right
    // after, so the content is on disk before a connect could read it.
    dsn.write(("[ODBC]\nDRIVER=" + library + "\nDatabase=" + database + "\n").toUtf8());
    dsn.close();

    struct Case
    {
        QString advanced;
        // The attribute name as the message gives it: in capitals, however the case spells it.
        const char *refused;
    };
    // The spellings vary in letter case and in spaces before and around the name. In the third
    // case Driver= stands inside the braces of PWD and is refused all the same. A text with both
    // DRIVER and SaveFile is reported for DRIVER.
    for (const Case &c :
         {Case{"DRIVER={" + library + "};Database=" + database, "DRIVER"},
          Case{"StepAPI=1; driver = {" + library + "};Database=" + database, "DRIVER"},
          Case{"PWD={x;Driver=" + library + "};Database=" + database, "DRIVER"},
          Case{" FileDSN=" + dsnFile, "FILEDSN"},
          Case{"DRIVER={" + library + "};Database=" + database + ";SaveFile=" + saved, "DRIVER"},
          Case{"SAVEFILE =" + saved, "SAVEFILE"}}) {
        SCOPED_TRACE(c.advanced.toStdString());
        const LogCapture log;
        OdbcBackend backend(QStringLiteral("ODBC"), QStringLiteral("No Such Driver 1.0"));
        const auto failure = failureOf([&] {
            backend.open(ConnectionParameters::fromLines({QStringLiteral("ODBCAdvanced=") + c.advanced}));
        });
        ASSERT_TRUE(failure);
        // The whole message is compared, because the chosen driver does not exist and a connect
        // would fail as well. Only the text tells a refusal from a failed load.
        EXPECT_EQ(failure->message(),
                  QStringLiteral("ODBC Advanced: %1= is not accepted. Choose the driver in "
                                 "\"ODBC Driver:\", or name a data source with DSN=.")
                      .arg(c.refused));
        EXPECT_FALSE(backend.isOpen());
        EXPECT_FALSE(log.contains("ODBC connect")) << "nothing reached the driver manager";
        EXPECT_FALSE(QFile::exists(saved));
    }
    // Near misses that have to pass: DSN= is allowed, DriverName and X_DRIVER merely contain the
    // word, and in the others it stands in a value or inside parentheses. An empty return means
    // accepted.
    for (const char *accepted : {"DSN=pg;UID=me", "DriverName=x", "Database=driver.db", "PWD=DRIVER",
                                 "CommLinks=tcpip(host=savefile)", "X_DRIVER=1"})
        EXPECT_EQ(OdbcBackend::refusedAttribute(accepted), QString()) << accepted;
}

// The SQLite ODBC driver reads a whole result at execute unless StepAPI=1: it is added unless the
// user's ODBC Advanced or the data source says otherwise, and the log says so.
class OdbcStreamingOpenTest : public IsolatedTest
{
};

TEST_F(OdbcStreamingOpenTest, the_sqlite_odbc_driver_gets_stepapi_unless_odbc_advanced_sets_it)
{
    // Makes sure that the name stands for the SQLite ODBC driver on this machine, since the cases
    // below are about that library. A name that is not registered gives an empty text.
    EXPECT_TRUE(OdbcDataSources::driverLibrary(QStringLiteral("SQLite3"))
                    .endsWith(QLatin1String("libsqlite3odbc.so")));
    EXPECT_EQ(OdbcDataSources::driverLibrary(QStringLiteral("No Such Driver")), QString());
    struct Case
    {
        const char *advanced;
        bool added;
    };
    // An option given by the user wins: StepAPI=0 stays and nothing is added. An unrelated option
    // such as LongNames does not count as a choice.
    for (const Case c : {Case{"", true}, Case{"StepAPI=0", false}, Case{"LongNames=1", true}}) {
        SCOPED_TRACE(c.advanced);
        const LogCapture log;
        OdbcBackend backend(QStringLiteral("ODBC"), QStringLiteral("SQLite3"));
        backend.open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/s.sqlite",
                                                      QStringLiteral("ODBCAdvanced=") + c.advanced}));
        // The notice and the connection string are checked separately, so a notice without the
        // attribute, or the attribute without a notice, fails the test.
        EXPECT_EQ(log.contains("(added for rows as they come: StepAPI=1)"), c.added)
            << log.all().toStdString();
        EXPECT_EQ(log.contains(";StepAPI=1"), c.added) << log.all().toStdString();
    }
}

// The stand-in driver told to refuse arrays of rows: a result of fixed-size columns, which would
// come in blocks, comes a row at a time instead, whole.
TEST_F(OdbcStreamingOpenTest, a_driver_that_refuses_arrays_of_rows_gets_a_row_at_a_time)
{
    qputenv("QUILLON_STANDIN_RUNTIME_DIR", (home() + "/run").toLocal8Bit());
    // Takes the variable back on every way out, including a failed ASSERT, so that later tests in
    // the process do not see it.
    const auto unset = qScopeGuard([] { qunsetenv("QUILLON_STANDIN_RUNTIME_DIR"); });
    QDir().mkpath(home() + "/data");
    QFile file(home() + "/data/t.db");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The first turn allows arrays of rows, the second refuses them. Both have to deliver the same
    // rows, and only the log tells them apart.
    for (const char *advanced : {"", "RowArrays=No"}) {
        SCOPED_TRACE(advanced);
        const LogCapture log;
        OdbcBackend backend(QStringLiteral("ASA"), QStringLiteral("SQL Anywhere 12"));
        backend.open(ConnectionParameters::fromLines(
            {QStringLiteral("DatabaseFile=") + file.fileName(), QStringLiteral("User_Name=dba"),
             QStringLiteral("Password=sql"), QStringLiteral("ODBCAdvanced=") + advanced}));
        change(backend, QStringLiteral("CREATE TABLE IF NOT EXISTS n (id INTEGER, x DOUBLE)"));
        // Both turns use the same file, so rows committed in the first are found in the second and
        // not inserted twice.
        if (countRows(backend, QStringLiteral("n")) == 0)
            for (int id = 1; id <= 600; ++id)
                change(backend, QStringLiteral("INSERT INTO n VALUES (?, ?)"), {id, id / 4.0});
        backend.commit();
        const auto rows = selectAll(backend, QStringLiteral("SELECT id, x FROM n ORDER BY id"));
        // 600 rows are two blocks of 256 and a rest of 88, so a result that stops after the first
        // row or block is noticed. The last row holds 600 / 4.0 = 150.0.
        ASSERT_EQ(rows->rowCount(), 600);
        EXPECT_EQ(rows->integer(599, 0), 600);
        EXPECT_EQ(rows->real(599, 1), 150.0);
        // Reads as "the option text is not empty", which holds in the refusing turn only.
        EXPECT_EQ(log.contains("the driver refused an array of rows"), *advanced != 0)
            << log.all().toStdString();
        // Closed within the turn, before the next one opens the same file.
        backend.close();
    }
}

// Does not call setUpSource(), so m_source and m_backend stay null. Its tests open a backend of
// their own and cannot use the helpers that read those members.
class OdbcDataSourceTest : public OdbcDriverTest
{
};

// With no ODBC driver name the "Database" is the name of a data source of odbc.ini.
TEST_F(OdbcDataSourceTest, opens_a_data_source_by_name)
{
    // Written and closed before the backend opens, because the name is looked up in this file when
    // connecting.
    QFile ini(odbcFolder() + QStringLiteral("/odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[ODBC Data Sources]\nQuillonNotes=SQLite3\n\n[QuillonNotes]\nDriver=SQLite3\n"
                             "Database=%1/notes.sqlite\nStepAPI=1\n")
                  .arg(home())
                  .toUtf8());
    ini.close();

    OdbcBackend backend(QStringLiteral("ODBC"), QString());
    backend.open(ConnectionParameters::fromLines({"Database=QuillonNotes"}));
    // SQLite writes its file only once there is something to store, hence the committed table
    // before the file is looked for.
    change(backend, QStringLiteral("CREATE TABLE t (x INTEGER)"));
    backend.commit();
    backend.close();
    // The path appears only in odbc.ini, so the file can exist only if the entry was found and
    // used.
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/notes.sqlite"))) << "the data source's file was used";
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL only

class PostgresOdbcTest : public OdbcDriverTest
{
protected:
    void SetUp() override
    {
        OdbcDriverTest::SetUp();
        setUpSource(postgresSource);
    }
};

// psqlODBC reads a whole result at execute unless UseDeclareFetch=1, and then fetches 100 rows a
// round trip unless Fetch says more: with neither set, the server sees cursors of 10,000 rows.
TEST_F(PostgresOdbcTest, psqlodbc_streams_in_fetches_of_ten_thousand_rows_unless_odbc_advanced_says_otherwise)
{
    struct Case
    {
        // The text the user would type. It replaces the server's own advanced options, so each
        // case has to bring the port along.
        QString advanced;
        const char *fetch; // the server's last statement of the streaming connection, or none
        const char *added;
    };
    const QString port = QStringLiteral("Port=%1").arg(m_server.port());
    // The backend fills in just what is absent. With Fetch=250 it adds only the cursor option and
    // the server sees fetches of 250. With UseDeclareFetch=0 it still adds Fetch=10000, but the
    // driver then opens no cursor and no fetch reaches the server.
    for (const Case &c : {Case{port, "fetch 10000 in", "UseDeclareFetch=1;Fetch=10000"},
                          Case{port + ";Fetch=250", "fetch 250 in", "UseDeclareFetch=1"},
                          Case{port + ";UseDeclareFetch=0", nullptr, "Fetch=10000"}}) {
        ConnectionParameters parameters = m_server.odbcParameters();
        parameters.set(QStringLiteral("ODBCAdvanced"), c.advanced);
        const LogCapture log;
        OdbcBackend streaming(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
        streaming.open(parameters);
        // Asked on the streaming connection itself, so that the other connection can pick out this
        // session in the server's activity view.
        const qint64 pid = selectAll(streaming, QStringLiteral("SELECT pg_backend_pid()"))->integer(0, 0);
        // A text column: one row per SQLFetch, so the driver fetches as many rows as Fetch says.
        auto statement = streaming.prepare(QStringLiteral("SELECT g::text FROM generate_series(1, 30000) g"));
        ASSERT_TRUE(statement->execute());
        ResultSet rows(statement->fields());
        // Ten rows are enough to make the driver send its first fetch. With 30,000 rows the result
        // is far from its end, so that fetch is still the session's latest statement.
        ASSERT_EQ(statement->fetch(rows, 10), 10);
        // Runs on the fixture's connection: asked on the streaming one, the view would show this
        // very query.
        const auto activity = selectAll(
            *m_backend, QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = %1").arg(pid));
        m_backend->rollback(); // the server keeps one view of its activity a transaction
        if (c.fetch) {
            ASSERT_EQ(activity->rowCount(), 1);
            // The word after the number closes it off, so that 10000 cannot match the start of a
            // larger number.
            EXPECT_TRUE(activity->text(0, 0).contains(QLatin1String(c.fetch), Qt::CaseInsensitive))
                << activity->text(0, 0).toStdString();
        } else {
            ASSERT_EQ(activity->rowCount(), 1);
            EXPECT_FALSE(activity->text(0, 0).contains(QLatin1String("fetch"), Qt::CaseInsensitive))
                << activity->text(0, 0).toStdString();
        }
        EXPECT_TRUE(log.contains(QStringLiteral("(added for rows as they come: %1)").arg(c.added)))
            << log.all().toStdString();
    }
}

TEST_F(PostgresOdbcTest, a_wrong_password_fails_with_the_servers_message)
{
    ConnectionParameters wrong = m_server.odbcParameters();
    // Only the password differs from parameters that work, so the failure can have no other cause
    // in the settings.
    wrong.set(QStringLiteral("Password"), QStringLiteral("not-the-password"));
    OdbcBackend backend(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
    const auto failure = failureOf([&] { backend.open(wrong); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message().contains(
        QStringLiteral("password authentication failed for user \"%1\"").arg(m_server.user())))
        << failure->message().toStdString();
    // The standard state for a connection that could not be established.
    EXPECT_EQ(failure->sqlState(), "08001");
    EXPECT_EQ(failure->kind(), DataError::Kind::Other) << "nothing was lost: it never connected";
    EXPECT_FALSE(backend.isOpen());
}

// psqlODBC has the server enforce the limit, which reports 57014 "canceling statement due to
// statement timeout"; the backend gives that kind Timeout.
TEST_F(PostgresOdbcTest, a_query_timeout_ends_a_long_statement_with_kind_timeout)
{
    m_backend->setQueryTimeout(1500); // rounds up to 2 s
    QElapsedTimer clock;
    clock.start();
    const auto failure = failureOf([this] { selectAll(*m_backend, QStringLiteral("SELECT pg_sleep(60)")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), DataError::Kind::Timeout) << failure->message().toStdString();
    EXPECT_EQ(failure->sqlState(), "57014");
    // The limit of 1.5 s becomes 2 s, less 100 ms of tolerance between the two clocks. A value
    // rounded down to 1 s would end the statement too early and fail here.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 15000);

    // Zero takes the limit off. The sleep of 2.1 s is longer than the old limit of 2 s, so a limit
    // still in force would end it. The 7 is in the second column, behind the empty value of
    // pg_sleep.
    m_backend->setQueryTimeout(0);
    EXPECT_EQ(selectAll(*m_backend, QStringLiteral("SELECT pg_sleep(2.1), 7"))->integer(0, 1), 7)
        << "the connection stays usable and the limit is gone";
}

TEST_F(PostgresOdbcTest, the_first_result_with_columns_of_a_batch_is_the_result)
{
    const QString table = createTable("batch", QStringLiteral("id bigint"));
    auto statement = m_backend->prepare(
        QStringLiteral("INSERT INTO %1 VALUES (1), (2); SELECT COUNT(*) AS answer FROM %1; SELECT 2")
            .arg(table));
    ASSERT_TRUE(statement->execute());
    // The count belongs to the INSERT, which has no columns and is passed over on the way to the
    // first SELECT.
    EXPECT_EQ(statement->rowsAffected(), 2);
    ResultSet rows(statement->fields());
    ASSERT_EQ(rows.columnCount(), 1);
    // The name is what identifies the result: COUNT(*) and the trailing SELECT 2 both give the
    // value 2.
    EXPECT_EQ(rows.fields().at(0).name, "answer");
    ASSERT_EQ(statement->fetch(rows, 10), 1);
    EXPECT_EQ(rows.integer(0, 0), 2);
}

// Stops a server of its own (the shared one serves other tests meanwhile): psqlODBC reports the
// first statement after the shutdown as 57P01 "terminating connection due to administrator command",
// later ones as 08S01, and then says the connection is dead.
TEST_F(PostgresOdbcTest, a_stopped_server_is_a_lost_connection_and_a_restarted_one_opens_again)
{
    // Declared before the guard and the backend, so it is destroyed after them: the connection
    // goes first, then the guard stops the server, and its folder is removed last.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const PostgresServer server = m_server.privateServer(folder.path());
    QString output;
    ASSERT_TRUE(server.start(&output)) << output.toStdString();
    // Covers the ways out through a failed ASSERT, which would otherwise leave the server running.
    const StopServerAtEnd stopAtEnd(server);

    OdbcBackend backend(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
    backend.open(server.odbcParameters());
    EXPECT_TRUE(backend.isOpen());
    EXPECT_EQ(selectAll(backend, QStringLiteral("SELECT 7"))->integer(0, 0), 7);
    EXPECT_NO_THROW(backend.ping());

    // The server goes down while the connection is open and idle, so the backend learns of it only
    // with its next statement.
    ASSERT_TRUE(server.stop(&output)) << output.toStdString();
    const auto statementFailure = failureOf([&] { selectAll(backend, QStringLiteral("SELECT 8")); });
    ASSERT_TRUE(statementFailure);
    EXPECT_EQ(statementFailure->kind(), DataError::Kind::Lost)
        << statementFailure->sqlState().toStdString() << " " << statementFailure->message().toStdString();
    // The second failure arrives with another SQLSTATE than the first, and both have to be
    // recognised as a lost connection.
    const auto pingFailure = failureOf([&] { backend.ping(); });
    ASSERT_TRUE(pingFailure);
    EXPECT_EQ(pingFailure->kind(), DataError::Kind::Lost) << pingFailure->message().toStdString();
    // Closing has to work although the server is gone, and it leaves the object ready for the
    // open() below.
    backend.close();
    EXPECT_FALSE(backend.isOpen());

    ASSERT_TRUE(server.start(&output)) << output.toStdString();
    // The same backend object and the same parameters are used again, so nothing of the lost
    // connection may linger in it.
    backend.open(server.odbcParameters());
    EXPECT_EQ(selectAll(backend, QStringLiteral("SELECT 9"))->integer(0, 0), 9);
}

} // namespace

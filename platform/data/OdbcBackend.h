#pragma once

#include "platform/data/ConnectionBackend.h"

#include <QString>

#include <memory>

// Data sources reached through the unixODBC driver manager: SQL Anywhere ("ASA"), Microsoft SQL
// Server ("MSSQL") and any other ODBC data source ("ODBC").
//
// The connection runs in manual-commit mode (autocommit off): changes stay in a transaction until
// commit(), rollback() or a COMMIT/ROLLBACK statement. inTransaction() follows the statements that
// ran (see ClassifyStatement), not the server. close() rolls back what is still open.
//
// Every failure throws DataError with the driver's own message (all of its diagnostic records,
// one per line), the first record's SQLSTATE and native code, and a kind:
// - Lost: SQLSTATE class 08, PostgreSQL's 57P01..57P03 (server shut down, which psqlODBC passes on
//   for the first statement after the server went away; later ones give 08S01), or any failure after
//   which the driver reports the connection dead (SQL_ATTR_CONNECTION_DEAD).
// - Cancelled: a statement that failed after cancel() was called while it ran. Drivers word this
//   differently: HY008 (the standard), 57014 "canceling statement due to user request" (psqlODBC),
//   HY000 "interrupted" with native code 9 (the SQLite ODBC driver).
// - Timeout: HYT00, or a cancellation nobody asked for while a query timeout is set (psqlODBC
//   enforces the timeout on the server and reports 57014 "canceling statement due to statement
//   timeout"). The SQLite ODBC driver does not stop a running statement at its timeout at all.
//
// A statement may outlive its backend (a result set keeps its cursor as the row source): close() or
// destroying the backend frees the handle of every statement prepared on it, and such a statement
// then fails with a DataError.
class OdbcBackend final : public ConnectionBackend
{
public:
    // driverId is one of "ASA", "MSSQL", "ODBC" (anything else is treated as "ODBC");
    // odbcDriverName is the driver's name in odbcinst.ini, or empty to reach a data source name.
    OdbcBackend(QString driverId, QString odbcDriverName);
    ~OdbcBackend() override;
    OdbcBackend(const OdbcBackend &) = delete;
    OdbcBackend &operator=(const OdbcBackend &) = delete;

    // The ODBC connection string for a parameter list. Values that ODBC syntax would misread (one
    // holding ; { } = or leading or trailing blanks) are put in braces, with "}" doubled.
    // - Every driver: DRIVER={odbcDriverName}; with no driver name and a "Database", DSN=Database
    //   (a data source name the user chose), and Database is not passed on otherwise.
    // - "ASA": UID=User_Name, PWD=Password, ENG=Server, DBN=Database, DBF=DatabaseFile.
    // - "MSSQL": SERVER=Server, DATABASE=Database, then Trusted_Connection=Yes when OSAuthent=Yes,
    //   else UID=User_Name and PWD=Password.
    // - "ODBC": DATABASE=Database (or DatabaseFile), SERVER=Server, UID=User_Name, PWD=Password.
    // Each only when the value is not empty; then the "ODBCAdvanced" value ("k=v;k=v") as it is.
    // With a driverLibrary the driver is loaded by its path, DRIVER={driverLibrary}, and told the
    // name it plays in DriverName=odbcDriverName (the stand-in drivers).
    [[nodiscard]] static QString connectionString(const QString &driverId, const QString &odbcDriverName,
                                                  const ConnectionParameters &parameters,
                                                  const QString &driverLibrary = {});

    // The name of an attribute of an "ODBCAdvanced" text that would choose the driver library behind
    // the chosen driver's back (DRIVER, FILEDSN, SAVEFILE, in any letter case, blanks around the
    // name allowed); empty when it has none. A name counts wherever the driver manager might read
    // one: at the start, after ";" and next to a brace, so a braced value cannot hide it.
    [[nodiscard]] static QString refusedAttribute(const QString &advanced);

    // Connects without prompting; a backend that is open is closed first. Throws DataError with the
    // driver's message (a wrong password, an unknown driver or data source ...), or before the
    // driver manager is asked when ODBCAdvanced holds a refusedAttribute(). For a driver that
    // would read whole results at execute (see OdbcStreaming) the connection string gets the
    // attributes that stream rows, unless ODBCAdvanced or the data source sets them; the log's
    // connection line says what was added.
    void open(const ConnectionParameters &parameters) override;
    // SQL_ATTR_LOGIN_TIMEOUT in whole seconds, rounded up (psqlODBC passes it on as libpq's
    // connect_timeout).
    void setLoginTimeout(int milliseconds) override;
    void close() noexcept override;
    [[nodiscard]] bool isOpen() const override;
    // Asks the driver whether the connection is dead, then runs "SELECT 1". Only a loss counts:
    // any other failure of that statement means the server answered.
    void ping() override;

    [[nodiscard]] std::unique_ptr<StatementBackend> prepare(const QString &sql) override;
    // SQLTables (every type), SQLColumns, SQLPrimaryKeys on a statement handle of its own.
    [[nodiscard]] std::unique_ptr<StatementBackend> catalogue(const CatalogueRequest &request) override;
    // SQL_IDENTIFIER_QUOTE_CHAR and SQL_IDENTIFIER_CASE.
    [[nodiscard]] IdentifierStyle identifierStyle() override;
    // SQL_DBMS_NAME, SQL_DATABASE_NAME, SQL_SERVER_NAME, SQL_USER_NAME and
    // SQL_DATA_SOURCE_READ_ONLY.
    [[nodiscard]] SourceInfo sourceInfo() override;

    // SQLCancel on the statement that is executing or fetching right now; nothing otherwise.
    // Safe from any thread.
    void cancel() noexcept override;
    // SQL_ATTR_QUERY_TIMEOUT in whole seconds, rounded up; applies to the next execute of every
    // statement of this backend.
    void setQueryTimeout(int milliseconds) override;

    [[nodiscard]] bool inTransaction() const override;
    void commit() override;
    void rollback() override;

    // The connection's state that its statements share (defined in the source file).
    struct Session;

private:
    void endTransaction(bool commit);
    // The streaming attributes to add for the driver these parameters reach (none for a stand-in
    // driver, loaded by its library).
    [[nodiscard]] QStringList streamingAttributes(const ConnectionParameters &parameters,
                                                  const QString &standinLibrary) const;

    QString m_driverId;
    QString m_odbcDriverName;
    int m_loginTimeoutSeconds = 0;
    std::shared_ptr<Session> m_session;
};

/*
 * Turns questions about a server into small queries. Apart from TableExists(), a question first
 * checks that the connection is open, then picks its SQL by kind() and reads one text cell through
 * FirstValueOn(). The kind is worked out from the driver id at each call and no answer is cached,
 * so the only state is the connection reference, and the connection must outlive this object.
 * TableExists() builds its own query and searches the rows instead.
 */
#include "database/ServerQuestions.h"

#include "platform/Exception.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"

namespace {

// An empty result means there is no version to ask for, and both callers test for it before
// running a query. Other gets a constant that needs no version function; '0' has no dot, so its
// major version comes out as -1.
QString VersionStatement(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::SQLAnywhere:
    case DatabaseKind::MSSQL:
        return QStringLiteral("SELECT @@version");
    case DatabaseKind::SQLite:
        return QStringLiteral("SELECT sqlite_version()");
    case DatabaseKind::Other:
        return QStringLiteral("SELECT '0'");
    case DatabaseKind::None:
        break;
    }
    return {};
}

// No row, or too few columns, gives an empty string, so callers can't tell a missing row from an
// empty value. Exceptions from the query pass through to the caller. The text is returned by value
// because the query ends with this function.
QString FirstValueOn(Connection &connection, const QString &sql, int column = 0)
{
    Query query(&connection);
    query.setSql(sql);
    const ResultSet &rows = query.open();
    return rows.rowCount() > 0 && rows.columnCount() > column ? rows.text(0, column) : QString();
}

} // namespace

ServerQuestions::ServerQuestions(Connection &connection)
    : m_connection(connection)
{
}

DatabaseKind ServerQuestions::kind() const
{
    return DatabaseKindOf(m_connection.driverId());
}

bool ServerQuestions::IsNetworkServer()
{
    if (!m_connection.isOpen())
        return true;
    switch (kind()) {
    case DatabaseKind::SQLAnywhere:
        // LOWER() in the statement lets the case-sensitive comparison accept "Yes" as well as
        // "yes"; an empty answer counts as no.
        return FirstValueOn(m_connection, QStringLiteral("SELECT LOWER(property('IsNetworkServer'))")) ==
               QLatin1String("yes");
    case DatabaseKind::MSSQL: {
        bool ok = false;
        const int singleUser = FirstValueOn(m_connection, QStringLiteral("SELECT SERVERPROPERTY('IsSingleUser')")).toInt(&ok);
        // ok has to be tested too: toInt() gives 0 for an empty or non-numeric text, which would
        // otherwise pass for "not single user".
        return ok && singleUser == 0;
    }
    default:
        return false;
    }
}

QString ServerQuestions::ServerName()
{
    if (!m_connection.isOpen())
        return QStringLiteral("-1");
    if (kind() == DatabaseKind::SQLAnywhere || kind() == DatabaseKind::MSSQL)
        return FirstValueOn(m_connection, QStringLiteral("SELECT @@servername"));
    return {};
}


QString ServerQuestions::ServerVersion()
{
    if (!m_connection.isOpen())
        return {};
    const QString sql = VersionStatement(kind());
    if (sql.isEmpty())
        return {};
    try {
        return FirstValueOn(m_connection, sql);
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
}

int ServerQuestions::ServerMajorVersion()
{
    if (!m_connection.isOpen())
        return -1;
    try {
        const QString sql = VersionStatement(kind());
        if (sql.isEmpty())
            return -1;
        const QString version = FirstValueOn(m_connection, sql);
        // For "17.0.4.2053" the first dot is at index 2, so left(2) is "17" and the answer is 17.
        // Text before the dot that is not a whole number fails toInt() and gives -1.
        const qsizetype dot = version.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return -1;
        bool ok = false;
        const int major = version.left(dot).toInt(&ok);
        return ok ? major : -1;
    } catch (const Exception &e) {
        Log().exception(e);
        return -1;
    }
}

QString ServerQuestions::CurrentUser()
{
    if (!m_connection.isOpen())
        return QStringLiteral("-1");
    if (kind() == DatabaseKind::SQLAnywhere)
        return FirstValueOn(m_connection, QStringLiteral("SELECT CURRENT USER"));
    if (kind() == DatabaseKind::MSSQL)
        return FirstValueOn(m_connection, QStringLiteral("SELECT CURRENT_USER"));
    return {};
}

QString ServerQuestions::DatabaseFileName()
{
    if (!m_connection.isOpen())
        return {};
    try {
        switch (kind()) {
        case DatabaseKind::SQLAnywhere:
            return FirstValueOn(m_connection, QStringLiteral("SELECT db_property('File')"));
        case DatabaseKind::SQLite:
            return FirstValueOn(m_connection, QStringLiteral("PRAGMA database_list"), 2);
        case DatabaseKind::Other:
            return FirstValueOn(m_connection, QStringLiteral("SELECT ''"));
        default:
            return {};
        }
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
}

QString ServerQuestions::ConnectionNumber()
{
    if (!m_connection.isOpen())
        return QStringLiteral("-1");
    if (kind() != DatabaseKind::SQLAnywhere)
        return QStringLiteral("0");
    try {
        const QString number = FirstValueOn(m_connection, QStringLiteral("SELECT connection_property('Number')"));
        return number.isEmpty() ? QStringLiteral("0") : number;
    } catch (const Exception &e) {
        Log().exception(e);
        return QStringLiteral("0");
    }
}

bool ServerQuestions::TableExists(const QString &name)
{
    MethodLog log(QStringLiteral("TableExists()"));
    QString sql;
    QString column;
    // Tests the driver id directly instead of kind(). Another driver leaves sql empty, which is
    // logged and then answered with false before a query is made.
    if (m_connection.driverId() == QLatin1String("ASA")) {
        sql = QStringLiteral("SELECT * FROM sys.systable WHERE table_type = 'BASE' AND table_name = :name");
        column = QStringLiteral("table_name");
    } else if (m_connection.driverId() == QLatin1String("SQLite")) {
        sql = QStringLiteral(
            "SELECT * FROM sqlite_master WHERE type = 'table' AND tbl_name = :name COLLATE NOCASE");
        column = QStringLiteral("tbl_name");
    }
    Log().message(QStringLiteral("QueryTableExists: ") + sql);
    if (sql.isEmpty())
        return false;
    Query query(&m_connection);
    query.setSql(sql);
    query.setParam(QStringLiteral("name"), name);
    const ResultSet &rows = query.open();
    int index = -1;
    // SELECT * leaves the column's position to the catalogue, so it is looked up by name. If it is
    // not found, index stays -1 and the answer is false.
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.fields()[c].name.compare(column, Qt::CaseInsensitive) == 0)
            index = c;
    // The search below needs the complete result, so the remaining rows are fetched first. open()
    // hands out a const reference, hence the cast.
    const_cast<ResultSet &>(rows).fetchAll();
    return index >= 0 && rows.locate(index, name) >= 0;
}

/*
 * Keeps one ODBC connection handle: it turns a data source or connection string into a
 * DatabaseLink, remembers the connection attributes and describes the driver to the application.
 * connectDataSource() builds a string for connect(), which adds the values of odbc.ini and hands
 * the whole to open(), where m_link is set; a null m_link means not connected. Statements enter
 * and leave m_statements under m_mutex, and disconnect() releases them before it drops the link.
 * Failures are recorded in the diagnostics and answered as a return code, except in link(), which
 * throws.
 */
#include "standin/OdbcConnection.h"

#include "standin/ConnectionRouter.h"
#include "standin/OdbcEnvironment.h"
#include "standin/OdbcStatement.h"
#include "standin/OdbcText.h"

#include <odbcinst.h>

#include <cstring>

namespace standin {

namespace {

// The attributes a data source in odbc.ini may hold for the stand-in.
const char *const dataSourceKeys[] = {
    "DriverName", "UID",  "UserID",       "PWD",    "Password",     "ENG",
    "ServerName", "DBN",  "DatabaseName", "DBF",    "DatabaseFile", "CommLinks",
    "Links",      "Host", "CON",          "SERVER", "DATABASE",     "Trusted_Connection"};

std::string dataSourceValue(const std::string &dsn, const char *key)
{
    // Room for 1023 characters and the terminating zero. A key that is missing and one that is
    // empty both give an empty string, and connect() skips both.
    char buffer[1024] = {};
    SQLGetPrivateProfileString(dsn.c_str(), key, "", buffer, sizeof buffer, "odbc.ini");
    return buffer;
}

// Makes a value fit for a connection string whatever it contains: between braces a semicolon does
// not end it, and a closing brace is doubled to stand for itself. "a;b}c" becomes "{a;b}}c}".
std::string braced(const std::string &value)
{
    std::string result = "{";
    for (char c : value) {
        result += c;
        if (c == '}')
            result += '}';
    }
    return result + "}";
}

// The form of an SQLGetInfo answer, which decides how getInfo() writes it: a string, a 16-bit
// number or a 32-bit number.
enum class InfoKind { Text, Small, Integer };
struct Info
{
    InfoKind kind;
    std::string text;
    SQLUINTEGER number = 0;
};

} // namespace

OdbcConnection::OdbcConnection(OdbcEnvironment &environment)
    : OdbcHandle(Kind::Connection)
    , m_environment(environment)
{
    // The environment keeps a pointer to this object and this object a reference to the
    // environment, so the environment has to outlive it: the destructor still calls it.
    m_environment.add(this);
}

OdbcConnection::~OdbcConnection()
{
    // The link is closed while the environment still lists this connection.
    m_link.reset();
    m_environment.remove(this);
}

// For callers that handle StandinError; the methods here that return an SQLRETURN test m_link
// themselves. The reference is valid only until disconnect() drops the link.
DatabaseLink &OdbcConnection::link()
{
    if (!m_link)
        throw StandinError("08003", -101, "Not connected to a database");
    return *m_link;
}

// The set does not own the statements. Each must be taken out with remove() before it is
// destroyed, or disconnect() would call release() on a dead object.
void OdbcConnection::add(OdbcStatement *statement)
{
    const std::lock_guard lock(m_mutex);
    m_statements.insert(statement);
}

void OdbcConnection::remove(OdbcStatement *statement)
{
    const std::lock_guard lock(m_mutex);
    m_statements.erase(statement);
}

SQLRETURN OdbcConnection::connect(const std::string &connectionString)
{
    ConnectionString attributes(connectionString);
    const std::string dsn = attributes.value({"DSN"});
    // Without a data source there is nothing to look up in odbc.ini.
    if (dsn.empty())
        return open(connectionString);
    // The string's own attributes come last and win.
    std::string combined;
    // With UID=dba in odbc.ini and the string "DSN=x;UID=bob", the result is
    // "UID={dba};DSN=x;UID=bob", and bob is used. Empty values are left out.
    for (const char *key : dataSourceKeys) {
        const std::string value = dataSourceValue(dsn, key);
        if (!value.empty())
            combined += std::string(key) + "=" + braced(value) + ";";
    }
    if (!attributes.has("DriverName") && !attributes.has("DRIVER")) {
        const std::string driver = dataSourceValue(dsn, "Driver");
        // Driver in odbc.ini may be a driver's name or the path of its library. Only a name says
        // which database to stand in for, so a value with a slash is ignored.
        if (!driver.empty() && driver.find('/') == std::string::npos)
            combined += "DRIVER=" + braced(driver) + ";";
    }
    // The caller's string stays whole, DSN included, because getInfo() later reads the data source
    // name back from it.
    return open(combined + connectionString);
}

SQLRETURN OdbcConnection::connectDataSource(const std::string &dsn, const std::string &user,
                                            const std::string &password)
{
    std::string text = "DSN=" + braced(dsn);
    // An empty user or password is left out and not written as an empty attribute, which would
    // come after the values of odbc.ini and override them.
    if (!user.empty())
        text += ";UID=" + braced(user);
    if (!password.empty())
        text += ";PWD=" + braced(password);
    return connect(text);
}

SQLRETURN OdbcConnection::open(const std::string &connectionString)
{
    // A second connect is refused and leaves the existing link as it is.
    if (m_link)
        return diagnostics().fail("08002", "Connection name in use");
    try {
        const ConnectionString attributes(connectionString);
        // The dialect and the message prefix are set before the connection is tried, so that the
        // diagnostics of a failed attempt already carry the right driver name.
        m_dialect = ConnectionRouter::personality(attributes).dialect;
        diagnostics().prefix =
            "[Quillon][" + ConnectionRouter::personality(attributes).driverName + " stand-in]";
        // The link stays in a local variable until it is set up. If a step throws, it is closed on
        // the way out and m_link stays null, so the handle can be connected again.
        std::unique_ptr<DatabaseLink> link = ConnectionRouter::connect(attributes);
        // Autocommit may have been set before connecting, when there was no link to pass it to.
        link->setAutocommit(m_autocommit);
        const std::string rowArrays = attributes.value({"RowArrays"});
        // Only these three spellings switch row arrays off; a missing attribute leaves them on.
        m_rowArrays = !(rowArrays == "No" || rowArrays == "no" || rowArrays == "0");
        m_link = std::move(link);
        m_connectionString = connectionString;
        return SQL_SUCCESS;
    } catch (const StandinError &error) {
        return diagnostics().fail(error);
    } catch (const std::exception &error) {
        // Errors from the standard library, such as a failed allocation, have no SQLSTATE of their
        // own and get the general HY000.
        return diagnostics().fail("HY000", error.what());
    }
}

SQLRETURN OdbcConnection::disconnect()
{
    {
        // The statements are released while the link still exists, since they may hold cursors on
        // it. The lock keeps other threads from changing the set during the loop and is given up
        // before the link is closed.
        const std::lock_guard lock(m_mutex);
        for (OdbcStatement *statement : m_statements)
            statement->release();
    }
    m_link.reset(); // rolls back what is open
    return SQL_SUCCESS;
}

SQLRETURN OdbcConnection::endTransaction(SQLSMALLINT completion)
{
    if (!m_link)
        return diagnostics().fail("08003", "Not connected to a database");
    try {
        // Any completion other than SQL_COMMIT rolls back.
        m_link->endTransaction(completion == SQL_COMMIT);
        return SQL_SUCCESS;
    } catch (const StandinError &error) {
        return diagnostics().fail(error);
    }
}

SQLRETURN OdbcConnection::setAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, bool)
{
    // For an integer attribute ODBC passes the number itself in the pointer argument, so the
    // pointer is converted and never followed.
    const auto number = static_cast<SQLUINTEGER>(reinterpret_cast<std::uintptr_t>(value));
    try {
        switch (attribute) {
        case SQL_ATTR_AUTOCOMMIT:
            // Remembered even without a link, for open() to apply later. Every value other than
            // SQL_AUTOCOMMIT_ON means off.
            m_autocommit = number == SQL_AUTOCOMMIT_ON;
            if (m_link)
                m_link->setAutocommit(m_autocommit);
            return SQL_SUCCESS;
        case SQL_ATTR_LOGIN_TIMEOUT:
            // This and the next two attributes are only stored for getAttribute() to report; they
            // are not passed to the link here.
            m_loginTimeout = number;
            return SQL_SUCCESS;
        case SQL_ATTR_TXN_ISOLATION:
            m_txnIsolation = number;
            return SQL_SUCCESS;
        case SQL_ATTR_ACCESS_MODE:
            m_accessMode = number;
            return SQL_SUCCESS;
        default:
            // Connection timeouts, packet sizes, tracing, the quiet mode ...: nothing to do here.
            return SQL_SUCCESS;
        }
    } catch (const StandinError &error) {
        return diagnostics().fail(error);
    }
}

SQLRETURN OdbcConnection::getAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                       SQLINTEGER *length, bool wide)
{
    SQLUINTEGER number = 0;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
        number = m_autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
        break;
    case SQL_ATTR_CONNECTION_DEAD:
        // A handle that was never connected, or is disconnected, also counts as dead. The test for
        // a null link comes first, so isDead() is called only on an existing one.
        number = !m_link || m_link->isDead() ? SQL_CD_TRUE : SQL_CD_FALSE;
        break;
    case SQL_ATTR_LOGIN_TIMEOUT:
        number = m_loginTimeout;
        break;
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_PACKET_SIZE:
    case SQL_ATTR_METADATA_ID:
        // setAttribute() accepts these without keeping them, so the answer is 0 whatever was set.
        number = 0;
        break;
    case SQL_ATTR_TXN_ISOLATION:
        number = m_txnIsolation;
        break;
    case SQL_ATTR_ACCESS_MODE:
        number = m_accessMode;
        break;
    case SQL_ATTR_CURRENT_CATALOG:
        // The one string among the attributes. It returns from here because the code after the
        // switch writes numbers; without a link the name is empty.
        return OdbcText::write(m_link ? m_link->facts().databaseName : std::string(), value, bufferLength,
                               length, wide, true, diagnostics());
    default:
        return diagnostics().fail("HY092", "Invalid attribute identifier");
    }
    // Either pointer may be null, when the application wants only the value or only its length.
    if (value)
        *static_cast<SQLUINTEGER *>(value) = number;
    if (length)
        *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN OdbcConnection::getInfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                                  SQLSMALLINT *length, bool wide)
{
    // Works without a connection too: the facts are then default ones, and no 08003 is raised.
    // Each case below only picks an answer; the second switch writes it.
    const DatabaseLink::Facts facts = m_link ? m_link->facts() : DatabaseLink::Facts{};
    auto text = [](std::string t) { return Info{InfoKind::Text, std::move(t)}; };
    // ODBC fixes for each information type whether the application supplies 16 or 32 bits. Using
    // integer() for a 16-bit type would write 4 bytes into a 2-byte variable, and small() for a
    // 32-bit type would leave half of it unset.
    auto small = [](SQLUINTEGER n) { return Info{InfoKind::Small, {}, n}; };
    auto integer = [](SQLUINTEGER n) { return Info{InfoKind::Integer, {}, n}; };
    Info info;
    switch (type) {
    case SQL_DRIVER_NAME:
        info = text("libquillon-standin-odbc.so");
        break;
    case SQL_DRIVER_VER:
        info = text("01.00.0000");
        break;
    case SQL_DRIVER_ODBC_VER:
        info = text("03.52");
        break;
    case SQL_ODBC_VER:
        info = text("03.52.0000");
        break;
    case SQL_DBMS_NAME:
        info = text(facts.personality.productName);
        break;
    case SQL_DBMS_VER:
        info = text(facts.personality.version);
        break;
    case SQL_SERVER_NAME:
        info = text(facts.serverName);
        break;
    case SQL_DATABASE_NAME:
        info = text(facts.databaseName);
        break;
    case SQL_USER_NAME:
        info = text(facts.userName);
        break;
    case SQL_DATA_SOURCE_NAME:
        // Empty when the connection string named no data source.
        info = text(ConnectionString(m_connectionString).value({"DSN"}));
        break;
    case SQL_DATA_SOURCE_READ_ONLY:
        info = text("N");
        break;
    case SQL_IDENTIFIER_QUOTE_CHAR:
        info = text("\"");
        break;
    case SQL_CATALOG_NAME_SEPARATOR:
        info = text(".");
        break;
    case SQL_CATALOG_TERM:
        info = text(m_dialect == Dialect::SqlServer ? "database" : "");
        break;
    case SQL_CATALOG_NAME:
        // Has to agree with OdbcCatalogue, which fills TABLE_CAT for SQL Server and leaves it NULL
        // for SQL Anywhere.
        info = text(m_dialect == Dialect::SqlServer ? "Y" : "N");
        break;
    case SQL_SCHEMA_TERM:
        info = text("owner");
        break;
    case SQL_TABLE_TERM:
        info = text("table");
        break;
    case SQL_PROCEDURE_TERM:
        info = text("procedure");
        break;
    case SQL_SEARCH_PATTERN_ESCAPE:
        // Tells applications how to write a literal wildcard in a catalogue pattern: my\_table for
        // the table my_table, since a bare underscore stands for any character.
        info = text("\\");
        break;
    case SQL_MULT_RESULT_SETS:
        info = text("Y");
        break;
    case SQL_MULTIPLE_ACTIVE_TXN:
        info = text("Y");
        break;
    case SQL_NEED_LONG_DATA_LEN:
        info = text("N");
        break;
    case SQL_DESCRIBE_PARAMETER:
        info = text("Y");
        break;
    case SQL_ACCESSIBLE_TABLES:
        info = text("Y");
        break;
    case SQL_ACCESSIBLE_PROCEDURES:
        info = text("N");
        break;
    case SQL_COLUMN_ALIAS:
        info = text("Y");
        break;
    case SQL_EXPRESSIONS_IN_ORDERBY:
        info = text("Y");
        break;
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
        info = text("N");
        break;
    case SQL_LIKE_ESCAPE_CLAUSE:
        info = text("Y");
        break;
    case SQL_OUTER_JOINS:
        info = text("Y");
        break;
    case SQL_PROCEDURES:
        info = text("N");
        break;
    case SQL_ROW_UPDATES:
        info = text("N");
        break;
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
        info = text("Y");
        break;
    case SQL_INTEGRITY:
        info = text("Y");
        break;
    case SQL_KEYWORDS:
        info = text("");
        break;
    case SQL_SPECIAL_CHARACTERS:
        info = text("$#@");
        break;
    case SQL_COLLATION_SEQ:
        info = text("UTF-8");
        break;
    case SQL_CURSOR_COMMIT_BEHAVIOR:
        // Commit and rollback differ: after a commit the application may go on fetching from open
        // cursors, after a rollback they are closed, though prepared statements can be executed
        // again.
        info = small(SQL_CB_PRESERVE);
        break;
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        info = small(SQL_CB_CLOSE);
        break;
    case SQL_TXN_CAPABLE:
        info = small(SQL_TC_ALL);
        break;
    case SQL_MAX_CONCURRENT_ACTIVITIES:
        // In this and the other limits answered with 0, zero means no limit or an unknown one, not
        // that nothing is allowed.
        info = small(0);
        break;
    case SQL_MAX_DRIVER_CONNECTIONS:
        info = small(0);
        break;
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
        info = small(128);
        break;
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_TABLES_IN_SELECT:
        info = small(0);
        break;
    case SQL_ACTIVE_ENVIRONMENTS:
        info = small(0);
        break;
    case SQL_NULL_COLLATION:
        // SQLite treats NULL as smaller than any other value, so NULLs come first in ascending
        // order.
        info = small(SQL_NC_LOW);
        break;
    case SQL_CONCAT_NULL_BEHAVIOR:
        info = small(SQL_CB_NULL);
        break;
    case SQL_IDENTIFIER_CASE:
        info = small(SQL_IC_MIXED);
        break;
    case SQL_QUOTED_IDENTIFIER_CASE:
        info = small(SQL_IC_SENSITIVE);
        break;
    case SQL_CORRELATION_NAME:
        info = small(SQL_CN_ANY);
        break;
    case SQL_GROUP_BY:
        info = small(SQL_GB_GROUP_BY_CONTAINS_SELECT);
        break;
    case SQL_NON_NULLABLE_COLUMNS:
        info = small(SQL_NNC_NON_NULL);
        break;
    case SQL_FILE_USAGE:
        info = small(SQL_FILE_NOT_SUPPORTED);
        break;
    case SQL_CATALOG_LOCATION:
        info = small(0);
        break;
    case SQL_SCHEMA_USAGE:
        // An owner before a table's name resolves in statements (SQLTables lists the owners).
        info = integer(SQL_SU_DML_STATEMENTS);
        break;
    case SQL_GETDATA_EXTENSIONS:
        // SQLGetData may read the columns in any order, bound ones included. SQL_GD_BLOCK is not
        // claimed, so applications should not count on it with rowsets of several rows.
        info = integer(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
        break;
    case SQL_DEFAULT_TXN_ISOLATION:
        info = integer(SQL_TXN_SERIALIZABLE);
        break;
    case SQL_TXN_ISOLATION_OPTION:
        info = integer(SQL_TXN_SERIALIZABLE);
        break;
    case SQL_SCROLL_OPTIONS:
        // Cursors only move forward. The fetch direction, the forward-only attributes and the
        // zeros for static, dynamic and keyset cursors below say the same and have to change
        // together.
        info = integer(SQL_SO_FORWARD_ONLY);
        break;
    case SQL_FETCH_DIRECTION:
        info = integer(SQL_FD_FETCH_NEXT);
        break;
    case SQL_ASYNC_MODE:
        info = integer(SQL_AM_NONE);
        break;
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
        info = integer(0);
        break;
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        info = integer(SQL_OIC_CORE);
        break;
    case SQL_SQL_CONFORMANCE:
        info = integer(SQL_SC_SQL92_ENTRY);
        break;
    case SQL_CURSOR_SENSITIVITY:
        info = integer(SQL_INSENSITIVE);
        break;
    case SQL_PARAM_ARRAY_ROW_COUNTS:
        // An execution with an array of parameters gives one row count for the whole array, not
        // one for each set.
        info = integer(SQL_PARC_NO_BATCH);
        break;
    case SQL_PARAM_ARRAY_SELECTS:
        info = integer(SQL_PAS_NO_SELECT);
        break;
    case SQL_BATCH_SUPPORT:
        info = integer(SQL_BS_SELECT_EXPLICIT | SQL_BS_ROW_COUNT_EXPLICIT);
        break;
    case SQL_BATCH_ROW_COUNT:
        info = integer(SQL_BRC_EXPLICIT);
        break;
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        info = integer(SQL_CA1_NEXT);
        break;
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
        info = integer(SQL_CA2_READ_ONLY_CONCURRENCY);
        break;
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_POS_OPERATIONS:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_LOCK_TYPES:
    case SQL_STATIC_SENSITIVITY:
    case SQL_SCROLL_CONCURRENCY:
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE:
    case SQL_OJ_CAPABILITIES:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_STRING_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_CATALOG_USAGE:
    case SQL_SUBQUERIES:
    case SQL_UNION:
    case SQL_ALTER_TABLE:
    case SQL_DATETIME_LITERALS:
    case SQL_AGGREGATE_FUNCTIONS:
    case SQL_SQL92_PREDICATES:
    case SQL_SQL92_VALUE_EXPRESSIONS:
        // For the bit masks, zero claims no support, so applications do not rely on, say, the
        // scalar string functions; for the sizes it means no limit or an unknown one.
        info = integer(0);
        break;
    default:
        // A type without a case is an error and not a zero, because the form of its answer would
        // be unknown.
        return diagnostics().fail("HY096", "Information type out of range");
    }
    switch (info.kind) {
    case InfoKind::Text:
        // Only strings use bufferLength and wide; the numbers below have a fixed size and ignore
        // both.
        return OdbcText::write(info.text, value, bufferLength, length, wide, true, diagnostics());
    case InfoKind::Small:
        if (value)
            *static_cast<SQLUSMALLINT *>(value) = static_cast<SQLUSMALLINT>(info.number);
        if (length)
            *length = sizeof(SQLUSMALLINT);
        return SQL_SUCCESS;
    case InfoKind::Integer:
        if (value)
            *static_cast<SQLUINTEGER *>(value) = info.number;
        if (length)
            *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    }
    // Not reached while each InfoKind has a case that returns; a new kind needs its own case
    // above, or it would report success without writing anything.
    return SQL_SUCCESS;
}

} // namespace standin

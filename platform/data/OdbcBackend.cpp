/*
 * Opens a data source through the ODBC driver manager and turns statements, catalogue requests and
 * transaction ends into ODBC calls. open builds the connection string, connects with local handles
 * and moves them into the Session only at the end, so a failed open leaves no half-made connection
 * there. prepare and catalogue hand that same Session to the statements they create, which is why
 * connection state lives in it and not in the backend. Calls that need a connection check for one
 * first, and cancel reaches a running statement through the Session under its mutex.
 */
#include "platform/data/OdbcBackend.h"

#include "platform/SecretWipe.h"
#include "platform/data/DataError.h"
#include "platform/data/OdbcDataSources.h"
#include "platform/data/OdbcHandles.h"
#include "platform/data/OdbcSession.h"
#include "platform/data/OdbcStatement.h"
#include "platform/data/OdbcStreaming.h"
#include "platform/data/StandinOdbcDrivers.h"
#include "platform/data/StatementKind.h"
#include "platform/data/WorkerGate.h"
#include "platform/log/Logger.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A value goes into braces when ODBC's name=value;... syntax would otherwise read it differently.
QString quoteValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    const bool needsBraces =
        std::any_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); }) ||
        (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    // Only the closing brace is doubled, since it alone would end the quoted value: a;b}c becomes
    // {a;b}}c}.
    QString doubled = value;
    doubled.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + doubled + QLatin1Char('}');
}

// An empty value adds no pair, so the driver sees the key as not given rather than as given and
// empty.
void addPair(QStringList &pairs, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        pairs << key + QLatin1Char('=') + quoteValue(value);
}

// The product name the driver reports for its data source (SQL_DBMS_NAME); empty when it does not.
QString DbmsName(SQLHDBC connection)
{
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    // The length comes back in bytes. The cap of 127 matters when the driver cut a longer name to
    // fit: it then reports the full length, which would run past the buffer.
    return OdbcText(name, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127));
}

// A text answer of SQLGetInfo, whole however long (a path, a server address); empty when the
// driver has none.
QString InfoText(SQLHDBC connection, SQLUSMALLINT type)
{
    std::vector<SQLWCHAR> text(256);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SQLSMALLINT length = 0; // in bytes, without the terminator
        // The buffer size is passed as a signed 16-bit byte count, so it is capped at 32766, the
        // largest even number that fits.
        const auto bytes = static_cast<SQLSMALLINT>(std::min<size_t>(text.size() * sizeof(SQLWCHAR), 32766));
        const SQLRETURN result = SQLGetInfoW(connection, type, text.data(), bytes, &length);
        if (!SQL_SUCCEEDED(result))
            return {};
        const auto characters = static_cast<size_t>(length) / sizeof(SQLWCHAR);
        // Equal is already too long, because the terminator needs a place: of 256 units, an answer
        // of 255 characters fits, while one of 256 is asked for again with 257.
        if (characters < text.size())
            return OdbcText(text.data(), static_cast<qsizetype>(characters));
        text.assign(characters + 1, 0); // truncated: once more with room for all of it
    }
    return OdbcText(text.data(), static_cast<qsizetype>(text.size() - 1));
}

// A name as a search pattern that matches it alone, as far as the driver's escape allows (the
// catalogue reader drops the rows of other names that an unescaped "_" lets through).
QString EscapePattern(const QString &name, const QString &escape)
{
    if (escape.isEmpty())
        return name;
    QString pattern;
    pattern.reserve(name.size() + 4);
    // With "\" as the escape, my_tab becomes my\_tab. The escape character itself is escaped as
    // well, or a name containing it would change the meaning of the character after it.
    for (const QChar c : name) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || QStringView(escape) == QStringView(&c, 1))
            pattern += escape;
        pattern += c;
    }
    return pattern;
}

// A catalogue function's text argument: null for a null or empty text (any, or none), else the
// text; the QString must outlive the call.
SQLWCHAR *Argument(const QString &text)
{
    return text.isEmpty() ? nullptr : OdbcWide(text);
}

SQLSMALLINT ArgumentLength(const QString &text)
{
    return text.isEmpty() ? 0 : static_cast<SQLSMALLINT>(text.size());
}

} // namespace

// The Session exists from construction on, so timeouts can be set and the state asked for before
// the first open.
OdbcBackend::OdbcBackend(QString driverId, QString odbcDriverName)
    : m_driverId(std::move(driverId))
    , m_odbcDriverName(std::move(odbcDriverName))
    , m_session(std::make_shared<Session>())
{
}

OdbcBackend::~OdbcBackend()
{
    close();
}

// Builds the key=value text for SQLDriverConnect; the key names depend on the driver identifier.
// For MSSQL with driver D, server s, database b and OSAuthent=Yes the result is
// DRIVER={D};SERVER=s;DATABASE=b;Trusted_Connection=Yes. The result can contain the password, so
// the caller has to wipe it and mask it before logging.
QString OdbcBackend::connectionString(const QString &driverId, const QString &odbcDriverName,
                                      const ConnectionParameters &parameters, const QString &driverLibrary)
{
    auto value = [&parameters](const char *name) { return parameters.value(QString::fromLatin1(name)); };
    QStringList pairs;
    QString database = value("Database");
    // Without a driver name, Database is not a database but the name of a data source, which
    // itself determines the driver.
    const bool useDsn = odbcDriverName.isEmpty() && !database.isEmpty();
    if (useDsn) {
        addPair(pairs, QStringLiteral("DSN"), database);
        // Used up as the DSN; left in place it would be sent a second time as the database name in
        // the ASA and MSSQL branches.
        database.clear();
    } else if (!odbcDriverName.isEmpty()) {
        // Driver names hold blanks as a rule; braces are the usual form for them.
        QString name = driverLibrary.isEmpty() ? odbcDriverName : driverLibrary;
        name.replace(QLatin1Char('}'), QLatin1String("}}"));
        pairs << QStringLiteral("DRIVER={") + name + QLatin1Char('}');
        // DRIVER holds the library's path in this case, so the driver's name travels separately.
        if (!driverLibrary.isEmpty())
            addPair(pairs, QStringLiteral("DriverName"), odbcDriverName);
    }

    if (driverId == QLatin1String("ASA")) {
        addPair(pairs, QStringLiteral("UID"), value("User_Name"));
        addPair(pairs, QStringLiteral("PWD"), value("Password"));
        addPair(pairs, QStringLiteral("ENG"), value("Server"));
        addPair(pairs, QStringLiteral("DBN"), database);
        addPair(pairs, QStringLiteral("DBF"), value("DatabaseFile"));
    } else if (driverId == QLatin1String("MSSQL")) {
        addPair(pairs, QStringLiteral("SERVER"), value("Server"));
        addPair(pairs, QStringLiteral("DATABASE"), database);
        // With operating-system login the user name and password are left out even when the
        // parameters hold them.
        if (value("OSAuthent").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0) {
            pairs << QStringLiteral("Trusted_Connection=Yes");
        } else {
            addPair(pairs, QStringLiteral("UID"), value("User_Name"));
            addPair(pairs, QStringLiteral("PWD"), value("Password"));
        }
    } else {
        // With a DSN, neither a database nor DatabaseFile is sent; without one, the file stands in
        // for a missing database name.
        if (!useDsn)
            addPair(pairs, QStringLiteral("DATABASE"), database.isEmpty() ? value("DatabaseFile") : database);
        addPair(pairs, QStringLiteral("SERVER"), value("Server"));
        addPair(pairs, QStringLiteral("UID"), value("User_Name"));
        addPair(pairs, QStringLiteral("PWD"), value("Password"));
    }

    // Already in connection-string form; only separators at its ends are dropped, so that the
    // result has no empty pairs.
    QString advanced = value("ODBCAdvanced").trimmed();
    while (advanced.startsWith(QLatin1Char(';')))
        advanced.remove(0, 1);
    while (advanced.endsWith(QLatin1Char(';')))
        advanced.chop(1);
    // Added without quoting, since it may hold several pairs; braces around it would turn them
    // into one value.
    if (!advanced.isEmpty())
        pairs << advanced;
    return pairs.join(QLatin1Char(';'));
}

QStringList OdbcBackend::streamingAttributes(const ConnectionParameters &parameters,
                                             const QString &standinLibrary) const
{
    if (!standinLibrary.isEmpty())
        return {};
    const QString advanced = parameters.value(QStringLiteral("ODBCAdvanced"));
    QString dsn;
    QString driverName = m_odbcDriverName;
    QString library;
    try {
        if (driverName.isEmpty()) {
            dsn = parameters.value(QStringLiteral("Database"));
            if (dsn.isEmpty())
                return {};
            // The data source names its driver, or the driver's library itself.
            driverName = OdbcDataSources::value(dsn, QStringLiteral("Driver"));
            if (driverName.isEmpty())
                driverName = OdbcDataSources::dataSourceDriver(dsn);
            // A slash marks a library path. As library is still empty here, the swap moves the
            // path over and leaves the name empty, and the lookup below is skipped.
            if (driverName.contains(QLatin1Char('/')))
                std::swap(driverName, library);
        }
        if (library.isEmpty() && !driverName.isEmpty())
            library = OdbcDataSources::driverLibrary(driverName);
    } catch (const Exception &e) {
        // The attributes are an addition to a connection string that is complete without them, so
        // a failure here is logged and does not stop the open.
        Log().exception(e);
        return {};
    }
    // What the user set in ODBC Advanced or in the data source stays as it is.
    return OdbcStreaming::MissingAttributes(
        OdbcStreaming::Recognise(driverName, library), [&](const QString &key) {
            return OdbcStreaming::Sets(advanced, key) ||
                   (!dsn.isEmpty() && !OdbcDataSources::value(dsn, key).isEmpty());
        });
}

// Returns the first refused keyword in upper case, or an empty string. A keyword counts only at
// the start or after a semicolon or brace, with blanks allowed around it: "x=1; driver =y" gives
// DRIVER, "MYDRIVER=y" gives nothing. Since an opening brace counts too, the keyword is also
// refused at the start of a braced value.
QString OdbcBackend::refusedAttribute(const QString &advanced)
{
    // DRIVER names a library that the driver manager loads (running its constructors) in place of
    // the chosen driver; FILEDSN reads such a choice from a file and SAVEFILE writes one.
    static const QRegularExpression refused(QStringLiteral(R"((?:^|[;{}])\s*(DRIVER|FILEDSN|SAVEFILE)\s*=)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = refused.match(advanced);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

void OdbcBackend::open(const ConnectionParameters &parameters)
{
    // The old connection goes first, before any check, so after a failed open the backend is
    // closed and not still on the previous source.
    close();
    const QString refused = refusedAttribute(parameters.value(QStringLiteral("ODBCAdvanced")));
    if (!refused.isEmpty())
        throw DataError(
            QStringLiteral("ODBC Advanced: %1= is not accepted. Choose the driver in \"ODBC Driver:\", "
                           "or name a data source with DSN=.")
                .arg(refused));
    QString library;
    if (StandinOdbcDrivers::names().contains(m_odbcDriverName)) {
        QStringList installed;
        try {
            installed = OdbcDataSources::installedDrivers();
        } catch (const Exception &e) {
            Log().exception(e);
        }
        library = StandinOdbcDrivers::libraryFor(m_odbcDriverName, installed);
    }
    QString text = connectionString(m_driverId, m_odbcDriverName, parameters, library);
    // It holds the password in the clear; the driver has taken its copy once connected.
    const auto wipeText = qScopeGuard([&text] { WipeSecret(text); });
    const QStringList streaming = streamingAttributes(parameters, library);
    if (!streaming.isEmpty())
        text += QLatin1Char(';') + streaming.join(QLatin1Char(';'));
    Log().note(QStringLiteral("ODBC connect (%1): %2%3")
                   .arg(m_driverId, Logger::maskSecrets(text),
                        streaming.isEmpty() ? QString()
                                            : QStringLiteral(" (added for rows as they come: %1)")
                                                  .arg(streaming.join(QLatin1Char(';')))));

    SQLHANDLE rawEnvironment = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnvironment);
    // There is no handle yet to read diagnostics from, so the message has only the return code.
    if (!SQL_SUCCEEDED(result))
        throw DataError(
            QStringLiteral("The ODBC driver manager could not allocate an environment (return code %1).")
                .arg(result));
    OdbcEnvironmentHandle environment(rawEnvironment);
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment; without it the next allocation fails.
    result = SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                           reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_ENV, environment.get()), "SQLSetEnvAttr", result);

    SQLHANDLE rawConnection = SQL_NULL_HANDLE;
    result = SQLAllocHandle(SQL_HANDLE_DBC, environment.get(), &rawConnection);
    // A failed allocation leaves its diagnostics on the parent handle, here the environment.
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_ENV, environment.get()), "SQLAllocHandle", result);
    // Declared after the environment and so destroyed before it when an exception leaves this
    // method; ODBC does not free an environment that still has connections.
    OdbcConnectionHandle connection(rawConnection);

    // This has to be set before connecting, as it limits the connect call itself. Zero leaves the
    // driver's own default.
    if (m_loginTimeoutSeconds > 0) {
        // A driver that does not know the attribute still connects; the caller's own limit holds.
        result = SQLSetConnectAttr(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_loginTimeoutSeconds)),
                                   SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(result))
            Log().note(QStringLiteral("ODBC: the driver takes no login time limit: %1")
                           .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                              "SQLSetConnectAttr", result)
                                    .message()));
    }

    // A failed open is a plain error even when its SQLSTATE is of class 08 ("client unable to
    // establish connection"): nothing was lost.
    result = WaitForDataSource([&] {
        // With SQL_DRIVER_NOPROMPT the driver reports missing details as an error and opens no
        // dialogue, so no window handle is needed.
        return SQLDriverConnectW(connection.get(), nullptr, OdbcWide(text),
                                 static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT);
    });
    if (!SQL_SUCCEEDED(result))
        throw MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()), "SQLDriverConnect",
                            result);

    // Switching autocommit off is also the test for transactions, with three outcomes. Normally it
    // stays off: manualCommit true, autocommitOn false. For a source that calls itself SQLite it
    // is switched back on: both true. If the driver refuses, manualCommit is false and the
    // connection is used all the same.
    bool manualCommit = true;
    bool autocommitOn = false;
    const bool lazyAutocommit = DbmsName(connection.get()).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    result = SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(result)) {
        if (lazyAutocommit) {
            // It can go off: back on until something changes (see Session::lazyAutocommit).
            result = SQLSetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
            // If switching back on fails, autocommit is still off, and the flag says so.
            autocommitOn = SQL_SUCCEEDED(result);
        }
    } else {
        // A driver without transactions still reads and writes; each statement then commits itself.
        manualCommit = false;
        Log().note(QStringLiteral("ODBC: the driver keeps autocommit on: %1")
                       .arg(MakeOdbcError(ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection.get()),
                                          "SQLSetConnectAttr", result)
                                .message()));
    }

    // A bit mask of the liberties the driver allows with SQLGetData, such as the order in which
    // columns are read. Zero, when it gives no answer, assumes none of them.
    SQLUINTEGER getDataExtensions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection.get(), SQL_GETDATA_EXTENSIONS, &getDataExtensions,
                                  sizeof getDataExtensions, nullptr)))
        getDataExtensions = 0;

    // Everything is stored in one go under the mutex that cancel takes as well. Steps that can
    // fail belong above this point, where an exception still leaves the Session without the new
    // handles.
    const std::lock_guard lock(m_session->mutex);
    m_session->getDataExtensions = getDataExtensions;
    m_session->environment = std::move(environment);
    m_session->connection = std::move(connection);
    m_session->manualCommit = manualCommit;
    m_session->lazyAutocommit = lazyAutocommit;
    m_session->autocommitOn = autocommitOn;
    m_session->inTransaction = false;
}

void OdbcBackend::close() noexcept
{
    // Disconnects the Session itself; dropping the pointer would not do, because statements
    // created earlier may still share it.
    m_session->disconnect();
}

bool OdbcBackend::isOpen() const
{
    return m_session->isConnected();
}

// Returns normally when the data source answers the query, even with an error: a database that
// insists on a FROM clause refuses SELECT 1 and proves by this that it is reachable. A lost
// connection and a cancelled call are thrown.
void OdbcBackend::ping()
{
    m_session->requireConnected();
    // 08S01 is the ODBC state for a failed communication link, so callers see the same state as
    // when a driver reports the loss.
    if (m_session->connectionDead())
        throw DataError(QStringLiteral("The connection to the data source has been lost."),
                        QStringLiteral("08S01"), 0, DataError::Kind::Lost);

    SQLHANDLE rawStatement = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, m_session->connection.get(), &rawStatement);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLAllocHandle", result);
    const OdbcStatementHandle statement(rawStatement);
    const QString sql = QStringLiteral("SELECT 1");
    // Declared after the statement, so it is destroyed first, while the handle it refers to still
    // exists.
    const RunningCall call(*m_session, statement.get());
    result = WaitForDataSource(
        [&] { return SQLExecDirectW(statement.get(), OdbcWide(sql), static_cast<SQLINTEGER>(sql.size())); });
    if (!SQL_SUCCEEDED(result)) {
        const QList<OdbcDiagnostic> records = ReadOdbcDiagnostics(SQL_HANDLE_STMT, statement.get());
        // Whether a cancel was requested goes into the classification, and the kind decides what
        // follows: only Lost and Cancelled leave as exceptions.
        const DataError::Kind kind = m_session->classify(records, call.cancelRequested());
        DataError error = MakeOdbcError(records, "SQLExecDirect", result, kind);
        if (kind == DataError::Kind::Lost || kind == DataError::Kind::Cancelled)
            throw error;
        // The server answered, if only to refuse the statement: the connection is there.
        Log().note(
            QStringLiteral("ODBC ping: the data source answered with an error: %1").arg(error.message()));
        return;
    }
    // The row is not fetched; closing the cursor discards it.
    SQLFreeStmt(statement.get(), SQL_CLOSE);
}

// Prepares the SQL on a new handle and passes that handle, the shared Session and the statement's
// kind to the returned object. The SQL is not executed here.
std::unique_ptr<StatementBackend> OdbcBackend::prepare(const QString &sql)
{
    m_session->requireConnected();
    SQLHANDLE rawStatement = SQL_NULL_HANDLE;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, m_session->connection.get(), &rawStatement);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLAllocHandle", result);
    OdbcStatementHandle handle(rawStatement);
    {
        // The inner block ends this object before the handle is moved into the statement below.
        const RunningCall call(*m_session, handle.get());
        // The length counts characters, not bytes as in SQLGetInfoW.
        result = WaitForDataSource(
            [&] { return SQLPrepareW(handle.get(), OdbcWide(sql), static_cast<SQLINTEGER>(sql.size())); });
        if (!SQL_SUCCEEDED(result))
            m_session->fail(SQL_HANDLE_STMT, handle.get(), "SQLPrepare", result, call.cancelRequested());
    }
    return MakeOdbcStatement(m_session, std::move(handle), ClassifyStatement(sql));
}

// Chooses the ODBC catalogue function for the request and packs it as a callable that takes the
// statement handle. The function is not called here; its name goes along with it in the OdbcCall.
std::unique_ptr<StatementBackend> OdbcBackend::catalogue(const CatalogueRequest &request)
{
    m_session->requireConnected();
    SQLHDBC connection = m_session->connection.get();
    SQLHANDLE rawStatement = SQL_NULL_HANDLE;
    const SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, connection, &rawStatement);
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, connection, "SQLAllocHandle", result);
    OdbcStatementHandle handle(rawStatement);

    OdbcCall call;
    switch (request.kind) {
    case CatalogueRequest::Kind::Tables:
        call.name = "SQLTables";
        // Null arguments set no filter, so tables of every schema and type are asked for.
        call.run = [](SQLHSTMT statement) {
            return SQLTablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        };
        break;
    case CatalogueRequest::Kind::Columns: {
        // Schema and table are patterns here; the catalog is not.
        const QString escape = InfoText(connection, SQL_SEARCH_PATTERN_ESCAPE);
        call.name = "SQLColumns";
        // The lambda owns copies of the strings because it outlives this method, and Argument
        // hands the driver pointers into them. The escaping is done now, while the connection's
        // escape character is at hand.
        call.run = [catalog = request.catalog, schema = EscapePattern(request.schema, escape),
                    table = EscapePattern(request.table, escape)](SQLHSTMT statement) {
            return SQLColumnsW(statement, Argument(catalog), ArgumentLength(catalog), Argument(schema),
                               ArgumentLength(schema), Argument(table), ArgumentLength(table), nullptr, 0);
        };
        break;
    }
    case CatalogueRequest::Kind::AllColumns:
        // Null patterns match every schema, table and column.
        call.name = "SQLColumns";
        call.run = [](SQLHSTMT statement) {
            return SQLColumnsW(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
        };
        break;
    case CatalogueRequest::Kind::PrimaryKeys:
        call.name = "SQLPrimaryKeys";
        // SQLPrimaryKeys takes plain names, not patterns. Escaping them as above would make it
        // look for a table really called my\_tab.
        call.run = [catalog = request.catalog, schema = request.schema, table = request.table](SQLHSTMT statement) {
            return SQLPrimaryKeysW(statement, Argument(catalog), ArgumentLength(catalog), Argument(schema),
                                   ArgumentLength(schema), Argument(table), ArgumentLength(table));
        };
        break;
    }
    // There is no SQL text to classify here, so the kind is given directly.
    return MakeOdbcStatement(m_session, std::move(handle), StatementKind::Read, std::move(call));
}

// Asks the driver how identifiers are quoted and how their case is stored, for code that has to
// write names into SQL.
IdentifierStyle OdbcBackend::identifierStyle()
{
    m_session->requireConnected();
    SQLHDBC connection = m_session->connection.get();
    IdentifierStyle style;
    const QString quote = InfoText(connection, SQL_IDENTIFIER_QUOTE_CHAR);
    // A blank answer means the source does not quote identifiers.
    style.quote = quote.trimmed().isEmpty() ? QChar() : quote.at(0);
    SQLUSMALLINT folding = SQL_IC_MIXED;
    // If the driver does not answer, style keeps the folding it was constructed with.
    if (SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_IDENTIFIER_CASE, &folding, sizeof folding, nullptr))) {
        switch (folding) {
        case SQL_IC_LOWER:
            style.folding = IdentifierStyle::Folding::Lower;
            break;
        case SQL_IC_UPPER:
            style.folding = IdentifierStyle::Folding::Upper;
            break;
        // Names differ by case here, so they have to be written exactly as stored.
        case SQL_IC_SENSITIVE:
            style.folding = IdentifierStyle::Folding::Exact;
            break;
        // SQL_IC_MIXED arrives here: names keep the case they were created with but are matched
        // without regard to it.
        default:
            style.folding = IdentifierStyle::Folding::None;
            break;
        }
    }
    return style;
}

// Details the driver does not supply stay empty, and readOnly is true only for an answer of "Y";
// no answer counts as writable.
SourceInfo OdbcBackend::sourceInfo()
{
    m_session->requireConnected();
    SQLHDBC connection = m_session->connection.get();
    SourceInfo info;
    info.product = DbmsName(connection);
    info.database = InfoText(connection, SQL_DATABASE_NAME);
    info.server = InfoText(connection, SQL_SERVER_NAME);
    info.user = InfoText(connection, SQL_USER_NAME);
    info.readOnly =
        InfoText(connection, SQL_DATA_SOURCE_READ_ONLY).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    return info;
}

// Intended for a different thread than the one waiting in the call, which SQLCancel permits; it
// does nothing when no statement is running. Code that changes running has to take the same mutex,
// or the handle could be freed between the test and SQLCancel.
void OdbcBackend::cancel() noexcept
{
    const std::lock_guard lock(m_session->mutex);
    if (!m_session->running)
        return;
    // Set before SQLCancel, so that the interrupted call already finds the flag when it returns
    // and can tell a cancel from another failure.
    m_session->cancelRequested = true;
    SQLCancel(m_session->running);
}

void OdbcBackend::setLoginTimeout(int milliseconds)
{
    // Rounded up to whole seconds, as ODBC counts them: 1500 ms gives 2499 / 1000 = 2, and 1 ms
    // gives 1. Rounding down would turn short limits into 0, which means no limit. The value is
    // used at the next open.
    m_loginTimeoutSeconds = milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000;
}

void OdbcBackend::setQueryTimeout(int milliseconds)
{
    // Rounded up in the same way, 2500 ms to 3 seconds, but kept in the Session, which the
    // statements share with this object.
    m_session->timeoutSeconds = milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000;
}

bool OdbcBackend::inTransaction() const
{
    // The Session's own record, not a question to the driver; open and a successful commit or
    // rollback clear it.
    return m_session->inTransaction;
}

void OdbcBackend::commit()
{
    endTransaction(true);
}

void OdbcBackend::rollback()
{
    endTransaction(false);
}

void OdbcBackend::endTransaction(bool commit)
{
    m_session->requireConnected();
    // Given the connection handle, SQLEndTran ends the work of all statements on this connection,
    // not only the latest.
    const SQLRETURN result = WaitForDataSource([&] {
        return SQLEndTran(SQL_HANDLE_DBC, m_session->connection.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
    });
    if (!SQL_SUCCEEDED(result))
        m_session->fail(SQL_HANDLE_DBC, m_session->connection.get(), "SQLEndTran", result);
    // Cleared only once the driver has confirmed the end, and before endOfTransaction, which thus
    // finds the Session outside a transaction.
    m_session->inTransaction = false;
    m_session->endOfTransaction();
}

/*
 * Runs a client's SQL on one SQLite connection while answering as the chosen server dialect.
 * execute() splits a batch and runs its first statement; fetch() takes rows from it and
 * nextResult() moves on to the following one. Each statement goes through runNext() for
 * translation, runCommand() for dispatch, and runSql() when SQLite itself must do the work. A
 * Request object sets the cancel flag and deadline that the SQLite callbacks read, and fail()
 * turns what they recorded into the error thrown. Cursors, the transaction and temporary options
 * belong to the session and end with it.
 */
#include "standin/Session.h"

#include "standin/CatalogueViews.h"
#include "standin/DatabaseBackup.h"
#include "standin/DatabaseCreator.h"
#include "standin/SessionRegistry.h"
#include "standin/SqlFunctions.h"
#include "standin/SqliteQuery.h"
#include "standin/SqliteValues.h"
#include "standin/TextUtilities.h"

#include <sqlite3.h>

#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace standin {

namespace {

// The steady clock is not moved by changes to the system time, so a deadline neither fires early
// nor slips. The unit, nanoseconds, must match the one Request uses for m_deadline.
std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Goes by the effective user id. An id without a passwd entry still gets a name, such as
// "user1000", so a trusted login has a name to show.
std::string operatingSystemUser()
{
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return entry->pw_name;
    return "user" + std::to_string(::geteuid());
}

// A time_t counts whole seconds, so the milliseconds are the fixed text ".000". The result has 23
// characters and fits the buffer.
std::string timeText(std::time_t time)
{
    tm local{};
    localtime_r(&time, &local);
    char buffer[32];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S.000", &local));
}

// Judges by the first word alone, which must stand at the very start of the text. Eight characters
// are enough for the longest word tested, "REPLACE". runSql() reports a row count only when this
// returns true.
bool changesRows(const std::string &sql)
{
    const std::string start = upper(sql.substr(0, 8));
    return start.rfind("INSERT", 0) == 0 || start.rfind("UPDATE", 0) == 0 || start.rfind("DELETE", 0) == 0 ||
           start.rfind("REPLACE", 0) == 0;
}

// The last place connectionProperty() looks for an option. It searches with a lower-case name, so
// the keys here must be lower case too.
const std::map<std::string, std::string> &optionDefaults()
{
    static const std::map<std::string, std::string> defaults = {
        {"date_format", "YYYY-MM-DD"},
        {"time_format", "HH:NN:SS.SSS"},
        {"timestamp_format", "YYYY-MM-DD HH:NN:SS.SSS"},
        {"date_order", "YMD"},
        {"max_statement_count", "50"},
        {"max_cursor_count", "50"},
        {"isolation_level", "0"},
        {"blocking", "On"},
        {"chained", "On"},
        {"quoted_identifier", "On"},
    };
    return defaults;
}

} // namespace

// Marks the time of one request from the client: clears an earlier cancel, arms the time limit
// and notes the request for sa_conn_info.
class Session::Request
{
public:
    Request(Session &session, int timeoutSeconds, const char *type)
        : m_session(session)
    {
        // Everything left by the previous request is cleared before the new one runs: a cancel
        // that arrived between two requests must not stop the next, and an old function error must
        // not be reported for it.
        session.m_cancelRequested = false;
        session.m_interruption = Interruption::None;
        session.m_functionError.reset();
        // Zero means no limit, which a timeout of zero or less also gives. The cast comes before
        // the multiplication because 5 seconds are 5000000000 nanoseconds, more than a 32-bit int
        // holds.
        session.m_deadline = timeoutSeconds > 0 ? steadyNow() + std::int64_t(timeoutSeconds) * 1000000000 : 0;
        if (session.m_settings.registry)
            session.m_settings.registry->noteRequest(session.m_facts.connectionNumber, type);
    }
    // Without this, a deadline that has passed would make progress() interrupt later work that
    // runs outside a Request, such as the COMMIT of endTransaction().
    ~Request() { m_session.m_deadline = 0; }
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

private:
    Session &m_session;
};

// Opens the database, prepares its metadata, logs the user in and only then joins the registry, so
// a failed login never appears among the connections. The SQLite callbacks hold a pointer to this
// object, which must therefore stay at its address while the handle is open.
Session::Session(SessionSettings settings)
    : m_settings(std::move(settings))
{
    const bool anywhere = m_settings.personality.dialect == Dialect::SqlAnywhere;
    m_facts.personality = m_settings.personality;
    m_facts.serverName = m_settings.serverName;
    m_facts.networkServer = m_settings.networkServer;

    // The utility database has no file: each session on it gets a private database in memory,
    // which vanishes when the handle closes.
    std::string path = ":memory:";
    if (!m_settings.utilityDatabase) {
        std::error_code error;
        path = std::filesystem::absolute(m_settings.databaseFile, error).lexically_normal().string();
        // Tested before SQLite opens anything, so that a missing file is reported with the
        // dialect's own code and text instead of SQLite's.
        if (m_settings.databaseFile.empty() || !std::filesystem::is_regular_file(path, error))
            throw anywhere
                ? StandinError("08001", -83, "Specified database not found: " + m_settings.databaseFile)
                : StandinError("08004", 4060,
                               "Cannot open database \"" + m_settings.databaseName +
                                   "\" requested by the login. The login failed.");
    }
    m_facts.databaseFile = m_settings.utilityDatabase ? std::string() : path;
    // Without a given name the file's stem serves: "/data/sales.db" is called "sales".
    m_facts.databaseName = !m_settings.databaseName.empty() ? m_settings.databaseName
                                                            : std::filesystem::path(path).stem().string();

    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. FULLMUTEX
    // makes SQLite serialise its calls on this handle.
    int result = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    try {
        if (result != SQLITE_OK)
            throw SqliteQuery::error(m_db, result, m_settings.personality.dialect);
        sqlite3_extended_result_codes(m_db, 1);
        // With this setting off, a double-quoted name that matches no column in a query or data
        // change is an error; SQLite would otherwise read it as a string literal.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_busy_handler(m_db, &Session::busy, this);
        // SQLite calls progress() about once per 1000 steps of its virtual machine, which bounds
        // how soon a running statement notices a deadline.
        sqlite3_progress_handler(m_db, 1000, &Session::progress, this);
        m_metadata = std::make_unique<DatabaseMetadata>(m_db);
        if (m_settings.utilityDatabase)
            m_metadata->ensure("dba", m_settings.utilityPassword);
        else
            m_metadata->ensure("dba", "sql"); // an SQLite file opened for the first time

        // A trusted session skips the password check and takes the operating system's user with
        // full authority. For the others authenticate() needs the metadata, so ensure() must come
        // first.
        if (m_settings.trusted) {
            m_user.name = operatingSystemUser();
            m_user.dba = m_user.resource = true;
        } else {
            m_user = m_metadata->authenticate(m_settings.user, m_settings.password);
        }
        m_facts.userName = m_user.name;
        SqlFunctions::install(m_db, *this);
        CatalogueViews::install(m_db);
    } catch (const StandinError &error) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be closed here. SQLite wants that even after a failed open.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        // Gives a refused login the wording of this dialect; other errors pass on unchanged.
        if (!anywhere && error.sqlState() == "28000")
            throw StandinError("28000", 18456, "Login failed for user '" + m_settings.user + "'.");
        throw;
    }

    // The number the registry hands out identifies this session in noteRequest(), in sa_conn_info
    // and at removal. Without a registry connectionNumber keeps its initial value.
    if (m_settings.registry) {
        SessionRegistry::Entry entry;
        entry.name = m_settings.connectionName;
        entry.user = m_user.name;
        entry.database = m_facts.databaseName;
        entry.commLink = m_settings.commLink;
        entry.nodeAddress = m_settings.nodeAddress;
        entry.requestType = "CONNECT";
        m_facts.connectionNumber = m_settings.registry->add(entry);
    }
}

// Statements are finalised first, because sqlite3_close_v2 keeps the connection alive until its
// last statement is gone. A transaction still open is rolled back: work the client did not commit
// is lost.
Session::~Session()
{
    for (auto &[number, cursor] : m_cursors)
        finalize(cursor);
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    if (m_settings.registry)
        m_settings.registry->remove(m_facts.connectionNumber);
}

// Called by SQLite in the middle of a statement; a non-zero return makes it stop with
// SQLITE_INTERRUPT. The reason is stored in m_interruption because that code alone does not tell a
// cancel from a timeout. fail() reads it.
int Session::progress(void *data)
{
    auto *session = static_cast<Session *>(data);
    if (session->m_cancelRequested) {
        session->m_interruption = Interruption::Cancelled;
        return 1;
    }
    const std::int64_t deadline = session->m_deadline;
    if (deadline != 0 && steadyNow() > deadline) {
        session->m_interruption = Interruption::TimedOut;
        return 1;
    }
    return 0;
}

// Called by SQLite while another connection holds a lock. Returning 1 tries again and 0 gives up,
// and then the statement usually fails with SQLITE_BUSY. Attempts count from 0, so 501 sleeps of
// 10 ms allow about five seconds, or less when the deadline comes first.
int Session::busy(void *data, int attempts)
{
    auto *session = static_cast<Session *>(data);
    if (session->m_cancelRequested || attempts > 500)
        return 0;
    const std::int64_t deadline = session->m_deadline;
    if (deadline != 0 && steadyNow() > deadline)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

void Session::cancel() noexcept
{
    // Both steps are needed: the interrupt stops a statement that is executing, while the flag
    // ends a wait for a lock in busy(). The flag goes up first, so the callbacks see it from then
    // on.
    m_cancelRequested = true;
    if (m_db)
        sqlite3_interrupt(m_db);
}

// Never returns: each path throws. An interruption comes first, then an error kept in
// m_functionError, then SQLite's own error for the code. Callers must finalise their statement
// beforehand, since nothing after the call runs.
void Session::fail(int resultCode)
{
    // Extended result codes carry the primary code in the low byte, so the mask catches each
    // variant of an interrupt. An interrupt without a recorded timeout counts as a cancel, as when
    // cancel() stops the statement before progress() is called.
    if ((resultCode & 0xFF) == SQLITE_INTERRUPT || m_interruption != Interruption::None) {
        const Interruption reason = m_interruption;
        if (reason == Interruption::TimedOut)
            throw StandinError::timedOut();
        throw StandinError::cancelled();
    }
    if (m_functionError) {
        StandinError error = *m_functionError;
        m_functionError.reset();
        throw error;
    }
    throw SqliteQuery::error(m_db, resultCode, m_settings.personality.dialect);
}

// SQLite turns its autocommit flag off at BEGIN and on again when the transaction ends. Asking it,
// instead of keeping a flag here, stays right even when an error makes SQLite roll back by itself.
bool Session::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

// In manual mode a transaction starts with the first statement that needs one, not when autocommit
// is switched off. One already open is continued, since SQLite refuses a nested BEGIN.
void Session::beginIfManual()
{
    if (!m_autocommit && !inTransaction()) {
        const int result = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            fail(result);
    }
}

void Session::commitOpenTransaction()
{
    if (inTransaction()) {
        const int result = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            fail(result);
    }
}

void Session::requireDba(const std::string &what) const
{
    if (m_settings.trusted)
        return;
    // Asks the metadata again and does not rely on m_user.dba from the login, so the decision
    // rests on the user's present entry. A user who is no longer found is refused.
    const auto user = m_metadata->user(m_user.name);
    if (!user || !user->dba)
        throw StandinError::permissionDenied("you do not have permission to " + what);
}

// Ends the current statement but keeps the cursor's place in the batch and its parameters, so
// nextResult() can go on. sqlite3_finalize does nothing on null, so a cursor without a statement
// may be passed.
void Session::finalize(Cursor &cursor) noexcept
{
    sqlite3_finalize(cursor.statement);
    cursor.statement = nullptr;
    cursor.rowPending = false;
    cursor.columns.clear();
}

void Session::closeCursor(std::uint32_t number) noexcept
{
    const auto it = m_cursors.find(number);
    if (it == m_cursors.end())
        return;
    finalize(it->second);
    m_cursors.erase(it);
}

// Replaces whatever the cursor number held before. The statements and parameters stay in m_cursors
// because later ones run only when nextResult() asks: of a batch of two, the first runs here and
// the second there.
ResultInfo Session::execute(std::uint32_t number, std::string_view sql, const std::vector<Value> &parameters,
                            int timeoutSeconds)
{
    closeCursor(number);
    const Request request(*this, timeoutSeconds, "EXECUTE");
    Cursor cursor;
    cursor.statements = DialectTranslator::splitStatements(sql, m_settings.personality.dialect);
    cursor.parameters = parameters;
    Cursor &stored = m_cursors[number] = std::move(cursor);
    try {
        if (stored.statements.empty())
            return {};
        return runNext(stored);
    } catch (...) {
        // No half-run cursor is left behind, so a fetch after the error gets "Cursor not open".
        closeCursor(number);
        throw;
    }
}

std::optional<ResultInfo> Session::nextResult(std::uint32_t number, int timeoutSeconds)
{
    const auto it = m_cursors.find(number);
    if (it == m_cursors.end())
        return std::nullopt;
    Cursor &cursor = it->second;
    // Rows of the current result that were not fetched are dropped here. Once the batch is used up
    // the cursor is erased as well, and further calls keep returning nothing.
    finalize(cursor);
    if (cursor.next >= cursor.statements.size()) {
        m_cursors.erase(it);
        return std::nullopt;
    }
    const Request request(*this, timeoutSeconds, "EXECUTE");
    try {
        return runNext(cursor);
    } catch (...) {
        closeCursor(number);
        throw;
    }
}

// Appends up to maxRows rows and returns false once the end was seen. Of three rows with maxRows
// 2, the first call adds two and returns true; the second adds one, meets the end and returns
// false. With exactly two rows the first call still returns true, and the next adds none and
// returns false.
bool Session::fetch(std::uint32_t number, std::size_t maxRows, int timeoutSeconds, std::vector<Row> &rows)
{
    const auto it = m_cursors.find(number);
    if (it == m_cursors.end())
        throw StandinError("24000", -180, "Cursor not open");
    Cursor &cursor = it->second;
    // No statement means a result already read to its end, an empty one, or a command without
    // rows. The cursor stays open for nextResult().
    if (!cursor.statement)
        return false;
    const Request request(*this, timeoutSeconds, "FETCH");
    const int columns = static_cast<int>(cursor.columns.size());
    for (std::size_t taken = 0; taken < maxRows; ++taken) {
        // runSql() has already stepped to the first row, so that row is read before stepping
        // again; otherwise it would be lost.
        if (!cursor.rowPending) {
            const int result = sqlite3_step(cursor.statement);
            if (result == SQLITE_DONE) {
                finalize(cursor);
                return false;
            }
            if (result != SQLITE_ROW) {
                finalize(cursor);
                fail(result);
            }
        }
        cursor.rowPending = false;
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(readValue(cursor.statement, column));
        rows.push_back(std::move(row));
    }
    return true;
}

ResultInfo Session::runNext(Cursor &cursor)
{
    // Advances before running, so the cursor already points at the following statement when this
    // one returns.
    const std::string &text = cursor.statements[cursor.next++];
    // The user names are read anew for each statement, so a user added by an earlier statement of
    // the same batch is known to the translator.
    std::vector<std::string> owners = {"dba", "sys", "dbo", "public"};
    for (const std::string &name : m_metadata->userNames())
        owners.push_back(name);
    const DialectTranslator translator(m_settings.personality.dialect, owners);
    const Command command = translator.translate(text);
    return runCommand(cursor, command);
}

// Carries out one translated statement. Commands the session handles itself return an empty
// ResultInfo; those that give rows go through runSql(), which leaves the statement in the cursor
// for fetch().
ResultInfo Session::runCommand(Cursor &cursor, const Command &command)
{
    using Kind = Command::Kind;
    if (command.kind != Kind::Sql && command.kind != Kind::Empty && command.kind != Kind::Ignored &&
        command.kind != Kind::Call && command.kind != Kind::Commit && command.kind != Kind::Rollback)
        commitOpenTransaction(); // the stand-in's own commands take effect at once
    switch (command.kind) {
    case Kind::Empty:
    case Kind::Ignored:
        return {};
    case Kind::Sql:
        // A schema change first commits what is open and then runs without BEGIN, so it takes
        // effect at once and a later rollback cannot undo it. Other SQL joins the manual
        // transaction, if that mode is on.
        if (command.schemaChange)
            commitOpenTransaction();
        else
            beginIfManual();
        return runSql(cursor, command.sql);
    case Kind::Commit:
    case Kind::Rollback:
        endTransaction(command.kind == Kind::Commit);
        return {};
    case Kind::SetOption: {
        // A temporary option lives in this session only and needs no authority. The lower-case key
        // is the form connectionProperty() looks up.
        if (command.temporary) {
            m_temporaryOptions[lower(command.name)] = command.value;
            return {};
        }
        std::string owner = command.owner.empty() ? m_user.name : command.owner;
        // Brings any spelling of the public owner to the one constant, so its options are stored
        // under a single name. Users may set their own options; another owner's, the public one
        // included, need DBA authority.
        if (iequals(owner, DatabaseMetadata::publicName))
            owner = DatabaseMetadata::publicName;
        if (!iequals(owner, m_user.name))
            requireDba("set options for " + owner);
        m_metadata->setOption(owner, command.name, command.value);
        return {};
    }
    case Kind::CreateDatabase: {
        requireDba("create a database");
        std::string path;
        if (m_settings.personality.dialect == Dialect::SqlServer) {
            if (m_settings.sqlServerFolder.empty())
                throw StandinError("42000", 1802, "CREATE DATABASE failed: no folder for database files");
            // The name becomes a file in the configured folder: "Sales" gives "sales.sqlite". In
            // the other dialect the command's value itself determines the path.
            path = (std::filesystem::path(m_settings.sqlServerFolder) / (lower(command.value) + ".sqlite"))
                       .string();
            DatabaseCreator::create(path, m_user.name, "");
        } else {
            path = DatabaseCreator::anywherePath(command.value);
            DatabaseCreator::create(path, command.dbaUser.value_or("dba"),
                                    command.dbaPassword.value_or("sql"));
        }
        if (onDatabaseCreated)
            onDatabaseCreated(path);
        return {};
    }
    case Kind::CreateEvent:
        requireDba("create an event");
        m_metadata->createEvent(command.name, command.value, m_user.id);
        return {};
    case Kind::DropEvent:
        requireDba("drop an event");
        m_metadata->dropEvent(command.name, command.ifExists);
        return {};
    case Kind::Backup:
        requireDba("back up the database");
        // databaseFile is empty only for the utility database, as the constructor leaves it.
        if (m_facts.databaseFile.empty())
            throw StandinError("HY000", -697, "Error during backup: the utility database has no file");
        if (!command.logOnly) // there is no transaction log: nothing to copy for LOG ONLY
            DatabaseBackup::copy(m_facts.databaseFile, command.value);
        return {};
    // A call does not commit the open transaction, unlike the commands below, so sa_conn_info can
    // still report it.
    case Kind::Call:
        if (iequals(command.name, "sa_conn_info"))
            return connectionInfo(cursor);
        throw m_settings.personality.dialect == Dialect::SqlAnywhere
            ? StandinError("42000", -265, "Procedure '" + command.name + "' not found")
            : StandinError("42000", 2812, "Could not find stored procedure '" + command.name + "'.");
    case Kind::GrantConnect:
        for (std::size_t i = 0; i < command.users.size(); ++i) {
            // Users may name themselves without DBA authority. Entry i of passwords belongs to
            // entry i of users, so the two lists must be equally long.
            if (!iequals(command.users[i], m_user.name))
                requireDba("grant connect");
            m_metadata->grantConnect(command.users[i], command.passwords[i]);
        }
        return {};
    case Kind::GrantAuthority:
    case Kind::RevokeAuthority:
        requireDba("change authorities");
        for (const std::string &user : command.users)
            for (const std::string &authority : command.authorities)
                m_metadata->setAuthority(user, authority, command.kind == Kind::GrantAuthority);
        return {};
    case Kind::RevokeConnect:
        requireDba("revoke connect");
        for (const std::string &user : command.users)
            m_metadata->dropUser(user);
        return {};
    }
    return {};
}

// Prepares, binds and takes the first step at once, so that errors and changes show up in
// execute() and not at the first fetch. A statement with columns stays open in the cursor; one
// without is run to its end and finalised here.
ResultInfo Session::runSql(Cursor &cursor, const std::string &sql)
{
    const char *tail = nullptr;
    int result =
        sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &cursor.statement, &tail);
    if (result != SQLITE_OK) {
        finalize(cursor);
        fail(result);
    }
    if (!cursor.statement) // only a comment
        return {};
    const int wanted = sqlite3_bind_parameter_count(cursor.statement);
    // The statements of a batch share one parameter list and take from it in turn. With three
    // values, a first statement with two markers uses indexes 0 and 1 and the next starts at 2.
    // Values left over are no error.
    if (cursor.parametersUsed + static_cast<std::size_t>(wanted) > cursor.parameters.size()) {
        finalize(cursor);
        throw StandinError("07002", -188, "Not enough values for host variables");
    }
    for (int i = 1; i <= wanted; ++i)
        bindValue(cursor.statement, i, cursor.parameters[cursor.parametersUsed++]);

    // This counter runs for the life of the connection and includes changes made by triggers, so
    // the statement's share is a difference: 120 before and 123 after give 3 rows.
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_db);
    result = sqlite3_step(cursor.statement);
    const int columns = sqlite3_column_count(cursor.statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        finalize(cursor);
        fail(result);
    }
    ResultInfo info;
    if (columns == 0) {
        while (result == SQLITE_ROW)
            result = sqlite3_step(cursor.statement);
        finalize(cursor);
        if (result != SQLITE_DONE)
            fail(result);
        // Statements that do not change rows, such as CREATE TABLE, report -1 instead of a count.
        info.rowsAffected = changesRows(sql) ? sqlite3_total_changes64(m_db) - changesBefore : -1;
        return info;
    }
    cursor.rowPending = result == SQLITE_ROW;
    for (int column = 0; column < columns; ++column) {
        const char *name = sqlite3_column_name(cursor.statement, column);
        const char *declared = sqlite3_column_decltype(cursor.statement, column);
        const std::string columnName = name ? name : "";
        // A plain table column has a declared type; an expression such as COUNT(*) has none and is
        // described by its value in the first row. Without a row there is no value to ask for, so
        // it counts as text.
        if (declared && *declared)
            info.columns.push_back(describeDeclared(columnName, declared));
        else
            info.columns.push_back(describeByValue(
                columnName, cursor.rowPending ? sqlite3_column_type(cursor.statement, column) : SQLITE_TEXT));
    }
    // fetch() takes its number of columns from this copy.
    cursor.columns = info.columns;
    if (!cursor.rowPending) {
        // An empty result keeps no statement (stepping it again would run it again): fetching
        // gives no rows.
        sqlite3_finalize(cursor.statement);
        cursor.statement = nullptr;
    }
    return info;
}

// Builds the answer as a temporary table and selects from it, so the client fetches it like any
// query and its columns have declared types. The table is private to this connection; it is
// created on the first call and emptied on later ones. Without a registry the result has no rows.
ResultInfo Session::connectionInfo(Cursor &cursor)
{
    SqliteQuery::execute(
        m_db, "CREATE TEMP TABLE IF NOT EXISTS standin_conn_info (Number INTEGER, Name VARCHAR(255), "
              "Userid VARCHAR(128), DBNumber INTEGER, LastReqTime VARCHAR(32), ReqType VARCHAR(32), "
              "CommLink VARCHAR(32), NodeAddr VARCHAR(255), Port INTEGER, ProcessTime INTEGER, "
              "LastIdle INTEGER, CurrTaskSw INTEGER, BlockedOn INTEGER, LockName BIGINT, "
              "UncmtOps INTEGER); DELETE FROM temp.standin_conn_info");
    if (m_settings.registry) {
        for (const SessionRegistry::Entry &entry : m_settings.registry->entries()) {
            SqliteQuery insert(
                m_db, "INSERT INTO temp.standin_conn_info VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, "
                      "0, ?)");
            // A session can see only its own transaction state, so UncmtOps is 0 for the others.
            const bool self = entry.number == m_facts.connectionNumber;
            insert.bind(1, std::int64_t(entry.number))
                .bind(2, entry.name)
                .bind(3, entry.user)
                .bind(4, std::int64_t(entry.databaseNumber))
                .bind(5, timeText(entry.lastRequest))
                .bind(6, entry.requestType)
                .bind(7, entry.commLink)
                .bind(8, entry.nodeAddress)
                .bind(9, std::int64_t(entry.commLink == "TCPIP" ? 2638 : 0))
                .bind(10, std::int64_t(std::difftime(std::time(nullptr), entry.lastRequest) * 1000))
                .bind(11, std::int64_t(self && inTransaction() ? 1 : 0))
                .run();
        }
    }
    return runSql(cursor,
                  "SELECT Number, Name, Userid, DBNumber, LastReqTime, ReqType, CommLink, NodeAddr, Port, "
                  "ProcessTime, LastIdle, CurrTaskSw, BlockedOn, LockName, UncmtOps "
                  "FROM temp.standin_conn_info ORDER BY Number");
}

// If the commit fails it throws before the mode changes, so the session stays in manual mode.
// Switching off opens nothing; the next SQL statement does that.
void Session::setAutocommit(bool on)
{
    if (on && inTransaction())
        commitOpenTransaction(); // ODBC: switching autocommit on commits
    m_autocommit = on;
}

// Serves both the link's call and COMMIT or ROLLBACK sent as SQL. With no transaction open it
// succeeds without doing anything, where SQLite would report an error.
void Session::endTransaction(bool commit)
{
    if (!inTransaction())
        return;
    const int result = sqlite3_exec(m_db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        fail(result);
}

void Session::ping()
{
    // No time limit applies, and the request is noted in the registry like the others.
    const Request request(*this, 0, "PING");
    (void)SqliteQuery::scalar(m_db, "SELECT 1");
}

// Looks up fixed properties first, then options from the narrowest scope outwards: temporary ones,
// those stored for the user, the defaults. A temporary "date_format" thus hides the stored one
// until the session ends. An unknown name gives null, not an error.
Value Session::connectionProperty(std::string_view name) const
{
    const std::string key = lower(name);
    if (key == "number")
        return Value::ofInteger(m_facts.connectionNumber);
    if (key == "name")
        return Value::ofText(m_settings.connectionName);
    if (key == "userid")
        return Value::ofText(m_facts.userName);
    if (key == "commlink")
        return Value::ofText(m_settings.commLink);
    if (key == "nodeaddress")
        return Value::ofText(m_settings.nodeAddress);
    if (key == "autocommit")
        return Value::ofText(m_autocommit ? "On" : "Off");
    if (const auto it = m_temporaryOptions.find(key); it != m_temporaryOptions.end())
        return Value::ofText(it->second);
    if (std::optional<std::string> stored = m_metadata->option(m_facts.userName, key))
        return Value::ofText(*stored);
    if (const auto it = optionDefaults().find(key); it != optionDefaults().end())
        return Value::ofText(it->second);
    return Value::null();
}

Value Session::serverProperty(std::string_view name) const
{
    const std::string key = lower(name);
    if (key == "isnetworkserver")
        return Value::ofText(m_facts.networkServer ? "Yes" : "No");
    if (key == "name" || key == "servername" || key == "machinename")
        return Value::ofText(m_facts.serverName);
    if (key == "productname")
        return Value::ofText(m_facts.personality.productName);
    if (key == "productversion")
        return Value::ofText(m_facts.personality.dialect == Dialect::SqlServer ? "11.0.2100.60"
                                                                               : m_facts.personality.version);
    if (key == "issingleuser")
        return Value::ofInteger(0);
    if (key == "edition")
        return Value::ofText("Stand-in");
    if (key == "platform")
        return Value::ofText("Linux");
    return Value::null();
}

Value Session::databaseProperty(std::string_view name) const
{
    const std::string key = lower(name);
    if (key == "file" || key == "filename")
        return Value::ofText(m_facts.databaseFile);
    if (key == "name" || key == "alias")
        return Value::ofText(m_facts.databaseName);
    if (key == "pagesize")
        return Value::ofInteger(std::stoll(SqliteQuery::scalar(m_db, "PRAGMA page_size").value_or("4096")));
    return Value::null();
}

// Takes the name without its "@@" prefix, which only the error message adds. Unlike the property
// lookups, an unknown name throws.
Value Session::globalVariable(std::string_view name) const
{
    const std::string key = lower(name);
    if (key == "version")
        return Value::ofText(m_facts.personality.version);
    if (key == "servername")
        return Value::ofText(m_facts.serverName);
    if (key == "spid")
        return Value::ofInteger(m_facts.connectionNumber);
    // This value and the row count come from SQLite's connection state, so they reflect the latest
    // insert or change on this handle, whichever cursor made it.
    if (key == "identity")
        return Value::ofInteger(sqlite3_last_insert_rowid(m_db));
    if (key == "rowcount")
        return Value::ofInteger(sqlite3_changes64(m_db));
    if (key == "trancount")
        return Value::ofInteger(inTransaction() ? 1 : 0);
    if (key == "error")
        return Value::ofInteger(0);
    throw StandinError("42000", -260, "Variable '@@" + std::string(name) + "' not found");
}

} // namespace standin

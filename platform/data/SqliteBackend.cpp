#include "platform/data/SqliteBackend.h"

#include "platform/data/DataError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// How long a lock may keep a call waiting where nobody can cancel it.
constexpr int kBriefLockWaitMs = 5000;
// How often a wait for a lock looks again (and at the cancel and the time limit).
constexpr qint64 kLockPollMs = 10;

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// "5 s", "0.5 s"
QString Seconds(int milliseconds)
{
    return QStringLiteral("%1 s").arg(QString::number(milliseconds / 1000.0, 'g', 4));
}

FieldType TypeFromDeclaration(const char *declared, int storageType)
{
    if (declared && *declared) {
        const QString type = QString::fromUtf8(declared).toUpper();
        if (type.contains(QLatin1String("BOOL")))
            return FieldType::Boolean;
        if (type.contains(QLatin1String("INT")))
            return FieldType::Integer;
        if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
            || type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUMERIC"))
            || type.contains(QLatin1String("DECIMAL")))
            return FieldType::Real;
        if (type.contains(QLatin1String("BLOB")))
            return FieldType::Blob;
        if (type.contains(QLatin1String("DATETIME")) || type.contains(QLatin1String("TIMESTAMP")))
            return FieldType::DateTime;
        if (type.contains(QLatin1String("DATE")))
            return FieldType::Date;
        if (type.contains(QLatin1String("TIME")))
            return FieldType::Time;
        return FieldType::Text;
    }
    switch (storageType) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Real;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::Text;
    }
}

// A statement that writes runs inside the user's transaction, whatever its first word: SQLite itself
// tells (a WITH ... DELETE writes, a BEGIN or COMMIT does not). VACUUM cannot run inside a
// transaction and some PRAGMAs (journal_mode) cannot change inside one, so none is begun for them.
bool NeedsTransaction(sqlite3_stmt *statement)
{
    if (sqlite3_stmt_readonly(statement))
        return false;
    static const QRegularExpression outside(QStringLiteral(R"(^\s*(VACUUM|PRAGMA)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !outside.match(QString::fromUtf8(sqlite3_sql(statement))).hasMatch();
}

} // namespace

class SqliteStatementBackend final : public StatementBackend
{
public:
    // Prepares the first statement of the text at once, so that a syntax error shows before
    // anything runs. The statements after it are prepared one by one as execute() reaches them,
    // since they may depend on what the earlier ones create.
    SqliteStatementBackend(SqliteBackend &backend, const QString &sql)
        : m_backend(backend)
        , m_utf8(sql.toUtf8())
    {
        m_tail = m_utf8.constData();
        PrepareNext();
    }

    ~SqliteStatementBackend() override { sqlite3_finalize(m_statement); }

    // Values go to the parameters of the statements in order; a batch's later statements take the
    // values after those of the earlier ones.
    void bind(const QList<QVariant> &values) override
    {
        m_values = values;
        m_nextValue = 0;
        BindCurrent();
    }

    bool execute() override
    {
        m_backend.startClock();
        if (!m_statement)
            return false;
        // Every statement but the last runs to completion; the last one gives the result.
        while (HasMoreStatements()) {
            BeginIfNeeded();
            int rc;
            while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                Fail(rc);
            m_beganTransaction = false; // the transaction now holds this statement's work
            PrepareNext();
            BindCurrent();
            if (!m_statement)
                return false;
        }
        BeginIfNeeded();
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            m_pendingRow = true;
        else if (rc != SQLITE_DONE)
            Fail(rc);
        else
            Done();
        m_changes = sqlite3_changes64(m_backend.m_db);
        const int columns = sqlite3_column_count(m_statement);
        for (int c = 0; c < columns; ++c) {
            Field field;
            field.name = QString::fromUtf8(sqlite3_column_name(m_statement, c));
            field.displayLabel = field.name;
            field.type = TypeFromDeclaration(sqlite3_column_decltype(m_statement, c),
                                             m_pendingRow ? sqlite3_column_type(m_statement, c) : SQLITE_TEXT);
            m_fields.append(field);
        }
        return columns > 0;
    }

    [[nodiscard]] QList<Field> fields() const override { return m_fields; }
    [[nodiscard]] qint64 rowsAffected() const override { return m_fields.isEmpty() ? m_changes : -1; }

    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        m_backend.startClock(); // each block of rows has the full time limit
        qsizetype appended = 0;
        while (appended < maxRows) {
            if (!m_pendingRow) {
                if (m_done)
                    break;
                const int rc = sqlite3_step(m_statement);
                if (rc == SQLITE_DONE) {
                    Done();
                    break;
                }
                if (rc != SQLITE_ROW)
                    Fail(rc);
            }
            m_pendingRow = false;
            AppendRow(into);
            ++appended;
        }
        return appended;
    }

    [[nodiscard]] bool exhausted() const override { return m_done && !m_pendingRow; }

private:
    void BeginIfNeeded()
    {
        if (sqlite3_get_autocommit(m_backend.m_db) && NeedsTransaction(m_statement)) {
            m_backend.exec("BEGIN");
            m_beganTransaction = true;
        }
    }

    void Done()
    {
        m_done = true;
        m_beganTransaction = false;
    }

    // Finalizes the current statement and prepares the next one of the text (null at the end);
    // blanks and comments between statements are skipped.
    void PrepareNext()
    {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        while (m_tail && *m_tail) {
            const char *tail = nullptr;
            const int rc = sqlite3_prepare_v2(m_backend.m_db, m_tail, -1, &m_statement, &tail);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(m_statement);
                m_statement = nullptr;
                Fail(rc);
            }
            m_tail = tail == m_tail ? nullptr : tail;
            if (m_statement)
                return;
        }
    }

    // True when text other than blanks, ";" and comments follows the current statement.
    [[nodiscard]] bool HasMoreStatements() const
    {
        if (!m_tail)
            return false;
        const QByteArray text(m_tail);
        qsizetype i = 0;
        while (i < text.size()) {
            const char c = text.at(i);
            if (c == ';' || QChar::isSpace(static_cast<uchar>(c))) {
                ++i;
            } else if (text.mid(i, 2) == "--") {
                const qsizetype end = text.indexOf('\n', i);
                i = end < 0 ? text.size() : end + 1;
            } else if (text.mid(i, 2) == "/*") {
                const qsizetype end = text.indexOf("*/", i + 2);
                i = end < 0 ? text.size() : end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    void BindCurrent()
    {
        if (!m_statement)
            return;
        const int count = sqlite3_bind_parameter_count(m_statement);
        for (int index = 1; index <= count && m_nextValue < m_values.size(); ++index)
            BindValue(index, m_values[m_nextValue++]);
    }

    void BindValue(int index, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_statement, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_statement, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
                rc = BindText(index, v.toDate().toString(Qt::ISODate));
                break;
            case QMetaType::QTime:
                rc = BindText(index, v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
                break;
            case QMetaType::QDateTime:
                rc = BindText(index, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
                break;
            default:
                rc = BindText(index, v.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            Fail(rc);
    }

    int BindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(m_statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    void AppendRow(ResultSet &into)
    {
        into.beginRow();
        for (int c = 0; c < m_fields.size(); ++c) {
            switch (sqlite3_column_type(m_statement, c)) {
            case SQLITE_NULL:
                into.setNull(c);
                break;
            case SQLITE_INTEGER:
                into.setInteger(c, sqlite3_column_int64(m_statement, c));
                break;
            case SQLITE_FLOAT:
                into.setReal(c, sqlite3_column_double(m_statement, c));
                break;
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, c));
                into.setBlob(c, QByteArrayView(bytes, sqlite3_column_bytes(m_statement, c)));
                break;
            }
            default: {
                // UTF-8 is what the file holds: no conversion inside SQLite, one decode here.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, c));
                into.setUtf8Text(c, QByteArrayView(text, sqlite3_column_bytes(m_statement, c)));
                break;
            }
            }
        }
        into.endRow();
    }

    // Throws the error of rc (see SqliteBackend::errorOf). A transaction begun for the failing statement
    // holds nothing (SQLite undoes a failed statement's changes), so it ends here: left open it would lock
    // other programs out of the file and ask the user about changes that do not exist. A transaction that was
    // open before the statement, or that holds an earlier statement of the batch, stays for the user.
    [[noreturn]] void Fail(int rc)
    {
        const DataError error = m_backend.errorOf(rc, QString::fromUtf8(sqlite3_errmsg(m_backend.m_db)));
        if (m_beganTransaction) {
            m_beganTransaction = false;
            // Reset first: a statement that still counts as running would fail the ROLLBACK
            // (an interrupt stays armed until none runs). A ROLLBACK that fails leaves the
            // transaction to the user, as before.
            sqlite3_reset(m_statement);
            if (m_backend.inTransaction())
                sqlite3_exec(m_backend.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw error;
    }

    SqliteBackend &m_backend;
    QByteArray m_utf8;
    const char *m_tail = nullptr; // the text after the current statement
    sqlite3_stmt *m_statement = nullptr;
    QList<QVariant> m_values;
    qsizetype m_nextValue = 0;
    QList<Field> m_fields;
    qint64 m_changes = -1;
    bool m_pendingRow = false;
    bool m_done = false;
    bool m_beganTransaction = false; // by the current statement, which has not finished yet
};

SqliteBackend::SqliteBackend() = default;

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::open(const ConnectionParameters &parameters)
{
    close();
    const QString file = parameters.value(QStringLiteral("Database"));
    if (file.isEmpty())
        throw DataError(QStringLiteral("No database file is named"));
    const bool readOnly = parameters.value(QStringLiteral("OpenMode"))
                              .compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        if (readOnly && !QFileInfo::exists(file))
            throw DataError(QStringLiteral("Cannot open %1 read-only: the file does not exist").arg(file), {},
                            rc);
        throw DataError(QStringLiteral("Cannot open %1: %2").arg(file, message), {}, rc);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &SqliteBackend::busy, this);
    sqlite3_progress_handler(m_db, 1000, &SqliteBackend::progress, this);
    m_opening = true;
    try {
        // An unreadable file is found here, not at the first statement; so is a file that another
        // program holds locked for longer than the login may wait.
        startClock();
        exec("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        m_opening = false;
        close();
        throw;
    }
    m_opening = false;
}

void SqliteBackend::close() noexcept
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteBackend::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw errorOf(rc, message);
    }
}

DataError SqliteBackend::errorOf(int rc, const QString &message) const
{
    const int primary = rc & 0xff;
    if (m_lockWait != LockWait::None && (primary == SQLITE_BUSY || primary == SQLITE_INTERRUPT)) {
        if (m_lockWait == LockWait::Cancelled)
            return DataError(
                QStringLiteral("The database is locked by another program; waiting for it was cancelled"), {},
                rc, DataError::Kind::Cancelled);
        return DataError(QStringLiteral("The database is locked by another program; gave up after %1")
                             .arg(Seconds(lockWaitLimitMs())),
                         {}, rc, DataError::Kind::Timeout);
    }
    if (primary == SQLITE_INTERRUPT) {
        // Stopped at a command's time limit, it counts as cancelled: the command says which limit.
        if (m_timedOut && !m_stoppedAtLimit)
            return DataError(QStringLiteral("The statement ran past its time limit"), {}, rc,
                             DataError::Kind::Timeout);
        return DataError(QStringLiteral("The statement was cancelled"), {}, rc, DataError::Kind::Cancelled);
    }
    if (primary == SQLITE_READONLY && readOnly())
        return DataError(QStringLiteral("The database was opened read-only: %1").arg(message), {}, rc);
    return DataError(message, {}, rc);
}

void SqliteBackend::ping()
{
    if (!m_db)
        throw DataError(QStringLiteral("The connection is closed"), {}, 0, DataError::Kind::Lost);
    exec("SELECT 1");
}

std::unique_ptr<StatementBackend> SqliteBackend::prepare(const QString &sql)
{
    if (!m_db)
        throw DataError(QStringLiteral("The connection is closed"));
    startClock();
    return std::make_unique<SqliteStatementBackend>(*this, sql);
}

std::unique_ptr<StatementBackend> SqliteBackend::catalogue(const CatalogueRequest &request)
{
    // The main database's objects have no schema; attached and temporary ones have their
    // database's name. SQLite's own tables (sqlite_schema, sqlite_sequence ...) are left out.
    static const QString tables = QStringLiteral(
        "SELECT NULL AS TABLE_CAT, CASE WHEN schema = 'main' THEN NULL ELSE schema END AS TABLE_SCHEM,"
        " name AS TABLE_NAME, CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS TABLE_TYPE,"
        " NULL AS REMARKS FROM pragma_table_list"
        " WHERE type IN ('table', 'view', 'virtual') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
        " ORDER BY schema <> 'main', schema, name");
    // A column holds no NULL when it is declared NOT NULL, and also when it is a key column of a
    // WITHOUT ROWID table or the INTEGER PRIMARY KEY that stands for the rowid (the only key
    // column, declared "INTEGER"). The test is built for a column of pragma_table_xinfo (its
    // qualifier), the arguments of pragma_table_info for its table, and whether that is WITHOUT ROWID.
    static const auto notNull = [](const QString &column, const QString &table, const QString &withoutRowid) {
        return QStringLiteral(
                   "(%1\"notnull\" OR (%1pk > 0 AND (coalesce(%3, 0) OR (upper(%1type) = 'INTEGER' AND"
                   " (SELECT count(*) FROM pragma_table_info(%2) WHERE pk > 0) = 1))))")
            .arg(column, table, withoutRowid);
    };
    static const QString columnNotNull =
        notNull(QString(), QStringLiteral("?2, coalesce(?1, 'main')"),
                QStringLiteral(
                    "(SELECT wr FROM pragma_table_list WHERE schema = coalesce(?1, 'main') AND name = ?2)"));
    static const QString listedColumnNotNull =
        notNull(QStringLiteral("c."), QStringLiteral("l.name, l.schema"), QStringLiteral("l.wr"));

    // Hidden columns of virtual tables are left out; generated ones are listed.
    static const QString columns =
        QStringLiteral(
            "SELECT NULL AS TABLE_CAT, ?1 AS TABLE_SCHEM, ?2 AS TABLE_NAME, name AS COLUMN_NAME,"
            " NULL AS DATA_TYPE, type AS TYPE_NAME, NULL AS COLUMN_SIZE, NULL AS BUFFER_LENGTH,"
            " NULL AS DECIMAL_DIGITS, NULL AS NUM_PREC_RADIX, CASE WHEN %1 THEN 0 ELSE 1 END AS NULLABLE,"
            " NULL AS REMARKS, dflt_value AS COLUMN_DEF, NULL AS SQL_DATA_TYPE, NULL AS SQL_DATETIME_SUB,"
            " NULL AS CHAR_OCTET_LENGTH, cid + 1 AS ORDINAL_POSITION,"
            " CASE WHEN %1 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE"
            " FROM pragma_table_xinfo(?2, coalesce(?1, 'main')) WHERE hidden <> 1 ORDER BY cid")
            .arg(columnNotNull);
    static const QString keys = QStringLiteral(
        "SELECT NULL AS TABLE_CAT, ?1 AS TABLE_SCHEM, ?2 AS TABLE_NAME, name AS COLUMN_NAME, pk AS KEY_SEQ,"
        " NULL AS PK_NAME FROM pragma_table_info(?2, coalesce(?1, 'main')) WHERE pk > 0 ORDER BY pk");

    // Every column of the tables that the table list lists, table by table in its order.
    static const QString allColumns =
        QStringLiteral(
            "SELECT NULL AS TABLE_CAT,"
            " CASE WHEN l.schema = 'main' THEN NULL ELSE l.schema END AS TABLE_SCHEM, l.name AS TABLE_NAME,"
            " c.name AS COLUMN_NAME, NULL AS DATA_TYPE, c.type AS TYPE_NAME,"
            " NULL AS COLUMN_SIZE, NULL AS BUFFER_LENGTH, NULL AS DECIMAL_DIGITS, NULL AS NUM_PREC_RADIX,"
            " CASE WHEN %1 THEN 0 ELSE 1 END AS NULLABLE, NULL AS REMARKS, c.dflt_value AS COLUMN_DEF,"
            " NULL AS SQL_DATA_TYPE, NULL AS SQL_DATETIME_SUB, NULL AS CHAR_OCTET_LENGTH,"
            " c.cid + 1 AS ORDINAL_POSITION, CASE WHEN %1 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE"
            " FROM pragma_table_list AS l JOIN pragma_table_xinfo(l.name, l.schema) AS c"
            " WHERE l.type IN ('table', 'view', 'virtual') AND l.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
            " AND c.hidden <> 1"
            " ORDER BY l.schema <> 'main', l.schema, l.name, c.cid")
            .arg(listedColumnNotNull);

    switch (request.kind) {
    case CatalogueRequest::Kind::Tables:
        return prepare(tables);
    case CatalogueRequest::Kind::AllColumns:
        return prepare(allColumns);
    case CatalogueRequest::Kind::Columns:
    case CatalogueRequest::Kind::PrimaryKeys: {
        auto statement = prepare(request.kind == CatalogueRequest::Kind::Columns ? columns : keys);
        // The names are bound, never pasted into the text.
        statement->bind({request.schema.isEmpty() ? QVariant() : QVariant(request.schema), QVariant(request.table)});
        return statement;
    }
    }
    return prepare(tables);
}

IdentifierStyle SqliteBackend::identifierStyle()
{
    if (!m_db)
        throw DataError(QStringLiteral("The connection is closed"));
    return IdentifierStyle{QLatin1Char('"'), IdentifierStyle::Folding::None};
}

SourceInfo SqliteBackend::sourceInfo()
{
    if (!m_db)
        throw DataError(QStringLiteral("The connection is closed"));
    SourceInfo info;
    info.product = QStringLiteral("SQLite");
    if (const char *file = sqlite3_db_filename(m_db, "main"))
        info.database = QString::fromUtf8(file);
    info.readOnly = readOnly();
    return info;
}

void SqliteBackend::startClock()
{
    m_cancelled = false;
    m_timedOut = false;
    m_stoppedAtLimit = false;
    m_lockWait = LockWait::None;
    m_deadline = m_timeoutMs > 0 ? Now() + m_timeoutMs : 0;
}

int SqliteBackend::lockWaitLimitMs() const
{
    if (m_inCommand)
        return m_commandLimitMs;
    if (m_opening && m_loginTimeoutMs > 0)
        return m_loginTimeoutMs;
    return kBriefLockWaitMs;
}

// Called by SQLite while another connection holds the lock that a call needs; count is 0 at the
// first call of a wait. Returning 1 tries the lock again, 0 gives up (the call fails with
// SQLITE_BUSY). SQLite 3.40 has no sqlite3_is_interrupted(), so the cancel flag is read here.
int SqliteBackend::busy(void *self, int count)
{
    auto *backend = static_cast<SqliteBackend *>(self);
    const qint64 now = Now();
    if (count == 0)
        backend->m_lockWaitStart = now;
    if (backend->m_cancelled && !backend->m_stoppedAtLimit) {
        backend->m_lockWait = LockWait::Cancelled;
        return 0;
    }
    qint64 deadline = 0;
    if (backend->m_inCommand)
        deadline = backend->m_commandDeadline;
    else
        deadline = backend->m_lockWaitStart + backend->lockWaitLimitMs();
    if (backend->m_stoppedAtLimit || (deadline != 0 && now >= deadline)) {
        backend->m_lockWait = LockWait::TimedOut;
        return 0;
    }
    const qint64 step = deadline == 0 ? kLockPollMs : std::clamp<qint64>(deadline - now, 1, kLockPollMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    return 1;
}

int SqliteBackend::progress(void *self)
{
    auto *backend = static_cast<SqliteBackend *>(self);
    if (backend->m_deadline != 0 && QDateTime::currentMSecsSinceEpoch() > backend->m_deadline) {
        backend->m_timedOut = true;
        return 1;
    }
    return 0;
}

void SqliteBackend::cancel() noexcept
{
    if (m_db) {
        m_cancelled = true;
        sqlite3_interrupt(m_db);
    }
}

void SqliteBackend::cancelAtTimeLimit() noexcept
{
    if (m_db) {
        m_stoppedAtLimit = true;
        m_cancelled = true;
        sqlite3_interrupt(m_db);
    }
}

void SqliteBackend::beginCommand(int timeLimitMs)
{
    startClock(); // a cancel of an earlier command is over
    m_inCommand = true;
    m_commandLimitMs = std::max(0, timeLimitMs);
    m_commandDeadline = m_commandLimitMs > 0 ? Now() + m_commandLimitMs : 0;
}

void SqliteBackend::endCommand() noexcept
{
    m_inCommand = false;
}

bool SqliteBackend::readOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

bool SqliteBackend::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

// A COMMIT waits for other programs' readers to leave the file.
void SqliteBackend::commit()
{
    if (inTransaction()) {
        startClock();
        exec("COMMIT");
    }
}

void SqliteBackend::rollback()
{
    if (inTransaction()) {
        startClock();
        exec("ROLLBACK");
    }
}

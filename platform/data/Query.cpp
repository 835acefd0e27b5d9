/*
 * Turns a statement with macros and named parameters into the text a backend takes, runs it and
 * holds its result. openOrExecute() closes the previous result, calls runOnBackend() through the
 * connection and then finishRun(), which moves m_pending into m_result; a command executor with
 * its own worker makes those last two calls itself. Prepare() does the text work with SqlScanner
 * and lists parameter names in marker order, so that values can be bound by position.
 */
#include "platform/data/Query.h"

#include "platform/data/Connection.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/ConnectionRowSource.h"
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/data/StatementKind.h"

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Walks the statement text, handing every stretch outside quotes and comments to `outside` and
// copying the rest unchanged.
struct SqlScanner
{
    const QString &sql;
    qsizetype i = 0;

    // Length of a quoted or commented stretch starting at i, or 0.
    [[nodiscard]] qsizetype protectedLength() const
    {
        // i must be below sql.size(); the loop in Prepare() ensures it.
        const QChar c = sql.at(i);
        // Counts from i to just past the end mark. Without an end mark the rest of the statement
        // is protected, so nothing in an unclosed comment is substituted.
        auto until = [&](QLatin1StringView end, qsizetype from) {
            const qsizetype at = sql.indexOf(end, from);
            return (at < 0 ? sql.size() : at + end.size()) - i;
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < sql.size()) {
                // In 'it''s' the pair at 3 and 4 is stepped over and the quote at 6 closes a
                // stretch of 7 characters.
                if (sql.at(j) == c) {
                    if (j + 1 < sql.size() && sql.at(j + 1) == c) { // doubled quote
                        j += 2;
                        continue;
                    }
                    return j + 1 - i;
                }
                ++j;
            }
            return sql.size() - i;
        }
        if (c == QLatin1Char('[')) // bracketed identifier
            return until(QLatin1StringView("]"), i + 1);
        if (sql.mid(i, 2) == QLatin1String("--"))
            return until(QLatin1StringView("\n"), i + 2);
        if (sql.mid(i, 2) == QLatin1String("/*"))
            return until(QLatin1StringView("*/"), i + 2);
        return 0;
    }
};

} // namespace

Query::Query(Connection *connection)
    : m_connection(connection)
{
}

Query::~Query()
{
    close();
}

void Query::setConnection(Connection *connection)
{
    // The open result's row source was built on the old connection, so it has to end before the
    // pointer changes.
    close();
    m_connection = connection;
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_parameters.clear();
}

void Query::setMacro(const QString &name, const QString &text)
{
    // Folding the key here and in Prepare() makes the lookup ignore case. Macros survive setSql(),
    // unlike parameter values.
    m_macros.insert(name.toCaseFolded(), text);
}

void Query::setParam(const QString &name, const QVariant &value, FieldType type)
{
    m_parameters.insert(name.toCaseFolded(), Parameter{value, type});
}

// Substitutes macros and turns parameters into markers; names receives the parameter names in
// the order of their markers.
static QString Prepare(const QString &sql, const QHash<QString, QString> &macros, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    SqlScanner scan{sql};
    while (scan.i < sql.size()) {
        if (const qsizetype length = scan.protectedLength()) {
            out += QStringView(sql).mid(scan.i, length);
            scan.i += length;
            continue;
        }
        const QChar c = sql.at(scan.i);
        // A marker not followed by a letter or underscore is plain text, which keeps operators
        // such as "!=" intact.
        const bool hasName = scan.i + 1 < sql.size() && IsNameStart(sql.at(scan.i + 1));
        if (hasName && (c == QLatin1Char('!') || c == QLatin1Char('&') || c == QLatin1Char(':'))) {
            // In "x::int" the first colon has no name after it and the second has a colon before
            // it, so both are copied and the cast survives.
            const bool afterColon = scan.i > 0 && sql.at(scan.i - 1) == QLatin1Char(':');
            qsizetype end = scan.i + 1;
            while (end < sql.size() && IsNameChar(sql.at(end)))
                ++end;
            const QString name = sql.mid(scan.i + 1, end - scan.i - 1);
            if (c == QLatin1Char(':') && !afterColon) {
                out += QLatin1Char('?');
                // A name used twice is listed twice, once for each "?", as binding by position
                // requires.
                if (names)
                    names->append(name);
                scan.i = end;
                continue;
            }
            if (c != QLatin1Char(':')) {
                const auto macro = macros.constFind(name.toCaseFolded());
                if (macro != macros.cend()) {
                    // The inserted text is not scanned again, so markers inside a macro reach the
                    // data source as they stand. An unknown macro name falls through and is copied
                    // unchanged.
                    out += *macro;
                    scan.i = end;
                    continue;
                }
            }
        }
        out += c;
        ++scan.i;
    }
    return out;
}

QString Query::preparedSql() const
{
    return m_preprocess ? Prepare(m_sql, m_macros, nullptr) : m_sql;
}

QStringList Query::paramNames() const
{
    QStringList names;
    if (m_preprocess)
        (void)Prepare(m_sql, m_macros, &names);
    return names;
}

bool Query::runOnBackend()
{
    if (!m_connection)
        throw DataError(QStringLiteral("The query has no connection"));
    QStringList names;
    const QString sql = m_preprocess ? Prepare(m_sql, m_macros, &names) : m_sql;
    // Shared with the caller's connection: a worker given up while it waits keeps what it uses.
    const std::shared_ptr<ConnectionBackend> backend = m_connection->sharedBackend();
    auto statement = backend->prepare(sql);
    if (m_readsOnly)
        statement->treatAsRead();
    if (!names.isEmpty()) {
        QList<QVariant> values;
        // A name without a value yields a default Parameter, so an invalid QVariant is bound and
        // no error is raised here.
        for (const QString &name : names)
            values.append(m_parameters.value(name.toCaseFolded()).value);
        statement->bind(values);
    }
    const bool hasResult = statement->execute();
    // Read now because the statement is moved into the row source below.
    m_rowsAffected = statement->rowsAffected();
    if (hasResult) {
        // Held here as well as by the query: a worker given up during the first fetch unwinds
        // through the result set after the query may have let go of it.
        const auto pending = std::make_shared<ResultSet>(statement->fields());
        pending->setSource(std::make_unique<ConnectionRowSource>(*m_connection, std::move(statement)));
        m_pending = pending;
        // Fetching the first block here puts its wait, and any error it raises, inside this run.
        pending->fetchMore(ResultSet::kBlockSize);
    }
    return hasResult;
}

void Query::finishRun(bool hasResult)
{
    // Without a result set m_result becomes null, and the reset below drops whatever is still
    // pending.
    m_result = hasResult ? std::move(m_pending) : nullptr;
    m_pending.reset();
}

bool Query::openOrExecute()
{
    close();
    if (!m_connection)
        throw DataError(QStringLiteral("The query has no connection"));
    // Taken before the run, since the statement may itself begin or end a transaction.
    const bool wasInTransaction = m_connection->inTransaction();
    bool hasResult = false;
    // If this throws, finishRun() is skipped and the query stays inactive; a pending result left
    // behind goes with the next close().
    m_connection->run([&](ConnectionBackend &) { hasResult = runOnBackend(); });
    finishRun(hasResult);
    m_connection->noteTransactionState(wasInTransaction, ClassifyStatement(m_sql));
    return hasResult;
}

ResultSet &Query::open()
{
    if (!openOrExecute())
        throw DataError(QStringLiteral("The statement returned no result set"));
    return *m_result;
}

qint64 Query::execute()
{
    openOrExecute();
    // Rows that a statement returned anyway are let go; m_rowsAffected is not touched by close().
    close();
    return m_rowsAffected;
}

void Query::close()
{
    // Dropping the pointer alone would not end the cursor while someone else shares the result, so
    // the rows are ended explicitly first.
    if (m_result)
        m_result->endRows();
    m_result.reset();
    m_pending.reset();
}

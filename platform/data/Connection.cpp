/*
 * Keeps one session with a data source and tells an optional events object what happens to it.
 * Opening goes in steps: beginOpen prepares a backend, the backend's own open logs in, and
 * finishOpen or failOpen settles the result, so that the login can run here or on a worker. A Use
 * marks the thread that owns the connection, and can lend it to a worker and take it back.
 * Failures inside run() go to handleError, which after a loss ends the cursors and may open a new
 * session; run() then repeats the operation once, unless a transaction was lost.
 */
#include "platform/data/Connection.h"

#include "platform/SecretWipe.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/ConnectionEvents.h"
#include "platform/data/ConnectionRowSource.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/log/Logger.h"

#include <QScopeGuard>
#include <QThread>

#include <cstdint>

namespace {

// The owner mark of a connection lent to a command's worker.
void *const kLent = reinterpret_cast<void *>(std::uintptr_t{1});

void *CurrentThread()
{
    return QThread::currentThreadId();
}

// A function-local static, so the one handler shared by the connections exists from its first use.
Connection::LoginHandler &loginHandler()
{
    static Connection::LoginHandler handler;
    return handler;
}

// Events are optional; a connection without an owner reports to nobody.
ConnectionEvents &noEvents()
{
    static ConnectionEvents none;
    return none;
}
} // namespace

Connection::Connection() = default;

Connection::Use::Use(Connection &connection)
    : m_connection(connection)
{
    void *const self = CurrentThread();
    void *expected = nullptr;
    // A thread that already owns the connection may nest another Use; otherwise the exchange
    // succeeds only from a null owner. While the connection is lent the owner is kLent, so even
    // the lending thread is refused here. The throw comes before the depth is raised, so nothing
    // has to be undone.
    if (m_connection.m_owner.load() != self && !m_connection.m_owner.compare_exchange_strong(expected, self))
        throw DataError(QStringLiteral("The connection is busy: another statement is running on it."));
    ++m_connection.m_depth;
}

Connection::Use::~Use()
{
    if (m_lent)
        reclaim();
    // Only the outermost Use frees the connection: with two nested, the depth goes from 2 to 1 and
    // the owner stays, then from 1 to 0 and it is cleared.
    if (--m_connection.m_depth == 0)
        m_connection.m_owner = nullptr;
}

void Connection::Use::lendToWorker()
{
    Q_ASSERT(m_connection.m_depth == 1 && m_connection.m_owner == CurrentThread());
    // The lender is stored before the owner becomes kLent, because withUse and assertUser read
    // m_lender once they have seen kLent.
    m_connection.m_lender = CurrentThread();
    m_connection.m_owner = kLent;
    m_lent = true;
}

void Connection::Use::reclaim()
{
    m_connection.m_owner = m_connection.m_lender;
    m_connection.m_lender = nullptr;
    m_lent = false;
}

void Connection::withUse(const std::function<void()> &operation)
{
    // The worker is recognised by exclusion: while lent, a thread other than the lender goes
    // straight through. The lender falls through to Use, which throws the busy error.
    if (m_owner.load() == kLent && CurrentThread() != m_lender) {
        operation(); // the worker the connection is lent to
        return;
    }
    const Use use(*this);
    operation();
}

bool Connection::isBusy() const
{
    // The thread's own hold does not count as busy, but a lent connection is busy for the lender
    // too. An event handled while that thread waits for its worker therefore sees it as busy.
    void *const owner = m_owner.load();
    return owner != nullptr && owner != CurrentThread();
}

void Connection::assertUser() const
{
#ifndef NDEBUG
    void *const owner = m_owner.load();
    void *const self = CurrentThread();
    if (owner == self || owner == nullptr || (owner == kLent && self != m_lender))
        return;
    qFatal("Connection used by two threads at once");
#endif
}

Connection::~Connection()
{
    endCursors();
    if (m_backend)
        m_backend->close();
}

// The list holds plain pointers and owns nothing: a cursor must be removed before it dies, unless
// endCursors or abandonSession has cleared the list already.
void Connection::addCursor(ConnectionRowSource *cursor)
{
    const std::lock_guard lock(m_cursorsMutex);
    m_cursors.push_back(cursor);
}

void Connection::removeCursor(ConnectionRowSource *cursor)
{
    const std::lock_guard lock(m_cursorsMutex);
    std::erase(m_cursors, cursor);
}

void Connection::endCursors() noexcept
{
    const std::lock_guard lock(m_cursorsMutex);
    for (ConnectionRowSource *cursor : m_cursors)
        cursor->end();
    m_cursors.clear();
}

void Connection::setLoginHandler(LoginHandler handler)
{
    loginHandler() = std::move(handler);
}

ConnectionParameters Connection::effectiveParams() const
{
    // A definition found under the name wins over m_params; a name that is not found falls back to
    // m_params. The lookup is repeated for each new backend.
    if (!m_definitionName.isEmpty())
        if (const auto definition = DriverManager::instance().definition(m_definitionName))
            return definition->params;
    return m_params;
}

bool Connection::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

Connection::Opening Connection::prepareBackend()
{
    Opening opening;
    opening.params = effectiveParams();
    if (m_loginPrompt) {
        QString user = opening.params.value(QStringLiteral("User_Name"));
        QString password = opening.params.value(QStringLiteral("Password"));
        const auto wipePassword = qScopeGuard([&password] { WipeSecret(password); });
        // A missing handler counts as a refused login. The guard above wipes the local password on
        // this throw as well as on success.
        if (!loginHandler() || !loginHandler()(user, password, m_loginReason))
            throw DataError(QStringLiteral("Login cancelled: the connection was not opened"));
        opening.params.set(QStringLiteral("User_Name"), user);
        opening.params.set(QStringLiteral("Password"), password);
    }
    opening.backend = DriverManager::instance().createBackend(m_driverId);
    opening.backend->setQueryTimeout(m_queryTimeout);
    opening.backend->setLoginTimeout(m_loginTimeout);
    return opening;
}

void Connection::openBackend()
{
    Opening opening = prepareBackend();
    opening.backend->open(opening.params);
    // Reached only when open() did not throw, so a failed attempt never becomes the current
    // backend.
    m_backend = std::move(opening.backend);
}

void Connection::open()
{
    if (isOpen())
        return;
    // Stays outside the try: beginOpen reports its own DataError through failOpen, and catching it
    // here would report it twice.
    Opening opening = beginOpen();
    try {
        opening.backend->open(opening.params);
    } catch (const DataError &e) {
        failOpen(e);
        throw;
    }
    finishOpen(std::move(opening.backend));
}

Connection::Opening Connection::beginOpen()
{
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    m_backend.reset();
    events.beforeConnect();
    try {
        return prepareBackend();
    } catch (const DataError &e) {
        failOpen(e);
        throw;
    }
}

void Connection::finishOpen(std::shared_ptr<ConnectionBackend> backend)
{
    // Stored before the event, so that afterConnect finds the connection with its new session.
    m_backend = std::move(backend);
    (m_events ? *m_events : noEvents()).afterConnect();
}

void Connection::failOpen(const DataError &error)
{
    m_backend.reset();
    (m_events ? *m_events : noEvents()).error(error);
}

void Connection::close()
{
    if (!m_backend)
        return;
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    if (m_backend->isOpen())
        events.beforeDisconnect();
    // Cursors end while the backend still exists, and after beforeDisconnect, whose handler can
    // still work with the open session.
    endCursors();
    m_backend->close();
    m_backend.reset();
    events.afterDisconnect();
}

bool Connection::ping()
{
    // A busy connection is answered as alive without asking the data source.
    if (isBusy()) {
        Log().message(QStringLiteral("Ping skipped: the connection is busy"));
        return true;
    }
    const Use use(*this);
    try {
        if (!isOpen()) {
            open();
            return true;
        }
        m_backend->ping();
        return true;
    } catch (const DataError &e) {
        // After a failed open() there is no backend and failOpen has reported the error, so
        // isOpen() keeps handleError from reporting it again.
        if (isOpen() && handleError(e))
            return true;
        return false;
    }
}

bool Connection::readOnly() const
{
    return isOpen() && m_backend->readOnly();
}

SourceInfo Connection::sourceInfo()
{
    const Use use(*this);
    return backend().sourceInfo();
}

bool Connection::inTransaction() const
{
    return isOpen() && m_backend->inTransaction();
}

void Connection::commit()
{
    if (!inTransaction())
        return;
    const Use use(*this);
    run([](ConnectionBackend &backend) { backend.commit(); });
    if (m_events)
        m_events->afterCommit();
}

void Connection::rollback()
{
    if (!inTransaction())
        return;
    // Held until afterRollback has returned; the Use inside run() only nests. If the session is
    // lost meanwhile, handleError sends afterRollback and run() throws, so the event below is not
    // sent a second time.
    const Use use(*this);
    run([](ConnectionBackend &backend) { backend.rollback(); });
    if (m_events)
        m_events->afterRollback();
}

void Connection::cancel() noexcept
{
    // Takes no Use, which would be refused while another thread runs the statement to be stopped.
    if (m_backend)
        m_backend->cancel();
}

void Connection::setQueryTimeout(int milliseconds)
{
    m_queryTimeout = milliseconds;
    if (m_backend)
        m_backend->setQueryTimeout(milliseconds);
}

ConnectionBackend &Connection::backend()
{
    return *sharedBackend();
}

std::shared_ptr<ConnectionBackend> Connection::sharedBackend()
{
    if (!isOpen())
        throw DataError(QStringLiteral("The connection is not open"));
    assertUser();
    return m_backend;
}

bool Connection::abandonSession(const DataError &reason, std::vector<std::unique_ptr<StatementBackend>> &kept)
{
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    // Asked of the backend for the last time: the answer is kept on our side of the session.
    const bool hadTransaction = inTransaction();
    {
        const std::lock_guard lock(m_cursorsMutex);
        for (ConnectionRowSource *cursor : m_cursors)
            if (auto statement = cursor->abandon())
                kept.push_back(std::move(statement));
        m_cursors.clear();
    }
    // Drops only this connection's share and does not call close(), unlike handleError: the worker
    // may still be inside a driver call and holds the backend until it ends.
    m_backend.reset();
    Log().exception(QStringLiteral("The connection was given up"), reason);
    events.error(reason);
    if (hadTransaction)
        events.afterRollback(); // the data source ends it with the session
    events.lost();
    return hadTransaction;
}

bool Connection::askAbandonStuckCall()
{
    return m_events && m_events->abandonStuckCall();
}

void Connection::run(const std::function<void(ConnectionBackend &)> &operation)
{
    const Use use(*this);
    const bool wasInTransaction = inTransaction();
    try {
        operation(backend());
    } catch (const DataError &e) {
        // True means a new session is open. The operation must therefore bear being started again
        // from the beginning.
        if (!handleError(e))
            throw;
        if (wasInTransaction)
            throwLostChanges(e, true);
        // Restored after a loss: the operation runs once more, and a second failure is final.
        try {
            operation(backend());
        } catch (const DataError &again) {
            // Goes to the event directly rather than to handleError, so a second loss starts no
            // further reconnect.
            if (m_events)
                m_events->error(again);
            throw;
        }
    }
}

void Connection::throwLostChanges(const DataError &loss, bool statementNotRun)
{
    const DataError error(
        QStringLiteral("The connection was lost: %1\nIts uncommitted changes were rolled back by "
                       "the data source%2.")
            .arg(loss.message().trimmed(),
                 statementNotRun ? QStringLiteral(", and the statement was not run") : QString()),
        loss.sqlState(), loss.nativeCode(), DataError::Kind::Lost);
    Log().exception(error);
    throw error;
}

bool Connection::handleError(const DataError &error)
{
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    events.error(error);
    if (error.kind() != DataError::Kind::Lost)
        return false;

    // Read before the backend is closed, since inTransaction() answers false without an open
    // session.
    const bool hadTransaction = inTransaction();
    endCursors(); // they belong to the session that is gone, even when a new one opens
    if (m_backend)
        m_backend->close();
    if (hadTransaction)
        events.afterRollback(); // the data source ended it with the session
    // With m_autoReconnect set, the owner is not asked through recover().
    const bool retry = m_autoReconnect || events.recover(error);
    if (retry) {
        try {
            openBackend();
            Log().message(QStringLiteral("The connection was restored"));
            events.restored();
            return true;
        } catch (const DataError &e) {
            // Only logged: the caller gets false and goes on with the error that began this.
            Log().exception(QStringLiteral("Reconnecting failed"), e);
        }
    }
    m_backend.reset();
    events.lost();
    return false;
}

void Connection::noteTransactionState(bool wasInTransaction, StatementKind kind)
{
    if (!m_events)
        return;
    const bool now = inTransaction();
    if (!wasInTransaction && now)
        m_events->afterStartTransaction();
    else if (wasInTransaction && !now) {
        // An end that was not a Rollback statement is reported as a commit. With the transaction
        // open before and closed now, kind Commit gives afterCommit; open both before and after
        // gives no event.
        if (kind == StatementKind::Rollback)
            m_events->afterRollback();
        else
            m_events->afterCommit();
    }
}

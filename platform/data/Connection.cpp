#include "platform/data/Connection.h"

#include "platform/data/ConnectionBackend.h"
#include "platform/data/ConnectionEvents.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/log/Logger.h"

namespace {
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

Connection::~Connection()
{
    if (m_backend)
        m_backend->close();
}

void Connection::setLoginHandler(LoginHandler handler)
{
    loginHandler() = std::move(handler);
}

ConnectionParameters Connection::effectiveParams() const
{
    if (!m_definitionName.isEmpty())
        if (const auto definition = DriverManager::instance().definition(m_definitionName))
            return definition->params;
    return m_params;
}

bool Connection::isOpen() const
{
    return m_backend && m_backend->isOpen();
}

void Connection::openBackend()
{
    ConnectionParameters params = effectiveParams();
    if (m_loginPrompt) {
        QString user = params.value(QStringLiteral("User_Name"));
        QString password = params.value(QStringLiteral("Password"));
        if (!loginHandler() || !loginHandler()(user, password))
            throw DataError(QStringLiteral("Login cancelled: the connection was not opened"));
        params.set(QStringLiteral("User_Name"), user);
        params.set(QStringLiteral("Password"), password);
    }
    auto backend = DriverManager::instance().createBackend(m_driverId);
    backend->setQueryTimeout(m_queryTimeout);
    backend->open(params);
    m_backend = std::move(backend);
}

void Connection::open()
{
    if (isOpen())
        return;
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    events.beforeConnect();
    try {
        openBackend();
    } catch (const DataError &e) {
        m_backend.reset();
        events.error(e);
        throw;
    }
    events.afterConnect();
}

void Connection::close()
{
    if (!m_backend)
        return;
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    if (m_backend->isOpen())
        events.beforeDisconnect();
    m_backend->close();
    m_backend.reset();
    events.afterDisconnect();
}

bool Connection::ping()
{
    try {
        if (!isOpen()) {
            open();
            return true;
        }
        m_backend->ping();
        return true;
    } catch (const DataError &e) {
        if (isOpen() && handleError(e))
            return true;
        return false;
    }
}

bool Connection::inTransaction() const
{
    return isOpen() && m_backend->inTransaction();
}

void Connection::commit()
{
    if (!inTransaction())
        return;
    run([](ConnectionBackend &backend) { backend.commit(); });
    if (m_events)
        m_events->afterCommit();
}

void Connection::rollback()
{
    if (!inTransaction())
        return;
    run([](ConnectionBackend &backend) { backend.rollback(); });
    if (m_events)
        m_events->afterRollback();
}

void Connection::cancel() noexcept
{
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
    if (!isOpen())
        throw DataError(QStringLiteral("The connection is not open"));
    return *m_backend;
}

void Connection::run(const std::function<void(ConnectionBackend &)> &operation)
{
    try {
        operation(backend());
    } catch (const DataError &e) {
        if (!handleError(e))
            throw;
        // Restored after a loss: the operation runs once more, and a second failure is final.
        try {
            operation(backend());
        } catch (const DataError &again) {
            if (m_events)
                m_events->error(again);
            throw;
        }
    }
}

bool Connection::handleError(const DataError &error)
{
    ConnectionEvents &events = m_events ? *m_events : noEvents();
    events.error(error);
    if (error.kind() != DataError::Kind::Lost)
        return false;

    if (m_backend)
        m_backend->close();
    const bool retry = m_autoReconnect || events.recover(error);
    if (retry) {
        try {
            openBackend();
            Log().message(QStringLiteral("The connection was restored"));
            events.restored();
            return true;
        } catch (const DataError &e) {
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
        if (kind == StatementKind::Rollback)
            m_events->afterRollback();
        else
            m_events->afterCommit();
    }
}

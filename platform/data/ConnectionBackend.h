#pragma once

#include "platform/data/CatalogueRequest.h"
#include "platform/data/ConnectionParameters.h"
#include "platform/data/Field.h"
#include "platform/data/ResultSet.h"
#include "platform/data/SourceInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// One prepared statement of a backend. Used by one thread at a time. Every failure throws DataError;
// a failure because the server is gone has kind Lost.
class StatementBackend : public RowSource
{
public:
    // Values by position; a null QVariant binds NULL. Types: qint64/int, double, bool, QString,
    // QByteArray, QDate, QTime, QDateTime.
    virtual void bind(const QList<QVariant> &values) = 0;
    // Runs the statement; true when it produced a result set (whose fields() are then known and
    // whose rows come through fetch()).
    virtual bool execute() = 0;
    [[nodiscard]] virtual QList<Field> fields() const = 0;
    // Rows changed by a statement without a result set; -1 when unknown.
    [[nodiscard]] virtual qint64 rowsAffected() const = 0;
    // The caller knows that the statement only reads, whatever its words (a catalogue procedure):
    // it is not counted as work of a transaction. Backends that can tell by themselves ignore it.
    virtual void treatAsRead() {}
};

// The driver-specific half of a Connection. Calls come from one thread at a time, except cancel(),
// which may come from any thread while a statement runs.
class ConnectionBackend
{
public:
    virtual ~ConnectionBackend() = default;

    // Opens with the parameter list; user and password have been settled by the caller.
    // Throws DataError. May run on a worker thread while nothing else uses the backend.
    virtual void open(const ConnectionParameters &parameters) = 0;
    // How long open() may wait for the data source to answer the login; 0 is the driver's default.
    // Backends of sources that cannot keep anyone waiting ignore it.
    virtual void setLoginTimeout(int milliseconds) { (void)milliseconds; }
    virtual void close() noexcept = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // A cheap round trip to the server; throws DataError (kind Lost when it is gone).
    virtual void ping() = 0;

    // Prepares a statement whose parameters are "?" markers. Throws DataError.
    [[nodiscard]] virtual std::unique_ptr<StatementBackend> prepare(const QString &sql) = 0;
    // A statement that lists part of the data source's catalogue (see CatalogueRequest); execute()
    // runs it. It only reads: it neither starts nor ends a transaction, and leaves every other
    // statement's open result as it is. Throws DataError (SQLSTATE IM001 or HYC00 when the driver
    // lacks the catalogue function).
    [[nodiscard]] virtual std::unique_ptr<StatementBackend> catalogue(const CatalogueRequest &request) = 0;
    // How the connected source quotes and folds identifiers. Throws DataError when closed.
    [[nodiscard]] virtual IdentifierStyle identifierStyle() = 0;
    // What the driver knows of the connected source. Runs no statement, so it leaves the
    // transaction and every open result as they are. Throws DataError when closed.
    [[nodiscard]] virtual SourceInfo sourceInfo() = 0;

    // Asks the running statement to stop; it then fails with a DataError of kind Cancelled. Some
    // drivers wait for the server to answer the request, so callers send it from a thread that may
    // wait (not the user-interface thread).
    virtual void cancel() noexcept = 0;
    // The same, because the command's time limit ran out: a backend that knows what the statement
    // was waiting for fails it with kind Timeout and says so; the others fail it as cancelled.
    virtual void cancelAtTimeLimit() noexcept { cancel(); }
    // A command that can be cancelled (cancel() from another thread) runs from beginCommand to
    // endCommand, with its time limit (0: none). Meanwhile a backend may wait for other programs'
    // locks until the limit or a cancel; outside a command, where nobody could stop it, it waits
    // only briefly. Called on the owning thread while no statement runs.
    virtual void beginCommand(int timeLimitMs) { (void)timeLimitMs; }
    virtual void endCommand() noexcept {}
    // Seconds-or-finer time limit for each statement; 0 is none. Not every backend supports it;
    // the command executor enforces limits itself as well.
    virtual void setQueryTimeout(int milliseconds) = 0;

    // True when the session cannot change the data source (opened read-only).
    [[nodiscard]] virtual bool readOnly() const { return false; }

    // Manual commit: changes stay in an open transaction until commit or rollback.
    [[nodiscard]] virtual bool inTransaction() const = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

#include "platform/data/CommandExecutor.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/data/StatementKind.h"
#include "platform/log/Logger.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>

namespace {

constexpr int kHardCancelDelayMs = 500;

// Runs work on a worker thread that the connection is lent to; returns when it is done, with what
// it threw. The calling thread waits in a local event loop meanwhile (see CommandExecutor).
std::exception_ptr RunOnWorker(const std::function<void()> &work, Connection &connection, Connection::Use &use,
                               const CommandOptions &options, WaitIndicator *indicator,
                               const std::function<void()> &onCancel)
{
    std::exception_ptr error;
    std::atomic<bool> timedOut = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));

    // With onCancel the work can stop by itself between steps: the driver is stopped only when it
    // has not done so shortly after (a row that is slow to come).
    QTimer hardCancel;
    hardCancel.setSingleShot(true);
    QObject::connect(&hardCancel, &QTimer::timeout, [&connection] { connection.cancel(); });
    const auto cancel = [&connection, &onCancel, &hardCancel] {
        if (!onCancel) {
            connection.cancel();
        } else if (!hardCancel.isActive()) {
            onCancel();
            hardCancel.start(kHardCancelDelayMs);
        }
    };
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        connection.cancel();
    });
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);

    // Input is dropped by the indicator; without one it is kept back, as nothing could show it.
    const bool dropsInput = indicator && indicator->begin(cancel);
    const auto waitFlags = dropsInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    use.lendToWorker();
    worker->start();
    if (options.timeLimitMs > 0)
        limit.start(options.timeLimitMs);
    delay.start(std::max(0, options.waitIndicatorDelayMs));
    // exec() answers -1 at once when the application was told to exit (a termination signal):
    // no event loop runs any more, so the statement is cancelled and waited for here.
    bool quitting = loop.exec(waitFlags) < 0;
    bool shown = false;
    if (!quitting && !worker->isFinished() && indicator) {
        indicator->show(cancel);
        shown = true;
        quitting = loop.exec() < 0; // the indicator is modal: only its Cancel takes input
    }
    while (!quitting && !worker->isFinished())
        quitting = loop.exec(waitFlags) < 0;
    if (quitting && !worker->isFinished()) {
        Log().message(QStringLiteral("The application is quitting: the running statement is cancelled"));
        if (onCancel)
            onCancel();
        connection.cancel();
    }
    worker->wait();
    use.reclaim();
    if (shown)
        indicator->hide();
    if (indicator)
        indicator->end();

    if (error && timedOut) {
        try {
            std::rethrow_exception(error);
        } catch (const DataError &e) {
            if (e.kind() == DataError::Kind::Cancelled || e.kind() == DataError::Kind::Timeout)
                error = std::make_exception_ptr(
                    DataError(QStringLiteral("The command was stopped after its time limit of %1 ms").arg(options.timeLimitMs),
                              e.sqlState(), e.nativeCode(), DataError::Kind::Timeout));
        } catch (...) {
        }
    }
    return error;
}

} // namespace

bool CommandExecutor::Run(Query &query, const CommandOptions &options, WaitIndicator *indicator)
{
    Connection *connection = query.connection();
    if (!connection)
        throw DataError(QStringLiteral("The query has no connection"));
    query.close();
    Connection::Use use(*connection); // refused while anything else runs on it
    const bool wasInTransaction = connection->inTransaction();
    (void)connection->backend(); // a closed connection fails here, on the calling thread

    for (int attempt = 0;; ++attempt) {
        bool hasResult = false;
        const std::exception_ptr error =
            RunOnWorker([&] { hasResult = query.runOnBackend(); }, *connection, use, options, indicator, {});
        if (!error) {
            query.finishRun(hasResult);
            connection->noteTransactionState(wasInTransaction, ClassifyStatement(query.sql()));
            return hasResult;
        }
        try {
            std::rethrow_exception(error);
        } catch (const DataError &e) {
            // A restored connection gets one more try, unless the loss took the user's uncommitted
            // work with it: then the command must not run on as if nothing had happened.
            if (attempt > 0 || !connection->handleError(e))
                throw;
            if (wasInTransaction)
                Connection::throwLostChanges(e);
        }
    }
}

void CommandExecutor::RunWork(
    Connection &connection, const std::function<void(ConnectionBackend &, const std::function<bool()> &)> &work,
    const CommandOptions &options, WaitIndicator *indicator)
{
    Connection::Use use(connection); // refused while anything else runs on it
    const bool wasInTransaction = connection.inTransaction();
    ConnectionBackend *backend = &connection.backend(); // a closed connection fails here
    for (int attempt = 0;; ++attempt) {
        std::atomic<bool> stopped = false;
        const std::function<bool()> keepGoing = [&stopped] { return !stopped.load(); };
        const std::exception_ptr error = RunOnWorker([&] { work(*backend, keepGoing); }, connection, use, options,
                                                     indicator, [&stopped] { stopped = true; });
        if (!error)
            return;
        try {
            std::rethrow_exception(error);
        } catch (const DataError &e) {
            // Only a loss concerns the connection's events; any other failure is the caller's to tell.
            if (attempt > 0 || e.kind() != DataError::Kind::Lost || !connection.handleError(e))
                throw;
            if (wasInTransaction)
                Connection::throwLostChanges(e);
            backend = &connection.backend(); // the restored session's
        }
    }
}

bool CommandExecutor::Fetch(ResultSet &rows, qsizetype maxRows, const CommandOptions &options,
                            WaitIndicator *indicator, const std::function<void(qsizetype)> &progress)
{
    std::atomic<bool> stopped = false;
    const auto fetch = [&] {
        if (maxRows >= 0) {
            rows.fetchMore(maxRows);
            return;
        }
        rows.fetchAll([&](qsizetype count) {
            if (progress)
                progress(count);
            return !stopped;
        });
    };
    Connection *connection = rows.source() ? rows.source()->connection() : nullptr;
    if (!connection) {
        fetch(); // rows of no connection (or none left) come at once
        return true;
    }
    Connection::Use use(*connection); // refused while anything else runs on it
    const std::exception_ptr error =
        RunOnWorker(fetch, *connection, use, options, indicator, [&stopped] { stopped = true; });
    if (error)
        std::rethrow_exception(error);
    return !stopped;
}

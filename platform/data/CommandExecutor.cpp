#include "platform/data/CommandExecutor.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/StatementKind.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>

namespace {

struct WorkerOutcome
{
    bool hasResult = false;
    std::exception_ptr error;
};

// One run of the query's statement work on a worker thread; returns when it is done.
WorkerOutcome RunOnWorker(Query &query, Connection &connection, Connection::Use &use, const CommandOptions &options,
                          WaitIndicator *indicator)
{
    WorkerOutcome outcome;
    std::atomic<bool> timedOut = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            outcome.hasResult = query.runOnBackend();
        } catch (...) {
            outcome.error = std::current_exception();
        }
    }));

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

    const auto cancel = [&connection] { connection.cancel(); };
    // Input is dropped by the indicator; without one it is kept back, as nothing could show it.
    const bool dropsInput = indicator && indicator->begin(cancel);
    const auto waitFlags = dropsInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    use.lendToWorker();
    worker->start();
    if (options.timeLimitMs > 0)
        limit.start(options.timeLimitMs);
    delay.start(std::max(0, options.waitIndicatorDelayMs));
    loop.exec(waitFlags);
    bool shown = false;
    if (!worker->isFinished() && indicator) {
        indicator->show(cancel);
        shown = true;
        loop.exec(); // the indicator is modal: only its Cancel takes input
    }
    while (!worker->isFinished())
        loop.exec(waitFlags);
    worker->wait();
    use.reclaim();
    if (shown)
        indicator->hide();
    if (indicator)
        indicator->end();

    if (outcome.error && timedOut) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            if (e.kind() == DataError::Kind::Cancelled || e.kind() == DataError::Kind::Timeout)
                outcome.error = std::make_exception_ptr(
                    DataError(QStringLiteral("The command was stopped after its time limit of %1 ms").arg(options.timeLimitMs),
                              e.sqlState(), e.nativeCode(), DataError::Kind::Timeout));
        } catch (...) {
        }
    }
    return outcome;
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
        WorkerOutcome outcome = RunOnWorker(query, *connection, use, options, indicator);
        if (!outcome.error) {
            query.finishRun(outcome.hasResult);
            connection->noteTransactionState(wasInTransaction, ClassifyStatement(query.sql()));
            return outcome.hasResult;
        }
        try {
            std::rethrow_exception(outcome.error);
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

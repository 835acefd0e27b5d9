#include "platform/data/CommandExecutor.h"

#include "platform/data/Connection.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/data/StatementKind.h"
#include "platform/data/WorkerGate.h"
#include "platform/log/Logger.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kHardCancelDelayMs = 500;
// On a termination signal: how long a cancelled call may take before it is given up.
constexpr int kQuittingWaitMs = 3000;
// How long the waiting thread waits for the worker to come to a call that lets it be given up.
constexpr std::chrono::milliseconds kAbandonGateWait{1000};
// An open is given up this long after the login time limit, for drivers that do not keep it.
constexpr int kLoginGraceMs = 5000;

// What a worker and the thread waiting for it share. The worker holds the job until its work is
// over, so that everything in it outlives the work, also when the waiting thread gave it up.
struct Job
{
    std::function<void()> work;
    std::shared_ptr<WorkerGate> gate = std::make_shared<WorkerGate>();
    // What a given-up connection's cursors let go of: freed when the work is over, on the worker.
    std::vector<std::unique_ptr<StatementBackend>> kept;
    std::exception_ptr error;

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QEventLoop *loop = nullptr; // woken once the work is done; null once nobody waits
};

void RunJob(const std::shared_ptr<Job> &job)
{
    {
        const WorkerGate::Hold hold(job->gate);
        try {
            job->work();
        } catch (...) {
            job->error = std::current_exception();
        }
    }
    const std::lock_guard lock(job->mutex);
    job->finished = true;
    job->done.notify_all();
    if (job->loop)
        QMetaObject::invokeMethod(job->loop, &QEventLoop::quit, Qt::QueuedConnection);
}

// Sends the driver's cancel from a thread of its own: psqlODBC's waits for the server to answer,
// which would hold the window for as long as the server does not. One request at a time.
class Canceller
{
public:
    explicit Canceller(std::shared_ptr<ConnectionBackend> backend)
        : m_backend(std::move(backend))
    {
    }

    // atTimeLimit: the command's time limit ran out (the backend may say what it waited for).
    void send(bool atTimeLimit = false)
    {
        if (!m_backend || m_inFlight->exchange(true))
            return;
        std::thread([backend = m_backend, inFlight = m_inFlight, atTimeLimit] {
            if (atTimeLimit)
                backend->cancelAtTimeLimit();
            else
                backend->cancel();
            *inFlight = false;
        }).detach();
    }

private:
    std::shared_ptr<ConnectionBackend> m_backend;
    std::shared_ptr<std::atomic<bool>> m_inFlight = std::make_shared<std::atomic<bool>>(false);
};

// How a wait treats its worker's call.
struct WaitSetup
{
    Connection *connection = nullptr;
    std::shared_ptr<ConnectionBackend> backend; // where Cancel goes; null: nothing to cancel
    // The work's own stop between steps; the driver is stopped when the work does not end shortly
    // after it.
    std::function<void()> onCancel;
    // Nothing is lost by giving the worker up (an open): Cancel and the time limit give it up at once.
    bool abandonAtCancel = false;
};

struct WaitOutcome
{
    std::exception_ptr error;
    bool abandoned = false;
    bool timedOut = false;
};

bool Finished(Job &job)
{
    const std::lock_guard lock(job.mutex);
    return job.finished;
}

// Runs the job on a worker thread that the connection is lent to; returns when it is done or was
// given up. The calling thread waits in a local event loop meanwhile (see CommandExecutor).
WaitOutcome RunOnWorker(const std::shared_ptr<Job> &job, const WaitSetup &setup, Connection::Use &use,
                        const CommandOptions &options, WaitIndicator *indicator)
{
    WaitOutcome outcome;
    Canceller canceller(setup.backend);
    QEventLoop loop;
    QTimer hardCancel;
    hardCancel.setSingleShot(true);
    QTimer limit;
    limit.setSingleShot(true);
    QTimer delay;
    delay.setSingleShot(true);
    QTimer offer; // the question whether to give up a call that does not end after Cancel
    offer.setSingleShot(true);
    bool cancelled = false;

    const auto giveUp = [&] {
        if (outcome.abandoned)
            return true;
        if (!job->gate->abandon(kAbandonGateWait)) {
            Log().message(QStringLiteral(
                "The call cannot be given up yet: the worker is not waiting for the data source"));
            return false;
        }
        outcome.abandoned = true;
        loop.quit();
        return true;
    };
    const auto startOffer = [&] {
        if (!cancelled) {
            cancelled = true;
            if (options.abandonOfferDelayMs > 0)
                offer.start(options.abandonOfferDelayMs);
        }
    };
    const auto cancel = [&] {
        if (outcome.abandoned || Finished(*job))
            return;
        if (setup.abandonAtCancel) {
            giveUp();
            return;
        }
        startOffer();
        if (!setup.onCancel) {
            canceller.send();
        } else if (!hardCancel.isActive()) {
            setup.onCancel();
            hardCancel.start(kHardCancelDelayMs);
        }
    };
    QObject::connect(&hardCancel, &QTimer::timeout, &loop, [&canceller] { canceller.send(); });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        outcome.timedOut = true;
        if (setup.abandonAtCancel) {
            giveUp();
            return;
        }
        startOffer();
        canceller.send(true);
    });
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&offer, &QTimer::timeout, &loop, [&] {
        if (Finished(*job) || outcome.abandoned)
            return;
        Log().message(QStringLiteral("The cancelled call has not ended: the data source does not answer"));
        const bool yes = setup.connection && setup.connection->askAbandonStuckCall();
        if (!(yes && !Finished(*job) && giveUp()))
            offer.start(options.abandonOfferDelayMs);
    });

    // Input is dropped by the indicator; without one it is kept back, as nothing could show it.
    const bool dropsInput = indicator && indicator->begin(cancel);
    const auto waitFlags = dropsInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    {
        const std::lock_guard lock(job->mutex);
        job->loop = &loop;
    }
    // An open has nobody to cancel it (it is given up instead): its backend keeps its own limits.
    const bool command = setup.backend && !setup.abandonAtCancel;
    if (command)
        setup.backend->beginCommand(options.timeLimitMs);
    use.lendToWorker();
    std::thread worker([job] { RunJob(job); });
    if (options.timeLimitMs > 0)
        limit.start(options.timeLimitMs);
    delay.start(std::max(0, options.waitIndicatorDelayMs));
    const auto waiting = [&] { return !outcome.abandoned && !Finished(*job); };
    // exec() answers -1 at once when the application was told to exit (a termination signal):
    // no event loop runs any more, so the call is cancelled and waited for here.
    bool quitting = loop.exec(waitFlags) < 0;
    bool shown = false;
    if (!quitting && waiting() && indicator) {
        indicator->show(cancel);
        shown = true;
        if (waiting())                  // a Cancel pressed at once may have given the call up already
            quitting = loop.exec() < 0; // the indicator is modal: only its Cancel takes input
    }
    while (!quitting && waiting())
        quitting = loop.exec(waitFlags) < 0;
    if (quitting && waiting()) {
        Log().message(QStringLiteral("The application is quitting: the running statement is cancelled"));
        if (setup.onCancel)
            setup.onCancel();
        if (!setup.abandonAtCancel)
            canceller.send();
        std::unique_lock lock(job->mutex);
        if (!job->done.wait_for(lock, std::chrono::milliseconds(kQuittingWaitMs),
                                [&] { return job->finished; })) {
            lock.unlock();
            Log().message(
                QStringLiteral("The application is quitting: the call that does not end is given up"));
            while (!Finished(*job)) {
                if (job->gate->abandon(kAbandonGateWait)) {
                    outcome.abandoned = true;
                    break;
                }
            }
        }
    }
    {
        const std::lock_guard lock(job->mutex);
        job->loop = nullptr;
        if (job->finished)
            outcome.abandoned = false;
    }
    if (outcome.abandoned) {
        worker.detach();
    } else {
        worker.join();
        if (command)
            setup.backend->endCommand();
    }
    use.reclaim();
    if (shown)
        indicator->hide();
    if (indicator)
        indicator->end();
    if (outcome.abandoned)
        return outcome;
    outcome.error = job->error;

    if (outcome.error && outcome.timedOut) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            // A backend that reports the time limit itself (kind Timeout) also says what the
            // statement was waiting for; its message stays.
            if (e.kind() == DataError::Kind::Cancelled)
                outcome.error = std::make_exception_ptr(
                    DataError(QStringLiteral("The command was stopped after its time limit of %1 ms")
                                  .arg(options.timeLimitMs),
                              e.sqlState(), e.nativeCode(), DataError::Kind::Timeout));
        } catch (...) {
        }
    }
    return outcome;
}

// After the worker on the connection was given up: the connection is lost, and the error says
// what became of the user's uncommitted work.
[[noreturn]] void ThrowAbandoned(Connection &connection, const std::shared_ptr<Job> &job)
{
    const DataError reason(QStringLiteral("The data source did not answer, and the connection was given up."),
                           QStringLiteral("HYT01"), 0, DataError::Kind::Lost);
    std::vector<std::unique_ptr<StatementBackend>> kept;
    const bool hadTransaction = connection.abandonSession(reason, kept);
    {
        // Freed with the job, on the worker once its call returns.
        const std::lock_guard lock(job->mutex);
        for (auto &statement : kept)
            job->kept.push_back(std::move(statement));
    }
    if (hadTransaction)
        throw DataError(QStringLiteral("The data source did not answer, and the connection was given up; its "
                                       "uncommitted changes are rolled back by the data source."),
                        reason.sqlState(), 0, DataError::Kind::Lost);
    throw reason;
}

std::shared_ptr<Job> MakeJob(std::function<void()> work)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    return job;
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

    for (int attempt = 0;; ++attempt) {
        WaitSetup setup;
        setup.connection = connection;
        setup.backend = connection->sharedBackend(); // a closed connection fails here, on the calling thread
        bool hasResult = false;
        const auto job = MakeJob([&query, &hasResult] { hasResult = query.runOnBackend(); });
        const WaitOutcome outcome = RunOnWorker(job, setup, use, options, indicator);
        if (outcome.abandoned)
            ThrowAbandoned(*connection, job);
        if (!outcome.error) {
            query.finishRun(hasResult);
            connection->noteTransactionState(wasInTransaction, ClassifyStatement(query.sql()));
            return hasResult;
        }
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            // A restored connection gets one more try, unless the loss took the user's uncommitted
            // work with it: then the command must not run on as if nothing had happened.
            if (attempt > 0 || !connection->handleError(e)) {
                if (e.kind() == DataError::Kind::Lost && wasInTransaction)
                    Connection::throwLostChanges(e, true);
                throw;
            }
            if (wasInTransaction)
                Connection::throwLostChanges(e, true);
        }
    }
}

void CommandExecutor::RunWork(
    Connection &connection, const std::function<void(ConnectionBackend &, const std::function<bool()> &)> &work,
    const CommandOptions &options, WaitIndicator *indicator)
{
    Connection::Use use(connection); // refused while anything else runs on it
    const bool wasInTransaction = connection.inTransaction();
    for (int attempt = 0;; ++attempt) {
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        WaitSetup setup;
        setup.connection = &connection;
        setup.backend = connection.sharedBackend(); // a closed connection fails here
        setup.onCancel = [stopped] { *stopped = true; };
        // The work is copied into the job, so that a worker given up unwinds through its own copy.
        const auto job = MakeJob([work, backend = setup.backend, stopped] {
            work(*backend, [stopped] { return !stopped->load(); });
        });
        const WaitOutcome outcome = RunOnWorker(job, setup, use, options, indicator);
        if (outcome.abandoned)
            ThrowAbandoned(connection, job);
        if (!outcome.error)
            return;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            // Only a loss concerns the connection's events; any other failure is the caller's to tell.
            if (attempt > 0 || e.kind() != DataError::Kind::Lost || !connection.handleError(e))
                throw;
            if (wasInTransaction)
                Connection::throwLostChanges(e, false);
        }
    }
}

bool CommandExecutor::Fetch(const std::shared_ptr<ResultSet> &rows, qsizetype maxRows,
                            const CommandOptions &options, WaitIndicator *indicator,
                            const std::function<void(qsizetype)> &progress)
{
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // The job holds the rows: a worker given up mid-fetch unwinds through them.
    const auto fetch = [rows, maxRows, stopped, progress] {
        if (maxRows >= 0) {
            rows->fetchMore(maxRows);
            return;
        }
        rows->fetchAll([&](qsizetype count) {
            if (progress)
                progress(count);
            return !*stopped;
        });
    };
    Connection *connection = rows->source() ? rows->source()->connection() : nullptr;
    if (!connection) {
        fetch(); // rows of no connection (or none left) come at once
        return true;
    }
    Connection::Use use(*connection); // refused while anything else runs on it
    WaitSetup setup;
    setup.connection = connection;
    setup.backend = connection->isOpen() ? connection->sharedBackend() : nullptr;
    setup.onCancel = [stopped] { *stopped = true; };
    const auto job = MakeJob(fetch);
    const WaitOutcome outcome = RunOnWorker(job, setup, use, options, indicator);
    if (outcome.abandoned)
        ThrowAbandoned(*connection, job);
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            // The cursor went with the session; the connection tells its owner, which may reconnect.
            if (e.kind() == DataError::Kind::Lost && connection->isOpen())
                (void)connection->handleError(e);
            throw;
        }
    }
    return !*stopped;
}

void CommandExecutor::Open(Connection &connection, const CommandOptions &options, WaitIndicator *indicator)
{
    if (connection.isOpen())
        return;
    Connection::Opening opening = connection.beginOpen();
    CommandOptions limited = options;
    if (limited.timeLimitMs <= 0 && connection.loginTimeout() > 0)
        limited.timeLimitMs = connection.loginTimeout() + kLoginGraceMs;
    WaitSetup setup;
    setup.abandonAtCancel = true; // a login has no cancel; nothing is lost by leaving it
    const auto job = MakeJob([backend = opening.backend, params = opening.params] { backend->open(params); });
    WaitOutcome outcome;
    {
        Connection::Use use(connection);
        outcome = RunOnWorker(job, setup, use, limited, indicator);
    }
    if (outcome.abandoned) {
        const DataError error =
            outcome.timedOut
                ? DataError(QStringLiteral("The data source did not answer the login within %1 seconds.")
                                .arg(limited.timeLimitMs / 1000),
                            QStringLiteral("HYT00"), 0, DataError::Kind::Timeout)
                : DataError(QStringLiteral("Connecting was cancelled."), QStringLiteral("HY008"), 0,
                            DataError::Kind::Cancelled);
        connection.failOpen(error);
        throw error;
    }
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            connection.failOpen(e);
            throw;
        }
    }
    connection.finishOpen(std::move(opening.backend));
}

void CommandExecutor::EndTransaction(Connection &connection, bool commit, const CommandOptions &options,
                                     WaitIndicator *indicator)
{
    if (!connection.inTransaction())
        return;
    Connection::Use use(connection); // refused while anything else runs on it
    WaitSetup setup;
    setup.connection = &connection;
    setup.backend = connection.sharedBackend();
    const auto job = MakeJob([backend = setup.backend, commit] {
        if (commit)
            backend->commit();
        else
            backend->rollback();
    });
    const WaitOutcome outcome = RunOnWorker(job, setup, use, options, indicator);
    if (outcome.abandoned)
        ThrowAbandoned(connection, job);
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const DataError &e) {
            // A lost session took the transaction with it; the work is not tried again.
            if (connection.handleError(e) || !connection.isOpen())
                Connection::throwLostChanges(e, false);
            throw;
        }
    }
    connection.noteTransactionState(true, commit ? StatementKind::Commit : StatementKind::Rollback);
}

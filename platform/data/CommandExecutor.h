#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class Connection;
class ConnectionBackend;
class Query;
class ResultSet;

// Shown while a long command runs; the data layer only calls it, the widgets layer draws it.
class WaitIndicator
{
public:
    virtual ~WaitIndicator() = default;
    // Shows the indicator; cancel() stops the command (safe to call more than once).
    virtual void show(const std::function<void()> &cancel) = 0;
    virtual void hide() = 0;
    // The command starts: from now until end(), input that the user gives is dropped (not kept
    // back and delivered once the command is done), except to the indicator itself; Esc calls
    // cancel. Returns false when the indicator does not look after input: the executor then keeps
    // user input back while it waits.
    virtual bool begin(const std::function<void()> &cancel)
    {
        (void)cancel;
        return false;
    }
    virtual void end() {}
};

struct CommandOptions
{
    int waitIndicatorDelayMs = 5000; // when the indicator appears
    int timeLimitMs = 0;             // 0: no limit
    // How long after Cancel (or the time limit) a call that has not ended waits before the
    // connection's owner is asked whether to give the connection up (ConnectionEvents::
    // abandonStuckCall); asked again as often while the answer is no.
    int abandonOfferDelayMs = 3000;
};

// Runs a user's command on a worker thread while the calling (user-interface) thread waits in a
// local event loop that keeps the window painted; the indicator drops the user's input meanwhile.
// After the delay the wait indicator appears with its Cancel. Cancel and the time limit stop the
// statement (SQLite: sqlite3_interrupt, ODBC: SQLCancel, sent from a thread of its own because
// some drivers wait for the server's answer) and the command fails with a DataError of kind
// Cancelled or Timeout; the connection stays usable. Connection events (errors, loss and recovery)
// are reported on the calling thread once the worker is done; a connection restored after a loss
// runs the command once more. Nothing else may use the connection while the command runs.
//
// A server that stops answering (a stopped process, a silent network) can keep the driver's call
// and its cancel waiting for good. When the call has not ended abandonOfferDelayMs after Cancel,
// the connection's owner is asked whether to give the connection up; on yes the command fails
// with a DataError of kind Lost at once, the connection is lost (Connection::abandonSession) and
// the worker is left to end by itself, holding what it uses. When the application is told to
// exit meanwhile (a termination signal), the statement is cancelled, and given up without a
// question when it has not ended a few seconds later.
class CommandExecutor
{
public:
    // Opens or executes the query; true when a result set is open afterwards. Throws DataError.
    static bool Run(Query &query, const CommandOptions &options, WaitIndicator *indicator);

    // Fetches more rows of an open result the same way: on a worker, with the indicator, Cancel,
    // Esc and the time limit. maxRows < 0 fetches all, telling progress (on the worker) the rows
    // so far after each block. Returns false when the user cancelled between blocks (the rows
    // that came stay, the rest can still be fetched); a cancel that stops the driver mid-block
    // throws DataError of kind Cancelled, as does any other error of the fetch. Rows without a
    // connection, or a result fully fetched, are fetched on the calling thread.
    // Runs the system's own work on the connection's backend the same way (a catalogue read): on a
    // worker, with the indicator, Cancel, Esc, the time limit and the loss handling of Run. The work
    // asks keepGoing() between steps; after Cancel it answers false, and the driver is stopped
    // only when the work does not end by itself shortly after. Throws what the work threw
    // (DataError), or DataError when the connection is closed or busy.
    static void RunWork(Connection &connection,
                        const std::function<void(ConnectionBackend &, const std::function<bool()> &keepGoing)> &work,
                        const CommandOptions &options, WaitIndicator *indicator);

    static bool Fetch(const std::shared_ptr<ResultSet> &rows, qsizetype maxRows,
                      const CommandOptions &options, WaitIndicator *indicator,
                      const std::function<void(qsizetype)> &progress = {});

    // Opens the connection with the backend's open (the login) on a worker: beforeConnect, the
    // login prompt and afterConnect run on the calling thread (Connection::beginOpen). Cancel gives
    // the open up at once, as does the connection's login time limit and a few seconds more when
    // the driver does not keep it; the worker is left to end by itself. Throws DataError (kind
    // Cancelled or Timeout for those); nothing happens when the connection is open.
    static void Open(Connection &connection, const CommandOptions &options, WaitIndicator *indicator);

    // Commits or rolls back the connection's transaction on a worker, with the indicator, Cancel
    // and the loss handling of Run (a lost transaction is reported as rolled back). Nothing
    // happens without a transaction. Throws DataError.
    static void EndTransaction(Connection &connection, bool commit, const CommandOptions &options,
                               WaitIndicator *indicator);
};

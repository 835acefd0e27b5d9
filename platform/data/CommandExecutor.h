#pragma once

#include <QtGlobal>

#include <functional>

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
};

// Runs a user's command on a worker thread while the calling (user-interface) thread waits in a
// local event loop that keeps the window painted; the indicator drops the user's input meanwhile. After the delay the wait
// indicator appears with its Cancel. Cancel and the time limit stop the statement (SQLite:
// sqlite3_interrupt, ODBC: SQLCancel) and the command fails with a DataError of kind Cancelled or
// Timeout; the connection stays usable. Connection events (errors, loss and recovery) are reported
// on the calling thread once the worker is done; a connection restored after a loss runs the
// command once more. Nothing else may use the connection while the command runs. When the
// application is told to exit meanwhile (a termination signal), the statement is cancelled and
// the command ends with its error.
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

    static bool Fetch(ResultSet &rows, qsizetype maxRows, const CommandOptions &options, WaitIndicator *indicator,
                      const std::function<void(qsizetype)> &progress = {});
};

#pragma once

#include <functional>

class Query;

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
// command once more. Nothing else may use the connection while the command runs.
class CommandExecutor
{
public:
    // Opens or executes the query; true when a result set is open afterwards. Throws DataError.
    static bool Run(Query &query, const CommandOptions &options, WaitIndicator *indicator);
};

#pragma once

class DataError;

// What a connection tells its owner. Every call runs on the thread that owns the connection (the
// user-interface thread), never on a command's worker. The before/after-connect calls may throw;
// the exception ends the open and reaches the caller of open().
class ConnectionEvents
{
public:
    virtual ~ConnectionEvents() = default;

    virtual void beforeConnect() {}
    virtual void afterConnect() {}
    virtual void beforeDisconnect() {}
    virtual void afterDisconnect() {}
    virtual void afterStartTransaction() {}
    virtual void afterCommit() {}
    virtual void afterRollback() {}
    // Any error reported through the connection, before it reaches the operation that caused it.
    virtual void error(const DataError &) {}
    // The server went away and auto-reconnect is off: true to try to reconnect, false to give up.
    virtual bool recover(const DataError &) { return false; }
    // The connection was re-established after a loss.
    virtual void restored() {}
    // Reconnecting after a loss was given up; the connection is closed.
    virtual void lost() {}
    // A call on the connection has not ended some seconds after it was cancelled (the server does
    // not answer): true gives the connection up (it is then lost, and a transaction open on it
    // reported as rolled back), false waits on and asks again later.
    virtual bool abandonStuckCall() { return false; }
};

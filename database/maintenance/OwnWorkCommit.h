#pragma once

class Connection;

// Maintenance work commits itself. The module's connection runs in manual-commit mode, so the
// system's own statements (creating the registry table, dropping triggers, running a script) would
// otherwise stay in a transaction the user never started, and the Disconnect command would ask
// about changes the user never made. Work done while the user has changes pending stays in the
// user's transaction: then nothing is committed or rolled back here.
//
// Declare one before the work and call commit() after it; leaving the scope without commit() (an
// exception) rolls back what the work had started.
class OwnWorkCommit
{
public:
    explicit OwnWorkCommit(Connection &connection);
    ~OwnWorkCommit();
    OwnWorkCommit(const OwnWorkCommit &) = delete;
    OwnWorkCommit &operator=(const OwnWorkCommit &) = delete;

    // Throws DataError when the commit fails.
    void commit();

private:
    [[nodiscard]] bool ownsTransaction() const;

    Connection &m_connection;
    bool m_userPending;
    bool m_done = false;
};

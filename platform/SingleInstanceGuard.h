#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running process per identity (for example the program file's path). The first
// process listens on a local socket in the user's runtime folder ($XDG_RUNTIME_DIR, or a private
// folder of the user's in the temporary folder); a later process with the same identity asks it
// to come to the front and learns that it should end. Both ends check that the other is a process
// of the same user; a live socket is never removed.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    // The identity is compared without letter case.
    explicit SingleInstanceGuard(const QString &identity, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when another process with this identity runs; it has been asked to activate.
    [[nodiscard]] bool activateRunningInstance();
    // Starts listening for later processes; false when the socket cannot be created.
    bool listen();
    // Both of the above under a lock, so that of processes started at the same moment exactly one
    // runs: false when another process runs (it has been asked to activate), true when this one
    // listens now (or cannot: then it runs on its own).
    bool claim();

    [[nodiscard]] QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // A later process asked this one to bring its window to the front.
    void activationRequested();

private:
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

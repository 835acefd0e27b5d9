#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// Keeps one running process per identity (for example the program file's path). The first
// process listens on a local socket in the user's runtime folder ($XDG_RUNTIME_DIR, or a private
// folder of the user's in the temporary folder); a later process with the same identity hands it
// its arguments, asks it to come to the front and learns that it should end. Both ends check that
// the other is a process of the same user; a live socket is never removed.
//
// On the socket a later process sends one line "open <base64 of the UTF-8 argument>" per argument,
// in order, then "activate". The listener acts on complete lines only, ignores lines it does not
// know, and drops a connection that sends more than 1 MiB or 1,000 arguments without a word.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    // The identity is compared without letter case.
    explicit SingleInstanceGuard(const QString &identity, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when another process with this identity runs; it has been handed the arguments as they
    // are (the other process runs in its own folder: make file paths absolute first) and asked to
    // activate.
    [[nodiscard]] bool activateRunningInstance(const QStringList &arguments);
    // Starts listening for later processes; false when the socket cannot be created.
    bool listen();
    // Both of the above under a lock, so that of processes started at the same moment exactly one
    // runs: false when another process runs (it has been handed the arguments and asked to
    // activate), true when this one listens now (or cannot: then it runs on its own).
    bool claim(const QStringList &arguments);

    [[nodiscard]] QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // A later process asked this one to bring its window to the front, handing over its arguments
    // (empty when it had none). Emitted once per later process.
    void activationRequested(const QStringList &arguments);

private:
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

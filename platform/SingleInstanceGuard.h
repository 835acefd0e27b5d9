#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running process per identity (for example the program file's path). The first
// process listens on a local socket that only the same user can reach; a later process with the
// same identity asks it to come to the front and learns that it should end.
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

    [[nodiscard]] QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // A later process asked this one to bring its window to the front.
    void activationRequested();

private:
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in a terminal) into an exit of the
// application's event loops, so that the program ends through its normal shut-down without
// questions: destructors run, and what the program started (a database engine) ends with it.
// Work that watches for Esc meanwhile (an export) is cancelled as Esc cancels it.
// One per process.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void signalled();

    QSocketNotifier *m_notifier = nullptr;
};

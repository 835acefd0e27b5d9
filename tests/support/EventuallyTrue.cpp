/*
 * Polls a condition while keeping the event loop running, so that work queued by the tested code
 * can make it true.
 */
#include "tests/support/EventuallyTrue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

bool EventuallyTrue(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checks once more after the deadline, so a change made by the last round of events still
        // counts.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(10);
    }
    return true;
}

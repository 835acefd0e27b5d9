/*
 * Writes the layout and the recent files in the background. Schedule starts a timer, StartWrite
 * takes the values and hands them to a second thread, and Written, queued back to the owner's
 * thread, reports the result and schedules again if a change came meanwhile. The timer and the
 * flags are touched on the owner's thread only, so they need no lock.
 */
#include "app/LayoutFileSaver.h"

#include "app/RecentFilesList.h"
#include "platform/Exception.h"
#include "platform/log/Logger.h"

LayoutFileSaver::LayoutFileSaver(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &LayoutFileSaver::StartWrite);
}

// Only waits: a change still on the timer is not written here, so WriteNow has to run before.
LayoutFileSaver::~LayoutFileSaver()
{
    if (m_running.valid())
        m_running.wait();
}

void LayoutFileSaver::Schedule()
{
    // A running timer is not restarted, so steady changes cannot keep putting the write off.
    if (m_writing)
        m_again = true;
    else if (!m_timer.isActive())
        m_timer.start();
}

LayoutFileSaver::Values LayoutFileSaver::Take() const
{
    Values values{m_parts.layout(), {}};
    if (m_parts.recentFiles)
        values.recentFiles = m_parts.recentFiles->Paths();
    return values;
}

QStringList LayoutFileSaver::Write(const Values &values) const
{
    QStringList failures;
    try {
        values.layout.Write(m_parts.layoutFile);
    } catch (const Exception &e) {
        failures << e.message();
    }
    if (m_parts.recentFiles) {
        RecentFilesList recent;
        for (const QString &path : values.recentFiles)
            recent.Remember(path);
        try {
            recent.WriteTo(m_parts.recentFile);
        } catch (const Exception &e) {
            failures << e.message();
        }
    }
    return failures;
}

void LayoutFileSaver::StartWrite()
{
    m_writing = true;
    m_again = false;
    // The values are implicitly shared copies: the writing thread reads them while this one goes on.
    m_running = std::async(std::launch::async, [this, values = Take()] {
        const QStringList failures = Write(values);
        // Delivered only while this object lives: its destructor waits for this thread first.
        QMetaObject::invokeMethod(
            this, [this, failures] { Written(failures); }, Qt::QueuedConnection);
    });
}

void LayoutFileSaver::Written(const QStringList &failures)
{
    // This call can arrive just before the thread ends; get waits for that and empties the future.
    if (m_running.valid())
        m_running.get();
    // Cleared before Schedule, which would otherwise only set m_again and start no timer.
    m_writing = false;
    Report(failures);
    if (std::exchange(m_again, false))
        Schedule();
}

bool LayoutFileSaver::WriteNow()
{
    m_timer.stop();
    if (m_running.valid())
        m_running.wait(); // its report comes later, and this write follows it
    const QStringList failures = Write(Take());
    Report(failures);
    return failures.isEmpty();
}

void LayoutFileSaver::Report(const QStringList &failures)
{
    for (const QString &failure : failures)
        Log().exception(Exception(failure));
    if (failures.isEmpty() || m_failureReported)
        return;
    m_failureReported = true;
    Q_EMIT writeFailed(failures.join(QLatin1Char('\n')) +
                       QStringLiteral("\n\nThe History and the recent files of this session may not be kept. "
                                      "Later failures are written to the log only."));
}

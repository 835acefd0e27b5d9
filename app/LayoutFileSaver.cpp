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
    connect(&m_timer, &QTimer::timeout, this, &LayoutFileSaver::WriteNow);
}

void LayoutFileSaver::Schedule()
{
    if (!m_timer.isActive())
        m_timer.start();
}

bool LayoutFileSaver::WriteNow()
{
    m_timer.stop();
    QStringList failures;
    try {
        m_parts.layout().Write(m_parts.layoutFile);
    } catch (const Exception &e) {
        Log().exception(e);
        failures << e.message();
    }
    if (m_parts.recentFiles) {
        try {
            m_parts.recentFiles->WriteTo(m_parts.recentFile);
        } catch (const Exception &e) {
            Log().exception(e);
            failures << e.message();
        }
    }
    if (failures.isEmpty())
        return true;
    if (!m_failureReported) {
        m_failureReported = true;
        Q_EMIT writeFailed(
            failures.join(QLatin1Char('\n')) +
            QStringLiteral("\n\nThe History and the recent files of this session may not be kept. "
                           "Later failures are written to the log only."));
    }
    return false;
}

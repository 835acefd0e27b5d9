/*
 * Turns each usage event into one log line, or drops it while the client is inactive.
 */
#include "system/UsageAnalytics.h"

#include "platform/log/Logger.h"

UsageAnalytics::UsageAnalytics(QObject *parent)
    : QObject(parent)
{
}

void UsageAnalytics::trackEvent(const QString &category, const QString &action, const QString &label)
{
    if (!m_active)
        return;
    // The three-argument arg() fills all places in one pass, so a "%2" inside a category stays as
    // typed.
    Log().message(QStringLiteral("Usage event: category \"%1\", action \"%2\", label \"%3\"")
                      .arg(category, action, label));
}

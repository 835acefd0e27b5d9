#pragma once

#include <QObject>
#include <QString>

// The usage-analytics client: inactive until switched on (in the appearance file). Events are
// written to the log and go nowhere else; no network connection is made.
class UsageAnalytics : public QObject
{
    Q_OBJECT
public:
    explicit UsageAnalytics(QObject *parent = nullptr);

    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Records one event while active; does nothing while inactive.
    void trackEvent(const QString &category, const QString &action, const QString &label);

private:
    bool m_active = false;
};

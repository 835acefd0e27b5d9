#include "app/ActivePanelTracker.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>

ActivePanelTracker::ActivePanelTracker(QList<QDockWidget *> panels, QObject *parent)
    : QObject(parent)
{
    for (QDockWidget *panel : panels) {
        m_panels << panel;
        panel->installEventFilter(this);
        // A panel goes with its window: nothing is told, the commands that listen go too.
        connect(panel, &QObject::destroyed, this, [this, panel] {
            m_panels.removeAll(panel);
            if (m_active == panel)
                m_active = nullptr;
        });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (QDockWidget *panel = PanelOf(now))
            SetActivePanel(panel);
    });
}

void ActivePanelTracker::SetActivePanel(QDockWidget *panel)
{
    if (panel == m_active)
        return;
    m_active = panel;
    Q_EMIT activePanelChanged(panel);
}

QDockWidget *ActivePanelTracker::PanelOf(const QWidget *widget) const
{
    for (const QWidget *at = widget; at; at = at->parentWidget())
        for (QDockWidget *panel : m_panels)
            if (at == panel)
                return panel;
    return nullptr;
}

bool ActivePanelTracker::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a panel's own area (its title bar) makes it active even where nothing takes focus.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *panel = qobject_cast<QDockWidget *>(watched))
            SetActivePanel(panel);
    return QObject::eventFilter(watched, event);
}

/*
 * Reads whether a dock panel is open from its toggle action, and raises an open panel only where
 * it shares tabs.
 */
#include "app/DockPanels.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>

bool IsPanelOpen(QDockWidget *panel)
{
    return panel->toggleViewAction()->isChecked();
}

void RaiseInTabs(QDockWidget *panel)
{
    // Null when the panel's parent is no main window; nothing is raised then.
    auto *window = qobject_cast<QMainWindow *>(panel->parentWidget());
    if (IsPanelOpen(panel) && window && !window->tabifiedDockWidgets(panel).isEmpty())
        panel->raise();
}

#pragma once

class QDockWidget;

// Whether the dock panel is open (not closed by the user), shown or behind another tab.
[[nodiscard]] bool IsPanelOpen(QDockWidget *panel);
// Brings an open dock panel to the front of the tab group it sits in, if any.
void RaiseInTabs(QDockWidget *panel);

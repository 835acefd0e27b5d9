#pragma once

class QWidget;

// The window a dialog opened from non-visual code should sit on: the active modal dialog, else the
// active window, else a visible top-level window. Never a transient window (a tool window, a popup
// such as an alert, a tooltip): those close by themselves and would take a dialog with them.
// nullptr when there is none.
[[nodiscard]] QWidget *DialogParent();

#pragma once

#include <Qt>

class QWidget;

// Input as a display server delivers it: queued in the window system's event queue and handed
// out by the event loop, not sent straight to a widget as QTest does. A local event loop that
// excludes user input keeps such events back and delivers them later.
namespace QueuedInput {

// Queues a press and a release of the key for the widget's window.
void keyClick(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Queues a click on the close box of the widget's window.
void closeBox(QWidget *widget);

} // namespace QueuedInput

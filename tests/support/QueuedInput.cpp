/*
 * Puts key presses and close requests into Qt's window system queue with asynchronous delivery, so
 * both functions return before a widget has seen the event.
 */
#include "tests/support/QueuedInput.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void QueuedInput::keyClick(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = widget->window()->windowHandle();
    // A top-level widget has no QWindow until it is created, usually by show(); nothing is queued
    // then.
    if (!window)
        return;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key,
                                                                                             modifiers);
}

void QueuedInput::closeBox(QWidget *widget)
{
    if (QWindow *window = widget->window()->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

#include "platform/widgets/InputBlocker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

InputBlocker::InputBlocker(QWidget *allowed, std::function<void()> onEscape)
    : m_allowed(allowed)
    , m_onEscape(std::move(onEscape))
{
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

bool InputBlocker::isAllowed(QObject *watched) const
{
    if (!m_allowed || !m_allowed->isVisible())
        return false;
    if (auto *widget = qobject_cast<QWidget *>(watched))
        return widget->window() == m_allowed->window();
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window == m_allowed->window()->windowHandle();
    return false;
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (isAllowed(watched))
            return false;
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_cancelled) {
            m_cancelled = true;
            if (m_onEscape)
                m_onEscape();
        }
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

#include "platform/widgets/InputBlocker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {
// The blockers alive, innermost last: only the innermost decides (an export's blocker stays out of
// the way of the wait dialog that a load during the export shows).
std::vector<InputBlocker *> &Blockers()
{
    static std::vector<InputBlocker *> blockers;
    return blockers;
}
} // namespace

InputBlocker::InputBlocker(QWidget *allowed, std::function<void()> onEscape,
                           std::function<void(QWidget *window)> onClose)
    : m_allowed(allowed)
    , m_onEscape(std::move(onEscape))
    , m_onClose(std::move(onClose))
{
    Blockers().push_back(this);
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
    std::erase(Blockers(), this);
}

void InputBlocker::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_onEscape)
        m_onEscape();
}

bool InputBlocker::anyActive()
{
    return !Blockers().empty();
}

void InputBlocker::cancelAll()
{
    // A copy: an onEscape may end a blocker.
    const std::vector<InputBlocker *> blockers = Blockers();
    for (auto it = blockers.rbegin(); it != blockers.rend(); ++it)
        if (std::find(Blockers().begin(), Blockers().end(), *it) != Blockers().end())
            (*it)->cancel();
}

bool InputBlocker::isAllowed(QObject *watched) const
{
    if (!m_allowed)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(watched)) {
        // A window opened by the allowed one (a question it asks) takes input too.
        for (QWidget *window = widget->window(); window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
            if (window == m_allowed->window())
                return window != widget->window() || m_allowed->isVisible();
        return false;
    }
    if (auto *window = qobject_cast<QWindow *>(watched)) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return isAllowed(top);
    }
    return false;
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    if (Blockers().back() != this)
        return false;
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
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancel();
        return true;
    case QEvent::Close: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || isAllowed(widget))
            return false;
        // The close box (the window system's request): the user is asked; a close by the
        // program waits for the work as everything else does.
        if (event->spontaneous() && m_onClose && !m_closing) {
            m_closing = true;
            m_onClose(widget);
            m_closing = false;
        }
        event->ignore();
        return true;
    }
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
        return true;
    default:
        return false;
    }
}

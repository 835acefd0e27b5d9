#include "system/WindowViewCommands.h"

#include "platform/log/Logger.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

constexpr Qt::WindowStates kSizeStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

bool hasBorder(const QWidget *window)
{
    return !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void setBorder(QWidget *window, bool border)
{
    if (hasBorder(window) == border)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, !border);
    // Changing the flags of a window hides it.
    if (visible)
        window->show();
}

void makeNormal(QWidget *window)
{
    if (window->windowState() & kSizeStates)
        window->setWindowState(window->windowState() & ~kSizeStates);
}

} // namespace

WindowViewCommands::WindowViewCommands(QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , m_window(mainWindow)
{
    const auto command = [this](const char *name, const char *caption,
                                void (WindowViewCommands::*execute)()) {
        auto *action = new QAction(QLatin1String(caption), this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, execute);
        return action;
    };
    ActionView1024x768 =
        command("ActionView1024x768", "1024 x 768", &WindowViewCommands::ActionView1024x768Execute);
    ActionView1366x768 =
        command("ActionView1366x768", "1366 x 768", &WindowViewCommands::ActionView1366x768Execute);
    ActionViewSizeToWorkArea = command("ActionViewSizeToWorkArea", "Size to Work Area",
                                       &WindowViewCommands::ActionViewSizeToWorkAreaExecute);
    ActionViewFullScreen =
        command("ActionViewFullScreen", "Full Screen", &WindowViewCommands::ActionViewFullScreenExecute);
    ActionViewFullScreen->setCheckable(true);
    ActionViewFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
}

void WindowViewCommands::SetMainWindow(QWidget *mainWindow)
{
    m_window = mainWindow;
}

QList<QAction *> WindowViewCommands::Actions() const
{
    return {ActionView1024x768, ActionView1366x768, ActionViewSizeToWorkArea, ActionViewFullScreen};
}

void WindowViewCommands::LeaveFullScreenIfOn()
{
    // Triggering unchecks the command and runs it, which restores the window.
    if (ActionViewFullScreen->isChecked())
        ActionViewFullScreen->trigger();
}

void WindowViewCommands::SizeNormal(int width, int height)
{
    LeaveFullScreenIfOn();
    if (!m_window)
        return;
    makeNormal(m_window);
    m_window->resize(width, height);
}

void WindowViewCommands::ActionView1024x768Execute()
{
    MethodLog log(QStringLiteral("ActionView1024x768Execute()"));
    SizeNormal(1024, 768);
}

void WindowViewCommands::ActionView1366x768Execute()
{
    MethodLog log(QStringLiteral("ActionView1366x768Execute()"));
    SizeNormal(1366, 768);
}

void WindowViewCommands::ActionViewSizeToWorkAreaExecute()
{
    MethodLog log(QStringLiteral("ActionViewSizeToWorkAreaExecute()"));
    LeaveFullScreenIfOn();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!m_window || !screen)
        return;
    makeNormal(m_window);
    // The work area holds the whole window, frame included; resize() sets the size inside it.
    const QRect area = screen->availableGeometry();
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    m_window->move(area.topLeft());
    m_window->resize(area.size() - frame);
}

void WindowViewCommands::ActionViewFullScreenExecute()
{
    MethodLog log(QStringLiteral("ActionViewFullScreenExecute()"));
    QWidget *window = m_window;
    if (!window)
        return;
    // The rectangle is the frame's position (as move() takes it) and the size inside the frame
    // (as resize() takes it), so that restoring it puts the window back exactly.
    const QRect current(window->pos(), window->size());
    if (!m_rectangleSaved) {
        m_savedRectangle = current;
        m_rectangleSaved = true;
    }
    if (hasBorder(window)) {
        m_savedState = window->windowState() & kSizeStates;
        m_savedRectangle = current;
        m_savedNormalGeometry = window->normalGeometry();
        makeNormal(window);
        setBorder(window, false);
        window->setWindowState((window->windowState() & ~kSizeStates) | Qt::WindowMaximized);
    } else {
        // A window with no frame always gets one back: the only border it can have had before.
        setBorder(window, true);
        makeNormal(window);
        if (m_savedState == Qt::WindowNoState) {
            window->move(m_savedRectangle.topLeft());
            window->resize(m_savedRectangle.size());
        } else {
            // Qt ends a window's maximized state when it is moved or resized, and the window
            // system gives a maximized window its bounds: the state alone restores them. The
            // native windows made for the frame changes know nothing of where the window stood
            // before it was maximized, so that is put back first, for when the user restores it.
            if (m_savedNormalGeometry.isValid())
                window->setGeometry(m_savedNormalGeometry);
            window->setWindowState((window->windowState() & ~kSizeStates) | m_savedState);
        }
    }
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;

// Commands that size the application's main window: two fixed sizes, the primary screen's work
// area, and full screen (F11, a check command that toggles itself).
//
// Full screen here is a window without frame (Qt::FramelessWindowHint) in the maximized state.
// Entering it remembers the window's state and its rectangle (position and size); leaving it
// restores the frame, then the state, then the position and the size. A window that was maximized
// gets its frame and its maximized state back, and the window system gives it its bounds. The
// memory lives as long as this object and is never reset. The other commands leave full screen
// first when it is on.
//
// The commands act on the window given last; without one they do nothing. Place the actions on a
// menu or add them to the window (QWidget::addAction) for F11 to work.
class WindowViewCommands : public QObject
{
    Q_OBJECT
public:
    explicit WindowViewCommands(QWidget *mainWindow = nullptr, QObject *parent = nullptr);

    void SetMainWindow(QWidget *mainWindow);
    [[nodiscard]] QWidget *MainWindow() const { return m_window; }

    // The four commands, in menu order.
    [[nodiscard]] QList<QAction *> Actions() const;

    void ActionView1024x768Execute();
    void ActionView1366x768Execute();
    void ActionViewSizeToWorkAreaExecute();
    // Runs on each trigger of ActionViewFullScreen, after the action has toggled its check.
    void ActionViewFullScreenExecute();

    QAction *ActionView1024x768 = nullptr;
    QAction *ActionView1366x768 = nullptr;
    QAction *ActionViewSizeToWorkArea = nullptr;
    QAction *ActionViewFullScreen = nullptr;

private:
    void LeaveFullScreenIfOn();
    void SizeNormal(int width, int height);

    QPointer<QWidget> m_window;
    // The full-screen memory.
    bool m_rectangleSaved = false;
    QRect m_savedRectangle;
    Qt::WindowStates m_savedState = Qt::WindowNoState;
    QRect m_savedNormalGeometry; // QWidget::normalGeometry() on entering full screen
};

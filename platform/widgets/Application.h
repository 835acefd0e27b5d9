#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown in the standard
// error box and logged, and the program goes on; exceptions never cross the event loop.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error box for an exception that reached the application.
    static void ShowException(const std::exception_ptr &error);

    // True once the event loop has ended and the program is shutting down; steps that would
    // ask or show something are skipped then.
    [[nodiscard]] static bool IsTerminating() { return s_terminating; }
    static void SetTerminating(bool terminating) { s_terminating = terminating; }

    // The program's name in the title bar of its message boxes; the application name until
    // SetTitle() is called. This is deliberately not Qt's application display name: once that is
    // set, Qt appends it to the title of every window it shows on X11.
    [[nodiscard]] static QString Title();
    static void SetTitle(const QString &title) { s_title = title; }

private:
    static inline bool s_terminating = false;
    static inline QString s_title;
};

/*
 * Wraps Qt's event delivery in a catch-all, so that an exception from an event handler ends in
 * ShowException() and the event counts as not handled.
 */
#include "platform/widgets/Application.h"

#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/widgets/DialogParent.h"

#include <QMessageBox>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

QString Application::Title()
{
    return s_title.isEmpty() ? applicationName() : s_title;
}

void Application::ShowException(const std::exception_ptr &error)
{
    const Exception e = Exception::from(error);
    // Logged before the box, which blocks until the user answers it.
    Log().exception(e);
    QMessageBox::critical(DialogParent(), Title(), e.message(), QMessageBox::Ok);
}

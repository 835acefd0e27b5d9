/*
 * Routes alerts to one pop-up: a visible one takes the message and a fresh display time, otherwise
 * a new one is created with the current display time and replaces the pointer.
 */
#include "platform/widgets/AlertWindowManager.h"

#include "platform/widgets/AlertPopup.h"

#include <QCoreApplication>

AlertWindowManager::AlertWindowManager(QObject *parent)
    : QObject(parent)
{
}

AlertWindowManager::~AlertWindowManager()
{
    // The pop-up is created without a parent, so it is deleted here; the pointer is null if it is
    // already gone, and deleting null does nothing.
    delete m_popup.data();
}

void AlertWindowManager::showAlert(const QString &caption, const QString &text, const QIcon &image)
{
    const AlertPopup::Message message{caption, text, image};
    if (m_popup && m_popup->isVisible()) {
        m_popup->addMessage(message);
        m_popup->restartDisplayTime();
    } else {
        // A closed pop-up may still wait for its deferred deletion; it is no longer ours to use.
        m_popup = new AlertPopup(message, m_displayTime);
        m_popup->popUp();
    }
    QCoreApplication::processEvents();
}

void AlertWindowManager::setDisplayTime(int milliseconds)
{
    m_displayTime = milliseconds;
    if (m_popup)
        m_popup->setDisplayTime(milliseconds);
}

QList<AlertPopup *> AlertWindowManager::visiblePopups() const
{
    if (m_popup && m_popup->isVisible())
        return {m_popup.data()};
    return {};
}

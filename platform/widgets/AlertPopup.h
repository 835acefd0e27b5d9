#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>

class QLabel;
class QTimer;
class QToolButton;

// A transient notice in the bottom-right corner of the primary screen: a frameless tool window
// that never takes the focus, appears without animation and closes itself when its display time
// runs out (or on its close button). It deletes itself on closing, so holders keep a QPointer.
//
// It holds a list of messages and shows one at a time; with more than one, a "1 of N" counter and
// previous/next arrows let the user page through them. The mouse resting on the pop-up holds the
// display time; it starts again in full when the mouse leaves.
class AlertPopup final : public QFrame
{
    Q_OBJECT

public:
    struct Message
    {
        QString caption;
        QString text;
        QIcon image;
    };

    explicit AlertPopup(const Message &first, int displayTime, QWidget *parent = nullptr);

    // Appends to the list; the shown message stays the same.
    void addMessage(const Message &message);
    [[nodiscard]] int messageCount() const { return static_cast<int>(m_messages.size()); }
    // index must be in 0..messageCount()-1.
    [[nodiscard]] Message message(int index) const { return m_messages.at(index); }

    [[nodiscard]] int currentIndex() const { return m_current; }
    // An index outside the list is ignored.
    void setCurrentIndex(int index);
    void showNext() { setCurrentIndex(m_current + 1); }
    void showPrevious() { setCurrentIndex(m_current - 1); }
    // "2 of 3"; empty while there is only one message.
    [[nodiscard]] QString counterText() const;

    [[nodiscard]] int displayTime() const;
    // A running display time starts again with the new length.
    void setDisplayTime(int milliseconds);
    // Gives the user the full display time again from now.
    void restartDisplayTime();
    // Milliseconds until the pop-up closes; -1 while the display time is held or not started.
    [[nodiscard]] int remainingDisplayTime() const;

    // Shows the pop-up in the corner and starts its display time.
    void popUp();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showCurrent();
    void placeInCorner();

    QList<Message> m_messages;
    int m_current = 0;
    QTimer *m_timer;
    QLabel *m_image;
    QLabel *m_caption;
    QLabel *m_text;
    QWidget *m_navigation;
    QToolButton *m_previous;
    QLabel *m_counter;
    QToolButton *m_next;
};

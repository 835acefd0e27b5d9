#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class AlertPopup;

// Shows transient alert pop-ups (AlertPopup), at most one at a time: an alert that arrives while
// this manager's pop-up is on screen joins that pop-up's message list, and the pop-up's display
// time starts again so the user has time to read it.
class AlertWindowManager final : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultDisplayTime = 2000;

    explicit AlertWindowManager(QObject *parent = nullptr);
    // Closes the pop-up that is still on screen.
    ~AlertWindowManager() override;

    // Returns once the pop-up has painted: pending events are processed once, so the caller may
    // go on with long work on this thread and the notice is still seen.
    void showAlert(const QString &caption, const QString &text, const QIcon &image = {});

    [[nodiscard]] int displayTime() const { return m_displayTime; }
    // Milliseconds a pop-up stays on screen after it appears or takes a new message.
    void setDisplayTime(int milliseconds);

    // The pop-ups of this manager that are on screen: none or one.
    [[nodiscard]] QList<AlertPopup *> visiblePopups() const;
    [[nodiscard]] int popupCount() const { return static_cast<int>(visiblePopups().size()); }

private:
    int m_displayTime = defaultDisplayTime;
    // A pop-up is a top-level window that deletes itself when it closes.
    QPointer<AlertPopup> m_popup;
};

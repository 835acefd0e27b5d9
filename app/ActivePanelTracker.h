#pragma once

#include <QList>
#include <QObject>

class QDockWidget;
class QWidget;

// Follows which of a window's dock panels the user works in: the panel that last took the keyboard
// focus or was clicked (its title bar included). Focus moving to a widget outside every panel (the
// ribbon, a dialog, another window) leaves the active panel as it was; a panel that goes (with
// its window) makes none active without a signal.
class ActivePanelTracker : public QObject
{
    Q_OBJECT
public:
    explicit ActivePanelTracker(QList<QDockWidget *> panels, QObject *parent = nullptr);

    [[nodiscard]] QDockWidget *ActivePanel() const { return m_active; }
    void SetActivePanel(QDockWidget *panel);
    // The panel that holds the widget, or nullptr.
    [[nodiscard]] QDockWidget *PanelOf(const QWidget *widget) const;

Q_SIGNALS:
    void activePanelChanged(QDockWidget *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QDockWidget *> m_panels;
    QDockWidget *m_active = nullptr;
};

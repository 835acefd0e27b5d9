#pragma once

#include <QFrame>
#include <QHash>
#include <QMenu>
#include <QPointer>

class QAbstractButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RecentFilesPane;

// The pop-up behind a ribbon's application button: a column of commands on the left and, on the
// right, the recent-files pane over a second one (recent databases), or the entries of the sub-menu that is pointed at.
//
// Commands are the widget's actions (QWidget::addAction, insertAction, removeAction); each entry
// follows its action's text, icon, enabled and visible state. Choosing an entry first closes the
// pop-up and then triggers the action, so a dialog the action opens never sits under the pop-up.
// A sub-menu is a QMenu whose actions are shown in the right-hand pane: a section
// (QMenu::addSection) becomes a heading, and an action's statusTip() is the description line under
// its text. Disabling the QMenu (or its menuAction()) disables its entry.
class ApplicationMenu final : public QFrame
{
    Q_OBJECT

public:
    explicit ApplicationMenu(QWidget *parent = nullptr);

    // The menu is owned by this pop-up.
    QMenu *addMenu(const QString &title);
    QMenu *addMenu(const QIcon &icon, const QString &title);
    // Starts a new group of commands under a dividing line.
    QAction *addSeparator();

    [[nodiscard]] RecentFilesPane *recentFilesPane() const { return m_recentFiles; }
    // The second list of recent entries, under the first (the owner gives it its caption).
    [[nodiscard]] RecentFilesPane *recentDatabasesPane() const { return m_recentDatabases; }

    // Shows the pop-up with its top-left corner at globalPos, moved inside the screen when needed.
    void popup(const QPoint &globalPos);

    // The sub-menu whose entries the right-hand pane shows, or nullptr while it shows recent files.
    [[nodiscard]] QMenu *shownSubMenu() const { return m_shownMenu; }
    void showSubMenu(QMenu *menu);
    void showRecentFiles();

    // The entry that shows action, in the command column or in the shown sub-menu pane; nullptr
    // when there is none.
    [[nodiscard]] QAbstractButton *buttonFor(const QAction *action) const;

Q_SIGNALS:
    // Emitted before the pop-up appears, so the owner can refresh the recent files.
    void aboutToShow();
    void aboutToHide();

protected:
    void actionEvent(QActionEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createCommandEntry(QAction *action);
    void rebuildSubMenuPane();
    void dropSubMenuPane();
    void choose(QAction *action);
    // Up and Down move within a column, Right and Left between the commands and the sub-menu,
    // Return chooses. Answers whether the key was used.
    bool handleEntryKey(QAbstractButton *entry, int key);

    QWidget *m_commands;
    QVBoxLayout *m_commandLayout;
    QHash<QAction *, QWidget *> m_entries;
    QStackedWidget *m_side;
    QWidget *m_recentPage; // both recent panes
    RecentFilesPane *m_recentFiles;
    RecentFilesPane *m_recentDatabases;
    QWidget *m_subMenuPane = nullptr;
    QHash<QAction *, QAbstractButton *> m_subMenuEntries;
    QPointer<QMenu> m_shownMenu;
};

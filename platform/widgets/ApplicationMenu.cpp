/*
 * Implements a two-column pop-up menu: command buttons on the left, and on the right either the
 * recent files or the entries of one sub-menu. Actions added to the widget arrive in
 * actionEvent(), which builds and removes the left entries and keeps them in m_entries by action.
 * Hovering, focusing or clicking a command with a menu leads to showSubMenu(), which builds a pane
 * from the menu's actions and watches the menu so that the pane follows its changes. Clicks on
 * entries end in choose(), and eventFilter() handles keys and hover. popup() resets the right side
 * to the recent files.
 */
#include "platform/widgets/ApplicationMenu.h"

#include "platform/widgets/RecentFilesPane.h"

#include <QAbstractButton>
#include <QActionEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int entryIconSize = 32;

QLabel *createPassiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Without this the labels lying on an entry button would take the clicks meant for the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A flat button that shows an action as an icon, its text and, when asked, its statusTip() as a
// description line; sub-menu entries end with an arrow. The button only shows: the caller decides
// what a click does.
QToolButton *createEntryButton(QWidget *parent, QAction *action, bool withDescription)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QLabel *icon = createPassiveLabel(button);
    icon->setFixedSize(entryIconSize, entryIconSize);
    icon->setAlignment(Qt::AlignCenter);
    QLabel *title = createPassiveLabel(button);
    QLabel *description = withDescription ? createPassiveLabel(button) : nullptr;

    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addStretch();
    text->addWidget(title);
    if (description) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        description->setForegroundRole(QPalette::PlaceholderText);
        text->addWidget(description);
    }
    text->addStretch();

    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(6, 3, 8, 3);
    layout->setSpacing(8);
    // A tool button's own size hint covers only its own icon and text, not these labels, so the
    // layout sets the button's minimum size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(icon);
    layout->addLayout(text, 1);
    // Decided once, when the button is built; the lambda below does not update the arrow.
    if (action->menu()) {
        QLabel *arrow = createPassiveLabel(button);
        arrow->setText(QStringLiteral("\u25B8"));
        layout->addWidget(arrow);
    }

    auto show = [button, icon, title, description, action] {
        const QIcon image = action->icon();
        icon->setPixmap(image.isNull() ? QPixmap() : image.pixmap(QSize(entryIconSize, entryIconSize)));
        // By default iconText() is the action's text without mnemonic and dots: "&Open..." shows
        // as "Open".
        title->setText(action->iconText());
        if (description) {
            description->setText(action->statusTip());
            description->setVisible(!action->statusTip().isEmpty());
        }
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    show();
    // With the button as context, the connection ends with the button, so the captured labels are
    // not used after it is deleted.
    QObject::connect(action, &QAction::changed, button, show);
    return button;
}

QFrame *createRule(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// The entry buttons of a column in the order the user sees them.
QList<QAbstractButton *> columnButtons(const QWidget *column)
{
    QList<QAbstractButton *> buttons;
    if (!column || !column->layout())
        return buttons;
    for (int i = 0; i < column->layout()->count(); ++i) {
        auto *button = qobject_cast<QAbstractButton *>(column->layout()->itemAt(i)->widget());
        // isVisibleTo() asks about the button relative to its column, so a column whose window is
        // not shown yet still gives its entries.
        if (button && button->isVisibleTo(column) && button->isEnabled())
            buttons.append(button);
    }
    return buttons;
}

} // namespace

ApplicationMenu::ApplicationMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_commands(new QWidget(this))
    , m_commandLayout(new QVBoxLayout(m_commands))
    , m_side(new QStackedWidget(this))
    , m_recentPage(new QWidget(m_side))
    , m_recentFiles(new RecentFilesPane(m_recentPage))
    , m_recentDatabases(new RecentFilesPane(m_recentPage))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAttribute(Qt::WA_WindowPropagation);

    m_commandLayout->setContentsMargins(2, 2, 2, 2);
    m_commandLayout->setSpacing(0);
    // Stays the last item: actionEvent() inserts new entries in front of it.
    m_commandLayout->addStretch();
    m_commands->setMinimumWidth(180);

    m_recentFiles->setObjectName(QStringLiteral("RecentFiles"));
    m_recentDatabases->setObjectName(QStringLiteral("RecentDatabases"));
    auto *recentLayout = new QVBoxLayout(m_recentPage);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->addWidget(m_recentFiles, 3);
    recentLayout->addWidget(m_recentDatabases, 2);
    m_side->addWidget(m_recentPage);
    // The owner's handler for a recent entry may open a dialog; the pop-up must be gone by then,
    // and these connections are made before any owner's.
    connect(m_recentFiles, &RecentFilesPane::itemClicked, this, [this] { hide(); });
    connect(m_recentDatabases, &RecentFilesPane::itemClicked, this, [this] { hide(); });

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addWidget(m_commands);
    layout->addWidget(rule);
    layout->addWidget(m_side, 1);
    setMinimumHeight(300);
}

QMenu *ApplicationMenu::addMenu(const QString &title)
{
    auto *menu = new QMenu(title, this);
    addAction(menu->menuAction());
    return menu;
}

QMenu *ApplicationMenu::addMenu(const QIcon &icon, const QString &title)
{
    QMenu *menu = addMenu(title);
    menu->setIcon(icon);
    return menu;
}

QAction *ApplicationMenu::addSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    return separator;
}

QAbstractButton *ApplicationMenu::buttonFor(const QAction *action) const
{
    // The cast drops a separator's rule, so only buttons come back; an action known to neither
    // column gives null.
    if (auto *entry = qobject_cast<QAbstractButton *>(m_entries.value(const_cast<QAction *>(action))))
        return entry;
    return m_subMenuEntries.value(const_cast<QAction *>(action));
}

void ApplicationMenu::popup(const QPoint &globalPos)
{
    // Sent first, so that entries changed by connected slots are counted by adjustSize().
    Q_EMIT aboutToShow();
    adjustSize();
    QRect area = geometry();
    area.moveTopLeft(globalPos);
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect available = screen->availableGeometry();
        // Right and bottom are limited first, left and top last, so a menu larger than the screen
        // shows its top-left part. Example: at x 1700 with a width of 400 and a last available
        // pixel of 1919, the menu moves to 1520.
        area.moveRight(qMin(area.right(), available.right()));
        area.moveBottom(qMin(area.bottom(), available.bottom()));
        area.moveLeft(qMax(area.left(), available.left()));
        area.moveTop(qMax(area.top(), available.top()));
    }
    move(area.topLeft());
    show();
    const QList<QAbstractButton *> buttons = columnButtons(m_commands);
    if (!buttons.isEmpty())
        buttons.first()->setFocus(Qt::PopupFocusReason);
    // After the focus: a first entry that opens a sub-menu must not open it by taking the focus.
    showRecentFiles();
}

void ApplicationMenu::showSubMenu(QMenu *menu)
{
    // Hover, focus and click on one entry all lead here, so a menu already on display is left as
    // it is.
    if (!menu || (menu == m_shownMenu && m_side->currentWidget() == m_subMenuPane))
        return;
    // Only the menu on display is watched, so the old one gives up the filter before the new one
    // gets it.
    if (m_shownMenu && m_shownMenu != menu)
        m_shownMenu->removeEventFilter(this);
    m_shownMenu = menu;
    menu->installEventFilter(this);
    rebuildSubMenuPane();
}

void ApplicationMenu::showRecentFiles()
{
    if (m_shownMenu)
        m_shownMenu->removeEventFilter(this);
    m_shownMenu = nullptr;
    m_side->setCurrentWidget(m_recentPage);
    // So that the pop-up's size follows the recent files again at the next opening.
    dropSubMenuPane();
}

void ApplicationMenu::dropSubMenuPane()
{
    if (m_subMenuPane) {
        // Deferred: this may run inside a signal of one of the pane's own buttons.
        m_side->removeWidget(m_subMenuPane);
        m_subMenuPane->hide();
        m_subMenuPane->deleteLater();
        m_subMenuPane = nullptr;
    }
    // The buttons go with the pane, so buttonFor() must not find them any longer.
    m_subMenuEntries.clear();
}

void ApplicationMenu::rebuildSubMenuPane()
{
    dropSubMenuPane();
    m_subMenuPane = new QWidget(m_side);
    auto *layout = new QVBoxLayout(m_subMenuPane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    const QList<QAction *> actions = m_shownMenu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            // A separator with text, as QMenu::addSection() makes, becomes a heading; one without
            // text becomes a rule.
            if (action->text().isEmpty()) {
                layout->addWidget(createRule(m_subMenuPane));
                continue;
            }
            QLabel *heading = createPassiveLabel(m_subMenuPane);
            heading->setText(action->text());
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            heading->setContentsMargins(6, 4, 6, 4);
            heading->setAutoFillBackground(true);
            heading->setBackgroundRole(QPalette::Midlight);
            layout->addWidget(heading);
            continue;
        }
        QToolButton *entry = createEntryButton(m_subMenuPane, action, true);
        // The guarded pointer turns null when the action is deleted, and a click on the button
        // left behind then does nothing.
        connect(entry, &QToolButton::clicked, this, [this, action = QPointer<QAction>(action)] {
            if (action)
                choose(action);
        });
        entry->installEventFilter(this);
        m_subMenuEntries.insert(action, entry);
        layout->addWidget(entry);
    }
    layout->addStretch();

    m_side->addWidget(m_subMenuPane);
    m_side->setCurrentWidget(m_subMenuPane);
    // While open, the pop-up grows but does not shrink as the user moves between menus: 400 x 300
    // with a hint of 350 x 420 becomes 400 x 420.
    if (isVisible())
        resize(size().expandedTo(sizeHint()));
}

QWidget *ApplicationMenu::createCommandEntry(QAction *action)
{
    if (action->isSeparator())
        return createRule(m_commands);
    QToolButton *entry = createEntryButton(m_commands, action, false);
    connect(entry, &QToolButton::clicked, this, [this, action = QPointer<QAction>(action)] {
        if (action)
            choose(action);
    });
    entry->installEventFilter(this);
    return entry;
}

void ApplicationMenu::choose(QAction *action)
{
    if (!action->isEnabled())
        return;
    if (QMenu *menu = action->menu()) {
        showSubMenu(menu);
        return;
    }
    // Closed before the trigger, so aboutToHide() has been sent and a dialog opened by the handler
    // does not compete with the pop-up.
    hide();
    action->trigger();
}

void ApplicationMenu::actionEvent(QActionEvent *event)
{
    QAction *action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        QWidget *entry = createCommandEntry(action);
        QWidget *before = m_entries.value(event->before());
        // Without a known successor the entry goes before the closing stretch: with 3 entries the
        // count is 4 and the index 3.
        const int index = before ? m_commandLayout->indexOf(before) : m_commandLayout->count() - 1;
        m_commandLayout->insertWidget(index, entry);
        m_entries.insert(action, entry);
        break;
    }
    case QEvent::ActionRemoved:
        if (QWidget *entry = m_entries.take(action)) {
            // Deferred: the action may be removed by its own handler, inside the entry's click.
            m_commandLayout->removeWidget(entry);
            entry->hide();
            entry->deleteLater();
        }
        // The pane of the removed menu would otherwise stay on screen with no command leading to
        // it.
        if (m_shownMenu && m_shownMenu->menuAction() == action)
            showRecentFiles();
        break;
    default:
        break;
    }
    QFrame::actionEvent(event);
}

void ApplicationMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ApplicationMenu::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Sent from the hide event, so it covers the different ways of closing: Escape, a chosen
    // action or a click outside.
    Q_EMIT aboutToHide();
}

// Returns true when the key is used up, which keeps it from the button; the arrow keys then do not
// move the focus a second time through Qt's own handling.
bool ApplicationMenu::handleEntryKey(QAbstractButton *entry, int key)
{
    QWidget *column = entry->parentWidget();
    const QList<QAbstractButton *> buttons = columnButtons(column);
    const auto position = buttons.indexOf(entry);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (buttons.isEmpty())
            return true;
        const auto step = key == Qt::Key_Down ? 1 : -1;
        // Adding the size keeps the value from going negative and wraps at both ends: of 3
        // buttons, Up at 0 gives 2 and Down at 2 gives 0.
        const auto next = (position + step + buttons.size()) % buttons.size();
        buttons.at(next)->setFocus(Qt::TabFocusReason);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        entry->click();
        return true;
    case Qt::Key_Right:
        if (column == m_commands) {
            const QAction *action = m_entries.key(entry);
            if (!action || !action->menu())
                return true;
            showSubMenu(action->menu());
            // Read after showSubMenu(), which may have replaced the pane and its buttons.
            const QList<QAbstractButton *> subEntries = columnButtons(m_subMenuPane);
            if (!subEntries.isEmpty())
                subEntries.first()->setFocus(Qt::TabFocusReason);
        }
        return true;
    case Qt::Key_Left:
        if (column == m_subMenuPane && m_shownMenu) {
            // Focusing the menu's own entry calls showSubMenu() with the menu already on display,
            // so the pane stays open.
            if (QWidget *menuEntry = m_entries.value(m_shownMenu->menuAction()))
                menuEntry->setFocus(Qt::TabFocusReason);
        }
        return true;
    default:
        return false;
    }
}

bool ApplicationMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shownMenu) {
        // Filters see the event before the menu does, but its action list is already updated.
        if ((event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) &&
            m_side->currentWidget() == m_subMenuPane)
            rebuildSubMenuPane();
        return QFrame::eventFilter(watched, event);
    }

    auto *entry = qobject_cast<QAbstractButton *>(watched);
    if (!entry)
        return QFrame::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress:
        if (handleEntryKey(entry, static_cast<QKeyEvent *>(event)->key()))
            return true;
        break;
    case QEvent::Enter:
    case QEvent::FocusIn:
        // Entries of the sub-menu pane are left out: treating them alike would switch to the
        // recent files and drop the pane the user is in.
        if (entry->parentWidget() == m_commands) {
            const QAction *action = m_entries.key(entry);
            if (action && action->menu() && action->isEnabled())
                showSubMenu(action->menu());
            else
                showRecentFiles();
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

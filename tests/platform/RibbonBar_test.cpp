/*
 * Exercises a ribbon bar through its public widgets: tabs with groups of buttons and embedded
 * widgets, the application menu with its sub-menus, and the list of recent files. QAction objects
 * drive the buttons, so a change made to an action is checked on the widget and a click on the
 * widget is checked on the action. Apart from the last test, which builds a pane alone, the tests
 * get a fresh bar from a fixture. Tests of positions and mouse input first put the bar on screen;
 * the menu tests then open the menu with a simulated click on its button.
 */
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/RecentFilesPane.h"
#include "platform/widgets/RibbonBar.h"
#include "platform/widgets/RibbonGroup.h"
#include "platform/widgets/RibbonTab.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class RibbonBarTest : public ::testing::Test
{
protected:
    // The bar is the parent of the new action and deletes it, so a test can drop the pointer
    // without cleaning up.
    QAction *action(const QString &text) { return new QAction(text, m_bar.get()); }

    // Layouts give items their places only once the bar is on screen.
    void showBar()
    {
        // An explicit size keeps the positions checked by the layout tests from depending on the
        // size the platform would pick.
        m_bar->resize(1000, 170);
        m_bar->show();
        // ASSERT macros leave the enclosing function with a plain return, which is why this helper
        // must return void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_bar.get()));
    }

    // GoogleTest constructs a new fixture object for each test, so tabs and menu entries of one
    // test never reach the next. The bar already exists when a derived SetUp runs.
    std::unique_ptr<RibbonBar> m_bar = std::make_unique<RibbonBar>();
};

TEST_F(RibbonBarTest, buttons_show_the_state_of_their_action_and_trigger_it)
{
    RibbonGroup *group = m_bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("File"));
    // Both button sizes must pass the same checks. Each pass makes its own action, so the checked
    // state and the changed text of the large round don't affect the small one.
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "large" : "small");
        QAction *save = action(QStringLiteral("&Save"));
        save->setToolTip(QStringLiteral("Save the text"));
        QToolButton *button = large ? group->addLargeAction(save) : group->addSmallAction(save);

        // The mnemonic marker is dropped on the way from the action to the button: "&Save" is
        // shown as "Save".
        EXPECT_EQ(button->text(), QStringLiteral("Save"));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Save the text"));
        save->setEnabled(false);
        EXPECT_FALSE(button->isEnabled());
        save->setEnabled(true);
        EXPECT_TRUE(button->isEnabled());
        save->setText(QStringLiteral("Store"));
        EXPECT_EQ(button->text(), QStringLiteral("Store"));
        save->setCheckable(true);
        // Leaves the action checked, so that the click further down has a state to flip back.
        save->setChecked(true);
        EXPECT_TRUE(button->isChecked());
        save->setVisible(false);
        // This test never shows the bar, so isVisible() would be false in either case. isHidden()
        // tells whether the button itself was hidden.
        EXPECT_TRUE(button->isHidden());
        save->setVisible(true);
        EXPECT_FALSE(button->isHidden());

        // The click must reach the action exactly once. If button and action each toggled the
        // state, it would go from checked to unchecked and back, and the last check would fail.
        QSignalSpy triggered(save, &QAction::triggered);
        button->click();
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_FALSE(save->isChecked());
    }
}

// A caption and an icon passed to addLargeAction belong to the button instead of mirroring the
// action. Both changes below make the action announce that it changed; a button that then copied
// everything from it would lose its own caption and icon, while the enabled state still has to
// follow.
TEST_F(RibbonBarTest, a_caption_and_icon_of_the_button_survive_changes_of_its_action)
{
    RibbonGroup *group = m_bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("File"));
    QAction *open = action(QStringLiteral("&Open..."));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon own(red);
    QToolButton *button = group->addLargeAction(open, QStringLiteral("&Open"), own);

    open->setEnabled(false);
    open->setIcon(QIcon(QPixmap(8, 8)));

    EXPECT_FALSE(button->isEnabled());
    // A caption passed in is kept literally, with its mnemonic marker, unlike a text taken over
    // from the action.
    EXPECT_EQ(button->text(), QStringLiteral("&Open"));
    // QIcon has no equality operator. Copies of one icon share its cache key, so equal keys show
    // that the icon wasn't replaced.
    EXPECT_EQ(button->icon().cacheKey(), own.cacheKey());
}

// Items fill columns in the order they are added. Paste takes the first column; Cut, Copy and
// Select All stack in the second; Fourth no longer fits and starts a third at the height of Cut.
// Clear is large, so it opens a fourth column although the third holds a single item.
TEST_F(RibbonBarTest, small_items_stack_three_to_a_column_and_large_ones_take_a_column_each)
{
    RibbonGroup *group = m_bar->addTab(QStringLiteral("Home"))->addGroup(QStringLiteral("Clipboard"));
    QToolButton *paste = group->addLargeAction(action(QStringLiteral("Paste")));
    QToolButton *cut = group->addSmallAction(action(QStringLiteral("Cut")));
    QToolButton *copy = group->addSmallAction(action(QStringLiteral("Copy")));
    QToolButton *selectAll = group->addSmallAction(action(QStringLiteral("Select All")));
    QToolButton *fourth = group->addSmallAction(action(QStringLiteral("Fourth")));
    QToolButton *clear = group->addLargeAction(action(QStringLiteral("Clear")));
    showBar();

    EXPECT_EQ(paste->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(paste->iconSize(), QSize(32, 32));
    EXPECT_EQ(cut->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(cut->iconSize(), QSize(16, 16));

    // QRect::right() and bottom() give the last pixel inside the rectangle. Greater-than therefore
    // accepts neighbours that touch, and fails as soon as they overlap by one pixel.
    EXPECT_GT(cut->x(), paste->geometry().right());
    EXPECT_EQ(copy->x(), cut->x());
    EXPECT_EQ(selectAll->x(), cut->x());
    EXPECT_GT(copy->y(), cut->geometry().bottom());
    EXPECT_GT(selectAll->y(), copy->geometry().bottom());
    EXPECT_GT(fourth->x(), selectAll->geometry().right());
    EXPECT_EQ(fourth->y(), cut->y());
    EXPECT_GT(clear->x(), fourth->geometry().right());
    // A large button spans the rows of a column; comparing it with two small ones avoids fixing
    // exact pixel heights, which depend on the style.
    EXPECT_GT(paste->height(), 2 * cut->height());
}

// Four widgets end up in three rows: name, then size with colour beside it, then gridMode back at
// the left edge. A widget that continues a row uses up no row of its own.
TEST_F(RibbonBarTest, a_widget_continues_the_row_only_when_asked)
{
    RibbonGroup *group = m_bar->addTab(QStringLiteral("Appearance"))->addGroup(QStringLiteral("Font"));
    auto *name = new QComboBox;
    auto *size = new QComboBox;
    auto *colour = new QToolButton;
    auto *gridMode = new QCheckBox(QStringLiteral("Grid Mode"));
    group->addWidget(name);
    group->addWidget(size);
    group->addWidget(colour, RibbonGroup::Placement::ContinueRow);
    group->addWidget(gridMode);
    showBar();

    // The widgets were created without a parent; once added they belong to the group, which
    // deletes them.
    EXPECT_EQ(name->parentWidget(), group);
    EXPECT_EQ(size->x(), name->x());
    EXPECT_GT(size->y(), name->geometry().bottom());
    EXPECT_GT(colour->x(), size->geometry().right());
    // The rectangle is a band as high as the row of size and wider than the 1000-pixel bar, so in
    // effect only the vertical position is tested. A tool button and a combo box can differ in
    // height, so equal y values aren't demanded.
    EXPECT_TRUE(colour->geometry().intersects(QRect(0, size->y(), 5000, size->height())));
    EXPECT_EQ(gridMode->x(), name->x());
    EXPECT_GT(gridMode->y(), size->geometry().bottom());
}

TEST_F(RibbonBarTest, tabs_keep_their_order_and_the_current_one_shows_its_page)
{
    RibbonTab *home = m_bar->addTab(QStringLiteral("Home"));
    RibbonTab *appearance = m_bar->addTab(QStringLiteral("Appearance"));
    RibbonTab *help = m_bar->addTab(QStringLiteral("Help"));
    EXPECT_EQ(m_bar->tabs(), (QList<RibbonTab *>{home, appearance, help}));
    // The first tab added becomes current without a call to setCurrentTab().
    EXPECT_EQ(m_bar->currentTab(), home);
    showBar();

    // Created after the tabs are in place, so the count covers only the switch to help.
    QSignalSpy changed(m_bar.get(), &RibbonBar::currentTabChanged);
    m_bar->setCurrentTab(help);
    EXPECT_EQ(m_bar->currentTab(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(home->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<RibbonTab *>(), help);

    // Neither a tab of another bar nor null may change the selection, so help stays current after
    // both calls.
    RibbonBar other;
    m_bar->setCurrentTab(other.addTab(QStringLiteral("Foreign")));
    m_bar->setCurrentTab(nullptr);
    EXPECT_EQ(m_bar->currentTab(), help);

    // Finding the title strip by its type ties the test to a QTabBar somewhere below the ribbon
    // bar. Its indexes follow the order of tabs(), so 1 is Appearance.
    auto *titles = m_bar->findChild<QTabBar *>();
    ASSERT_NE(titles, nullptr);
    QTest::mouseClick(titles, Qt::LeftButton, {}, titles->tabRect(1).center());
    EXPECT_EQ(m_bar->currentTab(), appearance);

    appearance->setTitle(QStringLiteral("Look"));
    EXPECT_EQ(titles->tabText(1), QStringLiteral("Look"));
}

// Adds the application menu to the fixture. The pointer is borrowed from the bar, so it must not
// be used after m_bar is gone.
class RibbonApplicationMenuTest : public RibbonBarTest
{
protected:
    void SetUp() override { m_menu = m_bar->applicationMenu(); }

    // May be called again once the menu has closed, as the sub-menu test does; showing a bar that
    // is already on screen changes nothing.
    void openMenu()
    {
        showBar();
        QTest::mouseClick(m_bar->applicationButton(), Qt::LeftButton);
        ASSERT_TRUE(m_menu->isVisible());
    }

    // findChildren() also returns labels on hidden pages, so a matching text counts only if the
    // label can be seen.
    [[nodiscard]] bool showsLabel(const QString &text) const
    {
        const QList<QLabel *> labels = m_menu->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [&text](const QLabel *label) {
            return label->isVisible() && label->text() == text;
        });
    }

    ApplicationMenu *m_menu = nullptr;
};

TEST_F(RibbonApplicationMenuTest, choosing_a_command_closes_the_menu_before_the_command_runs)
{
    QAction *open = action(QStringLiteral("&Open..."));
    m_menu->addAction(action(QStringLiteral("&New")));
    m_menu->addAction(open);
    // Starts as true, so the test also fails if the connected lambda never runs.
    bool menuOpenWhileRunning = true;
    QSignalSpy triggered(open, &QAction::triggered);
    QObject::connect(open, &QAction::triggered, m_bar.get(),
                     [this, &menuOpenWhileRunning] { menuOpenWhileRunning = m_menu->isVisible(); });
    openMenu();

    QAbstractButton *entry = m_menu->buttonFor(open);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);

    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menuOpenWhileRunning);
    EXPECT_FALSE(m_menu->isVisible());
}

TEST_F(RibbonApplicationMenuTest, a_disabled_command_cannot_be_chosen_and_escape_closes_the_menu)
{
    QAction *save = action(QStringLiteral("&Save"));
    m_menu->addAction(save);
    save->setEnabled(false);
    QSignalSpy triggered(save, &QAction::triggered);
    openMenu();

    QAbstractButton *entry = m_menu->buttonFor(save);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    // A click on a disabled entry must have no effect at all: no trigger, and the menu stays open.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_TRUE(m_menu->isVisible());

    QTest::keyClick(m_menu, Qt::Key_Escape);
    EXPECT_FALSE(m_menu->isVisible());
}

// Opening gives the focus to the first command. One press of Down then goes from New straight to
// Save, passing over the disabled Open and the separator, and Return both triggers Save and closes
// the menu.
TEST_F(RibbonApplicationMenuTest, the_keyboard_moves_through_the_commands_and_chooses_one)
{
    QAction *newText = action(QStringLiteral("&New"));
    QAction *disabled = action(QStringLiteral("&Open"));
    QAction *save = action(QStringLiteral("&Save"));
    m_menu->addAction(newText);
    m_menu->addAction(disabled);
    m_menu->addSeparator();
    m_menu->addAction(save);
    disabled->setEnabled(false);
    QSignalSpy saved(save, &QAction::triggered);
    openMenu();
    EXPECT_TRUE(m_menu->buttonFor(newText)->hasFocus());

    QTest::keyClick(m_menu->buttonFor(newText), Qt::Key_Down);
    EXPECT_TRUE(m_menu->buttonFor(save)->hasFocus());
    QTest::keyClick(m_menu->buttonFor(save), Qt::Key_Return);

    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(m_menu->isVisible());
}

TEST_F(RibbonApplicationMenuTest, a_sub_menu_shows_its_heading_and_described_entries_in_place_of_recent_files)
{
    QMenu *exportMenu = m_menu->addMenu(QStringLiteral("Export"));
    // QMenu stores a section as a separator action that carries a text; the application menu shows
    // this text as the heading.
    exportMenu->addSection(QStringLiteral("Export the results of a query"));
    QAction *text = exportMenu->addAction(QStringLiteral("Text"));
    text->setStatusTip(QStringLiteral("Export the results as Comma Separated Values to a Text file"));
    QSignalSpy triggered(text, &QAction::triggered);
    openMenu();
    EXPECT_TRUE(m_menu->recentFilesPane()->isVisible());

    // The entry of a sub-menu is looked up by the menuAction() of its QMenu. Clicking it swaps the
    // pane for the sub-menu and, unlike a click on a command, leaves the menu open.
    QTest::mouseClick(m_menu->buttonFor(exportMenu->menuAction()), Qt::LeftButton);
    EXPECT_EQ(m_menu->shownSubMenu(), exportMenu);
    EXPECT_FALSE(m_menu->recentFilesPane()->isVisible());
    EXPECT_TRUE(m_menu->isVisible());
    EXPECT_TRUE(showsLabel(QStringLiteral("Export the results of a query")));
    EXPECT_TRUE(showsLabel(QStringLiteral("Export the results as Comma Separated Values to a Text file")));

    // Entries added while the sub-menu is shown appear at once.
    QAction *html = exportMenu->addAction(QStringLiteral("HTML"));
    ASSERT_NE(m_menu->buttonFor(html), nullptr);

    // The button is looked up only after HTML was added, so the test doesn't care whether the
    // addition rebuilt the existing entries.
    QTest::mouseClick(m_menu->buttonFor(text), Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(m_menu->isVisible());

    // The next opening starts with the recent files again.
    openMenu();
    EXPECT_EQ(m_menu->shownSubMenu(), nullptr);
    EXPECT_TRUE(m_menu->recentFilesPane()->isVisible());
}

TEST_F(RibbonApplicationMenuTest, disabling_a_sub_menu_disables_its_entry)
{
    QMenu *exportMenu = m_menu->addMenu(QStringLiteral("Export"));
    exportMenu->addAction(QStringLiteral("Text"));
    openMenu();

    // The two directions take different routes: disabling goes through the QMenu, which passes its
    // state on to its menuAction(), and enabling goes to that action directly. Both happen while
    // the menu is open and must reach the button already on display.
    exportMenu->setEnabled(false);
    QAbstractButton *entry = m_menu->buttonFor(exportMenu->menuAction());
    EXPECT_FALSE(entry->isEnabled());
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(m_menu->shownSubMenu(), nullptr);

    exportMenu->menuAction()->setEnabled(true);
    EXPECT_TRUE(entry->isEnabled());
}

TEST_F(RibbonApplicationMenuTest, removing_a_command_removes_its_entry)
{
    QAction *save = action(QStringLiteral("&Save"));
    m_menu->addAction(save);
    ASSERT_NE(m_menu->buttonFor(save), nullptr);
    // Removing only takes the action out of the menu. The bar still owns it, so the pointer stays
    // valid for the lookup, which returns null for an action without an entry.
    m_menu->removeAction(save);
    EXPECT_EQ(m_menu->buttonFor(save), nullptr);
}

TEST_F(RibbonApplicationMenuTest, a_click_on_a_recent_file_closes_the_menu_and_reports_the_entry)
{
    RecentFilesPane *pane = m_menu->recentFilesPane();
    pane->setEntries({{QStringLiteral("a.sql"), QStringLiteral("/one/a.sql")},
                      {QStringLiteral("b.sql"), QStringLiteral("/two/b.sql")}});
    QSignalSpy clicked(pane, &RecentFilesPane::itemClicked);
    openMenu();

    auto *list = pane->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    // Item views receive mouse input on their viewport, and visualItemRect() is in viewport
    // coordinates. The signal carries the position in the list, so the second entry reports 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());

    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(m_menu->isVisible());
}

TEST(RibbonRecentFilesPaneTest, entries_keep_their_order_and_each_click_reports_its_index_once)
{
    RecentFilesPane pane;
    EXPECT_EQ(pane.caption(), QStringLiteral("Recent Documents"));
    pane.setCaption(QStringLiteral("Recent Files"));
    EXPECT_EQ(pane.caption(), QStringLiteral("Recent Files"));

    const RecentFilesPane::Entry a{QStringLiteral("a.sql"), QStringLiteral("/one/a.sql")};
    const RecentFilesPane::Entry b{QStringLiteral("b.sql"), QStringLiteral("/two/b.sql")};
    const RecentFilesPane::Entry c{QStringLiteral("c.sql"), QStringLiteral("/three/c.sql")};
    pane.setEntries({a, b});
    pane.addEntry(c);
    EXPECT_EQ(pane.entries(), (QList<RecentFilesPane::Entry>{a, b, c}));

    // The list goes from a, b, c to b, c. The next two indexes are out of range, one below zero
    // and one equal to the new count of 2, and are ignored.
    pane.removeAt(0);
    pane.removeAt(-1);
    pane.removeAt(2);
    EXPECT_EQ(pane.count(), 2);
    EXPECT_EQ(pane.entries(), (QList<RecentFilesPane::Entry>{b, c}));

    auto *list = pane.findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("c.sql"));
    EXPECT_EQ(list->item(1)->toolTip(), QStringLiteral("/three/c.sql"));

    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QSignalSpy clicked(&pane, &RecentFilesPane::itemClicked);
    // A list widget can emit both a click and an activation for one mouse press, depending on the
    // platform style. One click and one Return must add up to two reports, and setCurrentRow()
    // must add none.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);

    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);

    pane.setEntries({});
    EXPECT_EQ(list->count(), 0);
}

} // namespace

/*
 * Drives the window commands on a real main window and compares its frame, size state and bounds
 * before and after. Full screen here means maximized without a frame, not Qt's own full-screen
 * state. The window system applies changes through events, so tests let the event loop run after a
 * command before they measure. The bounds noted at the first showing are what the restoring
 * commands have to return to.
 */
#include "system/WindowViewCommands.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

// GoogleTest finds this through the namespace of QRect, so it has to stay outside the unnamed one.
// Failures then print as "100,80 800x600".
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

class WindowView : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_window = std::make_unique<QMainWindow>();
        m_commands = std::make_unique<WindowViewCommands>(m_window.get());
        // A shortcut such as F11 works only once its action has been added to a widget.
        m_window->addActions(m_commands->Actions());
        m_window->setGeometry(100, 80, 800, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Read after the window is on screen, as the window system may place it elsewhere than
        // asked.
        m_start = bounds();
    }
    void TearDown() override
    {
        // The commands were given a plain pointer to the window, so they go first.
        m_commands.reset();
        m_window.reset();
        IsolatedTest::TearDown();
    }

    [[nodiscard]] bool framed() const { return !m_window->windowFlags().testFlag(Qt::FramelessWindowHint); }
    // pos() counts from the frame while size() leaves the frame out, so this matches neither
    // geometry() nor frameGeometry().
    [[nodiscard]] QRect bounds() const { return {m_window->pos(), m_window->size()}; }
    [[nodiscard]] Qt::WindowStates sizeState() const
    {
        // Leaves out the active flag, so that a change of focus does not matter.
        return m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    }
    void fullScreen() const
    {
        m_commands->ActionViewFullScreen->trigger();
        QTest::qWait(20);
    }

    QRect m_start; // the frame's position and the size inside the frame after the first showing
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<WindowViewCommands> m_commands;
};

TEST_F(WindowView, commands_carry_their_captions_and_f11)
{
    QStringList captions;
    for (const QAction *action : m_commands->Actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"1024 x 768", "1366 x 768", "Size to Work Area", "Full Screen"}));
    EXPECT_TRUE(m_commands->ActionViewFullScreen->isCheckable());
    EXPECT_EQ(m_commands->ActionViewFullScreen->shortcut(), QKeySequence(Qt::Key_F11));
}

TEST_F(WindowView, f11_twice_returns_the_window_to_its_border_state_position_and_size)
{
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    EXPECT_TRUE(m_commands->ActionViewFullScreen->isChecked());
    EXPECT_FALSE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowMaximized);
    // The new size may arrive after the state has changed. Without a frame, the window covers the
    // work area exactly.
    EXPECT_TRUE(WaitFor(
        [&] { return m_window->frameGeometry() == QGuiApplication::primaryScreen()->availableGeometry(); }));
    // Changing the flags of a QWidget hides it until it is shown again.
    EXPECT_TRUE(m_window->isVisible());

    // The window was hidden and shown again, so it has to be active once more for the key to reach
    // its shortcut.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    EXPECT_FALSE(m_commands->ActionViewFullScreen->isChecked());
    EXPECT_TRUE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowNoState);
    EXPECT_EQ(bounds(), m_start);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(WindowView, full_screen_from_a_maximized_window_restores_the_maximized_state_and_bounds)
{
    m_window->showMaximized();
    QTest::qWait(20);
    ASSERT_EQ(sizeState(), Qt::WindowMaximized);
    const QRect maximized = bounds();

    fullScreen();
    // The size state is maximized before, during and after, so only the frame tells the two modes
    // apart.
    EXPECT_FALSE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowMaximized);

    fullScreen();
    EXPECT_TRUE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowMaximized);
    EXPECT_EQ(bounds(), maximized);

    // Restored from maximized, the window is where it was before it was maximized.
    m_window->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(bounds(), m_start);
}

struct FixedSize
{
    const char *label;
    // A pointer to member, because the parameters are made before there is a WindowViewCommands
    // object to take the action from.
    QAction *WindowViewCommands::*command;
    QSize size;
};

class FixedSizeView : public WindowView, public testing::WithParamInterface<FixedSize>
{
};

TEST_P(FixedSizeView, leaves_full_screen_first_and_sizes_the_normal_window_where_it_stands)
{
    fullScreen();
    ASSERT_TRUE(m_commands->ActionViewFullScreen->isChecked());

    (m_commands.get()->*GetParam().command)->trigger();
    QTest::qWait(20);
    EXPECT_FALSE(m_commands->ActionViewFullScreen->isChecked());
    EXPECT_TRUE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowNoState);
    // Only the size changes; the corner is the one the window had before full screen.
    EXPECT_EQ(bounds(), QRect(m_start.topLeft(), GetParam().size));

    // From a maximized window: made normal, and not moved by the command.
    m_window->showMaximized();
    QTest::qWait(20);
    ASSERT_EQ(sizeState(), Qt::WindowMaximized);
    (m_commands.get()->*GetParam().command)->trigger();
    QTest::qWait(20);
    EXPECT_EQ(sizeState(), Qt::WindowNoState);
    EXPECT_EQ(bounds(), QRect(m_start.topLeft(), GetParam().size));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FixedSizeView,
    testing::Values(FixedSize{"size_1024x768", &WindowViewCommands::ActionView1024x768, {1024, 768}},
                    FixedSize{"size_1366x768", &WindowViewCommands::ActionView1366x768, {1366, 768}}),
    [](const auto &test) { return std::string(test.param.label); });

TEST_F(WindowView, size_to_work_area_fills_the_primary_screen_without_the_task_bar)
{
    fullScreen();
    m_commands->ActionViewSizeToWorkArea->trigger();
    QTest::qWait(20);
    EXPECT_FALSE(m_commands->ActionViewFullScreen->isChecked());
    EXPECT_TRUE(framed());
    EXPECT_EQ(sizeState(), Qt::WindowNoState);
    // Compared with the frame included, so the inside is smaller than the work area by the
    // borders. The state stays normal although the window fills the area.
    EXPECT_EQ(m_window->frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST_F(WindowView, the_commands_do_nothing_without_a_window)
{
    WindowViewCommands commands;
    commands.ActionViewFullScreen->trigger();
    commands.ActionView1024x768->trigger();
    // Triggering a checkable action flips its mark by itself, and a mark left set would claim a
    // full screen that no window has.
    EXPECT_FALSE(commands.ActionViewFullScreen->isChecked());
    // The fixture's window is open all the while and must not be picked up in place of the one not
    // given.
    EXPECT_EQ(bounds(), m_start);
}

} // namespace

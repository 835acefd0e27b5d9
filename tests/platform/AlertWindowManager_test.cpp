/*
 * Runs an AlertWindowManager against the real Qt event loop and follows an alert from showAlert to
 * the pop-up that visiblePopups hands back. While a pop-up is open, later alerts become further
 * messages in it and restart its display time. Once that time has run out, the next alert gets a
 * new pop-up. Tests that inspect an open pop-up use a display time of a minute, so that its timer
 * cannot close it between two checks.
 */
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AlertWindowManagerTest : public ::testing::Test
{
protected:
    // Gives null both for no pop-up and for more than one, so a single null check in a test covers
    // both.
    [[nodiscard]] AlertPopup *onlyPopup() const
    {
        const QList<AlertPopup *> popups = m_manager.visiblePopups();
        return popups.size() == 1 ? popups.first() : nullptr;
    }

    AlertWindowManager m_manager;
};

TEST_F(AlertWindowManagerTest, alerts_arriving_while_one_is_on_screen_join_its_message_list)
{
    m_manager.setDisplayTime(60000);
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    m_manager.showAlert(QString(), QStringLiteral("Connected to /data/a.db"), QIcon(image));
    m_manager.showAlert(QString(), QStringLiteral("Backup database file to /backup"));
    m_manager.showAlert(QStringLiteral("Caption"), QStringLiteral("Disconnected"));

    AlertPopup *popup = onlyPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(m_manager.popupCount(), 1);
    ASSERT_EQ(popup->messageCount(), 3);
    EXPECT_EQ(popup->message(0).text, QStringLiteral("Connected to /data/a.db"));
    EXPECT_FALSE(popup->message(0).image.isNull());
    EXPECT_EQ(popup->message(1).text, QStringLiteral("Backup database file to /backup"));
    EXPECT_EQ(popup->message(2).caption, QStringLiteral("Caption"));
    EXPECT_EQ(popup->message(2).text, QStringLiteral("Disconnected"));

    // Joining messages leave the first one in view; the counter counts from one, the index from
    // zero.
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->counterText(), QStringLiteral("1 of 3"));
    // From index 0 of 3 the third step has nowhere to go and must stay on the last message.
    popup->showNext();
    popup->showNext();
    popup->showNext();
    EXPECT_EQ(popup->counterText(), QStringLiteral("3 of 3"));
    popup->showPrevious();
    EXPECT_EQ(popup->counterText(), QStringLiteral("2 of 3"));

    EXPECT_EQ(popup->frameGeometry().bottomRight(),
              QGuiApplication::primaryScreen()->availableGeometry().bottomRight());
}

TEST_F(AlertWindowManagerTest, a_joining_alert_gives_the_pop_up_its_full_display_time_again)
{
    m_manager.setDisplayTime(60000);
    m_manager.showAlert(QString(), QStringLiteral("first"));
    AlertPopup *popup = onlyPopup();
    ASSERT_NE(popup, nullptr);
    // Uses up 300 of the 60000 ms, so at most 59700 can be left; a larger value after the second
    // alert proves a restart.
    QTest::qWait(300);
    ASSERT_LE(popup->remainingDisplayTime(), 59700);

    m_manager.showAlert(QString(), QStringLiteral("second"));
    EXPECT_GT(popup->remainingDisplayTime(), 59700);
}

TEST_F(AlertWindowManagerTest, a_pop_up_closes_after_its_display_time_and_the_next_alert_opens_a_new_one)
{
    m_manager.setDisplayTime(150);
    QElapsedTimer clock;
    clock.start();
    m_manager.showAlert(QString(), QStringLiteral("first"));
    // The QPointer turns null when the pop-up is deleted, where a plain pointer would dangle.
    const QPointer<AlertPopup> first = onlyPopup();
    ASSERT_FALSE(first.isNull());

    EXPECT_TRUE(QTest::qWaitFor([&first] { return first.isNull(); }, 5000));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(m_manager.popupCount(), 0);

    m_manager.showAlert(QString(), QStringLiteral("second"));
    AlertPopup *second = onlyPopup();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->messageCount(), 1);
    EXPECT_EQ(second->message(0).text, QStringLiteral("second"));
    EXPECT_EQ(second->counterText(), QString());
}

TEST(AlertWindowManagerLifetimeTest, a_manager_takes_its_pop_up_with_it)
{
    QPointer<AlertPopup> popup;
    {
        AlertWindowManager manager;
        manager.setDisplayTime(60000);
        manager.showAlert(QString(), QStringLiteral("text"));
        // On an empty list value(0) yields null, which the assertion below reports.
        popup = manager.visiblePopups().value(0);
        ASSERT_FALSE(popup.isNull());
    }
    // No event loop has run since the scope ended, so a deferred deletion would fail here.
    EXPECT_TRUE(popup.isNull());
}

} // namespace

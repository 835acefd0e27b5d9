#include "platform/widgets/InputBlocker.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with a button, and a dialog (the wait dialog's place) with a button of its own.
class Blocking : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_window.setLayout(new QVBoxLayout);
        m_windowButton = new QPushButton(QStringLiteral("Run"), &m_window);
        m_window.layout()->addWidget(m_windowButton);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_dialog = new QDialog(&m_window);
        m_dialog->setLayout(new QVBoxLayout);
        m_dialogButton = new QPushButton(QStringLiteral("Cancel"), m_dialog);
        m_dialog->layout()->addWidget(m_dialogButton);
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
    }

    QWidget m_window;
    QPushButton *m_windowButton = nullptr;
    QDialog *m_dialog = nullptr;
    QPushButton *m_dialogButton = nullptr;
};

// Clicks and keys go to the allowed dialog only; Esc anywhere is reported once.
TEST_F(Blocking, input_reaches_only_the_allowed_window_and_esc_is_reported)
{
    int escapes = 0;
    const InputBlocker blocker(m_dialog, [&escapes] { ++escapes; });
    QSignalSpy window(m_windowButton, &QPushButton::clicked);
    QSignalSpy dialog(m_dialogButton, &QPushButton::clicked);
    QTest::mouseClick(m_windowButton, Qt::LeftButton);
    QTest::mouseClick(m_dialogButton, Qt::LeftButton);
    QTest::keyClick(m_windowButton, Qt::Key_Escape);
    QTest::keyClick(m_windowButton, Qt::Key_Escape);
    EXPECT_EQ(window.count(), 0);
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(blocker.cancelled());
}

// A blocker inside another (a load with its wait dialog during an export that blocks input): the
// inner one decides, so the wait dialog's Cancel works; the window stays blocked.
TEST_F(Blocking, an_inner_blocker_decides_while_it_lives)
{
    const InputBlocker outer;
    QSignalSpy window(m_windowButton, &QPushButton::clicked);
    QSignalSpy dialog(m_dialogButton, &QPushButton::clicked);
    {
        const InputBlocker inner(m_dialog);
        QTest::mouseClick(m_dialogButton, Qt::LeftButton);
        QTest::mouseClick(m_windowButton, Qt::LeftButton);
    }
    EXPECT_EQ(dialog.count(), 1);
    QTest::mouseClick(m_dialogButton, Qt::LeftButton);
    EXPECT_EQ(dialog.count(), 1) << "the outer blocker allows nothing";
    EXPECT_EQ(window.count(), 0);
}

} // namespace

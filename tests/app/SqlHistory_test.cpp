#include "app/SqlHistory.h"

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The History list reacts to Return and Delete typed on it: pressed and released there. A key
// released over the list after its press went elsewhere (the Return that closed a dialog) does
// nothing.
namespace {

class HistoryKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.setLayout(new QVBoxLayout);
        m_filter = new QLineEdit(&m_window);
        m_list = new QListView(&m_window);
        m_window.layout()->addWidget(m_filter);
        m_window.layout()->addWidget(m_list);
        m_history = std::make_unique<SqlHistory>(m_list, [this](const QString &s) { m_editor = s; });
        m_history->SetFilterField(m_filter);
        Reset();
        m_window.show();
        m_window.activateWindow();
        m_list->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    void Reset()
    {
        m_history->SetItems({"select 1", "select 2", "select 3"});
        SetCurrentRow(1);
        m_editor = QStringLiteral("unsaved work");
    }

    void SetCurrentRow(int row) { m_list->setCurrentIndex(m_list->model()->index(row, 0)); }
    [[nodiscard]] int CurrentRow() const { return m_list->currentIndex().row(); }

    QWidget m_window;
    QLineEdit *m_filter = nullptr;
    QListView *m_list = nullptr;
    std::unique_ptr<SqlHistory> m_history;
    QString m_editor;
};

TEST_F(HistoryKeys, a_key_acts_only_when_pressed_and_released_on_the_list)
{
    struct Case
    {
        const char *what;
        Qt::Key key;
        bool press;
        QString editor;
        int items;
    };
    const Case cases[] = {
        {"Return released only", Qt::Key_Return, false, "unsaved work", 3},
        {"Delete released only", Qt::Key_Delete, false, "unsaved work", 3},
        {"Return typed", Qt::Key_Return, true, "select 2", 3},
        {"Enter typed", Qt::Key_Enter, true, "select 2", 3},
        {"Delete typed", Qt::Key_Delete, true, "unsaved work", 2},
    };
    for (const Case &c : cases) {
        Reset();
        if (c.press)
            QTest::keyPress(m_list, c.key);
        QTest::keyRelease(m_list, c.key);
        EXPECT_EQ(m_editor, c.editor) << c.what;
        EXPECT_EQ(m_history->Items().size(), c.items) << c.what;
    }
}

TEST_F(HistoryKeys, the_return_that_closes_a_dialog_does_not_recall_when_released_over_the_list)
{
    QDialog dialog(&m_window);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    QTest::keyPress(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    EXPECT_TRUE(m_list->hasFocus());
    QTest::keyRelease(m_list, Qt::Key_Return);
    EXPECT_EQ(m_editor, "unsaved work");

    // The next Return typed on the list recalls as before.
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(m_editor, "select 2");
}

// A statement over 1 MiB is not kept (the history is read at every start): neither when executed
// nor when read back from a layout file that holds one.
TEST_F(HistoryKeys, statements_over_one_mebibyte_are_not_kept)
{
    const QString huge = QStringLiteral("SELECT 1 -- ") + QString(SqlHistory::kMaxStatementBytes, QLatin1Char('x'));
    // Two UTF-8 bytes each: 1 MiB and two bytes, and exactly 1 MiB.
    const QString wide = QString(SqlHistory::kMaxStatementBytes / 2 + 1, QChar(0x00e9));
    const QString fits = QString(SqlHistory::kMaxStatementBytes / 2, QChar(0x00e9));
    EXPECT_FALSE(m_history->Add(huge));
    EXPECT_FALSE(m_history->Add(wide));
    EXPECT_TRUE(m_history->Add(fits));
    EXPECT_EQ(m_history->Items().size(), 4);
    m_history->SetItems({"select 1", huge, "select 2"});
    EXPECT_EQ(m_history->Items(), QStringList({"select 1", "select 2"}));
}

TEST_F(HistoryKeys, the_filter_narrows_the_list_and_recall_and_delete_act_on_what_it_shows)
{
    m_history->SetItems({"SELECT * FROM orders", "select 2", "DELETE FROM Orders WHERE id = 1", "select 3"});
    SetCurrentRow(1);
    m_history->SetFilter("  ORDERS ");
    EXPECT_EQ(m_history->ShownItems(),
              QStringList({"SELECT * FROM orders", "DELETE FROM Orders WHERE id = 1"}));
    EXPECT_EQ(CurrentRow(), 0); // the current item was hidden
    EXPECT_EQ(m_list->selectionModel()->selectedRows().size(), 1);

    // Down, then Enter: the second statement shown.
    QTest::keyClick(m_list, Qt::Key_Down);
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(m_editor, "DELETE FROM Orders WHERE id = 1");
    const QPoint first = m_list->visualRect(m_list->model()->index(0, 0)).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(m_editor, "SELECT * FROM orders");

    // A statement added while filtering shows only when it matches; the stored list keeps all.
    m_history->Add("select 4");
    m_history->Add("UPDATE orders SET x = 1");
    EXPECT_EQ(m_history->ShownItems().size(), 3);
    EXPECT_EQ(m_history->ShownItems().last(), "UPDATE orders SET x = 1");
    EXPECT_EQ(m_history->Items().size(), 6);

    // Delete removes only what is selected among the items shown.
    m_list->selectAll();
    QTest::keyClick(m_list, Qt::Key_Delete);
    EXPECT_EQ(m_history->Items(), QStringList({"select 2", "select 3", "select 4"}));
    m_history->SetFilter({});
    EXPECT_EQ(m_history->ShownItems(), m_history->Items());
}

// From the filter field, Down, Page Down and Enter go into the list, onto the first statement shown
// when none is current; Escape empties the field. The Enter does not recall on its way.
TEST_F(HistoryKeys, down_and_enter_in_the_filter_move_into_the_list)
{
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Enter}) {
        m_filter->setFocus();
        m_list->setCurrentIndex({});
        QTest::keyClicks(m_filter, "select");
        QTest::keyClick(m_filter, key);
        EXPECT_TRUE(m_list->hasFocus()) << key;
        EXPECT_EQ(CurrentRow(), 0) << key;
        EXPECT_EQ(m_editor, "unsaved work") << key;
        m_filter->setFocus();
        QTest::keyClick(m_filter, Qt::Key_Escape);
        EXPECT_EQ(m_filter->text(), "") << key;
        EXPECT_EQ(m_history->ShownItems().size(), 3) << key;
    }
    // Then Enter on the list recalls.
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(m_editor, "select 1");
}

// Equal statements are found without reading the list: letter case aside, and after removals.
TEST_F(HistoryKeys, an_equal_statement_is_added_once_whatever_its_letter_case)
{
    EXPECT_TRUE(m_history->Add("SELECT 2"));
    EXPECT_TRUE(m_history->Add(QString::fromUtf8("select '\xC3\x84'")));
    EXPECT_TRUE(m_history->Add(QString::fromUtf8("SELECT '\xC3\xA4'")));
    EXPECT_EQ(m_history->Items(),
              QStringList({"select 1", "select 2", "select 3", QString::fromUtf8("select '\xC3\x84'")}));
    SetCurrentRow(1);
    QTest::keyClick(m_list, Qt::Key_Delete);
    EXPECT_TRUE(m_history->Add("Select 2"));
    EXPECT_EQ(m_history->Items().last(), "Select 2");
}

} // namespace

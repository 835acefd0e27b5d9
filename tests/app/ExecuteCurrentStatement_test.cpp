/*
 * Checks what the editor's execute commands send to the database: Ctrl+Enter the selection or else
 * the statement at the cursor, Execute Selection the selection, and F9's command the whole text.
 * The fixture connects, makes table t and fills the editor with four inserts of different numbers,
 * so the rows in t tell which statements ran. Tests place the cursor or a selection, trigger a
 * command, look at the history and then call Rows(). The last test follows only the enabled state
 * of Execute Selection.
 */
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlHistory.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/SqlEditor.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace {

class ExecuteCurrent : public MainWindowOnSqlite
{
protected:
    void SetUp() override
    {
        MainWindowOnSqlite::SetUp();
        if (HasFatalFailure())
            return;
        Connect();
        // Connect() can fail fatally as well, and the statements below need an open connection.
        if (HasFatalFailure())
            return;
        Run("CREATE TABLE t (x INTEGER)");
        // Commits the table, so it does not share a transaction with the inserts the tests make.
        Run("COMMIT");
        // The four statements cover three ways to end: 1 and 2 with a semicolon, 3 with a blank
        // line after two lines of text, and 4 with the end of the text.
        m_window->MemoSQL->setPlainText("INSERT INTO t VALUES (1);\n"
                                        "INSERT INTO t VALUES (2);\n"
                                        "\n"
                                        "INSERT INTO t\n"
                                        "VALUES (3)\n"
                                        "\n"
                                        "INSERT INTO t VALUES (4)");
        m_window->MemoSQL->setFocus();
    }

    // Goes to the first occurrence of the text. With length 0 only the cursor is placed; otherwise
    // that many characters are selected from there. The assertion stops a text that is not found,
    // where indexOf() gives -1.
    void PlaceCursor(const QString &before, int length = 0)
    {
        const int at = static_cast<int>(m_window->MemoSQL->toPlainText().indexOf(before));
        ASSERT_GE(at, 0);
        m_window->MemoSQL->setSelectionOffsets(at, at + length);
    }

    void PressCtrlEnter()
    {
        // The window must be active for the editor to hold the focus, and the events are processed
        // before the key so that the change has arrived.
        QApplication::setActiveWindow(m_window.get());
        m_window->MemoSQL->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QTest::keyClick(m_window->MemoSQL, Qt::Key_Return, Qt::ControlModifier);
    }

    // Reads the numbers in t as one string, such as "1,4"; the inner ORDER BY makes it independent
    // of the order of insertion. The editor's text is saved and put back around the query, but the
    // cursor and selection are not, so a test has to place them again afterwards.
    [[nodiscard]] QString Rows()
    {
        const QString text = m_window->MemoSQL->toPlainText();
        Run("SELECT group_concat(x) FROM (SELECT x FROM t ORDER BY x)");
        m_window->MemoSQL->setPlainText(text);
        return Grid()->model()->index(0, 0).data().toString();
    }
};

TEST_F(ExecuteCurrent, ctrl_enter_runs_only_the_statement_at_the_cursor_through_the_execute_road)
{
    PlaceCursor("(2)");
    // Counted after the set-up, whose own statements may be in the history already.
    const qsizetype history = m_window->History->Items().size();
    PressCtrlEnter();
    EXPECT_TRUE(m_window->MemoErrorMessages->toPlainText().startsWith("Execution time: "))
        << m_window->MemoErrorMessages->toPlainText().toStdString();
    ASSERT_EQ(m_window->History->Items().size(), history + 1);
    // The statement is recorded without its semicolon. The history is read before Rows(), which
    // runs a query of its own.
    EXPECT_EQ(m_window->History->Items().last(), "INSERT INTO t VALUES (2)");
    EXPECT_TRUE(m_window->MemoSQL->hasMark()); // marked for a moment
    EXPECT_EQ(Rows(), "2");

    // A statement that a blank line ends, over two lines.
    PlaceCursor("VALUES (3)");
    PressCtrlEnter();
    // The cursor was on the second line, so the statement's start had to be found on the line
    // above.
    EXPECT_EQ(m_window->History->Items().last(), "INSERT INTO t\nVALUES (3)");
    EXPECT_EQ(Rows(), "2,3");
    // The mark goes away by itself after a while, so the test waits for it and does not check at
    // once.
    ASSERT_EVENTUALLY(!m_window->MemoSQL->hasMark());
}

TEST_F(ExecuteCurrent, with_a_selection_ctrl_enter_and_execute_selection_run_the_selection)
{
    EXPECT_FALSE(m_window->SQLExecuteSelection->isEnabled());
    // 24 is the length of "INSERT INTO t VALUES (4)", so exactly the whole statement is selected.
    PlaceCursor("INSERT INTO t VALUES (4)", 24);
    EXPECT_TRUE(m_window->SQLExecuteSelection->isEnabled());
    PressCtrlEnter();
    EXPECT_EQ(m_window->History->Items().last(), "INSERT INTO t VALUES (4)");
    EXPECT_EQ(Rows(), "4");

    PlaceCursor("INSERT INTO t VALUES (1)", 24);
    m_window->SQLExecuteSelection->trigger();
    EXPECT_EQ(Rows(), "1,4");

    // F9 still sends the whole text as one command: SQLite runs its statements up to the one
    // that a blank line alone does not end.
    m_window->SQLExecute->trigger();
    // The rows were 1 and 4. The first two statements end with semicolons and add 1 and 2; the
    // text from the third on has no semicolon between its two inserts, so neither 3 nor another 4
    // is added.
    EXPECT_EQ(Rows(), "1,1,2,4");
}

// Execute Selection follows the selection however it goes: collapsed, typed over, the text
// replaced, cut, deleted.
TEST_F(ExecuteCurrent, execute_selection_is_disabled_once_the_selection_is_gone)
{
    SqlEditor *editor = m_window->MemoSQL;
    // Each case names a way to lose the selection and the action that does it. They cover direct
    // calls to the editor as well as real keys and a mouse click.
    const struct
    {
        const char *how;
        std::function<void()> removeSelection;
    } cases[] = {
        {"collapsed", [editor] { editor->setCursorOffset(3); }},
        {"typed over", [editor] { editor->insertPlainText(QStringLiteral("x")); }},
        {"text replaced", [editor] { editor->setPlainText(QStringLiteral("SELECT 1")); }},
        {"cut", [editor] { editor->cut(); }},
        {"an arrow key", [editor] { QTest::keyClick(editor, Qt::Key_Right); }},
        {"a click",
         [editor] {
             // Near the right edge and 4 pixels from the top, so the click lands on the first
             // line, past its short text.
             QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                               QPoint(editor->viewport()->width() - 5, 4));
         }},
        {"all deleted",
         [editor] {
             editor->selectAll();
             QTest::keyClick(editor, Qt::Key_Delete);
         }},
    };
    QApplication::setActiveWindow(m_window.get());
    editor->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Every round starts again from the same text with "INSERT" selected, because the case
        // before may have changed or emptied the editor.
        editor->setPlainText(QStringLiteral("INSERT INTO t VALUES (4)"));
        editor->setSelectionOffsets(0, 6);
        QApplication::processEvents();
        // The command must be enabled first, or finding it disabled after the removal would prove
        // nothing.
        ASSERT_TRUE(m_window->SQLExecuteSelection->isEnabled());
        c.removeSelection();
        QApplication::processEvents();
        EXPECT_FALSE(editor->hasSelectedText());
        EXPECT_FALSE(m_window->SQLExecuteSelection->isEnabled());
    }
}

} // namespace

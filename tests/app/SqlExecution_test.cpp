/*
 * Runs statements through the main window and checks what each one leaves behind in the messages,
 * the grid, the status text, the panel in front and the history. Execute supplies a connected
 * window and a committed table of 3,000 rows; its Messages() and FrontPanel() read the outcome
 * back from the widgets. Run() and the execute action come back after the statement has ended, yet
 * events are still handled meanwhile, which the tests with queued keys and the close box depend
 * on. The later tests cover the format of the seconds and the history list, including what a
 * second window finds after a restart.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/Clock.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlExecution.h"
#include "app/SqlFileCommands.h"
#include "app/SqlHistory.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridNavigator.h"
#include "system/DMSystem.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/QueuedInput.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <limits>

namespace {

// The main window connected to an SQLite file with a table of 3,000 rows, more than one block of
// the grid's moving window.
class Execute : public MainWindowOnSqlite
{
protected:
    void SetUp() override
    {
        MainWindowOnSqlite::SetUp();
        // Stops at the first failed step; an ASSERT that fails inside SetUp() or Connect() returns
        // from that function but not from this one.
        if (HasFatalFailure())
            return;
        Connect();
        if (HasFatalFailure())
            return;
        Run("CREATE TABLE t (id INTEGER, name TEXT)");
        // The recursive query counts from 1 to 3000, so the row with id i has the name "name i".
        Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO t SELECT i, 'name ' || i FROM n");
        // Ends the transaction of the two statements above. The tests about uncommitted changes
        // then see just what they changed themselves.
        Run("COMMIT");
    }
    [[nodiscard]] QStringList Messages() const
    {
        const QString text = m_window->MemoErrorMessages->toPlainText();
        // Splitting an empty text would give a list with one empty string, and the checks for an
        // empty list would fail.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // The caption of the tab in front of the Results/Messages tab group.
    [[nodiscard]] QString FrontPanel() const
    {
        // Dock tab bars are made by Qt and have no name to look up, so the group is recognised by
        // its captions. The result is empty when Results and Messages do not share a tab bar.
        for (const QTabBar *bar : m_window->findChildren<QTabBar *>()) {
            QStringList tabs;
            for (int i = 0; i < bar->count(); ++i)
                tabs << bar->tabText(i);
            if (tabs.contains("Results") && tabs.contains("Messages"))
                return bar->tabText(bar->currentIndex());
        }
        return {};
    }
};

TEST_F(Execute, a_result_set_shows_in_the_grid_with_three_timing_lines_and_results_in_front)
{
    // Messages is put in front first, so that finding Results there afterwards is the work of the
    // run.
    m_window->DockPanelMessages->raise();
    const qsizetype historyBefore = m_window->History->Items().size();
    // The blank lines and the trailing spaces are there to be trimmed: both the history and the
    // query must hold the bare statement.
    Run("\n\nSELECT id, name FROM t ORDER BY id   ");

    const QStringList lines = Messages();
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].startsWith("Execution time: ") && lines[0].endsWith(" seconds")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Loading grid...");
    EXPECT_TRUE(lines[2].startsWith("Time to load grid: ") && lines[2].endsWith(" seconds")) << lines[2].toStdString();
    EXPECT_EQ(m_window->StatusText->text(), lines[0]);
    EXPECT_EQ(FrontPanel(), "Results");
    EXPECT_TRUE(m_window->SQLExecute->isEnabled());
    EXPECT_TRUE(m_window->FileExport->isEnabled());
    ASSERT_EQ(m_window->History->Items().size(), historyBefore + 1);
    EXPECT_EQ(m_window->History->Items().last(), "SELECT id, name FROM t ORDER BY id");
    EXPECT_EQ(m_window->Execution->FDQuery1.sql(), "SELECT id, name FROM t ORDER BY id");

    // Grid mode is on: the grid shows the first block and fetches the rest as it scrolls.
    ASSERT_EQ(Grid()->columnCount(), 2);
    EXPECT_EQ(Grid()->columns().at(1).name, "cxGridFrameQGridDBTableView1Column1");
    EXPECT_EQ(Grid()->columns().at(1).caption, "name");
    DataGridModel *model = Grid()->model();
    // Fewer than 3,000 rows proves that the grid stopped at a block; loadAllRows then fetches the
    // remainder.
    EXPECT_LT(model->rowCount(), 3000);
    EXPECT_TRUE(model->canFetchMore({}));
    EXPECT_EQ(model->index(0, 1).data().toString(), "name 1");
    EXPECT_TRUE(Grid()->loadAllRows("to test"));
    EXPECT_EQ(model->rowCount(), 3000);
}

// A tick counter about to wrap, as it does after 24.8 days of uptime: each read moves it 3 ms on.
std::atomic<std::uint32_t> g_wrappingTick{0};
// The sum is kept unsigned because unsigned overflow simply wraps, where signed overflow would be
// undefined. Each call returns the value from before the step, and the conversion makes it
// negative once it is past the largest signed number.
std::int32_t WrappingTick()
{
    return static_cast<std::int32_t>(g_wrappingTick.fetch_add(3));
}

TEST_F(Execute, the_execution_time_is_right_when_the_tick_counter_wraps_meanwhile)
{
    // Starts at 2147483643. The second read gives 2147483646 and the third, 2147483649, appears as
    // -2147483647, so the jump falls within the first few reads of the run.
    g_wrappingTick = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) - 4;
    ClockSetTickSource(&WrappingTick);
    // The tick source is global, so it is put back even when an ASSERT below leaves the test
    // early.
    const auto restore = qScopeGuard([] { ClockSetTickSource(nullptr); });
    Run("SELECT 1");
    const QStringList lines = Messages();
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    for (const QString &line : {lines[0], lines[2]}) {
        // Takes the last word but one, for example "0.003" from "Execution time: 0.003 seconds". A
        // difference taken wrongly across the wrap would be negative or millions of seconds,
        // outside the range below.
        const QString seconds = line.section(QLatin1Char(' '), -2, -2);
        bool ok = false;
        const double value = seconds.toDouble(&ok);
        EXPECT_TRUE(ok && value >= 0 && value < 1) << line.toStdString();
    }
}

TEST_F(Execute, the_user_may_type_into_the_messages_until_the_next_execution)
{
    Run("SELECT 1");
    m_window->DockPanelMessages->show();
    m_window->DockPanelMessages->raise();
    QPlainTextEdit *messages = m_window->MemoErrorMessages;
    messages->setFocus();
    messages->moveCursor(QTextCursor::End);
    QTest::keyClicks(messages, " noted");
    EXPECT_TRUE(messages->toPlainText().endsWith(" noted")) << messages->toPlainText().toStdString();

    Run("SELECT 2");
    // The next execution replaces the whole text, typed words included.
    EXPECT_FALSE(messages->toPlainText().contains("noted"));
    EXPECT_TRUE(Messages().first().startsWith("Execution time: "));
}

// Grid mode: the count has a "+" only while more rows may come.
TEST_F(Execute, the_navigator_counts_a_result_that_came_whole_without_a_plus)
{
    // Four rows fit in the first block, so the end of the result is already known and the count is
    // final.
    Run("SELECT id FROM t WHERE id <= 4");
    EXPECT_EQ(Grid()->navigator()->infoText(), "Record 1 of 4");
    EXPECT_FALSE(Grid()->model()->hasMoreRows());

    Run("SELECT id FROM t");
    EXPECT_TRUE(Grid()->navigator()->infoText().endsWith("+")) << Grid()->navigator()->infoText().toStdString();
}

TEST_F(Execute, a_statement_without_result_set_leaves_the_grid_empty_with_messages_in_front)
{
    // Fills the grid first; otherwise an empty grid after the UPDATE would say nothing.
    Run("SELECT id FROM t");
    ASSERT_EQ(Grid()->columnCount(), 1);
    Run("UPDATE t SET name = 'x' WHERE id = 1");
    const QStringList lines = Messages();
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines[1], "Loading grid...");
    EXPECT_EQ(FrontPanel(), "Messages");
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_EQ(Grid()->resultSet(), nullptr);
    EXPECT_EQ(m_window->StatusText->text(), lines[0]);
    EXPECT_FALSE(m_window->Execution->FDQuery1.isActive());
}

TEST_F(Execute, a_failing_statement_leaves_only_its_error_and_keeps_editor_status_and_history)
{
    Run("SELECT 1");
    const QString status = m_window->StatusText->text();
    // Has to exist before the failing run, so that it is there when the error is logged.
    const LogCapture log;
    Run("SELEC nonsense");
    const QStringList lines = Messages();
    ASSERT_EQ(lines.size(), 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].contains("syntax error")) << lines[0].toStdString();
    EXPECT_TRUE(log.contains("syntax error"));
    EXPECT_EQ(FrontPanel(), "Messages");
    // The status still shows the time of SELECT 1, since the failed statement produced none.
    EXPECT_EQ(m_window->StatusText->text(), status);
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "SELEC nonsense");
    // A statement enters the history even when it fails, so the user can recall and correct it.
    EXPECT_TRUE(m_window->History->Contains("SELEC nonsense"));
    EXPECT_TRUE(m_window->SQLExecute->isEnabled());
    EXPECT_TRUE(m_window->FileExport->isEnabled()); // the results frame always holds its view
}

// With grid mode off the grid loads every row: a row that fails on the way fails the load,
// after the command itself succeeded.
TEST_F(Execute, a_failing_grid_load_adds_its_error_after_the_timing_lines_with_results_in_front)
{
    m_window->CheckBoxGridMode->setChecked(false);
    // The main window's check box must have reached the frame's own switch; this test needs a grid
    // that loads every row.
    ASSERT_FALSE(m_window->FrameQGrid->GridGridMode->isChecked());
    // abs() of the smallest 64-bit integer has no positive counterpart, and SQLite reports an
    // overflow. The value is written as a subtraction because 9223372036854775808 does not fit a
    // 64-bit integer. Rows 1 to 1999 are fine, so the command starts well and the error comes
    // during the load.
    Run("SELECT CASE WHEN id < 2000 THEN id ELSE abs(-9223372036854775807 - 1) END AS v FROM t");
    const QStringList lines = Messages();
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].startsWith("Execution time: "));
    EXPECT_EQ(lines[1], "Loading grid...");
    // The error stands where the line with the load time would be; the two lines before it stay.
    EXPECT_TRUE(lines[2].contains("integer overflow")) << lines[2].toStdString();
    EXPECT_EQ(FrontPanel(), "Results");
}

TEST_F(Execute, an_empty_editor_does_nothing_and_blank_lines_run_as_an_empty_command)
{
    Run("SELECT 1");
    const QStringList before = Messages();
    const QStringList history = m_window->History->Items();
    Run("");
    // An empty text is no command at all: messages, history and grid keep what SELECT 1 left.
    EXPECT_EQ(Messages(), before);
    EXPECT_EQ(m_window->History->Items(), history);
    EXPECT_EQ(Grid()->columnCount(), 1);

    // Text made of white space does count as a command and is trimmed to "". The second blank run
    // gives the same "" again, so the history grows by one item and not two.
    Run("  \n\t\n");
    Run(" \n ");
    EXPECT_EQ(m_window->History->Items().size(), history.size() + 1);
    EXPECT_EQ(m_window->History->Items().last(), "");
    EXPECT_FALSE(Messages().isEmpty());
    EXPECT_EQ(FrontPanel(), "Messages");
}

TEST_F(Execute, the_same_statement_in_other_letter_case_adds_no_history_item)
{
    Run("select count(*) from t");
    const qsizetype count = m_window->History->Items().size();
    Run("SELECT COUNT(*) FROM T");
    Run("  select count(*) from t\n");
    // Neither letter case nor surrounding white space makes a statement new, so all three runs
    // share one item.
    EXPECT_EQ(m_window->History->Items().size(), count);
}

// F9, a click or a shortcut that the user gives while a statement runs is dropped, not run after
// it: three presses during a slow INSERT once inserted three rows.
TEST_F(Execute, input_given_while_a_statement_runs_is_dropped_not_run_afterwards)
{
    Run("CREATE TABLE hits (n INTEGER)");
    // Committed here, so that the slow INSERT below starts in a transaction of its own.
    Run("COMMIT");
    m_window->activateWindow();
    m_window->MemoSQL->setFocus();
    m_window->MemoSQL->setPlainText("SELECT 42");
    // Proves first that a queued F9 does run a statement. Without this, the test would also pass
    // if the keys never reached the window.
    QueuedInput::keyClick(m_window.get(), Qt::Key_F9);
    QTest::qWait(100);
    ASSERT_EQ(m_window->Execution->FDQuery1.sql(), "SELECT 42") << "F9 from the queue runs the statement";
    // count(*) yields one row, so each run adds exactly one row to hits and the table counts the
    // runs. The four million steps make the statement slow enough to type over.
    m_window->MemoSQL->setPlainText(
        "INSERT INTO hits SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
        "WHERE x < 4000000) SELECT x FROM c)");
    int presses = 0;
    QTimer typist;
    // The timer fires while trigger() is still at work, because events are handled during a
    // statement. Each tick queues one more F9.
    QObject::connect(&typist, &QTimer::timeout, m_window.get(), [&] {
        QueuedInput::keyClick(m_window.get(), Qt::Key_F9);
        ++presses;
    });
    typist.start(40);
    m_window->SQLExecute->trigger();
    typist.stop();
    // With fewer than two presses during the run nothing was really tested, so that counts as a
    // failure and not as a pass.
    ASSERT_GE(presses, 2) << "the statement ran too quickly to be typed over";
    QTest::qWait(200); // whatever was kept back arrives now

    Run("SELECT count(*) FROM hits");
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    // One row: the statement ran for the trigger and for none of the presses.
    EXPECT_EQ(Grid()->model()->data(Grid()->model()->index(0, 0)).toInt(), 1);
}

// The close box while a statement runs is not dropped: the user is asked, and Yes cancels the
// statement and closes the window once it has ended (with the window's own question about the
// uncommitted change, answered No: rolled back).
TEST_F(Execute, the_close_box_during_a_statement_offers_to_cancel_it_and_close)
{
    // Leaves a change uncommitted, which brings up the second question on closing.
    Run("INSERT INTO t VALUES (0, 'pending')");
    // Two hundred million steps, so the statement is still running when the close box is used
    // after 300 ms.
    m_window->MemoSQL->setPlainText("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                    "FROM c WHERE x < 200000000) SELECT x FROM c)");
    QTimer::singleShot(300, m_window.get(), [this] { QueuedInput::closeBox(m_window.get()); });
    // The answers are used in order: Yes to cancelling the statement, then No to committing the
    // change. They must be ready before trigger(), which does not return until the statement is
    // over.
    const ModalAnswerer answers({QMessageBox::Yes, QMessageBox::No});
    m_window->SQLExecute->trigger();
    // The window closes after the statement has ended, which may be later than the return of
    // trigger(), so this waits.
    EXPECT_TRUE(WaitFor([this] { return !m_window->isVisible(); }));
    ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join(" | ").toStdString();
    EXPECT_TRUE(answers.texts().at(0).contains("A statement is still running.")) << answers.texts().at(0).toStdString();
    EXPECT_TRUE(answers.texts().at(1).contains("changes that are not committed")) << answers.texts().at(1).toStdString();
    EXPECT_TRUE(Messages().join(" ").contains("cancelled")) << Messages().join(" | ").toStdString();
    EXPECT_FALSE(m_window->Database().FDConnection1.inTransaction());
}

// Answered No, the statement goes on to its end and the window stays.
TEST_F(Execute, the_close_box_during_a_statement_answered_no_changes_nothing)
{
    // A hundredth of the steps in the test before, because this statement is meant to run to its
    // end.
    m_window->MemoSQL->setPlainText("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                    "FROM c WHERE x < 2000000) SELECT x FROM c)");
    QTimer::singleShot(100, m_window.get(), [this] { QueuedInput::closeBox(m_window.get()); });
    const ModalAnswerer answers({QMessageBox::No});
    m_window->SQLExecute->trigger();
    // Gives a close that was merely put off the time to happen before the window is checked.
    QTest::qWait(100);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(answers.texts().size(), 1);
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    // The full count shows that the question did not interrupt the statement.
    EXPECT_EQ(Grid()->model()->data(Grid()->model()->index(0, 0)).toInt(), 2000000);
}

TEST_F(Execute, a_closed_results_panel_is_shown_again)
{
    m_window->DockPanelResults->close();
    // Makes sure the panel is really closed; otherwise the checks after the run would pass without
    // anything being shown again.
    ASSERT_FALSE(m_window->DockPanelResults->toggleViewAction()->isChecked());
    Run("SELECT 1");
    EXPECT_TRUE(m_window->DockPanelResults->toggleViewAction()->isChecked());
    EXPECT_TRUE(m_window->DockPanelResults->isVisible());
}

TEST_F(Execute, new_clears_the_results_and_disconnect_lets_the_grid_go)
{
    Run("SELECT id FROM t");
    ASSERT_NE(Grid()->resultSet(), nullptr);
    // New empties the grid and the messages and also drops the query's text, whereas the
    // disconnect below is checked for the grid alone.
    m_window->FileNew->trigger();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_FALSE(m_window->Execution->FDQuery1.isActive());
    EXPECT_TRUE(m_window->Execution->FDQuery1.sql().isEmpty());
    EXPECT_TRUE(Messages().isEmpty());

    Run("SELECT id FROM t");
    ASSERT_NE(Grid()->resultSet(), nullptr);
    m_window->SQLDatabaseDisconnect->trigger();
    ASSERT_FALSE(m_window->Database().IsConnected());
    // The grid must let go of the result set on disconnect, since the connection it was read from
    // is gone.
    EXPECT_EQ(Grid()->resultSet(), nullptr);
    EXPECT_EQ(Grid()->columnCount(), 0);

    Run("SELECT 1"); // not connected: the error lands in the messages
    // A single line: with no command carried out there are no timing lines.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(FrontPanel(), "Messages");
}

struct SecondsCase
{
    // The input and the text expected with a decimal point; the German text is derived from it.
    std::int32_t milliseconds;
    const char *text;
};

class SecondsFormat : public testing::TestWithParam<SecondsCase>
{
};

TEST_P(SecondsFormat, uses_the_general_format_and_the_users_decimal_separator)
{
    // A default-constructed QLocale takes the current default, which is global to the process. It
    // is restored before the checks, so a failure cannot pass a changed locale on to other tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = SqlExecution::Seconds(GetParam().milliseconds);
    QLocale::setDefault(QLocale::c());
    const QString plain = SqlExecution::Seconds(GetParam().milliseconds);
    QLocale::setDefault(previous);
    EXPECT_EQ(plain, GetParam().text);
    // Swapping the point for a comma is enough, because the format has no thousands separator:
    // 1234567 ms gives "1234.567" and "1234,567".
    EXPECT_EQ(german, QString::fromLatin1(GetParam().text).replace('.', ','));
}

// The cases cover dropped trailing zeros (1000 gives "1", 61250 gives "61.25"), leading zeros (1
// gives "0.001"), zero itself and a negative time.
INSTANTIATE_TEST_SUITE_P(Milliseconds, SecondsFormat,
                         testing::Values(SecondsCase{125, "0.125"}, SecondsCase{1000, "1"}, SecondsCase{0, "0"},
                                         SecondsCase{1, "0.001"}, SecondsCase{61250, "61.25"},
                                         SecondsCase{1234567, "1234.567"}, SecondsCase{-5, "-0.005"}));

// ---------------------------------------------------------------------------------------------
// History

class History : public Execute
{
protected:
    // Pressed and released on the list: it acts on a key only when it had both.
    void KeyUp(Qt::Key key) { QTest::keyClick(m_window->ListBoxSQLHistory, key); }
};

// A statement over 1 MiB runs but stays out of the History, and the Messages panel says so.
TEST_F(History, a_statement_over_one_mebibyte_runs_but_is_not_kept)
{
    const QStringList before = m_window->History->Items();
    // 1100 * 1024 is 1,126,400 characters, above the limit of 1,048,576. The padding sits in an
    // SQL comment, so the statement still returns 42.
    Run(QStringLiteral("SELECT 42 AS answer -- ") + QString(1100 * 1024, QLatin1Char('x')));
    EXPECT_EQ(m_window->History->Items(), before);
    EXPECT_TRUE(Messages().contains("The statement is longer than 1 MiB: it runs, but it is not kept in the History."))
        << Messages().join(" | ").toStdString();
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Grid()->model()->data(Grid()->model()->index(0, 0)).toInt(), 42);
}

TEST_F(History, recall_replaces_the_editor_text_and_discards_the_file_name_without_asking)
{
    m_window->History->SetItems({"select 1", "select a,\n  b\nfrom t"});
    // A file name and an unsaved text are both at stake, so a recall that asked first or kept the
    // name would show up below.
    m_window->SetFileName(home() + "/q.sql");
    m_window->MemoSQL->setPlainText("unsaved work");
    QListView *list = m_window->ListBoxSQLHistory;
    const auto row = [list](int i) { return list->model()->index(i, 0); };

    // Clears the current item as well as the selection, since the two are separate in a Qt list
    // view.
    list->setCurrentIndex({});
    list->clearSelection();
    KeyUp(Qt::Key_Return);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "unsaved work") << "no current item: nothing happens";

    list->setCurrentIndex(row(1));
    KeyUp(Qt::Key_Return);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "select a,\n  b\nfrom t");
    // The line breaks survive in the history, so the recalled statement is three lines again.
    EXPECT_EQ(m_window->MemoSQL->lines(), 3);
    EXPECT_EQ(m_window->FileName(), "");
    EXPECT_TRUE(m_window->FileSaveAs->isEnabled());
    EXPECT_EQ(m_window->History->Items().size(), 2) << "recall does not change the history";
    EXPECT_EQ(row(1).data(Qt::ToolTipRole).toString(), "select a,\n  b\nfrom t");

    // A double click recalls as Enter does. visualRect() gives viewport coordinates, which is why
    // the clicks go to the viewport and not to the list.
    list->setCurrentIndex(row(0));
    const QPoint first = list->visualRect(row(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "select 1");
}

TEST_F(History, delete_removes_every_selected_item_and_clear_empties_the_list_for_good)
{
    m_window->History->SetItems({"a", "b", "c", "d", "e"});
    QListView *list = m_window->ListBoxSQLHistory;
    // Rows with gaps between them catch a removal that forgets how the list shrinks: after row 0
    // is gone, row 2 is no longer "c" but "d", and "d" has to stay.
    for (const int row : {0, 2, 4})
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    KeyUp(Qt::Key_Delete);
    EXPECT_EQ(m_window->History->Items(), (QStringList{"b", "d"}));

    m_window->History->Clear();
    // Plays a restart: the window is closed, the singletons and the system module are released,
    // and a new window is made. Its list can then come only from what was stored, so an empty one
    // shows that Clear() reached the storage as well.
    m_window->close();
    IsolatedTest::releaseSingletons();
    m_window.reset();
    FreeSystemModule();
    m_window = std::make_unique<TISql>();
    EXPECT_TRUE(m_window->History->Items().isEmpty());
}

} // namespace

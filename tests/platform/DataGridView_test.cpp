/*
 * Drives a DataGridView on screen with real key presses, mouse clicks and SQLite queries, then
 * checks what its model, tree, header, navigator and clipboard show. The tests share one fixture:
 * it opens a result, gives the view a column per field, waits for the window to appear, and then
 * lets the test act. Many tests rest on results arriving in blocks, so they first assert that rows
 * are still to come and then scroll, sort or jump to the end to force more fetching. Two
 * hand-written row sources stand in for a slow and a breaking cursor. Signal spies count reports,
 * because a change or failure has to be announced an exact number of times.
 */
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridFilterBox.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/GridNavigator.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/QueryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The rows are picked for their edge cases: a NULL and an empty name, a NULL and a negative
// number, 9 against 10 and 100 to tell numeric order from text order, mixed case in Alice, al and
// Cal, and a NULL category. Many expected values below are worked out from these six rows, so a
// changed row changes them too.
const char *kPeople = R"(
CREATE TABLE people(id INTEGER, name TEXT, n INTEGER, cat TEXT);
INSERT INTO people VALUES
  (1, 'bob',   10, 'x'),
  (2, 'Alice',  9, 'y'),
  (3, 'al',   100, 'x'),
  (4, NULL,   NULL, 'y'),
  (5, 'Cal',   -5, 'x'),
  (6, '',      20, NULL);
)";

// An integer column of rows that keep coming, a little slowly: loading them all takes seconds,
// long enough for the user to press Esc.
class SlowSource : public RowSource
{
public:
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        if (m_next >= 1'000'000)
            return 0;
        // The sleep is per call, not per row, so the total load time depends on how many blocks
        // the rows are split into.
        QThread::msleep(1);
        for (qsizetype i = 0; i < maxRows; ++i) {
            into.beginRow();
            into.setInteger(0, m_next++);
            into.endRow();
        }
        // A full block is handed over each time, so the limit is tested only between blocks and
        // the last one may run past it.
        return maxRows;
    }

private:
    qint64 m_next = 0;
};

// Delivers integers counting up from 0 and then throws as a lost connection would. The limit is
// checked before a block starts, so a block is never cut short: with a maxRows of 250, three calls
// succeed and the fourth throws with 750 rows delivered. Tests therefore compare with the result
// set's row count rather than with 600.
class FailingSource : public RowSource
{
public:
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        if (m_next >= 600)
            throw DataError(QStringLiteral("connection lost"), QStringLiteral("08S01"), 0,
                            DataError::Kind::Lost);
        for (qsizetype i = 0; i < maxRows; ++i) {
            into.beginRow();
            into.setInteger(0, m_next++);
            into.endRow();
        }
        return maxRows;
    }

private:
    qint64 m_next = 0;
};

class GridView : public QueryOnSqlite
{
protected:
    void SetUp() override
    {
        QueryOnSqlite::SetUp();
        m_view.resize(700, 400);
    }
    void TearDown() override
    {
        // The view is a member and lives until the fixture itself is destroyed, which is after
        // TearDown, so its rows are taken away here before the base teardown runs.
        m_view.setResultSet(nullptr);
        IsolatedTest::TearDown();
    }

    std::shared_ptr<ResultSet> OpenPeople()
    {
        Query setup(&m_connection);
        setup.setPreprocessing(false);
        setup.setSql(QString::fromUtf8(kPeople));
        setup.execute();
        return Open(QStringLiteral("SELECT * FROM people"));
    }

    // Columns are added on top of those already there, so a test that shows a second result must
    // call removeAllColumns first. The ASSERT at the end returns from this helper alone; the
    // calling test goes on after a failure.
    void Show(const std::shared_ptr<ResultSet> &rows)
    {
        m_view.beginUpdate();
        m_view.setResultSet(rows);
        // Only cat gets a caption that differs from its field name. That is how the expected texts
        // tell the two apart: group rows read "Category : x", while sort keys and groupings use
        // "cat".
        for (const Field &field : rows->fields())
            m_view.addColumn({field.name, field.name,
                              field.name == u"cat" ? QStringLiteral("Category") : QString(), 100, 20, true});
        m_view.endUpdate();
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    // Reads the first model column of the top-level rows, so it gives ids only while the grid is
    // not grouped; under a grouping the top level holds the group rows. The order is the model's,
    // after sorting and filtering.
    [[nodiscard]] QStringList Ids() const
    {
        QStringList ids;
        const DataGridModel *model = m_view.model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->index(row, 0).data().toString();
        return ids;
    }

    // Takes the logical column number, which stays the same when columns are moved. The click
    // lands in the middle of the section, away from the edges where a header starts a resize
    // instead of a click.
    void ClickHeader(int logical, Qt::KeyboardModifiers modifiers = {})
    {
        GridHeaderView *header = m_view.header();
        const QPoint centre(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
    }

    DataGridView m_view;
};

TEST_F(GridView, ctrl_c_copies_the_selected_rows_in_grid_order_with_the_shown_columns)
{
    const auto rows = OpenPeople();
    Show(rows);
    // Moves cat to the front on screen while the logical numbers stay as they were, so n is still
    // section 2 when it is hidden below.
    m_view.setShownOrder(
        {QStringLiteral("cat"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("n")});
    m_view.header()->setSectionHidden(2, true); // n
    DataGridTreeView *tree = m_view.tree();
    const DataGridModel *model = m_view.model();
    // The lower row is selected before the upper one, so a copy that followed the order of
    // selection would put id 3 ahead of id 1 and fail.
    tree->selectionModel()->select(model->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->select(model->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->setFocus();
    QApplication::clipboard()->clear();

    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "x\t1\tbob\nx\t3\tal");

    // Group rows copy as their text, before the rows under them.
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    m_view.expandAll();
    // Indexes are taken after groupBy because the rows now have another shape: the NULL category
    // is group 0, x is 1 and y is 2. Row 1 under x is its second record, id 3.
    const QModelIndex x = model->index(1, 0);
    tree->selectionModel()->clearSelection();
    tree->selectionModel()->select(model->index(1, 0, x),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->select(x, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Category : x\nx\t3\tal");
}

// Tab-separated text read the way a spreadsheet pastes it: a field that starts with a double
// quote runs to the closing quote, over tabs and line breaks, with "" for a quote inside.
QList<QStringList> PastedRows(const QString &text)
{
    // Starts with one empty row, so there is a row to append to from the first character on. Empty
    // text gives one row with one empty field.
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Looks one character ahead to tell a doubled quote from a closing one, and steps over
            // the second of the pair. The text "a""b" in its outer quotes becomes a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only as the first character. In say "hi" the field
            // already holds text, so the quotes are kept as plain characters.
            quoted = true;
        } else if (c == u'\t') {
            rows.back() << field;
            field.clear();
        } else if (c == u'\n') {
            rows.back() << field;
            field.clear();
            rows.append(QStringList());
        } else {
            field += c;
        }
    }
    // The last field has no tab or line break after it, so it is added here. A line break at the
    // very end of the text would therefore yield an extra row with one empty field.
    rows.back() << field;
    return rows;
}

TEST_F(GridView, copied_cells_with_tabs_line_breaks_or_a_leading_quote_paste_back_as_one_cell_each)
{
    Query setup(&m_connection);
    setup.setPreprocessing(false);
    // The char() calls build the awkward characters inside SQLite: 9 is a tab, 10 a line feed and
    // 13 a carriage return. Each row pairs a cell that needs quoting with another case: a plain
    // cell, quotes in mid-text, and a CR LF pair that must come back unchanged.
    setup.setSql(QStringLiteral("CREATE TABLE odd(a TEXT, b TEXT);"
                                "INSERT INTO odd VALUES ('one' || char(9) || 'two', 'plain'),"
                                " ('line 1' || char(10) || 'line 2', 'say \"hi\"'),"
                                " ('\"quoted\" start', 'cr' || char(13) || char(10) || 'lf');"));
    setup.execute();
    const auto rows = Open(QStringLiteral("SELECT * FROM odd"));
    Show(rows);
    DataGridTreeView *tree = m_view.tree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    // Emptied just before the copy, so text left from earlier cannot make the checks pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    // A quote inside a cell that needs no quoting stays as it is.
    EXPECT_TRUE(copied.contains(QStringLiteral("\tsay \"hi\"\n"))) << copied.toStdString();
    EXPECT_EQ(PastedRows(copied), QList<QStringList>({{"one\ttwo", "plain"},
                                                      {"line 1\nline 2", "say \"hi\""},
                                                      {"\"quoted\" start", "cr\r\nlf"}}))
        << copied.toStdString();
}

// Follows one list of sort keys through a chain of clicks, so each step depends on the one before
// and the order of the clicks matters. The list is in priority order: the Shift click puts cat
// after n and leaves n descending, and the Ctrl click takes n out without touching cat.
TEST_F(GridView, a_header_click_sorts_a_second_reverses_shift_adds_a_key_and_ctrl_removes_one)
{
    const auto rows = OpenPeople();
    Show(rows);
    using Keys = QList<DataGridModel::SortKey>;
    const QString n = QStringLiteral("n");
    const QString cat = QStringLiteral("cat");

    ClickHeader(2);
    EXPECT_EQ(m_view.model()->sortKeys(), Keys({{n, Qt::AscendingOrder}}));
    // Ascending n is NULL, -5, 9, 10, 20, 100, so NULL sorts first. Compared as text, 100 would
    // come before 20 and 9 would come last.
    EXPECT_EQ(Ids(), QStringList({"4", "5", "2", "1", "6", "3"}));
    ClickHeader(2);
    EXPECT_EQ(m_view.model()->sortKeys(), Keys({{n, Qt::DescendingOrder}}));
    ClickHeader(3, Qt::ShiftModifier);
    EXPECT_EQ(m_view.model()->sortKeys(), Keys({{n, Qt::DescendingOrder}, {cat, Qt::AscendingOrder}}));
    ClickHeader(2, Qt::ControlModifier);
    EXPECT_EQ(m_view.model()->sortKeys(), Keys({{cat, Qt::AscendingOrder}}));
    // NULL comes first again with id 6, then x with 1, 3, 5 and y with 2, 4. Rows with equal keys
    // stand in their original order, not in the descending n order of the earlier sort.
    EXPECT_EQ(Ids(), QStringList({"6", "1", "3", "5", "2", "4"}));
    // A plain click starts over with that column alone.
    ClickHeader(1);
    EXPECT_EQ(m_view.model()->sortKeys(), Keys({{QStringLiteral("name"), Qt::AscendingOrder}}));
}

// The pixels of the text colour at the right end of a header's caption, where a sort arrow goes.
int ArrowPixels(GridHeaderView *header, int logical)
{
    const QImage image = header->grab().toImage();
    const QColor text = header->palette().color(QPalette::ButtonText);
    const int right = header->sectionViewportPosition(logical) + header->sectionSize(logical);
    int count = 0;
    // Scans 13 pixel columns over the full header height and leaves out the last column of the
    // section. A caption long enough to reach this strip would be counted as well, so it suits
    // short captions only.
    for (int x = right - 14; x < right - 1; ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Compares lightness on a scale of 0 to 255 with some tolerance, so the softened edge
            // pixels of a smoothly drawn arrow count too.
            if (std::abs(pixel.lightness() - text.lightness()) < 40)
                ++count;
        }
    return count;
}

TEST_F(GridView, a_sorted_column_shows_its_arrow_in_the_header_and_an_unsorted_one_none)
{
    const auto rows = OpenPeople();
    Show(rows);
    GridHeaderView *header = m_view.header();
    // Taken before any click as a baseline: it shows that the caption and the section edge add
    // nothing to the count, so the pixels found later come from the arrow.
    EXPECT_EQ(ArrowPixels(header, 2), 0);
    ClickHeader(2);
    ClickHeader(3, Qt::ShiftModifier);
    // Lets pending updates run before the header is grabbed again.
    QApplication::processEvents();
    EXPECT_GE(ArrowPixels(header, 2), 6);
    EXPECT_GE(ArrowPixels(header, 3), 6);
    EXPECT_EQ(ArrowPixels(header, 1), 0);
}

TEST_F(GridView, grouping_and_ungrouping_report_the_change_and_group_rows_expand_and_collapse)
{
    const auto rows = OpenPeople();
    Show(rows);
    QSignalSpy changed(&m_view, &DataGridView::groupingChanged);
    const DataGridModel *model = m_view.model();
    auto expanded = [this, model] {
        int count = 0;
        for (int g = 0; g < model->rowCount(); ++g)
            count += m_view.tree()->isExpanded(model->index(g, 0)) ? 1 : 0;
        return count;
    };

    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m_view.isGrouped());
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(expanded(), 0);
    m_view.expandAll();
    EXPECT_EQ(expanded(), 3);
    m_view.collapseAll();
    EXPECT_EQ(expanded(), 0);

    // With these arguments n joins cat in level 0 instead of opening a level of its own. The
    // grouping is a list of levels, each a list of fields, so the result is one level holding
    // both.
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("n"), 0, true));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model->grouping(), QList<QStringList>({{QStringLiteral("cat"), QStringLiteral("n")}}));

    // The name column is not grouped, so the call returns false and sends no signal. The two calls
    // after it each remove one field and report once, which takes the count from 2 to 4; the grid
    // stays grouped by n in between.
    EXPECT_FALSE(m_view.ungroup(QStringLiteral("name")));
    EXPECT_EQ(changed.count(), 2);
    ASSERT_TRUE(m_view.ungroup(QStringLiteral("cat")));
    ASSERT_TRUE(m_view.ungroup(QStringLiteral("n")));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_FALSE(m_view.isGrouped());
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3", "4", "5", "6"}));
}

TEST_F(GridView, removing_the_grouped_columns_reports_that_the_grouping_went)
{
    const auto rows = OpenPeople();
    Show(rows);
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    // The spy is made after groupBy, so the single report it counts comes from removing the
    // columns.
    QSignalSpy changed(&m_view, &DataGridView::groupingChanged);
    m_view.beginUpdate();
    m_view.removeAllColumns();
    m_view.endUpdate();
    EXPECT_FALSE(m_view.isGrouped());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(GridView, the_filter_box_shows_the_filter_typed_in_the_filter_row_and_clears_it)
{
    const auto rows = OpenPeople();
    Show(rows);
    m_view.setFilterBoxVisible(true);
    m_view.setFilterRowVisible(true);
    QLineEdit *editor = m_view.header()->filterEditor(1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("al"));
    // The filter takes effect as the letters are typed, without Enter. It ignores case, as Alice,
    // al and Cal all match, and the rows with a NULL or empty name drop out.
    EXPECT_EQ(Ids(), QStringList({"2", "3", "5"}));
    const auto *text = m_view.filterBox()->findChild<QLabel *>(QStringLiteral("FilterBoxText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "[name] Contains 'al'");

    auto *clear = m_view.filterBox()->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isEnabled());
    // One click has to reset every place that holds the filter: the model, the text in the box,
    // the button's own enabled state and the editor in the filter row.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(m_view.model()->filter().isEmpty());
    EXPECT_EQ(m_view.filterBox()->filterText(), "<no filter>");
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(Ids().size(), 6);
    EXPECT_EQ(editor->text(), "");
}

TEST_F(GridView, the_navigator_marks_a_total_with_more_rows_to_come)
{
    // A default-constructed QLocale copies the current default, so this keeps it for the last line
    // to restore. The default is process-wide and would otherwise leak into later tests; US
    // English is set because the expected text has commas in its numbers.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto rows =
        Open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000) "
                            "SELECT x FROM c"));
    Show(rows);
    const DataGridModel *model = m_view.model();
    m_view.tree()->setCurrentIndex(model->index(0, 0));
    const int shown = model->rowCount();
    EXPECT_LT(shown, 10000);
    // The plus sign marks a count that may still grow. Going to the last record fetches the rest,
    // after which the total is exact and the sign disappears.
    EXPECT_EQ(m_view.navigator()->infoText(),
              QStringLiteral("Record 1 of %1+").arg(QLocale().toString(shown)));

    QTest::mouseClick(m_view.navigator()->Last, Qt::LeftButton);
    EXPECT_EQ(m_view.navigator()->infoText(), "Record 10,000 of 10,000");
    QLocale::setDefault(saved);
}

TEST_F(GridView, esc_during_a_long_load_cancels_it_and_the_sort_does_not_happen)
{
    const auto rows =
        std::make_shared<ResultSet>(QList<Field>{{QStringLiteral("v"), {}, true, FieldType::Integer, 0}});
    rows->setSource(std::make_unique<SlowSource>());
    rows->fetchMore(ResultSet::kBlockSize);
    Show(rows);
    QSignalSpy progress(&m_view, &DataGridView::loadProgress);
    // Set up before the sort because sortBy does not return until the load ends. The timer can
    // fire only if the load lets events run, and the key is posted so that it arrives through the
    // event queue. The application owns and deletes a posted event, hence the plain new.
    QTimer::singleShot(300, &m_view, [this] {
        QCoreApplication::postEvent(m_view.tree(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });

    EXPECT_FALSE(m_view.sortBy(QStringLiteral("v"), Qt::DescendingOrder));
    EXPECT_TRUE(m_view.model()->sortKeys().isEmpty());
    EXPECT_GT(progress.count(), 0);
    EXPECT_FALSE(rows->allFetched());
    // A cancelled load must leave the model and the result set agreeing on the rows that came. The
    // first value is still 0, which shows that the descending order was not applied to a partial
    // result.
    EXPECT_EQ(m_view.model()->rowCount(), rows->rowCount());
    EXPECT_EQ(m_view.model()->index(0, 0).data().toString(), "0");
    EXPECT_TRUE(m_view.navigator()->infoText().startsWith(QStringLiteral("Record")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Ctrl+End in grid mode goes to the last record of the result, not the last row fetched so far.
TEST_F(GridView, ctrl_end_fetches_the_rest_and_goes_to_the_last_record)
{
    const auto rows = Open(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) SELECT x FROM c"));
    Show(rows);
    // If the first block already held the whole result, the key press would prove nothing about
    // fetching the rest.
    ASSERT_FALSE(rows->allFetched());
    m_view.tree()->setFocus();
    QTest::keyClick(m_view.tree(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(rows->allFetched());
    EXPECT_EQ(m_view.tree()->currentIndex().data().toString(), "5000");
    EXPECT_EQ(m_view.navigator()->infoText(), "Record 5,000 of 5,000");
}

// Rows that come slowly once the first block is there: fetching them runs on a worker, so the
// window's event loop goes on meanwhile (a timer fires while the fetch runs) and Esc stops it.
// The grid keeps the rows that came, readable, and the busy cursor goes.
TEST_F(GridView, a_slow_fetch_leaves_the_window_running_and_esc_stops_it)
{
    // The first 300 rows come at once; after that SQLite has to count 5,000,000 steps for each
    // further row. The limit of 315 leaves 15 such rows, the last at x = 75,000,000, and it also
    // ends a recursion that has no end of its own.
    const auto rows = Open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                          "SELECT x FROM c WHERE x <= 300 OR x % 5000000 = 0 LIMIT 315"));
    Show(rows);
    ASSERT_FALSE(rows->allFetched());
    QSignalSpy failed(&m_view, &DataGridView::fetchFailed);
    bool tickedWhileFetching = false;
    // Fires while the Ctrl+End key press below is still being handled. Capturing local variables
    // by reference works because that call returns only when the fetch has ended, with the locals
    // still alive.
    QTimer::singleShot(300, &m_view, [&] {
        tickedWhileFetching = m_view.model()->isFetching();
        QTest::keyClick(m_view.tree(), Qt::Key_Escape);
    });
    m_view.tree()->setFocus();
    QTest::keyClick(m_view.tree(), Qt::Key_End, Qt::ControlModifier);

    EXPECT_TRUE(tickedWhileFetching);
    EXPECT_LT(rows->rowCount(), 315);
    EXPECT_EQ(m_view.model()->rowCount(), rows->rowCount());
    EXPECT_EQ(m_view.model()->index(0, 0).data().toString(), "1");
    // Here the cancelled fetch does reach fetchFailed, once, with the statement's own message.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "The statement was cancelled");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The grid shares its rows with the query, so the query and its connection may go in any order,
// the grid not cleared first. The grid keeps showing, scrolling and sorting the rows that came.
// A query that closed ended its cursor: those rows are all there is. A connection that closed
// under an open query fails the next fetch, reported once.
TEST_F(GridView, a_grid_outlives_its_query_and_connection_and_keeps_the_rows_that_came)
{
    const QString closedMessage =
        QStringLiteral("The connection was closed before every row of the result was fetched.");
    using End = std::function<void(std::unique_ptr<Query> &, std::unique_ptr<Connection> &)>;
    const struct
    {
        const char *what;
        End end;
        QString failure; // what the next fetch reports; empty for nothing
    } cases[] = {
        {"the query closes", [](auto &query, auto &) { query->close(); }, {}},
        {"the query goes", [](auto &query, auto &) { query.reset(); }, {}},
        {"the connection closes", [](auto &, auto &connection) { connection->close(); }, closedMessage},
        {"the connection goes", [](auto &, auto &connection) { connection.reset(); }, closedMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a connection of its own, since it may close or destroy it and the
        // fixture's connection must stay usable. The query is declared after the connection, so
        // whatever is left at the end of the pass is destroyed query first.
        auto connection = std::make_unique<Connection>();
        connection->setDriverId(QStringLiteral("SQLite"));
        connection->params().add(QStringLiteral("Database"), home() + QStringLiteral("/grid.sqlite"));
        connection->open();
        auto query = std::make_unique<Query>(connection.get());
        query->setSql(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                     "WHERE x < 10000) SELECT x FROM c"));
        query->open();
        Show(query->sharedResultSet());
        const int came = m_view.model()->rowCount();
        ASSERT_LT(came, 10000);
        QSignalSpy failed(&m_view, &DataGridView::fetchFailed);

        c.end(query, connection);
        DataGridTreeView *tree = m_view.tree();
        // Scrolling to the end, Ctrl+End and the sort each call for more rows. With a closed
        // connection that makes three chances to report the failure, yet one report is expected.
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
        QTest::qWait(20); // the view asks for more rows as it scrolls
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
        // Succeeds even though rows are missing, because the cursor is over by now and the rows
        // that came count as the whole result.
        EXPECT_TRUE(m_view.sortBy(QStringLiteral("x"), Qt::DescendingOrder));
        EXPECT_FALSE(m_view.grab().isNull());

        EXPECT_EQ(m_view.model()->rowCount(), came);
        // The values run from 1 to the number of rows that came, so in descending order the first
        // equals that number and the last is 1.
        EXPECT_EQ(m_view.model()->index(0, 0).data().toString(), QString::number(came));
        EXPECT_EQ(m_view.model()->index(came - 1, 0).data().toString(), "1");
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(failed.isEmpty());
        } else {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed.at(0).at(0).toString(), c.failure);
        }
        // The view is reused by the next case, and Show would add its column beside the old one.
        m_view.beginUpdate();
        m_view.removeAllColumns();
        m_view.endUpdate();
    }
}

TEST_F(GridView, a_fetch_failure_while_loading_reports_once_and_keeps_the_rows_that_came)
{
    const auto rows =
        std::make_shared<ResultSet>(QList<Field>{{QStringLiteral("v"), {}, true, FieldType::Integer, 0}});
    rows->setSource(std::make_unique<FailingSource>());
    rows->fetchMore(ResultSet::kBlockSize);
    Show(rows);
    QSignalSpy failed(&m_view, &DataGridView::fetchFailed);

    // Sorting needs the complete result, so it loads on until the source throws, then gives up and
    // returns false. The same call further down returns true, as there is nothing left to load.
    EXPECT_FALSE(m_view.sortBy(QStringLiteral("v"), Qt::DescendingOrder));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "connection lost");
    // Gives the event loop time to deliver a second report, should there be one, before the count
    // is checked again.
    QTest::qWait(50);
    EXPECT_EQ(m_view.model()->rowCount(), rows->rowCount());
    EXPECT_EQ(failed.count(), 1);
    // The count is final: no "+" for rows that will never come.
    EXPECT_FALSE(m_view.navigator()->infoText().endsWith(QLatin1Char('+')))
        << m_view.navigator()->infoText().toStdString();
    EXPECT_FALSE(m_view.model()->hasMoreRows());

    // Once the cursor failed, the rows that came are all there is.
    EXPECT_TRUE(m_view.sortBy(QStringLiteral("v"), Qt::DescendingOrder));
    // Values start at 0, so the highest one, first in descending order, is one less than the
    // number of rows.
    EXPECT_EQ(m_view.model()->index(0, 0).data().toString(), QString::number(rows->rowCount() - 1));
    EXPECT_EQ(failed.count(), 1);
}

} // namespace

TEST_F(GridView, group_rows_open_and_close_from_keys_and_mouse_and_the_shown_rows_follow)
{
    const auto rows = OpenPeople();
    Show(rows);
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    DataGridTreeView *tree = m_view.tree();
    const DataGridModel *model = m_view.model();
    const QModelIndex x = model->index(1, 0);
    const QModelIndex y = model->index(2, 0);
    ASSERT_EQ(tree->shownRowCount(), 3);
    tree->setFocus();
    tree->setCurrentIndex(x);

    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(x));
    // The three group rows plus the three records of x make 6. Positions count the shown rows from
    // 0: the NULL group at 0, x at 1, its records at 2 to 4, and so y at 5.
    EXPECT_EQ(tree->shownRowCount(), 6);
    EXPECT_EQ(tree->positionOf(y), 5);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentIndex().parent(), x);
    EXPECT_EQ(tree->positionOf(tree->currentIndex()), 2);
    QTest::keyClick(tree, Qt::Key_Left); // from a data row to its group row
    EXPECT_EQ(tree->currentIndex(), x);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(tree->isExpanded(x));
    EXPECT_EQ(tree->shownRowCount(), 3);
    QTest::keyClick(tree, Qt::Key_Plus);
    EXPECT_TRUE(tree->isExpanded(x));
    QTest::keyClick(tree, Qt::Key_Minus);
    EXPECT_FALSE(tree->isExpanded(x));

    // A click on the expand button opens the group; a double click elsewhere on it closes it.
    const QRect groupRow = tree->visualRect(y);
    // The expand button lies in the indent at the left of the group row, so half the indentation
    // hits its middle. The rectangle stays right for the double click later, as opening y adds
    // rows below it and does not move y itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(groupRow.left() + tree->indentation() / 2, groupRow.center().y()));
    ASSERT_TRUE(tree->isExpanded(y));
    EXPECT_EQ(tree->shownRowCount(), 5);
    const QModelIndex child = model->index(1, 2, y);
    EXPECT_EQ(tree->indexAt(tree->visualRect(child).center()), child);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(groupRow.center().x(), groupRow.center().y()));
    EXPECT_FALSE(tree->isExpanded(y));
    EXPECT_FALSE(tree->visualRect(child).isValid());
    // A row inside a closed group still has a valid model index but no place on screen: its
    // rectangle is invalid and its position is -1.
    EXPECT_EQ(tree->positionOf(child), -1);
}

TEST_F(GridView, shift_selection_runs_across_groups_and_select_all_takes_every_shown_row)
{
    const auto rows = OpenPeople();
    Show(rows);
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    DataGridTreeView *tree = m_view.tree();
    const DataGridModel *model = m_view.model();
    m_view.expandAll();
    ASSERT_EQ(tree->shownRowCount(), 9);
    tree->setFocus();
    tree->setCurrentIndex(model->index(0, 0, model->index(0, 0))); // the row with no category
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    // The range follows the shown rows, so it runs from record 6 over the group row of x into its
    // first record. The empty name and the NULL category both copy as empty text, which is why the
    // first line ends in a tab.
    EXPECT_EQ(tree->selectionText(), "6\t\t20\t\nCategory : x\n1\tbob\t10\tx");

    // With x closed its three records are not shown, so Select All leaves them out and copies six
    // lines: three group rows and records 6, 2 and 4.
    tree->setExpanded(model->index(1, 0), false);
    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tree->selectionText(),
              "Category : <null>\n6\t\t20\t\nCategory : x\nCategory : y\n2\tAlice\t9\ty\n4\t\t\ty");
}

TEST_F(GridView, a_large_flat_result_scrolls_by_rows_and_fetches_blocks_as_the_end_nears)
{
    const auto rows =
        Open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                            "SELECT x FROM c"));
    Show(rows);
    DataGridTreeView *tree = m_view.tree();
    const qsizetype first = tree->shownRowCount();
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 100000);

    QScrollBar *bar = tree->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Waits with a condition, since the rows that scrolling asks for need not be there when
    // setValue returns. The check after it makes sure that nearing the end did not load the whole
    // result.
    ASSERT_EVENTUALLY(tree->shownRowCount() > first);
    EXPECT_LT(tree->shownRowCount(), 100000);
    // One step of the scroll bar is one row, so its value is the position of the top row. The
    // values of x start at 1 and positions at 0, hence the + 1 two checks down.
    EXPECT_EQ(tree->topPosition(), bar->value());
    const QModelIndex top = tree->indexAt(QPoint(5, 1));
    EXPECT_EQ(tree->positionOf(top), tree->topPosition());
    EXPECT_EQ(top.data().toLongLong(), tree->topPosition() + 1);

    tree->setFocus();
    tree->setCurrentIndex(top);
    // End goes to the last row that came; reaching it brings the next ones.
    const qsizetype shown = tree->shownRowCount();
    QTest::keyClick(tree, Qt::Key_End);
    // Plain End stops at the last row present when the key was pressed, unlike Ctrl+End, so the
    // count is taken beforehand and rows fetched in response do not change the expected position.
    EXPECT_EQ(tree->positionOf(tree->currentIndex()), shown - 1);
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
}

TEST_F(GridView, group_summaries_picked_from_a_group_row_menu_show_in_every_group_row)
{
    const auto rows = OpenPeople();
    Show(rows);
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    const DataGridModel *model = m_view.model();
    const QModelIndex x = model->index(1, 0);
    const QModelIndex y = model->index(2, 0);
    auto pick = [this, x](const QString &column, const QString &kind) {
        // The menu is made without a parent, so the caller owns it and the unique_ptr deletes it.
        // It is built anew for each pick and searched by text: first the column, then the kind of
        // summary in that column's submenu.
        std::unique_ptr<QMenu> menu(m_view.rowsMenu(x, nullptr));
        auto *summaries = menu->findChild<QMenu *>(QStringLiteral("GroupSummariesMenu"));
        EXPECT_NE(summaries, nullptr);
        for (QAction *columnAction : summaries->actions())
            if (columnAction->text() == column)
                for (QAction *action : columnAction->menu()->actions())
                    if (action->text() == kind) {
                        EXPECT_TRUE(action->isEnabled()) << column.toStdString() << " " << kind.toStdString();
                        action->trigger();
                        return;
                    }
        ADD_FAILURE() << "no " << kind.toStdString() << " under " << column.toStdString();
    };
    auto summary = [](const QModelIndex &group) { return group.data(DataGridModel::GroupSummaryRole).toString(); };

    pick(QStringLiteral("n"), QStringLiteral("Sum"));
    // Group x adds 10, 100 and -5 to 105. Group y has 9 and a NULL, which adds nothing. The menu
    // was opened on x, yet y shows the summary too.
    EXPECT_EQ(summary(x), "n Sum: 105");
    EXPECT_EQ(summary(y), "n Sum: 9");
    pick(QStringLiteral("n"), QStringLiteral("Max")); // one summary per column: it replaces the sum
    pick(QStringLiteral("id"), QStringLiteral("Count"));
    // Max has taken the place of Sum for n, and n stays ahead of id although id is the earlier
    // column.
    EXPECT_EQ(summary(x), "n Max: 100   id Count: 3");
    ASSERT_EQ(m_view.groupSummaries().size(), 2);

    // Summing a text column is not offered; a data row's menu copies and views the cell.
    std::unique_ptr<QMenu> menu(m_view.rowsMenu(x, nullptr));
    for (QAction *columnAction : menu->findChild<QMenu *>(QStringLiteral("GroupSummariesMenu"))->actions())
        if (columnAction->text() == u"name") {
            for (QAction *action : columnAction->menu()->actions()) {
                // For the text column name, Sum and Average are listed but disabled, and the other
                // kinds must stay enabled.
                EXPECT_EQ(action->isEnabled(), action->text() != u"Sum" && action->text() != u"Average");
            }
        }
    std::unique_ptr<QMenu> rowMenu(m_view.rowsMenu(model->index(0, 0, x), nullptr));
    ASSERT_EQ(rowMenu->actions().size(), 2);
    EXPECT_EQ(rowMenu->actions().first()->text(), "Copy");
    EXPECT_EQ(rowMenu->actions().last()->text(), "View Cell...");

    m_view.clearGroupSummaries();
    EXPECT_EQ(summary(x), "");
}

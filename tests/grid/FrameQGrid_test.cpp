/*
 * Checks how a frame with a data grid turns an open query result into columns, rows, footers,
 * filters, groups and printed pages. Numbers() supplies results whose values can be worked out
 * beforehand, and SizingFrame stands in for an owner that adjusts columns while the frame creates
 * them. A test calls Open and then BuildColumns when it has to change field settings in between,
 * and Run otherwise. Tests that need a partly loaded result turn grid mode on before running the
 * query. Many checks pair the grid's state with that of the frame's actions, because the two have
 * to change together.
 */
#include "grid/FrameQGrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/printing/GridPrintReport.h"
#include "platform/printing/PrintPreviewDialog.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"
#include "tests/support/GridFixture.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Prefix of the grid's column names. The number a test appends is the field's index in the result,
// not the column's position, so a hidden first field leaves the first column with suffix 1.
const QString kColumn = QStringLiteral("cxGridFrameQGridDBTableView1Column");

// Builds a query giving x = 1 to count, m = x % 3 and label = 'row x' as columns 0, 1 and 2. Row
// counts after filtering or grouping follow from that: Numbers(30) has ten rows for each m. The
// seed row comes out whatever the limit, so count has to be at least 1.
QString Numbers(int count)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, x % 3 AS m, 'row ' || x AS label FROM c")
        .arg(count);
}

// Widens or narrows columns through the per-column hook, by field name.
class SizingFrame : public TFrameQGrid
{
public:
    // Wanted width by field name. A field without an entry keeps the width the column came with.
    QHash<QString, int> widths;
    // Field names in the order of the hook calls. Nothing clears the list, so a second build on
    // the same frame appends to it.
    QStringList seen;

protected:
    // The column comes by reference, so the width set here is what the build goes on with. The
    // frame applies its limits after the hook: a wish of 350 ends as 200.
    void ColumnCreated(GridColumn &column, const QString &fieldName) override
    {
        seen << fieldName;
        column.width = widths.value(fieldName, column.width);
    }
};

using FrameQGrid = GridOnSqlite<SizingFrame>;

TEST_F(FrameQGrid, columns_keep_the_field_index_skip_hidden_fields_and_take_display_labels)
{
    ResultSet &rows = *Open(QStringLiteral("SELECT 1 AS A, 'two' AS B, 3.5 AS C"));
    // Visibility and label have to be set between opening and building, because the build reads
    // them to make the columns.
    rows.fields()[0].visible = false;
    rows.fields()[1].displayLabel = QStringLiteral("Bee");
    m_frame.BuildColumns();

    const QList<GridColumn> columns = Grid()->columns();
    ASSERT_EQ(columns.size(), 2);
    // Position 0 holds field 1, since field 0 is hidden; the suffix keeps the field index.
    EXPECT_EQ(columns[0].name, kColumn + "1");
    EXPECT_EQ(columns[0].fieldName, "B");
    EXPECT_EQ(columns[0].caption, "Bee");
    EXPECT_EQ(columns[1].name, kColumn + "2");
    EXPECT_EQ(columns[1].fieldName, "C");
    EXPECT_EQ(columns[1].caption, "C");
    // The hook is not called for the hidden field A.
    EXPECT_EQ(m_frame.seen, QStringList({"B", "C"}));
    // Model columns count the built columns, not the fields: index (0, 0) is B's value.
    EXPECT_EQ(Grid()->model()->index(0, 0).data().toString(), "two");
    // Grid mode is off, but the first field is hidden: no count summary anywhere.
    EXPECT_FALSE(m_frame.GridGridMode->isChecked());
    EXPECT_TRUE(Grid()->footerSummaries().isEmpty());
    // No override cursor is left on the application's stack, so a wait cursor set during the build
    // has been taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FrameQGrid, column_widths_stay_between_80_and_200_pixels)
{
    // One wish above the range, one below and one inside it. The field "plain" has no entry and
    // gets the frame's own width.
    m_frame.widths = {
        {QStringLiteral("wide"), 350}, {QStringLiteral("narrow"), 50}, {QStringLiteral("mid"), 120}};
    Open(QStringLiteral(
        "SELECT 1 AS wide, 2 AS narrow, 3 AS mid, 'a rather long text for a column caption' AS plain"));
    m_frame.BuildColumns();
    m_frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));

    const QList<GridColumn> columns = Grid()->columns();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].width, 200);
    EXPECT_EQ(columns[1].width, 80);
    EXPECT_EQ(columns[2].width, 120);
    // The width of "plain" is the frame's own choice, so just the limits can be checked.
    EXPECT_GE(columns[3].width, 80);
    EXPECT_LE(columns[3].width, 200);
    for (const GridColumn &column : columns)
        EXPECT_EQ(column.minWidth, 80);
    EXPECT_EQ(Grid()->header()->sectionSize(0), 200);

    // The user cannot narrow a column below its minimum either.
    Grid()->header()->resizeSection(2, 30);
    // The resize asks for 30 and the header stops at the column's minimum of 80.
    EXPECT_EQ(Grid()->header()->sectionSize(2), 80);
}

TEST_F(FrameQGrid, with_grid_mode_off_every_row_loads_and_the_first_column_counts_them)
{
    ResultSet &rows = Run(Numbers(3000));
    EXPECT_TRUE(rows.allFetched());
    EXPECT_EQ(Grid()->model()->rowCount(), 3000);
    ASSERT_EQ(Grid()->footerSummaries().size(), 1);
    const GridSummaryItem &count = Grid()->footerSummaries().at(0);
    EXPECT_EQ(count.columnName, kColumn + "0");
    EXPECT_EQ(count.fieldName, "x");
    EXPECT_EQ(count.kind, SummaryKind::Count);
    EXPECT_EQ(count.format, "Count: 0");
    EXPECT_EQ(Grid()->footerText(kColumn + "0"), "Count: 3000");
    EXPECT_EQ(Grid()->footerText(kColumn + "1"), "");

    // The count follows the rows the grid shows.
    ASSERT_TRUE(Grid()->setFilterCondition(kColumn + "1", FilterOperator::Equal, QStringLiteral("0")));
    // x runs from 1 to 3000, so 1000 rows have m = 0.
    EXPECT_EQ(Grid()->footerText(kColumn + "0"), "Count: 1000");

    // A second build of the same result (no Clear between) still shows one count.
    m_frame.BuildColumns();
    EXPECT_EQ(Grid()->footerSummaries().size(), 1);
    // Back at 3000: the rebuild also dropped the filter on m.
    EXPECT_EQ(Grid()->footerText(kColumn + "0"), "Count: 3000");
}

TEST_F(FrameQGrid, with_grid_mode_on_only_the_first_block_loads_and_nothing_is_counted)
{
    SetGridMode(true);
    ResultSet &rows = Run(Numbers(10000));
    EXPECT_FALSE(rows.allFetched());
    // The block size is left open here; what matters is that the fetch stopped before the end and
    // that the model shows just the fetched rows.
    EXPECT_LT(rows.rowCount(), 10000);
    EXPECT_EQ(Grid()->model()->rowCount(), rows.rowCount());
    EXPECT_TRUE(Grid()->footerSummaries().isEmpty());
    EXPECT_EQ(Grid()->columnCount(), 3);

    // Leaving grid mode loads the rest.
    SetGridMode(false);
    // The check goes through the reference taken before the switch, so the open result has to be
    // completed in place, not replaced by a new one.
    EXPECT_TRUE(rows.allFetched());
    EXPECT_EQ(Grid()->model()->rowCount(), 10000);
}

// Row 2000 fails to compute, as a data source fails in the middle of a result.
const char *kFailsAt2000 =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
    "SELECT CASE WHEN x < 2000 THEN x ELSE abs(-9223372036854775807 - 1) END AS v FROM c";

TEST_F(FrameQGrid, a_fetch_failure_while_building_goes_to_the_caller_and_later_ones_to_error_occurred)
{
    // Attached before the build, so that an error reported by signal as well as by exception would
    // be noticed.
    QSignalSpy errors(&m_frame, &TFrameQGrid::errorOccurred);
    // SQLite has no 64-bit result for abs() of the smallest integer and raises "integer overflow".
    // The CASE takes that branch from x = 2000 on, which leaves 1999 good rows.
    Open(QString::fromLatin1(kFailsAt2000));
    try {
        m_frame.BuildColumns();
        ADD_FAILURE() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains("integer overflow")) << e.message().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty());
    // Rows fetched before the failure stay in the grid, and so does the column.
    EXPECT_EQ(Grid()->model()->rowCount(), 1999);
    EXPECT_EQ(Grid()->columnCount(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // In grid mode the build succeeds; the failure comes when the user reaches that row.
    SetGridMode(true);
    Run(QString::fromLatin1(kFailsAt2000));
    DataGridModel *model = Grid()->model();
    // Loading on the user's behalf reports failure by its return value and the signal; no
    // exception leaves the call.
    EXPECT_FALSE(Grid()->loadAllRows("to reach the end"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("integer overflow"));
    EXPECT_EQ(model->rowCount(), 1999);
}

TEST_F(FrameQGrid, an_owner_check_box_sets_the_state_and_triggers_the_command_which_keeps_it)
{
    SetGridMode(true);
    ResultSet &rows = Run(Numbers(10000));
    ASSERT_FALSE(rows.allFetched());

    m_frame.GridGridMode->setChecked(false);
    // trigger() on a checkable action flips its state before the command runs. The command has to
    // put back the false that the owner set, or the owner's choice would be reversed.
    m_frame.GridGridMode->trigger();
    EXPECT_FALSE(m_frame.GridGridMode->isChecked());
    EXPECT_TRUE(rows.allFetched());
    EXPECT_FALSE(m_frame.GridModeCheckBox->isChecked());

    // The other direction: the frame's check box alone carries the state to the action and takes
    // the find panel away.
    m_frame.GridModeCheckBox->setChecked(true);
    EXPECT_TRUE(m_frame.GridGridMode->isChecked());
    EXPECT_FALSE(Grid()->isFindPanelAvailable());
}

TEST_F(FrameQGrid, grouping_in_grid_mode_applies_grid_mode_and_disables_it_until_ungrouped)
{
    m_frame.GridGridMode->setChecked(true); // not yet applied: the frame's check box still says off
    Run(Numbers(5000));
    ASSERT_FALSE(m_frame.GridModeCheckBox->isChecked());

    ASSERT_TRUE(Grid()->groupBy(kColumn + "1"));
    EXPECT_TRUE(m_frame.GridModeCheckBox->isChecked()); // the command ran
    EXPECT_TRUE(m_frame.GridGridMode->isChecked());
    EXPECT_FALSE(m_frame.GridGridMode->isEnabled());
    // m has the values 0, 1 and 2. The model counts shown rows, here three collapsed groups.
    EXPECT_EQ(Grid()->model()->rowCount(), 3);
    EXPECT_FALSE(m_frame.GridFindPanelVisible->isChecked());
    EXPECT_FALSE(Grid()->isFindPanelVisible());

    ASSERT_TRUE(Grid()->groupBy(kColumn + "2"));
    EXPECT_FALSE(m_frame.GridGridMode->isEnabled());
    ASSERT_TRUE(Grid()->ungroup(kColumn + "1"));
    // One of two grouping levels is gone. The action stays disabled until the last one goes too.
    EXPECT_FALSE(m_frame.GridGridMode->isEnabled());
    ASSERT_TRUE(Grid()->ungroup(kColumn + "2"));
    EXPECT_TRUE(m_frame.GridGridMode->isEnabled());

    // Clearing the grid of a grouped result removes the grouping with it.
    ASSERT_TRUE(Grid()->groupBy(kColumn + "1"));
    ASSERT_FALSE(m_frame.GridGridMode->isEnabled());
    Run(QStringLiteral("SELECT 1 AS a"));
    EXPECT_TRUE(m_frame.GridGridMode->isEnabled());
}

TEST_F(FrameQGrid, the_find_panel_is_offered_outside_grid_mode_and_hidden_by_every_switch)
{
    Run(Numbers(100));
    m_frame.show();
    QApplication::setActiveWindow(&m_frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_frame));
    // Sends Ctrl+F to the tree as a user would. The window has to be active and the tree focused
    // for the key to arrive.
    auto ctrlF = [this] {
        Grid()->tree()->setFocus();
        QTest::keyClick(Grid()->tree(), Qt::Key_F, Qt::ControlModifier);
    };

    ctrlF();
    EXPECT_TRUE(Grid()->isFindPanelVisible());
    EXPECT_TRUE(m_frame.GridFindPanelVisible->isChecked());
    m_frame.GridFindPanelVisible->trigger();
    EXPECT_FALSE(Grid()->isFindPanelVisible());
    m_frame.GridFindPanelVisible->trigger();
    ASSERT_TRUE(Grid()->isFindPanelVisible());
    ASSERT_TRUE(Grid()->setFindText(QStringLiteral("row 7")));
    EXPECT_EQ(Grid()->model()->rowCount(), 11); // 7, 70..79

    // Applying the same mode again still hides the panel, and drops its find text.
    SetGridMode(false);
    EXPECT_FALSE(Grid()->isFindPanelVisible());
    EXPECT_FALSE(m_frame.GridFindPanelVisible->isChecked());
    EXPECT_EQ(Grid()->model()->rowCount(), 100);

    SetGridMode(true);
    EXPECT_FALSE(Grid()->isFindPanelAvailable());
    ctrlF();
    EXPECT_FALSE(Grid()->isFindPanelVisible());
    // Triggering flips the action to checked although no panel may open, so the command has to
    // uncheck it again.
    m_frame.GridFindPanelVisible->trigger();
    EXPECT_FALSE(Grid()->isFindPanelVisible());
    EXPECT_FALSE(m_frame.GridFindPanelVisible->isChecked());

    SetGridMode(false);
    ctrlF();
    EXPECT_TRUE(Grid()->isFindPanelVisible());
}

TEST_F(FrameQGrid, turning_the_filter_box_off_clears_the_filter)
{
    Run(Numbers(30));
    m_frame.GridFilterBoxVisible->trigger();
    EXPECT_TRUE(m_frame.GridFilterBoxVisible->isChecked());
    EXPECT_TRUE(Grid()->isFilterBoxVisible());
    EXPECT_TRUE(Grid()->header()->isFilterRowVisible());
    ASSERT_TRUE(Grid()->setFilterCondition(kColumn + "1", FilterOperator::Equal, QStringLiteral("1")));
    ASSERT_EQ(Grid()->model()->rowCount(), 10);

    m_frame.GridFilterBoxVisible->trigger();
    EXPECT_FALSE(m_frame.GridFilterBoxVisible->isChecked());
    // The filter itself has to go, not just its row in the header; otherwise 20 of the 30 rows
    // would stay hidden with nothing on screen to tell why.
    EXPECT_TRUE(Grid()->model()->filter().isEmpty());
    EXPECT_EQ(Grid()->model()->rowCount(), 30);
    EXPECT_FALSE(Grid()->isFilterBoxVisible());
    EXPECT_FALSE(Grid()->header()->isFilterRowVisible());
}

TEST_F(FrameQGrid, clear_leaves_no_column_no_summary_and_no_rows)
{
    Run(Numbers(50));
    Grid()->addGroupSummary({kColumn + "0", QStringLiteral("x"), SummaryKind::Sum, QStringLiteral("Sum: 0")});
    Grid()->setFooterSummary(kColumn + "1", SummaryKind::Max);
    // The count the build put on column 0, and the maximum just added on column 1.
    ASSERT_EQ(Grid()->footerSummaries().size(), 2);

    m_frame.Clear();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_TRUE(Grid()->footerSummaries().isEmpty());
    EXPECT_TRUE(Grid()->groupSummaries().isEmpty());
    EXPECT_EQ(Grid()->resultSet(), nullptr);
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(Grid()->footerText(kColumn + "0"), "");
}

TEST_F(FrameQGrid, building_without_an_open_result_leaves_the_grid_empty_and_takes_the_default_layout)
{
    TFrameQGrid unbound;
    EXPECT_FALSE(unbound.HasDefaultLayout());
    unbound.BuildColumns();
    EXPECT_EQ(unbound.cxGridFrameQGrid->columnCount(), 0);
    // A build without a result still records a default layout.
    EXPECT_TRUE(unbound.HasDefaultLayout());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A query that is not open.
    m_query.setSql(QStringLiteral("SELECT 1"));
    m_frame.BuildColumns();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_TRUE(m_frame.HasDefaultLayout());

    // A query that closed after the owner cleared its grid.
    Run(Numbers(20));
    ASSERT_EQ(Grid()->model()->rowCount(), 20);
    // Clear comes before close here; the last part of the test closes the query while the grid
    // still shows its rows.
    m_frame.Clear();
    m_query.close();
    m_frame.BuildColumns();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A query that closed while the grid showed its rows: they stay on show until the next build,
    // which finds nothing open and lets them go.
    Run(Numbers(20));
    m_query.close();
    EXPECT_EQ(Grid()->model()->rowCount(), 20);
    EXPECT_EQ(Grid()->model()->index(19, 2).data().toString(), "row 20");
    m_frame.BuildColumns();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(Grid()->resultSet(), nullptr);
}

TEST_F(FrameQGrid, reset_restores_the_layout_of_the_first_build)
{
    Run(Numbers(20));
    ASSERT_TRUE(m_frame.HasDefaultLayout());
    // Copied before the changes, as the reference the reset is compared with.
    const QList<GridColumn> built = Grid()->columns();
    // Order, width and visibility are changed one after the other, so the reset has to restore all
    // three.
    Grid()->setShownOrder({kColumn + "2", kColumn + "0", kColumn + "1"});
    Grid()->header()->resizeSection(0, 150);
    Grid()->header()->setSectionHidden(1, true);

    m_frame.GridReset->trigger();
    EXPECT_EQ(Grid()->shownOrder(), QStringList({kColumn + "0", kColumn + "1", kColumn + "2"}));
    const QList<GridColumn> reset = Grid()->columns();
    ASSERT_EQ(reset.size(), built.size());
    for (int i = 0; i < reset.size(); ++i) {
        EXPECT_EQ(reset[i].width, built[i].width);
        EXPECT_EQ(reset[i].visible, built[i].visible);
    }
}

TEST_F(FrameQGrid, grid_print_shows_the_preview_of_the_grid_report_modally)
{
    EXPECT_EQ(m_frame.GridPrint->text(), "&Print");
    EXPECT_EQ(m_frame.GridPrint->toolTip(), "Print");
    EXPECT_EQ(m_frame.GridPrint->statusTip(), "Print");
    EXPECT_TRUE(m_frame.GridPrint->shortcut().isEmpty());
    Run(Numbers(200));

    QString title;
    int pages = 0;
    QWidget *parent = nullptr;
    QTimer poll;
    poll.setInterval(20);
    // trigger() below blocks in the dialog's own event loop, so the dialog has to be read and
    // closed from a timer. Until it is visible and shows a page, the slot returns and the next
    // tick tries again.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->currentPage() == 0)
            return;
        title = dialog->windowTitle();
        pages = dialog->knownPageCount();
        parent = dialog->parentWidget();
        // Ends the modal loop, which lets trigger() return to the test.
        dialog->reject();
    });
    poll.start();
    m_frame.GridPrint->trigger();
    // The title stays empty if no preview came up.
    EXPECT_EQ(title, "Grid");
    EXPECT_GE(pages, 2);
    EXPECT_EQ(parent, &m_frame);
}

TEST_F(FrameQGrid, the_grid_report_prints_the_grid_with_its_caption_and_creator)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    Run(Numbers(12));
    ASSERT_TRUE(Grid()->groupBy(kColumn + "1"));
    // Collapsed on screen, yet the rows checked below are in the report: it prints the groups
    // expanded.
    m_frame.GridCollapseAll->trigger();

    GridPrintReport &report = m_frame.GridReport();
    EXPECT_EQ(report.grid(), Grid());
    const QString path = home() + QStringLiteral("/grid.pdf");
    report.writePdf(path);
    EXPECT_EQ(PdfInfo(path, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(PdfInfo(path, "Title"), "Grid Report");
    EXPECT_EQ(PdfInfo(path, "Creator"), "Trevanta");
    const QStringList pages = PdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = PdfLines(pages[0]);
    // Caption, column headings, three groups of one heading and four rows (12 rows over three
    // values of m), and the page number: 18 lines. The second group therefore starts at index 2 +
    // 5 = 7, and the last detail row is at 16.
    ASSERT_EQ(lines.size(), 1 + 1 + 3 * 5 + 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(), "Grid");
    EXPECT_EQ(lines[1].simplified(), "x m label");
    EXPECT_EQ(lines[2].simplified(), "m : 0 (4)");
    EXPECT_EQ(lines[3].simplified(), "3 0 row 3");
    EXPECT_EQ(lines[7].simplified(), "m : 1 (4)");
    EXPECT_EQ(lines[16].simplified(), "11 2 row 11");
    EXPECT_EQ(lines.last(), "1");
}

TEST_F(FrameQGrid, the_grid_report_prints_a_null_as_nothing_where_the_screen_shows_its_grey_mark)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    Run(QStringLiteral("SELECT 1 AS a, NULL AS b, 'x' AS c"));
    const QModelIndex shown = Grid()->model()->index(0, 1);
    ASSERT_EQ(shown.data().toString(), "(null)");
    const QString path = home() + QStringLiteral("/null.pdf");
    m_frame.GridReport().writePdf(path);
    const QStringList lines = PdfLines(PdfPages(path).value(0));
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    // Index 2 is the first data row, after caption and headings. The null between 1 and x leaves
    // blanks, which simplified() folds into one.
    EXPECT_EQ(lines[2].simplified(), "1 x");
}

} // namespace

/*
 * Prints a grid to PDF, reads the text back with the poppler tools and compares it line by line
 * with the rows put in. The fixture owns the rows, the view and the report on that view; a test
 * fills the view through Show, arranges it, then calls Print, which strips and checks title and
 * page number so that just the grid's lines remain. The later tests ask for pages one at a time
 * through the preview classes instead, and compare paint and row counters rather than text.
 */
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/printing/GridPrintReport.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/PrintPreviewDialog.h"
#include "platform/printing/ReportPages.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <numeric>

namespace {

// Rows 1, 2, ... of one integer column "id", in blocks as asked; fails with a lost connection
// once it reaches failAt.
class CountingSource : public RowSource
{
public:
    CountingSource(qint64 total, qint64 failAt)
        : m_total(total)
        , m_failAt(failAt)
    {
    }
    // The failure comes one call late: the loop stops at failAt and hands over the rows before it,
    // and the next call throws. With total 3000 and failAt 1500, rows 1 to 1500 arrive, then
    // m_next is 1501 and the connection is lost. With failAt beyond total, the source ends by
    // returning 0.
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        if (m_next > m_failAt)
            throw DataError(QStringLiteral("connection lost"), QStringLiteral("08S01"), 0,
                            DataError::Kind::Lost);
        qsizetype count = 0;
        for (; count < maxRows && m_next <= m_total && m_next <= m_failAt; ++count) {
            into.beginRow();
            into.setInteger(0, m_next++);
            into.endRow();
        }
        return count;
    }

private:
    qint64 m_next = 1;
    qint64 m_total;
    qint64 m_failAt;
};

class GridPrint : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // The skip returns from SetUp and the test body does not run, but TearDown still does, so
        // it must cope with a view that was never filled.
        if (!HavePdfTools())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
        m_view.resize(700, 400);
        m_report.setTitle(QStringLiteral("Grid"));
    }
    void TearDown() override
    {
        m_view.setResultSet(nullptr);
        IsolatedTest::TearDown();
    }

    // Rows i = 1..count: id i, name "name i", cat x, y or z by i % 3, n = 10 i.
    std::shared_ptr<ResultSet> People(int count)
    {
        m_rows = std::make_shared<ResultSet>(QList<Field>{
            {QStringLiteral("id"), {}, true, FieldType::Integer, 0},
            {QStringLiteral("name"), {}, true, FieldType::Text, 0},
            {QStringLiteral("cat"), {}, true, FieldType::Text, 0},
            {QStringLiteral("n"), {}, true, FieldType::Integer, 0},
        });
        for (int i = 1; i <= count; ++i) {
            m_rows->beginRow();
            m_rows->setInteger(0, i);
            m_rows->setText(1, QStringLiteral("name %1").arg(i));
            // The list is indexed from 0, so row 1 gets y, row 2 gets z and row 3 gets x.
            m_rows->setText(2, QStringList{"x", "y", "z"}.at(i % 3));
            m_rows->setInteger(3, 10 * i);
            m_rows->endRow();
        }
        return m_rows;
    }

    // Adds one column per field, in field order, and leaves columns already in the view alone; a
    // caller that shows a second result set removes the old columns first. A caption missing from
    // the list becomes an empty text.
    void Show(const std::shared_ptr<ResultSet> &rows, const QStringList &captions, int width = 100)
    {
        m_view.beginUpdate();
        m_view.setResultSet(rows);
        for (int i = 0; i < rows->columnCount(); ++i) {
            const QString name = rows->fields()[i].name;
            m_view.addColumn({name, name, captions.value(i), width, 20, true});
        }
        m_view.endUpdate();
    }

    // The report's pages, each without its title line and its page number, which are checked.
    QList<QStringList> Print()
    {
        // The checks below are EXPECT, since ASSERT cannot be used in a function that returns a
        // value. Printing therefore goes on after a failed check, and value() keeps a page with
        // too few lines from being read out of range.
        const QString path = home() + QStringLiteral("/grid.pdf");
        m_report.writePdf(path);
        EXPECT_EQ(PdfInfo(path, "Page size"), "612 x 792 pts (letter)");
        QList<QStringList> pages;
        const QStringList texts = PdfPages(path);
        for (int page = 0; page < texts.size(); ++page) {
            QStringList lines = PdfLines(texts[page]);
            EXPECT_GE(lines.size(), 2);
            EXPECT_EQ(lines.value(0), "Grid");
            EXPECT_EQ(lines.value(lines.size() - 1), QString::number(page + 1));
            pages << lines.mid(1, lines.size() - 2);
        }
        return pages;
    }

    static QStringList Words(const QString &line)
    {
        // Splits at any run of blanks, so column gaps of any width do not matter, but a cell with
        // a space in it counts as two words: "name 7" gives "name" and "7".
        return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }

    // The order of these members matters: the report is built on the address of the view, so it
    // stands after the view and is destroyed before it.
    std::shared_ptr<ResultSet> m_rows;
    DataGridView m_view;
    GridPrintReport m_report{&m_view};
};

TEST_F(GridPrint, prints_the_shown_columns_in_their_order_under_a_caption_row_on_every_page)
{
    Show(People(120), {"Id", "Name", "Category", "Amount"});
    m_view.setShownOrder({"cat", "id", "name", "n"});
    // Section 3 is the n column, fourth both as added and in the shown order, so the caption
    // Amount must be absent from the pages.
    m_view.header()->setSectionHidden(3, true);

    const QList<QStringList> pages = Print();
    ASSERT_GE(pages.size(), 2);
    QList<int> ids;
    for (const QStringList &page : pages) {
        ASSERT_FALSE(page.isEmpty());
        EXPECT_EQ(Words(page[0]), QStringList({"Category", "Id", "Name"}));
        for (const QString &line : page.mid(1)) {
            const QStringList words = Words(line);
            ASSERT_EQ(words.size(), 4) << line.toStdString(); // cat, id, "name", i
            EXPECT_EQ(words[2], "name");
            // The number in the name and the category both follow from the id, so a cell that
            // slipped into another row is noticed.
            EXPECT_EQ(words[3], words[1]);
            EXPECT_EQ(words[0], QStringList({"x", "y", "z"}).at(words[1].toInt() % 3));
            ids << words[1].toInt();
        }
    }
    // The ids gathered over the pages must be exactly 1 to 120 in order, which shows that no row
    // is lost or printed twice at a page break.
    QList<int> expected(120);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);
}

TEST_F(GridPrint, prints_every_group_with_its_rows_and_summaries_even_when_collapsed_and_the_footer_last)
{
    Show(People(9), {"Id", "Name", "Category", "Amount"});
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    ASSERT_TRUE(m_view.sortBy(QStringLiteral("id"), Qt::DescendingOrder));
    m_view.setGroupSummary(QStringLiteral("n"), SummaryKind::Sum);
    m_view.setFooterVisible(true);
    m_view.addFooterSummary(
        {QStringLiteral("id"), QStringLiteral("id"), SummaryKind::Count, QStringLiteral("Count: 0")});
    m_view.collapseAll();
    const DataGridModel *model = m_view.model();
    // Just the three group rows are left at the top level and the first is closed, so the data
    // rows found in the PDF cannot come from an expanded tree.
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_FALSE(m_view.tree()->isExpanded(model->index(0, 0)));

    const QList<QStringList> pages = Print();
    ASSERT_EQ(pages.size(), 1);
    const QStringList &lines = pages[0];
    // One caption row, three groups of a heading and three rows, and the footer: 14 lines.
    ASSERT_EQ(lines.size(), 1 + 3 * 4 + 1) << lines.join('\n').toStdString();
    EXPECT_EQ(Words(lines[0]), QStringList({"Id", "Name", "Category", "Amount"}));
    // The ids with remainder 0, 1 and 2 by 3, each list descending as sorted; the groups
    // themselves stay in the order x, y, z.
    const struct
    {
        const char *group;
        QList<int> ids;
    } groups[] = {{"x", {9, 6, 3}}, {"y", {7, 4, 1}}, {"z", {8, 5, 2}}};
    int line = 1;
    for (const auto &g : groups) {
        SCOPED_TRACE(g.group);
        int sum = 0;
        for (const int id : g.ids)
            sum += 10 * id;
        // For group x the sum is 10 * (9 + 6 + 3) = 180, so the heading reads "Category : x (3)
        // Amount Sum: 180".
        EXPECT_EQ(lines[line++].simplified(),
                  QStringLiteral("Category : %1 (3) Amount Sum: %2").arg(QLatin1String(g.group)).arg(sum));
        for (const int id : g.ids)
            EXPECT_EQ(Words(lines[line++]), QStringList({QString::number(id), "name", QString::number(id),
                                                         QLatin1String(g.group), QString::number(10 * id)}));
    }
    EXPECT_EQ(lines[line].simplified(), "Count: 9");
}

TEST_F(GridPrint, a_table_wider_than_the_page_is_scaled_down_to_show_every_column)
{
    QList<Field> fields;
    QStringList captions;
    for (char c = 'A'; c <= 'L'; ++c) {
        fields.append({QStringLiteral("f%1").arg(QLatin1Char(c)), {}, true, FieldType::Text, 0});
        captions << QStringLiteral("Col%1").arg(QLatin1Char(c));
    }
    m_rows = std::make_shared<ResultSet>(fields);
    m_rows->beginRow();
    for (int i = 0; i < fields.size(); ++i)
        m_rows->setText(i, QStringLiteral("v%1").arg(QLatin1Char(static_cast<char>('A' + i))));
    m_rows->endRow();
    Show(m_rows, captions, 300); // 3,600 pixels, more than four page widths

    const QList<QStringList> pages = Print();
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 2);
    EXPECT_EQ(Words(pages[0][0]), captions);
    // Twelve values ending in vL show that the right-hand columns were not cut off; captions and
    // values have no spaces, so one word is one column.
    EXPECT_EQ(Words(pages[0][1]).size(), 12);
    EXPECT_EQ(Words(pages[0][1]).last(), "vL");
}

TEST_F(GridPrint, rows_not_yet_fetched_are_loaded_first_and_a_load_that_stops_prints_the_rows_that_came)
{
    const struct
    {
        const char *what;
        qint64 failAt;
        bool complete;
    } cases[] = {{"every row comes", 1'000'000, true}, {"the connection is lost", 1500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The view is reused by both cases: without this the second round would add another id
        // column beside the first.
        m_view.setResultSet(nullptr);
        m_view.removeAllColumns();
        m_rows = std::make_shared<ResultSet>(
            QList<Field>{{QStringLiteral("id"), {}, true, FieldType::Integer, 0}});
        m_rows->setSource(std::make_unique<CountingSource>(3000, c.failAt));
        m_rows->fetchMore(ResultSet::kBlockSize);
        Show(m_rows, {"Id"});
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        // Fewer rows than even the failing case delivers, so in both cases Print has to fetch the
        // rest itself.
        ASSERT_LT(m_view.model()->rowCount(), 1500);

        const QList<QStringList> pages = Print();
        EXPECT_EQ(m_rows->allFetched(), c.complete);
        const qsizetype came = m_rows->rowCount();
        EXPECT_EQ(came, c.complete ? 3000 : 1500);
        qsizetype printed = 0;
        // The caption row on each page is not a data row.
        for (const QStringList &page : pages)
            printed += page.size() - 1;
        EXPECT_EQ(printed, came);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_EQ(pages.last().last(), QString::number(came));
    }
}

// A preview paints the pages it is asked for and those before them never reached; a page it
// paints again begins where it began the first time, also inside a group, without starting over.
TEST_F(GridPrint, preview_pages_are_painted_as_asked_and_a_page_painted_again_begins_where_it_did)
{
    // The rows fall into three groups of 1000, long enough for pages to begin in the middle of a
    // group.
    Show(People(3000), {"Id", "Name", "Category", "N"});
    ASSERT_TRUE(m_view.groupBy(QStringLiteral("cat")));
    // Starts with 0 so that the index is the page number: rowsBy[3] is the count at the end of
    // page 3.
    std::vector<qsizetype> rowsBy{0}; // data rows painted by the end of each page
    int pageCount = 0;
    {
        ReportPages pages(m_report, PrintReport::pageLayout(), 1200);
        ASSERT_NE(pages.page(1), nullptr);
        EXPECT_EQ(pages.pagesPainted(), 1);
        // The page painted plus the one known to follow it.
        EXPECT_EQ(pages.knownPageCount(), 2);
        EXPECT_FALSE(pages.isComplete());
        rowsBy.push_back(m_report.rowsPainted());
        for (int page = 2; page <= 20; ++page) {
            ASSERT_NE(pages.page(page), nullptr);
            rowsBy.push_back(m_report.rowsPainted());
        }
        EXPECT_EQ(pages.pagesPainted(), 20);

        // Page 3 is no longer kept: painted again alone, then page 4 follows it.
        ASSERT_NE(pages.page(3), nullptr);
        // The two counters differ: pagesPainted counts each painting, so a repeated page adds one,
        // while rowsPainted is the position in the report and goes back to what it was at the end
        // of page 3.
        EXPECT_EQ(pages.pagesPainted(), 21);
        EXPECT_EQ(m_report.rowsPainted(), rowsBy[3]);
        ASSERT_NE(pages.page(4), nullptr);
        EXPECT_EQ(m_report.rowsPainted(), rowsBy[4]);
        EXPECT_EQ(pages.pagesPainted(), 22);
        // A kept page is not painted again.
        ASSERT_NE(pages.page(3), nullptr);
        EXPECT_EQ(pages.pagesPainted(), 22);

        // A progress function that says stop leaves the page unpainted and the pages reached known.
        pages.setProgress([](int painted) { return painted < 30; });
        // Painting goes on from page 20 and stops once 30 pages are reached, which with the page
        // after them makes 31 known. The number given to the function is not pagesPainted, which
        // already stood at 22.
        EXPECT_EQ(pages.page(40), nullptr);
        EXPECT_EQ(pages.knownPageCount(), 31);
        pages.setProgress({});
        // Asking far past the end paints on to the last page, and that is what makes the page
        // count final.
        EXPECT_EQ(pages.page(1000000), nullptr) << "past the last page";
        ASSERT_TRUE(pages.isComplete());
        pageCount = pages.knownPageCount();
        EXPECT_EQ(pages.page(pageCount + 1), nullptr);
        EXPECT_NE(pages.page(pageCount), nullptr);
    }
    // The preview's pages are gone by now, and the same report written as a PDF must break into as
    // many pages.
    EXPECT_EQ(Print().size(), pageCount);
}

// A grid of a thousand pages: the preview opens on its first page painted alone, and Esc stops
// the painting on the way to the last page, leaving the preview open; a second Esc closes it.
TEST_F(GridPrint, the_preview_of_a_long_grid_opens_at_once_and_esc_stops_the_way_to_the_last_page)
{
    Show(People(60000), {"Id", "Name", "Category", "N"});
    // Steps: 0 waits for the first page, 1 has asked for the last page, 2 has sent Esc while
    // painting, 3 has sent the Esc that closes. The results start at values the checks below
    // reject, so a step not reached shows up as a failure.
    int step = 0;
    int paintedAtOpen = -1;
    bool stoppedShort = false;
    int pageAfterStop = -1;
    QTimer poll;
    poll.setInterval(20);
    // exec() does not return until the dialog closes, so the test acts from this timer, which runs
    // in the dialog's event loop. Ticks before the dialog is visible do nothing.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (step == 0 && dialog->currentPage() == 1) {
            paintedAtOpen = dialog->pagesPainted();
            step = 1;
            // Triggered from an event of its own, because Qt does not fire a timer again while its
            // slot is still running: painting started inside this slot would keep the poll from
            // seeing the dialog busy.
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->findChild<QAction *>(QStringLiteral("PreviewLastPage"))->trigger();
            });
        } else if (step == 1 && dialog->isBusy()) {
            step = 2;
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (step == 2 && !dialog->isBusy()) {
            step = 3;
            // More than two known pages means that painting had gone past the first page, and not
            // being complete means that it stopped before the end.
            stoppedShort = !dialog->isComplete() && dialog->knownPageCount() > 2;
            pageAfterStop = dialog->currentPage();
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    poll.start();
    // Rejected is the result of the second Esc; the first one must only have stopped the painting,
    // with page 1 still shown.
    EXPECT_EQ(PrintPreview::exec(m_report, nullptr), QDialog::Rejected);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(paintedAtOpen, 1);
    EXPECT_TRUE(stoppedShort);
    EXPECT_EQ(pageAfterStop, 1);
}

} // namespace

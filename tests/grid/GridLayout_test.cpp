/*
 * Tests how a query grid's layout is written to an INI file, read back and reset, using a real
 * frame over an SQLite query of 30 generated rows. A test makes a frame, runs the query so that
 * columns are built, changes the grid by hand or through a layout file, then triggers the frame's
 * actions and compares snapshots of the grid. File dialogs are replaced by a callback that records
 * the request and returns a prepared answer. Log text shows which file was read or written and
 * whether that failed. The fixture's owner widget must go before the test folders do, because
 * destroying a frame writes its layout.
 */
#include "grid/FrameQGrid.h"
#include "grid/GridLayoutCommands.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"
#include "system/DMSystem.h"
#include "tests/support/QueryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <memory>

namespace {

using Request = GridLayoutCommands::FileDialogRequest;

// Prefix of the built column names; a zero-based index follows, so here "0" is x, "1" is m and "2"
// is label.
const QString kColumn = QStringLiteral("cxGridFrameQGridDBTableView1Column");
// Thirty rows whose results are easy to work out: x sums to 465, each value of m occurs on 10
// rows, and label sorts as text, so "row 9" comes after "row 30".
const QString kNumbers =
    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
                   "SELECT x, x % 3 AS m, 'row ' || x AS label FROM c");

// What a user may change in a grid, compared as a whole.
struct Arrangement
{
    QList<GridColumn> columns;
    QStringList order;
    QList<DataGridModel::SortKey> sorting;
    QList<QStringList> grouping;

    // Takes copies, so a snapshot keeps its values while the grid goes on changing. Filter and
    // summaries are not part of it; tests that care about them check them separately.
    static Arrangement Of(const DataGridView &grid)
    {
        return {grid.columns(), grid.shownOrder(), grid.model()->sortKeys(), grid.model()->grouping()};
    }
    bool operator==(const Arrangement &other) const
    {
        // Must come first: the loop indexes both lists by the same i, which would run past the end
        // of a shorter one.
        if (columns.size() != other.columns.size())
            return false;
        // Compares name, width and visibility only, so two columns that differ just in caption or
        // field name count as equal.
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name != other.columns[i].name || columns[i].width != other.columns[i].width ||
                columns[i].visible != other.columns[i].visible)
                return false;
        return order == other.order && sorting == other.sorting && grouping == other.grouping;
    }
};

class GridLayouts : public QueryOnSqlite
{
protected:
    void SetUp() override
    {
        QueryOnSqlite::SetUp();
        m_query.setSql(kNumbers);
        m_owner = std::make_unique<QWidget>();
        // The layout file name is derived from this object name, so it has to be set before a
        // frame is created under the owner.
        m_owner->setObjectName(QStringLiteral("Results"));
    }

    void TearDown() override
    {
        m_owner.reset(); // its frames write their layouts while the test's folders are there
        m_unowned.reset();
        IsolatedTest::TearDown();
    }

    // A frame of the owner "Results" (layout file "Results_grid.ini"), or one without an owner.
    TFrameQGrid &NewFrame(bool owned = true)
    {
        // An owned frame is a child of m_owner and lives until that is reset, so several can exist
        // in one test. An unowned one is held by m_unowned, and asking for another destroys the
        // one before.
        TFrameQGrid *frame =
            owned ? new TFrameQGrid(m_owner.get()) : (m_unowned = std::make_unique<TFrameQGrid>()).get();
        frame->resize(700, 400);
        frame->SetDataSource(&m_query);
        // Stands in for the modal file dialog, which would block the test. The request is kept for
        // checking, and m_answer is returned as the chosen path; an empty answer means the user
        // cancelled.
        frame->Layouts().AskFileName = [this](const Request &request) {
            m_requests << request;
            return m_answer;
        };
        return *frame;
    }

    // The owner's sequence for a new result: clear, open, build.
    static void Run(TFrameQGrid &frame, Query &query)
    {
        // BuildColumns comes last because it works on the opened result; a frame's first build
        // also reads the layout file if there is one.
        frame.Clear();
        query.open();
        frame.BuildColumns();
    }

    // Moves, hides, widens, sorts and groups columns: the same every time.
    static void Arrange(DataGridView &grid)
    {
        // Reverses nothing by accident: label moves to the front, then x, then m, which differs
        // from the built order 0, 1, 2 at every position.
        grid.setShownOrder({kColumn + "2", kColumn + "0", kColumn + "1"});
        // Header sections are addressed by logical index, so 2 is still the label column although
        // it is now shown first.
        grid.header()->resizeSection(2, 180);
        grid.header()->setSectionHidden(0, true);
        // A failed ASSERT returns from this helper only, not from the calling test, and it needs a
        // function that returns void.
        ASSERT_TRUE(grid.sortBy(kColumn + "2", Qt::DescendingOrder));
        ASSERT_TRUE(grid.sortBy(kColumn + "0", Qt::AscendingOrder, true));
        ASSERT_TRUE(grid.groupBy(kColumn + "1"));
    }

    [[nodiscard]] static QString GridFolder() { return SystemModule()->GetGridFolder(); }

    static void WriteFile(const QString &path, const QByteArray &text)
    {
        // The file is closed when this object leaves scope, so the text is on disk before the
        // caller reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<TFrameQGrid> m_unowned;
    QList<Request> m_requests;
    // Path the replaced dialog returns; empty, as at the start, stands for Cancel.
    QString m_answer;
};

TEST_F(GridLayouts, the_commands_have_their_captions_and_the_owner_names_the_file)
{
    TFrameQGrid &frame = NewFrame();
    EXPECT_EQ(frame.GridLayoutOpen->text(), "Open...");
    EXPECT_EQ(frame.GridLayoutSave->text(), "Save");
    EXPECT_EQ(frame.GridLayoutSaveAs->text(), "Save As...");
    EXPECT_EQ(frame.GridLayoutReset->text(), "Reset");
    EXPECT_EQ(frame.GridReset->text(), "Reset");
    EXPECT_EQ(frame.GridReset->toolTip(), "Reset");
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/Results_grid.ini");
    EXPECT_EQ(frame.Layouts().InitialLayoutFileName(), frame.LayoutFileName());
    // With no owner there is nothing to derive a name from, so the name stays empty.
    EXPECT_EQ(NewFrame(false).LayoutFileName(), "");

    // A bare name is resolved against the grid folder, while an empty one clears the name instead
    // of yielding the folder's path.
    frame.SetLayoutFileName(QStringLiteral("other.ini"));
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/other.ini");
    frame.SetLayoutFileName(QString());
    EXPECT_EQ(frame.LayoutFileName(), "");
}

TEST_F(GridLayouts, a_saved_layout_comes_back_with_its_arrangement_and_summaries_but_without_the_filter)
{
    TFrameQGrid &first = NewFrame();
    Run(first, m_query);
    DataGridView &grid = *first.cxGridFrameQGrid;
    Arrange(grid);
    grid.setFooterSummary(kColumn + "0", SummaryKind::Sum);
    grid.setGroupSummary(kColumn + "2", SummaryKind::Max);
    // Set on purpose so that its absence from the file and from the second frame means something:
    // m = 1 would leave 10 of the 30 rows.
    ASSERT_TRUE(grid.setFilterCondition(kColumn + "1", FilterOperator::Equal, QStringLiteral("1")));
    const Arrangement saved = Arrangement::Of(grid);
    const QList<GridSummaryItem> footer = grid.footerSummaries();
    const QList<GridSummaryItem> groups = grid.groupSummaries();
    const QString path = first.LayoutFileName();
    {
        LogCapture log;
        first.GridLayoutSave->trigger();
        EXPECT_TRUE(log.contains("Write " + path));
        EXPECT_FALSE(log.contains("Could not write to"));
    }
    ASSERT_TRUE(QFile::exists(path));
    {
        QSettings file(path, QSettings::IniFormat);
        EXPECT_FALSE(file.contains(QStringLiteral("View/FilterConditionCount")));
        EXPECT_EQ(file.value(QStringLiteral("View/FooterSummaryCount")).toInt(), 1);
    }
    first.Clear();
    m_query.close();

    // A new frame of the same owner reads the file at its first build.
    LogCapture log;
    TFrameQGrid &second = NewFrame();
    Run(second, m_query);
    EXPECT_TRUE(log.contains("Read " + path));
    DataGridView &restored = *second.cxGridFrameQGrid;
    EXPECT_EQ(Arrangement::Of(restored), saved);
    EXPECT_TRUE(restored.model()->filter().isEmpty());
    // All 30 rows show that the filter was not restored; group header rows are not included in
    // this count.
    EXPECT_EQ(restored.model()->shownRowCount(), 30);
    ASSERT_EQ(restored.footerSummaries().size(), 1);
    EXPECT_EQ(restored.footerSummaries()[0].kind, footer[0].kind);
    EXPECT_EQ(restored.footerSummaries()[0].format, footer[0].format);
    // 1 + 2 + ... + 30 = 30 * 31 / 2 = 465.
    EXPECT_EQ(restored.footerText(kColumn + "0"), "Sum: 465");
    ASSERT_EQ(restored.groupSummaries().size(), 1);
    EXPECT_EQ(restored.groupSummaries()[0].columnName, groups[0].columnName);
    EXPECT_EQ(restored.groupSummaries()[0].kind, SummaryKind::Max);
    // Groups come back expanded.
    const QModelIndex firstGroup = restored.model()->index(0, 0);
    ASSERT_TRUE(restored.model()->isGroupRow(firstGroup));
    EXPECT_TRUE(restored.tree()->isExpanded(firstGroup));

    // The grid's Reset goes back to the layout as built, before the file was read.
    second.GridReset->trigger();
    EXPECT_EQ(restored.shownOrder(), QStringList({kColumn + "0", kColumn + "1", kColumn + "2"}));
    EXPECT_TRUE(restored.model()->sortKeys().isEmpty());
    EXPECT_FALSE(restored.isGrouped());
    EXPECT_TRUE(restored.columns()[0].visible);

    // Going away writes the layout once more.
    QFile::remove(path);
    // Deletes both frames; the references second and restored must not be used after this.
    m_owner.reset();
    EXPECT_TRUE(log.contains("Write " + path));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(GridLayouts, reading_restores_the_filter_and_creates_missing_columns_without_deleting_any)
{
    TFrameQGrid &frame = NewFrame();
    Run(frame, m_query);
    DataGridView &grid = *frame.cxGridFrameQGrid;
    // Set after the build, so the file is read by the explicit RestoreLayout call below. Entries
    // are matched by Name, not by section number: [Column1] in the file describes the new column
    // "Twice", not the grid's Column1.
    frame.SetLayoutFileName(QStringLiteral("by-hand.ini"));
    // Only Column0 and a new column are named; Column1 and Column2 are not.
    WriteFile(frame.LayoutFileName(), R"([View]
Version=1
ColumnCount=2
FilterConditionCount=1

[Column0]
Name=cxGridFrameQGridDBTableView1Column0
Width=140
Position=1

[Column1]
Name=Twice
FieldName=label
Caption=Label again
Width=90
Position=0
SortIndex=0
SortOrder=Descending

[FilterCondition0]
Column=cxGridFrameQGridDBTableView1Column1
Operator=Equal
Value=0
)");
    frame.RestoreLayout();

    const QList<GridColumn> columns = grid.columns();
    // Three built columns plus "Twice", which is appended at index 3 whatever its position on
    // screen.
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].width, 140);
    EXPECT_EQ(columns[3].name, "Twice");
    EXPECT_EQ(columns[3].fieldName, "label");
    EXPECT_EQ(columns[3].caption, "Label again");
    // Positions 0 and 1 come from the file; the two columns it does not name follow in their
    // former order.
    EXPECT_EQ(grid.shownOrder(), QStringList({"Twice", kColumn + "0", kColumn + "1", kColumn + "2"}));
    EXPECT_EQ(grid.model()->sortKeys(), QList<DataGridModel::SortKey>({{"Twice", Qt::DescendingOrder}}));
    // The filter m = 0 keeps x = 3, 6, ..., 30, which is 10 rows.
    EXPECT_EQ(grid.model()->shownRowCount(), 10);
    // Descending text order of those rows starts "row 9", "row 6", "row 30", so the first is not
    // the one with the largest x.
    EXPECT_EQ(grid.model()->index(0, 3).data().toString(), "row 9");
    // Summaries are left alone when the file has none: the count of the build stays.
    ASSERT_EQ(grid.footerSummaries().size(), 1);
    EXPECT_EQ(grid.footerSummaries()[0].kind, SummaryKind::Count);
}

TEST_F(GridLayouts, a_damaged_or_unreadable_file_is_logged_and_changes_nothing)
{
    TFrameQGrid &frame = NewFrame();
    Run(frame, m_query);
    DataGridView &grid = *frame.cxGridFrameQGrid;
    // Moves away from the built order, so that falling back to the default layout would be noticed
    // as well as a partly applied file.
    grid.setShownOrder({kColumn + "1", kColumn + "0", kColumn + "2"});
    const Arrangement before = Arrangement::Of(grid);
    ASSERT_EQ(grid.footerSummaries().size(), 1); // the count of the build
    // Ends inside [Column0], so a line appended to it belongs to that column. Position=2 would
    // move Column0 if anything were applied before the bad width is found.
    const QString valid = "[View]\nVersion=1\nColumnCount=1\n[Column0]\nName=" + kColumn + "0\nPosition=2\n";

    const struct
    {
        const char *name;
        QByteArray text; // empty: a folder stands where the file would be
    } cases[] = {
        {"not a layout", "just some text\n\x01\x02"},
        {"another version", "[View]\nVersion=7\nColumnCount=0\n"},
        {"a width that is no number", valid.toUtf8() + "Width=wide\n"},
        {"a column without a name", "[View]\nVersion=1\nColumnCount=1\n[Column0]\nWidth=90\n"},
        {"an unknown summary kind",
         "[View]\nVersion=1\nColumnCount=0\nFooterSummaryCount=1\n[FooterSummary0]\nColumn=a\nKind=Median\n"},
        {"a folder", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own file, for example "a-width-that-is-no-number.ini", so no case
        // meets the file or folder of another.
        frame.SetLayoutFileName(QString::fromLatin1(c.name).replace(' ', '-') + ".ini");
        const QString path = frame.LayoutFileName();
        if (c.text.isEmpty())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            WriteFile(path, c.text);
        // Created anew for each case, so messages from an earlier case cannot satisfy the checks.
        LogCapture log;
        frame.RestoreLayout();
        EXPECT_TRUE(log.contains("Read " + path));
        EXPECT_TRUE(log.contains("Could not read from " + path));
        EXPECT_EQ(Arrangement::Of(grid), before);
        ASSERT_EQ(grid.footerSummaries().size(), 1);
        EXPECT_EQ(grid.footerSummaries()[0].kind, SummaryKind::Count);
    }
}

TEST_F(GridLayouts, write_failures_are_only_logged)
{
    TFrameQGrid &unowned = NewFrame(false);
    Run(unowned, m_query);
    {
        LogCapture log;
        unowned.GridLayoutSave->trigger();
        // The pattern is anchored at the end because the file name is empty, so nothing follows
        // "to"; exactly one such line is expected.
        EXPECT_TRUE(log.lines().filter(QRegularExpression(QStringLiteral("Could not write to$"))).size() == 1)
            << log.all().toStdString();
    }

    TFrameQGrid &frame = NewFrame();
    // A directory cannot be opened as a file for writing, which makes the save fail without
    // changing permissions.
    ASSERT_TRUE(QDir().mkpath(frame.LayoutFileName())); // a folder in the file's place
    LogCapture log;
    frame.SaveLayout();
    EXPECT_TRUE(log.contains("Write " + frame.LayoutFileName()));
    EXPECT_TRUE(log.contains("Could not write to " + frame.LayoutFileName()));
}

TEST_F(GridLayouts, open_reads_the_file_of_the_chosen_name_in_the_grid_layout_folder)
{
    TFrameQGrid &frame = NewFrame();
    Run(frame, m_query);
    DataGridView &grid = *frame.cxGridFrameQGrid;

    // A layout saved under the chosen name in the grid layout folder...
    Arrange(grid);
    frame.SetLayoutFileName(QStringLiteral("chosen.ini"));
    frame.SaveLayout();
    const Arrangement arranged = Arrangement::Of(grid);
    // Puts the grid back as built; chosen.ini keeps the arranged layout on disk.
    frame.GridReset->trigger();
    ASSERT_FALSE(grid.isGrouped());
    // Makes the state before Open differ from the built one, so the later Reset shows which of the
    // two it returns to.
    grid.header()->resizeSection(1, 150);
    const Arrangement beforeOpen = Arrangement::Of(grid);
    // ...and another file of that name elsewhere, which is not read.
    const QString elsewhere = home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // A valid layout with no columns: were this file read instead, the grid would not take on the
    // saved arrangement.
    WriteFile(elsewhere + "/chosen.ini", "[View]\nVersion=1\nColumnCount=0\n");
    frame.SetLayoutFileName(QStringLiteral("Results_grid.ini"));

    // Only the last part of the chosen path matters; its folder is replaced by the grid folder.
    m_answer = elsewhere + QStringLiteral("/chosen.ini");
    frame.GridLayoutOpen->trigger();
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests[0].kind, Request::Kind::Open);
    EXPECT_EQ(m_requests[0].folder, GridFolder());
    EXPECT_EQ(m_requests[0].fileName, "");
    EXPECT_EQ(m_requests[0].defaultSuffix, "ini");
    EXPECT_EQ(m_requests[0].filter, "INI files (*.ini)|*.ini|All files (*.*)|*.*");
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/chosen.ini");
    EXPECT_EQ(Arrangement::Of(grid), arranged);

    // The grid's Reset now returns to the layout just before the file was read.
    frame.GridReset->trigger();
    EXPECT_EQ(Arrangement::Of(grid), beforeOpen);

    // A name with no file in the grid layout folder only retakes the default layout.
    grid.header()->resizeSection(2, 170);
    const Arrangement beforeMissing = Arrangement::Of(grid);
    m_answer = elsewhere + QStringLiteral("/missing.ini");
    frame.GridLayoutOpen->trigger();
    EXPECT_EQ(Arrangement::Of(grid), beforeMissing);
    // Width 170 was current when the missing file was opened. Going to 90 and getting 170 back
    // from Reset proves that the default was retaken at that moment.
    grid.header()->resizeSection(2, 90);
    frame.GridReset->trigger();
    EXPECT_EQ(Arrangement::Of(grid), beforeMissing);

    // Cancelling changes nothing.
    m_answer.clear();
    frame.GridLayoutOpen->trigger();
    // Still the name from the previous Open, which was adopted even though no such file exists.
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/missing.ini");
}

TEST_F(GridLayouts, save_as_writes_into_the_grid_layout_folder_and_reset_goes_back_to_the_initial_file)
{
    TFrameQGrid &frame = NewFrame();
    Run(frame, m_query);
    DataGridView &grid = *frame.cxGridFrameQGrid;
    grid.header()->resizeSection(0, 120);
    // Stores width 120 in the initial file, which the Reset further down has to bring back.
    frame.SaveLayout(); // Results_grid.ini
    const Arrangement initial = Arrangement::Of(grid);

    Arrange(grid);
    const QString other = home() + QStringLiteral("/other");
    m_answer = other + QStringLiteral("/mine.ini");
    LogCapture log;
    frame.GridLayoutSaveAs->trigger();
    ASSERT_EQ(m_requests.size(), 1);
    EXPECT_EQ(m_requests[0].kind, Request::Kind::Save);
    EXPECT_EQ(m_requests[0].title, "Save Grid Layout");
    EXPECT_EQ(m_requests[0].folder, GridFolder());
    EXPECT_EQ(m_requests[0].defaultSuffix, "ini");
    EXPECT_TRUE(log.contains("Save Grid Layout"));
    EXPECT_TRUE(QFile::exists(GridFolder() + "/mine.ini"));
    EXPECT_FALSE(QFile::exists(other + "/mine.ini"));
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/mine.ini");

    // A cancelled Save As writes nothing.
    m_answer.clear();
    frame.GridLayoutSaveAs->trigger();
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/mine.ini");

    // Unlike GridReset, this switches back to the initial file name and reads that file, undoing
    // the arrangement saved in mine.ini.
    frame.GridLayoutReset->trigger();
    EXPECT_EQ(frame.LayoutFileName(), GridFolder() + "/Results_grid.ini");
    EXPECT_EQ(Arrangement::Of(grid), initial);

    // Without an initial layout file, Reset clears the file name and only retakes the default.
    frame.Clear();
    TFrameQGrid &unowned = NewFrame(false);
    Run(unowned, m_query);
    // mine.ini exists from the Save As above, but setting the name does not read it, so the grid
    // keeps its built layout.
    unowned.SetLayoutFileName(QStringLiteral("mine.ini"));
    unowned.cxGridFrameQGrid->header()->resizeSection(1, 160);
    const Arrangement unownedBefore = Arrangement::Of(*unowned.cxGridFrameQGrid);
    unowned.GridLayoutReset->trigger();
    EXPECT_EQ(unowned.LayoutFileName(), "");
    EXPECT_EQ(Arrangement::Of(*unowned.cxGridFrameQGrid), unownedBefore);
    // Width 160 was retaken as the default by the layout reset, so going to 100 and resetting the
    // grid must give 160 again.
    unowned.cxGridFrameQGrid->header()->resizeSection(1, 100);
    unowned.GridReset->trigger();
    EXPECT_EQ(Arrangement::Of(*unowned.cxGridFrameQGrid), unownedBefore);
}

TEST_F(GridLayouts, the_grids_reset_before_any_result_does_nothing)
{
    TFrameQGrid &frame = NewFrame();
    DataGridView &grid = *frame.cxGridFrameQGrid;
    GridColumn column;
    column.name = QStringLiteral("Own");
    column.width = 130;
    // Added by hand without a build, so the grid has a column but no default layout to return to.
    grid.addColumn(column);
    ASSERT_FALSE(frame.HasDefaultLayout());
    // With no default layout the action must leave the grid alone and must not record the current
    // state as one.
    frame.GridReset->trigger();
    EXPECT_FALSE(frame.HasDefaultLayout());
    ASSERT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.columns()[0].width, 130);
}

} // namespace

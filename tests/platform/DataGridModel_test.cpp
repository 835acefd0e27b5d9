/*
 * Checks how DataGridModel presents the rows of a ResultSet: fetched block by block, sorted,
 * grouped, filtered, searched, summed up and written in the display formats. A typical test opens
 * a SQLite result, binds it to a model with one column per field, sets an arrangement and reads
 * the first column back in shown order. Arrangements need every row, so setting one on a partly
 * fetched result first loads the rest, and the setter returns false if that load is cancelled. The
 * people table gives most expected values: its ids run from 1 in result order, so an id is the
 * result row plus 1.
 */
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DisplayFormats.h"
#include "platform/widgets/GridSummary.h"
#include "tests/support/QueryFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

namespace {

// Six rows that tell typed ordering from text ordering: n and amount sort differently as numbers
// and as texts, names differ in letter case, and every column has a null somewhere.
const char *kPeople = R"(
CREATE TABLE people(id INTEGER, name TEXT, n INTEGER, amount REAL, cat TEXT, k INTEGER);
INSERT INTO people VALUES
  (1, 'bob',   10,   2.5, 'x', 1),
  (2, 'Alice',  9,  NULL, 'y', 1),
  (3, 'al',   100,  10,   'x', 2),
  (4, NULL,   NULL,  9,   'y', 1),
  (5, 'Cal',   -5, 100,   'x', 1),
  (6, '',      20,  -1,   NULL, 2);
)";

// A result of any length without a table: row r holds x = r + 1 and the label "row x", so
// Numbers(3) ends with 3 and "row 3". The first SELECT has no condition, so a count below 1 still
// gives one row.
QString Numbers(qsizetype count)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, 'row ' || x AS label FROM c")
        .arg(count);
}

// Serves each suite whose case struct has a name member. GoogleTest wants these names unique
// within a suite and made of letters, digits and underscores.
template <typename Case> std::string CaseName(const testing::TestParamInfo<Case> &test)
{
    return test.param.name;
}

// Rows that fail after a given number: a cursor whose data source went away mid-result.
class FailingSource : public RowSource
{
public:
    // failAt is the number of rows delivered before the error: 1500 gives the values 0 to 1499.
    explicit FailingSource(qsizetype failAt)
        : m_failAt(failAt)
    {
    }
    qsizetype fetch(ResultSet &into, qsizetype maxRows) override
    {
        qsizetype appended = 0;
        while (appended < maxRows) {
            // Checked before a row is begun, so the throw leaves no half-built row, and rows added
            // earlier in the same call stay in the result set. m_next does not move on, so another
            // fetch would throw again at once.
            if (m_next == m_failAt)
                throw DataError(QStringLiteral("disk I/O error"), QStringLiteral("HY000"), 10);
            into.beginRow();
            into.setInteger(0, m_next++);
            into.endRow();
            ++appended;
        }
        // Reached only with maxRows rows appended; this source ends by throwing and in no other
        // way.
        return appended;
    }

private:
    qsizetype m_failAt;
    // Both the value of the next row and the number of rows delivered so far.
    qsizetype m_next = 0;
};

class GridModel : public QueryOnSqlite
{
protected:
    // Creates the table as well, so a test calls it once: a second CREATE TABLE on the same
    // database would fail.
    std::shared_ptr<ResultSet> OpenPeople()
    {
        Query setup(&m_connection);
        setup.setPreprocessing(false);
        setup.setSql(QString::fromUtf8(kPeople));
        setup.execute();
        return Open(QStringLiteral("SELECT * FROM people"));
    }

    // One column per field, named after it; "cat" is captioned "Category".
    static void Bind(DataGridModel &model, const std::shared_ptr<ResultSet> &rows)
    {
        QList<GridColumn> columns;
        for (const Field &field : rows->fields())
            columns.append({field.name, field.name,
                            field.name == u"cat" ? QStringLiteral("Category") : QString(), 100, 20, true});
        model.setResultSet(rows);
        model.setColumns(columns);
    }

    // The first column of the rows under parent, in the grid's order.
    static QStringList Ids(const DataGridModel &model, const QModelIndex &parent = {})
    {
        // With the default parent these are the top-level rows. Once the model is grouped those
        // are group rows and their texts are captions, so the ids have to be asked for under a
        // group's index.
        QStringList ids;
        for (int row = 0; row < model.rowCount(parent); ++row)
            ids << model.index(row, 0, parent).data().toString();
        return ids;
    }

};

// ---------------------------------------------------------------------------------------------
// The moving window

TEST_F(GridModel, a_large_result_shows_only_what_came_and_grows_by_one_block_per_fetch)
{
    const auto rows = Open(Numbers(10000));
    DataGridModel model;
    // Set up before Bind, so that a load caused by the binding would be counted too.
    QSignalSpy loadingAll(&model, &DataGridModel::loadingAllRows);
    Bind(model, rows);

    // The size of the first block is left open; it only has to be more than nothing and less than
    // everything.
    const qsizetype first = rows->rowCount();
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 10000);
    EXPECT_EQ(model.rowCount(), first);
    EXPECT_TRUE(model.canFetchMore({}));
    // Only the root can fetch; a data row has no children to wait for.
    EXPECT_FALSE(model.canFetchMore(model.index(0, 0)));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), first + DataGridModel::kFetchBlock);
    // One insertion for the whole block, and its last row is inclusive: with 256 rows present and
    // a block of 1,024, it reports rows 256 to 1279.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), first);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), first + DataGridModel::kFetchBlock - 1);

    // Counts the fetch above. The limit of 100 stops the loop if the model kept claiming that more
    // rows wait.
    int fetches = 1;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        ASSERT_LT(++fetches, 100);
    }
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.index(9999, 1).data().toString(), "row 10000");
    EXPECT_FALSE(model.hasMoreRows());
    // Reaching the end block by block is not the same as loading all rows for an arrangement, so
    // nothing was announced.
    EXPECT_EQ(loadingAll.count(), 0);
}

TEST_F(GridModel, sorting_a_partly_fetched_result_loads_every_row_first_and_says_why)
{
    const auto rows = Open(Numbers(10000));
    DataGridModel model;
    Bind(model, rows);
    QSignalSpy loadingAll(&model, &DataGridModel::loadingAllRows);

    // A descending sort shows why a part is not enough: the row that belongs on top, 10000, is the
    // last one the query delivers.
    ASSERT_TRUE(model.setSortKeys({{QStringLiteral("x"), Qt::DescendingOrder}}));
    ASSERT_EQ(loadingAll.count(), 1);
    // The signal carries the reason as a phrase that can be put into a message to the user.
    EXPECT_EQ(loadingAll.at(0).at(0).toString(), "to sort");
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.index(0, 0).data().toString(), "10000");
    EXPECT_EQ(model.index(9999, 0).data().toString(), "1");
    // resultRow leads from the shown place back to the place in the result set, which sorting does
    // not change: the top row is still result row 9999, counted from 0.
    EXPECT_EQ(model.resultRow(model.index(0, 0)), 9999);

    // Nothing left to load: the next arrangement loads nothing.
    ASSERT_TRUE(model.setGrouping({{QStringLiteral("label")}}));
    EXPECT_EQ(loadingAll.count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Sorting

struct SortCase
{
    const char *name;
    // The first key decides and later ones break its ties; an empty list means result order.
    QList<DataGridModel::SortKey> keys;
    QStringList ids;
};

// GridModel already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class GridModelSorting : public GridModel, public testing::WithParamInterface<SortCase>
{
};

TEST_P(GridModelSorting, orders_rows_by_type_with_nulls_first)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    ASSERT_TRUE(model.setSortKeys(GetParam().keys));
    EXPECT_EQ(Ids(model), GetParam().ids);
}

using K = DataGridModel::SortKey;
// As texts, 9 would sort after 100; by value n runs null, -5, 9, 10, 20, 100, which are ids 4, 5,
// 2, 1, 6, 3. Names compare without case, so "Cal" follows "bob", and the empty name follows the
// null. With cat ascending and n descending, the null cat comes first (6), then x with 100, 10, -5
// (3, 1, 5), then y with 9 and the null last (2, 4).
INSTANTIATE_TEST_SUITE_P(
    Keys, GridModelSorting,
    testing::Values(
        SortCase{"integers_by_value", {K{"n", Qt::AscendingOrder}}, {"4", "5", "2", "1", "6", "3"}},
        SortCase{"reals_by_value", {K{"amount", Qt::AscendingOrder}}, {"2", "6", "1", "4", "3", "5"}},
        SortCase{"texts_without_case", {K{"name", Qt::AscendingOrder}}, {"4", "6", "3", "2", "1", "5"}},
        SortCase{
            "descending_puts_nulls_last", {K{"name", Qt::DescendingOrder}}, {"5", "1", "2", "3", "6", "4"}},
        SortCase{"several_keys",
                 {K{"cat", Qt::AscendingOrder}, K{"n", Qt::DescendingOrder}},
                 {"6", "3", "1", "5", "2", "4"}},
        SortCase{"no_keys_is_result_order", {}, {"1", "2", "3", "4", "5", "6"}}),
    CaseName<SortCase>);

// ---------------------------------------------------------------------------------------------
// Grouping

TEST_F(GridModel, grouping_builds_group_rows_with_captions_values_and_counts)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    ASSERT_TRUE(model.setGrouping({{QStringLiteral("cat")}}));

    // Row 6 has no cat and gets a group of its own, ahead of the others because nulls sort first.
    ASSERT_EQ(model.rowCount(), 3);
    const QStringList texts{"Category : <null>", "Category : x", "Category : y"};
    const QList<qint64> counts{1, 3, 2};
    for (int g = 0; g < 3; ++g) {
        const QModelIndex group = model.index(g, 0);
        SCOPED_TRACE(g);
        EXPECT_TRUE(model.isGroupRow(group));
        EXPECT_TRUE(group.data(DataGridModel::GroupRowRole).toBool());
        EXPECT_EQ(group.data(DataGridModel::GroupLevelRole).toInt(), 0);
        EXPECT_EQ(group.data().toString(), texts[g]);
        EXPECT_EQ(group.data(DataGridModel::GroupCountRole).toLongLong(), counts[g]);
        EXPECT_EQ(model.rowCount(group), counts[g]);
        // The parent is the group's index in column 0, whichever column the child is in. Qt's
        // views rely on this when they walk the tree.
        EXPECT_EQ(model.parent(model.index(0, 2, group)), group);
    }
    EXPECT_EQ(Ids(model, model.index(1, 0)), QStringList({"1", "3", "5"}));
    // Counts data rows and leaves out the three group rows: 1 + 3 + 2.
    EXPECT_EQ(model.shownRowCount(), 6);

    // An empty grouping brings back the flat list in result order.
    ASSERT_TRUE(model.setGrouping({}));
    EXPECT_EQ(Ids(model), QStringList({"1", "2", "3", "4", "5", "6"}));
}

TEST_F(GridModel, levels_nest_and_a_level_of_two_columns_groups_by_both_values)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);

    // Two entries are two levels. Under x, rows 1 and 5 have k = 1 and row 3 has k = 2.
    ASSERT_TRUE(model.setGrouping({{QStringLiteral("cat")}, {QStringLiteral("k")}}));
    const QModelIndex x = model.index(1, 0);
    ASSERT_EQ(model.rowCount(x), 2);
    const QModelIndex x1 = model.index(0, 0, x);
    EXPECT_EQ(x1.data().toString(), "k : 1");
    EXPECT_EQ(x1.data(DataGridModel::GroupLevelRole).toInt(), 1);
    EXPECT_EQ(x1.data(DataGridModel::GroupCountRole).toLongLong(), 2);
    EXPECT_EQ(Ids(model, x1), QStringList({"1", "5"}));
    EXPECT_EQ(Ids(model, model.index(1, 0, x)), QStringList({"3"}));
    // The count covers the data rows at every depth below, 2 + 1, while rowCount of the same group
    // gives its 2 subgroups.
    EXPECT_EQ(x.data(DataGridModel::GroupCountRole).toLongLong(), 3);

    // One entry with two columns is one level, with a group for each pair that occurs: null and 2,
    // x and 1, x and 2, y and 1. The pair x and 1 is therefore at index 1.
    ASSERT_TRUE(model.setGrouping({{QStringLiteral("cat"), QStringLiteral("k")}}));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(1, 0).data().toString(), "Category : x; k : 1");
    EXPECT_EQ(model.index(1, 0).data(DataGridModel::GroupCountRole).toLongLong(), 2);
    EXPECT_EQ(model.index(2, 0).data().toString(), "Category : x; k : 2");
    // With a single level, the children of a group are data rows already.
    EXPECT_FALSE(model.isGroupRow(model.index(0, 0, model.index(1, 0))));
}

TEST_F(GridModel, a_sort_key_on_a_grouped_column_orders_its_groups)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    ASSERT_TRUE(model.setGrouping({{QStringLiteral("cat")}}));
    // The key on cat turns the order of the groups to y, x, null; the key on n then orders the
    // rows inside each group, so x gives -5, 10, 100, which are ids 5, 1, 3.
    ASSERT_TRUE(model.setSortKeys(
        {{QStringLiteral("cat"), Qt::DescendingOrder}, {QStringLiteral("n"), Qt::AscendingOrder}}));
    EXPECT_EQ(model.index(0, 0).data().toString(), "Category : y");
    EXPECT_EQ(Ids(model, model.index(1, 0)), QStringList({"5", "1", "3"}));
    QList<qsizetype> shown;
    // Visits data rows group by group as they are shown and passes result rows counted from 0,
    // hence the + 1 to get ids.
    model.forEachShownRow([&shown](qsizetype row) { shown << row + 1; });
    EXPECT_EQ(shown, QList<qsizetype>({4, 2, 5, 1, 3, 6}));
}

// ---------------------------------------------------------------------------------------------
// Filter and find

struct FilterCase
{
    const char *name;
    const char *column;
    FilterOperator op;
    // Given as text, as a user would type it; the field's type decides whether it compares as a
    // number.
    const char *value;
    QStringList ids;
};

// Has its own class because a parameterised suite takes a single parameter type.
class GridModelFiltering : public GridModel, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(GridModelFiltering, keeps_the_rows_that_meet_the_condition)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    const FilterCase &c = GetParam();
    GridFilter filter;
    filter.setCondition({QString::fromLatin1(c.column), {}, -1, c.op, QString::fromLatin1(c.value)});
    ASSERT_TRUE(model.setFilter(filter));
    EXPECT_EQ(Ids(model), c.ids);
    // The shown count follows the filter and not the size of the result.
    EXPECT_EQ(model.shownRowCount(), c.ids.size());
}

// By value, n > 9 keeps 10, 100 and 20; as texts "100" would come before "9" and be lost. amount <
// 9 keeps 2.5 and -1, drops the 9 itself and skips the null. Like has to match the whole text, so
// "al" finds only row 3, and a dot stands for itself, so "b.b" does not find "bob". NotLike keeps
// the null name, which an SQL NOT LIKE would drop.
INSTANTIATE_TEST_SUITE_P(
    Conditions, GridModelFiltering,
    testing::Values(
        FilterCase{"contains_without_case", "name", FilterOperator::Contains, "AL", {"2", "3", "5"}},
        FilterCase{"equal_integer_by_value", "n", FilterOperator::Equal, "10", {"1"}},
        FilterCase{"equal_real_by_value", "amount", FilterOperator::Equal, "10.0", {"3"}},
        FilterCase{"greater_by_value_not_text", "n", FilterOperator::Greater, "9", {"1", "3", "6"}},
        FilterCase{"less_skips_nulls", "amount", FilterOperator::Less, "9", {"1", "6"}},
        FilterCase{"equal_text_without_case", "name", FilterOperator::Equal, "ALICE", {"2"}},
        FilterCase{"begins_with", "name", FilterOperator::BeginsWith, "c", {"5"}},
        FilterCase{"like_underscore_is_one_character", "name", FilterOperator::Like, "_al", {"5"}},
        FilterCase{"like_percent_is_any_run", "name", FilterOperator::Like, "a%e", {"2"}},
        FilterCase{"like_is_anchored", "name", FilterOperator::Like, "al", {"3"}},
        FilterCase{"like_dot_is_no_wildcard", "name", FilterOperator::Like, "b.b", {}},
        FilterCase{"not_like", "name", FilterOperator::NotLike, "%l%", {"1", "4", "6"}},
        FilterCase{"is_blank_is_null_or_empty", "name", FilterOperator::IsBlank, "", {"4", "6"}},
        FilterCase{"is_not_blank", "name", FilterOperator::IsNotBlank, "", {"1", "2", "3", "5"}}),
    CaseName<FilterCase>);

TEST_F(GridModel, conditions_on_several_columns_must_all_hold_and_an_empty_value_removes_one)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    GridFilter filter;
    // cat = x alone keeps 1, 3 and 5; n >= 10 alone keeps 1, 3 and 6. Only 1 and 3 meet both.
    filter.setCondition(
        {QStringLiteral("cat"), QStringLiteral("Category"), -1, FilterOperator::Equal, QStringLiteral("x")});
    filter.setCondition({QStringLiteral("n"), {}, -1, FilterOperator::GreaterOrEqual, QStringLiteral("10")});
    ASSERT_TRUE(model.setFilter(filter));
    EXPECT_EQ(Ids(model), QStringList({"1", "3"}));
    // The text names a column by its caption and falls back to the column name where the condition
    // has none, as for n.
    EXPECT_EQ(model.filter().text(), "[Category] = 'x' And [n] >= '10'");

    // A filter holds one condition per column, so this replaces the one on n, and its empty value
    // takes it out. Row 5 with n = -5 comes back; the condition on cat stays.
    filter.setCondition({QStringLiteral("n"), {}, -1, FilterOperator::GreaterOrEqual, QString()});
    ASSERT_TRUE(model.setFilter(filter));
    EXPECT_EQ(Ids(model), QStringList({"1", "3", "5"}));
}

TEST_F(GridModel, find_text_matches_visible_columns_without_case)
{
    const auto rows = OpenPeople();
    DataGridModel model;
    Bind(model, rows);
    ASSERT_TRUE(model.setFindText(QStringLiteral("AL")));
    EXPECT_EQ(Ids(model), QStringList({"2", "3", "5"}));
    // Replaces the earlier search text. Numbers are searched as the text they show, so part of a
    // number is enough.
    ASSERT_TRUE(model.setFindText(QStringLiteral("10")));
    EXPECT_EQ(Ids(model), QStringList({"1", "3", "5"})); // n 10 and 100, amount 10 and 100

    // The list is a copy, so the change takes effect only through setColumns. "al" occurs in no
    // other column, so with name hidden nothing is found.
    QList<GridColumn> columns = model.columns();
    columns[1].visible = false; // name
    model.setColumns(columns);
    ASSERT_TRUE(model.setFindText(QStringLiteral("al")));
    EXPECT_EQ(model.rowCount(), 0);
    // An empty text ends the search and all six rows come back.
    ASSERT_TRUE(model.setFindText(QString()));
    EXPECT_EQ(model.rowCount(), 6);
}

// ---------------------------------------------------------------------------------------------
// Loading all rows: cancelled, failed

TEST_F(GridModel, a_cancelled_load_leaves_the_arrangement_as_it_was_and_shows_the_rows_that_came)
{
    const auto rows = Open(Numbers(10000));
    DataGridModel model;
    Bind(model, rows);
    QStringList reasons;
    // Takes the place of the model's own way to load the rest. Returning false stands for a user
    // who cancels, and the block fetched before that stands for the rows that came in the
    // meantime.
    model.setRowLoader([rows, &reasons](const QString &reason) {
        reasons << reason;
        rows->fetchMore(DataGridModel::kFetchBlock);
        return false;
    });

    GridFilter filter;
    filter.setCondition({QStringLiteral("x"), {}, -1, FilterOperator::Less, QStringLiteral("5")});
    EXPECT_FALSE(model.setSortKeys({{QStringLiteral("x"), Qt::DescendingOrder}}));
    EXPECT_FALSE(model.setGrouping({{QStringLiteral("label")}}));
    EXPECT_FALSE(model.setFilter(filter));
    EXPECT_FALSE(model.setFindText(QStringLiteral("9")));
    // Each setter asks again, because the cancelled load before it left rows unfetched. The four
    // blocks are still far from 10,000 rows.
    EXPECT_EQ(reasons, QStringList({"to sort", "to group", "to filter", "to find"}));

    // A setter that returns false must not keep its new value, or the model would report an
    // arrangement it does not show.
    EXPECT_TRUE(model.sortKeys().isEmpty());
    EXPECT_TRUE(model.grouping().isEmpty());
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_TRUE(model.findText().isEmpty());
    // These rows came through the result set and not through the model's fetchMore, and the model
    // has to show them all the same.
    EXPECT_EQ(model.rowCount(), rows->rowCount());
    EXPECT_EQ(model.index(0, 0).data().toString(), "1");
    EXPECT_FALSE(model.isGroupRow(model.index(0, 0)));
    EXPECT_TRUE(model.canFetchMore({}));
}

TEST_F(GridModel, a_failing_fetch_reports_once_and_keeps_the_rows_it_had)
{
    const auto rows =
        std::make_shared<ResultSet>(QList<Field>{{QStringLiteral("v"), {}, true, FieldType::Integer, 0}});
    rows->setSource(std::make_unique<FailingSource>(1500));
    // The first 256 rows are there before the model is bound, so the model starts with a healthy
    // result.
    rows->fetchMore(ResultSet::kBlockSize);
    DataGridModel model;
    Bind(model, rows);
    QSignalSpy failed(&model, &DataGridModel::fetchFailed);
    // Has to exist before the failing fetch to catch what that logs.
    LogCapture log;

    model.fetchMore({}); // 256 + 1024 rows: fine
    EXPECT_EQ(model.rowCount(), 1280);
    EXPECT_TRUE(failed.isEmpty());
    model.fetchMore({}); // fails at 1500
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "disk I/O error");
    // The failing fetch still adds the 220 rows from 1280 to 1499 that came before the error.
    EXPECT_EQ(model.rowCount(), 1500);
    EXPECT_EQ(model.index(1499, 0).data().toString(), "1499");
    // After the error the model stops offering more rows, so a view does not run into the same
    // error on each scroll.
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_TRUE(log.contains(QStringLiteral("disk I/O error")));

    // The rows that came can still be arranged, without another try at the broken cursor.
    ASSERT_TRUE(model.setSortKeys({{QStringLiteral("v"), Qt::DescendingOrder}}));
    EXPECT_EQ(model.index(0, 0).data().toString(), "1499");
    // Sorting usually loads the rest first; here it works with the 1,500 rows present and reports
    // no second failure.
    EXPECT_EQ(failed.count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Summaries

QVariant Summary(const ResultSet &rows, int field, SummaryKind kind)
{
    // ComputeSummary does not choose the rows: it gets a function that calls visit for each row to
    // include. Here those are the rows fetched so far, so a test on a long result calls fetchAll
    // first.
    return ComputeSummary(rows, field, kind, [&rows](const std::function<void(qsizetype)> &visit) {
        for (qsizetype row = 0; row < rows.rowCount(); ++row)
            visit(row);
    });
}

TEST_F(GridModel, count_sum_and_average_summaries)
{
    const auto rows = Open(Numbers(1234));
    // Without this the summaries would cover only the first block.
    rows->fetchAll();
    EXPECT_EQ(
        FormatSummary(QStringLiteral("Count: 0"), SummaryKind::Count, Summary(*rows, 0, SummaryKind::Count)),
        "Count: 1234");
    // 1234 * 1235 / 2 = 761995, and divided by 1234 rows that is 617.5. In a format such as
    // "Count: 0" the 0 marks the place of the number.
    EXPECT_EQ(FormatSummary(DefaultSummaryFormat(SummaryKind::Sum), SummaryKind::Sum,
                            Summary(*rows, 0, SummaryKind::Sum)),
              "Sum: 761995");
    EXPECT_EQ(FormatSummary(DefaultSummaryFormat(SummaryKind::Average), SummaryKind::Average,
                            Summary(*rows, 0, SummaryKind::Average)),
              "Avg: 617.5");

    // Integers beyond a double's 53 bits add up exactly.
    const auto big =
        Open(QStringLiteral("SELECT 9007199254740993 AS v UNION ALL SELECT 2 UNION ALL SELECT NULL"));
    // The first value is 2^53 + 1, which a double rounds to ...992, so a sum in doubles would end
    // in 994 and not 995.
    EXPECT_EQ(Summary(*big, 0, SummaryKind::Sum), QVariant(qint64(9007199254740995)));
    EXPECT_EQ(FormatSummary(QStringLiteral("Sum: 0"), SummaryKind::Sum, Summary(*big, 0, SummaryKind::Sum)),
              "Sum: 9007199254740995");
    // Three rows but two values: a null is not counted.
    EXPECT_EQ(Summary(*big, 0, SummaryKind::Count), QVariant(qint64(2)));
}

TEST_F(GridModel, min_and_max_compare_by_the_field_type)
{
    const auto rows = OpenPeople();
    // Positions in SELECT *, counted from 0 in the order of the CREATE TABLE.
    const int n = 2;
    const int name = 1;
    const int amount = 3;
    EXPECT_EQ(Summary(*rows, n, SummaryKind::Min), QVariant(qint64(-5)));
    EXPECT_EQ(Summary(*rows, n, SummaryKind::Max), QVariant(qint64(100)));
    EXPECT_EQ(Summary(*rows, amount, SummaryKind::Max), QVariant(100.0));
    // The empty name is a value and comes first; the null name is left out, or it would be the
    // minimum.
    EXPECT_EQ(Summary(*rows, name, SummaryKind::Min).toString(), "");
    // Without case "Cal" comes after "bob"; by character codes the small b would make "bob" the
    // maximum.
    EXPECT_EQ(Summary(*rows, name, SummaryKind::Max).toString(), "Cal");
    EXPECT_EQ(FormatSummary(DefaultSummaryFormat(SummaryKind::Max), SummaryKind::Max,
                            Summary(*rows, n, SummaryKind::Max)),
              "Max: 100");
    // The visitor names no row, so there is no minimum, and the invalid QVariant tells this apart
    // from a minimum of 0.
    EXPECT_FALSE(ComputeSummary(*rows, n, SummaryKind::Min, [](const auto &) {}).isValid());

    Query setup(&m_connection);
    // SQLite has no date or boolean storage; the field types checked below come from the declared
    // column types.
    setup.setSql(QStringLiteral("CREATE TABLE stamps(d DATETIME, b BOOLEAN)"));
    setup.execute();
    setup.setSql(
        QStringLiteral("INSERT INTO stamps VALUES ('2024-02-29 13:14:15', 1), ('2023-12-31 23:59:59', 0)"));
    setup.execute();
    const auto dates = Open(QStringLiteral("SELECT d, b FROM stamps"));
    ASSERT_EQ(dates->fields().at(0).type, FieldType::DateTime);
    // Row 0 holds the later date, and the summary has to write it just as the result set does, not
    // as a raw number.
    EXPECT_EQ(FormatSummary(DefaultSummaryFormat(SummaryKind::Max), SummaryKind::Max,
                            Summary(*dates, 0, SummaryKind::Max)),
              "Max: " + dates->text(0, 0));
    ASSERT_EQ(dates->fields().at(1).type, FieldType::Boolean);
    EXPECT_EQ(FormatSummary(DefaultSummaryFormat(SummaryKind::Max), SummaryKind::Max,
                            Summary(*dates, 1, SummaryKind::Max)),
              "Max: " + dates->text(0, 1));
}

// ---------------------------------------------------------------------------------------------
// Dates and times

// Puts the process's display formats back when the test ends.
class DisplayFormatsGuard
{
public:
    // Runs also when a failed ASSERT leaves the test early, so changed formats do not reach the
    // tests after it.
    ~DisplayFormatsGuard() { DisplayFormats::instance().setValues(m_saved); }

private:
    // Taken when the guard is constructed, so the guard must stand before the first change of the
    // formats.
    DisplayFormats::Values m_saved = DisplayFormats::instance().values();
};

TEST_F(GridModel, dates_and_times_show_in_the_display_formats_and_other_text_stays_as_it_is)
{
    DisplayFormatsGuard guard;
    Query setup(&m_connection);
    setup.setPreprocessing(false);
    // Row 1 has complete values. Row 2 has a fraction of a second, and a T without seconds. Row 3
    // has a day and an hour that do not exist, and a date without a time. Row 4 has a word and two
    // times with a zone.
    setup.setSql(QStringLiteral("CREATE TABLE stamps(id INTEGER, d DATE, t TIME, dt DATETIME);"
                                "INSERT INTO stamps VALUES"
                                " (1, '2018-07-31', '14:05:09', '2018-07-31 14:05:09.000'),"
                                " (2, '2018-07-31', '02:05:09.5', '2018-07-31T14:05'),"
                                " (3, '2018-02-30', '24:00:00', '2018-07-31'),"
                                " (4, 'soon', '14:05:09Z', '2018-07-31 14:05:09+02:00');"));
    setup.execute();
    const auto rows = Open(QStringLiteral("SELECT * FROM stamps"));
    // The formats apply by field type, so a type not recognised here would make the later checks
    // meaningless.
    ASSERT_EQ(rows->fields().at(1).type, FieldType::Date);
    ASSERT_EQ(rows->fields().at(2).type, FieldType::Time);
    ASSERT_EQ(rows->fields().at(3).type, FieldType::DateTime);
    DataGridModel model;
    Bind(model, rows);
    // Reads the model anew on each call, so the same lambda serves before and after the change of
    // formats.
    auto shown = [&model](int row) {
        return QStringList{model.index(row, 1).data().toString(), model.index(row, 2).data().toString(),
                           model.index(row, 3).data().toString()};
    };

    // Only the long time pattern gets am and pm. The cells go on showing 14:05:09, so they do not
    // use that pattern.
    DisplayFormats::Values fixed;
    fixed.longTimeFormat = QStringLiteral("hh:mm:ss am/pm");
    fixed.timeAMString = QStringLiteral("am");
    fixed.timePMString = QStringLiteral("pm");
    DisplayFormats::instance().setValues(fixed);
    EXPECT_EQ(shown(0), (QStringList{"2018-07-31", "14:05:09", "2018-07-31 14:05:09"}));
    // The half second is dropped, and the time without seconds is filled up to 14:05:00.
    EXPECT_EQ(shown(1), (QStringList{"2018-07-31", "02:05:09", "2018-07-31 14:05:00"}));
    // A value that is no real date or time stays as stored, and a date alone gets no midnight
    // added.
    EXPECT_EQ(shown(2), (QStringList{"2018-02-30", "24:00:00", "2018-07-31"}));
    EXPECT_EQ(shown(3), (QStringList{"soon", "14:05:09Z", "2018-07-31 14:05:09+02:00"}));
    const DisplayFormats &formats = DisplayFormats::instance();
    // EditRole gives the typed time and not the shown text, so another pattern can be applied to
    // it.
    EXPECT_EQ(formats.formatLongTime(model.index(0, 2).data(Qt::EditRole).toTime()), "02:05:09 pm");
    // On a 12-hour clock the hour after midnight is written 12, not 0.
    EXPECT_EQ(formats.formatLongTime(QTime(0, 5, 9)), "12:05:09 am");
    EXPECT_EQ(formats.formatDateTime(model.index(0, 3).data(Qt::EditRole).toDateTime()),
              "2018-07-31 14:05:09");

    // Other formats reach the view at once, and the texts the grid copies or exports follow them.
    QSignalSpy repaint(&model, &QAbstractItemModel::dataChanged);
    DisplayFormats::Values dotted = fixed;
    // The separator replaces the slashes of the pattern: dd/MM/yyyy gives 31.07.2018.
    dotted.dateSeparator = QStringLiteral(".");
    dotted.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    dotted.shortTimeFormat = QStringLiteral("h:mm AM/PM");
    DisplayFormats::instance().setValues(dotted);
    // One signal for the whole change of formats, not one for each cell.
    EXPECT_EQ(repaint.count(), 1);
    // AM/PM in capitals gives "PM", although timePMString is "pm".
    EXPECT_EQ(shown(0), (QStringList{"31.07.2018", "2:05 PM", "31.07.2018 2:05 PM"}));
    EXPECT_EQ(shown(2).last(), "31.07.2018");
    // The value with the T ends up like the one in row 1, so the form it was stored in does not
    // show in copied text.
    EXPECT_EQ(model.cellText(1, 3), "31.07.2018 2:05 PM");
}

} // namespace

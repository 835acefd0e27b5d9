/*
 * Checks how a table model presents a result set: which fields become columns, under which
 * headers, and in what form their values show. Most rows are built by hand with beginRow, the set
 * calls and endRow, so only the last test needs a database; it shows that the model keeps the rows
 * alive by itself. The test of date formats changes settings shared by the whole process and puts
 * them back.
 */
#include "platform/data/ResultSet.h"
#include "platform/widgets/DisplayFormats.h"
#include "platform/widgets/ResultSetTableModel.h"
#include "tests/support/QueryFixture.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

// Number (integer), Name (text, may be null), Secret (hidden), Userid (text, labelled "User").
std::shared_ptr<ResultSet> Connections()
{
    auto rows = std::make_shared<ResultSet>(QList<Field>{
        {"Number", {}, true, FieldType::Integer, 0},
        {"Name", {}, true, FieldType::Text, 0},
        {"Secret", {}, false, FieldType::Text, 0},
        {"Userid", "User", true, FieldType::Text, 0},
    });
    rows->beginRow();
    rows->setInteger(0, 7);
    rows->setText(1, u"first");
    rows->setText(2, u"x");
    rows->setText(3, u"dba");
    rows->endRow();
    rows->beginRow();
    // Columns that are not set between beginRow and endRow are null, so this row has no Name and
    // no Secret.
    rows->setInteger(0, 12);
    rows->setText(3, u"guest");
    rows->endRow();
    return rows;
}

QStringList Headers(const ResultSetTableModel &model)
{
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    return headers;
}

TEST(ResultSetTableModel, shows_the_visible_fields_under_their_labels_read_only)
{
    const auto rows = Connections();
    ResultSetTableModel model;
    // Watches the model through each later change; in Warning mode a broken model rule is logged
    // and does not fail the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setResultSet(rows);

    EXPECT_EQ(Headers(model), (QStringList{"Number", "Name", "User"}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "7");
    // Model column 2 is field 3: the hidden Secret takes no place in the model.
    EXPECT_EQ(model.index(0, 2).data().toString(), "dba");
    EXPECT_FALSE(model.index(1, 1).data().isValid()); // null
    // The edit role gives the number itself, while the display role above gives text.
    EXPECT_EQ(model.index(1, 0).data(Qt::EditRole), QVariant::fromValue(qint64(12)));
    EXPECT_TRUE(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    model.setResultSet(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(ResultSetTableModel, fixed_columns_bind_by_name_ignoring_case_and_stay_without_a_result)
{
    const auto rows = Connections();
    ResultSetTableModel model;
    // The columns keep the order given here, not that of the fields. A column without a label
    // shows its name as spelled here, so NUMBER and not Number, and NodeAddr stays as an empty
    // column because no field matches it.
    model.setColumns({{"userid", "User"}, {"NodeAddr", "IP Address"}, {"NUMBER", {}}});
    EXPECT_EQ(Headers(model), (QStringList{"User", "IP Address", "NUMBER"}));
    EXPECT_EQ(model.rowCount(), 0);

    model.setResultSet(rows);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), "guest");
    EXPECT_FALSE(model.index(1, 1).data().isValid()); // no such field
    EXPECT_EQ(model.index(1, 2).data().toString(), "12");
}

TEST(ResultSetTableModel, dates_and_times_show_in_the_display_formats_and_follow_their_changes)
{
    auto rows = std::make_shared<ResultSet>(QList<Field>{
        {"Started", {}, true, FieldType::DateTime, 0},
        {"Day", {}, true, FieldType::Date, 0},
        {"LastReqTime", {}, true, FieldType::Text, 0},
        {"Remark", {}, true, FieldType::Text, 0},
    });
    rows->beginRow();
    rows->setText(0, u"2026-12-15 16:06:25.000");
    rows->setText(1, u"2026-12-15");
    rows->setText(2, u"2026-12-15 16:06:25.000");
    rows->setText(3, u"2026-12-15 16:06:25.000");
    rows->endRow();
    ResultSetTableModel model;
    // The third value marks LastReqTime as text that holds a moment. Remark has the same text
    // without the mark and so keeps its .000.
    model.setColumns({{"Started", {}}, {"Day", {}}, {"LastReqTime", {}, true}, {"Remark", {}}});
    model.setResultSet(rows);
    EXPECT_EQ(model.index(0, 0).data().toString(), "2026-12-15 16:06:25");
    EXPECT_EQ(model.index(0, 1).data().toString(), "2026-12-15");
    EXPECT_EQ(model.index(0, 2).data().toString(), "2026-12-15 16:06:25") << "text that holds a moment";
    EXPECT_EQ(model.index(0, 3).data().toString(), "2026-12-15 16:06:25.000") << "any other text as it is";

    DisplayFormats &formats = DisplayFormats::instance();
    const DisplayFormats::Values before = formats.values();
    // The formats are a single shared instance, so the guard restores them however this test is
    // left.
    const auto restore = qScopeGuard([&] { formats.setValues(before); });
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&changed] { ++changed; });
    DisplayFormats::Values dotted = before;
    dotted.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    formats.setValues(dotted);
    // One signal covers the whole change of formats, not one for each cell.
    EXPECT_EQ(changed, 1);
    // Only the short date format was replaced, so the time part looks as before.
    EXPECT_EQ(model.index(0, 0).data().toString(), "15.12.2026 16:06:25");
}

// The table shares the rows with the query: closing or destroying the query first leaves them
// readable.
using QueryTable = QueryOnSqlite;

TEST_F(QueryTable, the_rows_outlive_the_query_that_read_them)
{
    ResultSetTableModel model;
    {
        Query query(&m_connection);
        query.setSql(QStringLiteral("SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3"));
        // Everything is fetched before the query closes, because closing ends the cursor and later
        // rows could no longer come.
        query.open().fetchAll();
        model.setResultSet(query.sharedResultSet());
        query.close();
        ASSERT_EQ(model.rowCount(), 3);
        EXPECT_EQ(model.index(2, 0).data().toString(), "3");
    }
    // The query has been destroyed at the end of the block, so the rows now live through the
    // model's share alone.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1, 0).data().toString(), "2");
}

} // namespace

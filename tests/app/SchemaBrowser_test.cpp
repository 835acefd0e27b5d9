/*
 * Drives the schema panel through the real main window over an SQLite file: listing tables,
 * expanding one to its columns, filtering, inserting a name into the editor, and running a SELECT
 * from the tree. Lists and columns arrive some time after the action that asks for them, so the
 * tests wait for the expected rows before they touch the tree. The last two tests look at the
 * reading itself: one cancels it between two blocks, the other checks that it leaves the user's
 * open result and transaction alone.
 */
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SchemaCommands.h"
#include "database/DMDatabase.h"
#include "platform/data/ConnectionParameters.h"
#include "platform/data/ResultSet.h"
#include "platform/data/SqliteBackend.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/SchemaBrowser.h"
#include "platform/widgets/SchemaTreeModel.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/MainWindowFixture.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTest>
#include <QTreeView>

namespace {

// The main window over an SQLite file that already holds a few tables and a view.
class SchemaPanel : public MainWindowOnSqlite
{
protected:
    void SetUp() override
    {
        MainWindowOnSqlite::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure is
        // checked here before the file is used.
        if (HasFatalFailure())
            return;
        // Each object serves a case: orders has a two-column key and a NOT NULL column, "order
        // lines" has a space and needs quotes, and open_orders is a view.
        Prepare({"CREATE TABLE orders (id INTEGER, line INTEGER, note TEXT NOT NULL, PRIMARY KEY (id, line))",
                 "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(30))",
                 "CREATE TABLE \"order lines\" (item TEXT)", "CREATE VIEW open_orders AS SELECT id, note FROM orders"});
    }

    [[nodiscard]] SchemaBrowser *Browser() const { return m_window->SchemaTree; }
    [[nodiscard]] QTreeView *Tree() const { return Browser()->treeView(); }
    [[nodiscard]] QAbstractItemModel *Shown() const { return Tree()->model(); }

    // The shown row of a top-level table or view; invalid when it is not shown.
    [[nodiscard]] QModelIndex Row(const QString &name) const
    {
        // Searches the model the view shows, so a table hidden by the filter is not found. Fetch
        // the index again after the filter or the list changes, because the row may have moved.
        for (int row = 0; row < Shown()->rowCount(); ++row) {
            const QModelIndex index = Shown()->index(row, 0);
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }

    [[nodiscard]] QStringList ShownNames(const QModelIndex &parent = {}) const
    {
        QStringList names;
        for (int row = 0; row < Shown()->rowCount(parent); ++row)
            names << Shown()->index(row, 0, parent).data().toString();
        return names;
    }
};

TEST_F(SchemaPanel, connecting_lists_the_tables_and_opening_one_shows_its_columns)
{
    EXPECT_EQ(m_window->DockPanelSchema->windowTitle(), "Schema");
    EXPECT_EQ(m_window->tabifiedDockWidgets(m_window->DockPanelHistory),
              QList<QDockWidget *>({m_window->DockPanelSchema}));
    Connect();
    // With the registry table that connecting made in the file.
    ASSERT_EVENTUALLY_EQ(ShownNames(),
                         QStringList({"customer", "open_orders", "order lines", "orders", "trvnta30_systab"}));

    const QModelIndex orders = Row("orders");
    // The row claims children before it is expanded; the columns themselves are waited for after
    // expand().
    EXPECT_TRUE(Shown()->hasChildren(orders));
    Tree()->expand(orders);
    ASSERT_EVENTUALLY_EQ(Shown()->rowCount(orders), 3);
    auto cell = [&](int row, int column) { return Shown()->index(row, column, orders).data().toString(); };
    EXPECT_EQ(ShownNames(orders), QStringList({"id", "line", "note"}));
    EXPECT_EQ(cell(0, SchemaTreeModel::TypeSection), "INTEGER");
    // The number is the column's place in PRIMARY KEY (id, line): id gets 1 and line gets 2.
    EXPECT_EQ(cell(0, SchemaTreeModel::KeySection), "PK 1");
    EXPECT_EQ(cell(1, SchemaTreeModel::KeySection), "PK 2");
    EXPECT_EQ(cell(2, SchemaTreeModel::NullSection), "not null");
    EXPECT_EQ(cell(2, SchemaTreeModel::KeySection), "");
    EXPECT_EQ(Shown()->index(Row("open_orders").row(), SchemaTreeModel::TypeSection).data().toString(), "view");

    // The filter: table names, and the columns that came.
    Browser()->filterEdit()->setText("CUST");
    // "CUST" finds customer, so letter case does not count.
    EXPECT_EQ(ShownNames(), QStringList({"customer"}));
    // No table name contains "not"; orders stays because of its column note. The view open_orders
    // has a note column too, but it was never expanded, so its columns are not there to match.
    Browser()->filterEdit()->setText("not");
    EXPECT_EQ(ShownNames(), QStringList({"orders"}));
    EXPECT_EQ(ShownNames(Row("orders")), QStringList({"note"}));
    EXPECT_TRUE(Tree()->isExpanded(Row("orders")));
    Browser()->filterEdit()->clear();
    // The four objects from SetUp and the registry table.
    EXPECT_EQ(ShownNames().size(), 5);

    m_window->Database().ActionDatabaseDisconnectExecute();
    EXPECT_EQ(Shown()->rowCount(), 0);
}

TEST_F(SchemaPanel, enter_inserts_the_name_at_the_cursor_quoted_only_when_needed)
{
    Connect();
    ASSERT_EVENTUALLY_EQ(Shown()->rowCount(), 5);
    m_window->MemoSQL->setPlainText("SELECT * FROM  WHERE 1 = 1");
    // "SELECT * FROM " is 14 characters long, so the cursor stands between the two spaces before
    // WHERE.
    m_window->MemoSQL->setCursorOffset(14);

    Tree()->setFocus();
    Tree()->setCurrentIndex(Row("order lines"));
    QTest::keyClick(Tree(), Qt::Key_Return);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "SELECT * FROM \"order lines\" WHERE 1 = 1");

    Tree()->setCurrentIndex(Row("customer"));
    QTest::keyClick(Tree(), Qt::Key_Return);
    // The second name lands directly behind the first: the insertion leaves the cursor after the
    // name and adds no space of its own.
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "SELECT * FROM \"order lines\"customer WHERE 1 = 1");
}

TEST_F(SchemaPanel, select_rows_runs_a_new_text_in_grid_mode)
{
    Connect();
    ASSERT_EVENTUALLY_EQ(Shown()->rowCount(), 5);
    // Switched off first, so that the check further down proves that the command turned grid mode
    // on.
    m_window->CheckBoxGridMode->setChecked(false);
    m_window->MemoSQL->setPlainText("draft");
    // Offset 5 is the end of "draft". The words inserted there are an edit of their own, so the
    // single Ctrl+Z below must bring back the text with them and not the bare "draft".
    m_window->MemoSQL->setCursorOffset(5);
    m_window->MemoSQL->insertPlainText(" never saved");
    Tree()->setCurrentIndex(Row("order lines"));
    ASSERT_TRUE(Browser()->SelectRows->isEnabled());
    Browser()->SelectRows->trigger();
    ASSERT_EVENTUALLY_EQ(m_window->MemoSQL->toPlainText(), QString("SELECT * FROM \"order lines\""));
    ASSERT_EVENTUALLY_EQ(Grid()->columnCount(), 1);
    EXPECT_TRUE(m_window->CheckBoxGridMode->isChecked());
    EXPECT_TRUE(m_window->MemoErrorMessages->toPlainText().startsWith("Execution time: "));

    // The text it replaced is one undo away.
    QTest::keyClick(m_window->MemoSQL, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "draft never saved");
}

// Cancels at the indicator once the worker has read the first block of the table list.
class CancelAfterFirstBlock : public WaitIndicator
{
public:
    // The cancel comes before the release. The other way round, the worker could wake and read the
    // next block before the cancel was in place.
    void show(const std::function<void()> &cancel) override
    {
        cancel();
        m_cancelled.release();
    }
    void hide() override {}
    void blockRead()
    {
        // The worker waits for the cancel; the read then stops before the next block.
        (void)m_cancelled.tryAcquire(1, 10000);
    }

private:
    // Keeps the permit if the indicator shows before the worker gets to blockRead, so either side
    // may come first. The wait ends after 10 seconds, so a missing indicator cannot hang the test.
    QSemaphore m_cancelled;
};

TEST_F(SchemaPanel, a_read_cancelled_half_way_leaves_an_empty_tree_and_a_usable_connection)
{
    {
        SqliteBackend backend;
        backend.open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/work.sqlite"}));
        // Two blocks' worth of tables, on top of those from SetUp, guarantee that something is
        // left to read after the first block.
        for (int i = 0; i < 2 * ResultSet::kBlockSize; ++i)
            backend.prepare(QStringLiteral("CREATE TABLE many%1 (x)").arg(i))->execute();
        backend.commit();
    }
    CancelAfterFirstBlock indicator;
    SchemaCommands *schema = m_window->Schema;
    schema->Indicator = &indicator;
    // No delay, so the indicator shows even for a read that would otherwise be over too soon.
    schema->Options.waitIndicatorDelayMs = 0;
    qsizetype blocks = 0;
    schema->TableRowsRead = [&](qsizetype) {
        ++blocks;
        indicator.blockRead();
    };
    Connect();
    ASSERT_EVENTUALLY(m_window->MemoErrorMessages->toPlainText().contains("Reading the list of tables was cancelled."));
    // One block and no more: the read stopped at the cancel. The rows of that block must not
    // appear in the tree either.
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(Shown()->rowCount(), 0);

    // Both hooks are taken out before the next read. With the indicator gone nothing would release
    // the semaphore, and a hook left in place would hold up each block for 10 seconds.
    schema->TableRowsRead = {};
    schema->Indicator = nullptr;
    Run("SELECT count(*) FROM orders");
    EXPECT_EQ(Grid()->model()->index(0, 0).data().toString(), "0");
    schema->Refresh();
    const QStringList names = ShownNames();
    EXPECT_TRUE(names.contains("orders") && names.contains(QStringLiteral("many%1").arg(2 * ResultSet::kBlockSize - 1)));
    // A lower bound, since the registry table comes on top of the four objects from SetUp and the
    // many tables.
    EXPECT_GE(names.size(), 4 + 2 * ResultSet::kBlockSize);
}

TEST_F(SchemaPanel, the_users_partly_fetched_result_and_transaction_survive_a_read)
{
    Connect();
    ASSERT_EVENTUALLY_EQ(Shown()->rowCount(), 5);
    // Not committed on purpose: the open transaction is one of the two things the schema read must
    // not disturb.
    Run("INSERT INTO customer (id, name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "SELECT i, 'c' || i FROM n");
    Run("SELECT id, name FROM customer ORDER BY id");
    DataGridModel *grid = Grid()->model();
    // If the grid already held all 3,000 rows, the rest of the test would prove nothing about a
    // partly fetched result.
    ASSERT_LT(grid->rowCount(), 3000);
    ASSERT_TRUE(grid->canFetchMore({}));

    m_window->Schema->Refresh();
    Tree()->expand(Row("customer"));
    ASSERT_EVENTUALLY_EQ(Shown()->rowCount(Row("customer")), 2);

    EXPECT_TRUE(m_window->Database().FDConnection1.inTransaction());
    EXPECT_TRUE(Grid()->loadAllRows("to test"));
    EXPECT_EQ(grid->rowCount(), 3000);
    // Rows count from 0, so row 2999 holds id 3000. Reaching it shows that the cursor went on
    // where it had stopped before the schema was read.
    EXPECT_EQ(grid->index(2999, 1).data().toString(), "c3000");
}

} // namespace

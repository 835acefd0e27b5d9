/*
 * Runs the registry of trvnta30_systab against a live SQLite connection and checks the table, the
 * grid model and the log after each step. EnsureSysTab is the entry point: it creates a missing
 * table, upgrades one without object_type, and opens the query behind DataSourceSysTab. Deletion
 * by type or by grid row then has to show in both the table and the reread grid. Some tests drive
 * a registry of their own, others go through the Connect command and look at the one the module
 * holds. Tests that need existing rows must create the table before EnsureSysTab runs.
 */
#include "database/maintenance/SysTabRegistry.h"
#include "platform/data/DataError.h"
#include "platform/widgets/ResultSetTableModel.h"
#include "tests/database/MaintenanceFixture.h"

#include <QSortFilterProxyModel>

namespace {

// Has object_type, so EnsureSysTab takes it as current and keeps its rows. It has no row_id, which
// forces a grid deletion to find its row by values. object_type may be null, so untyped rows are
// possible.
const QString kSqliteShape = "CREATE TABLE trvnta30_systab (last_modified TEXT DEFAULT (datetime('now')), "
                             "table_name CHAR NOT NULL, object_type INTEGER, object_name CHAR NOT NULL, "
                             "version CHAR NULL, remarks CHAR NULL)";

class SysTabRegistryTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        // The base set-up and the connection come first because the registry is built on
        // *m_module.
        MaintenanceTest::SetUp();
        OpenConnection();
        m_registry = std::make_unique<SysTabRegistry>(*m_module);
    }
    void TearDown() override
    {
        // The registry goes before the base tears down, since it was constructed over the module.
        m_registry.reset();
        MaintenanceTest::TearDown();
    }

    // The values of one column as the grid shows them, top to bottom.
    QStringList Shown(const QString &field)
    {
        const QAbstractItemModel *model = m_registry->DataSourceSysTab;
        // If no header matches, the column stays -1, for which Qt's models give an invalid index.
        // The result is then one empty string per row, so a misspelt field shows up as a mismatch
        // and not as a crash.
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == field)
                column = c;
        QStringList values;
        for (int r = 0; r < model->rowCount(); ++r)
            values << model->index(r, column).data().toString();
        return values;
    }

    std::unique_ptr<SysTabRegistry> m_registry;
};

TEST_F(SysTabRegistryTest, a_new_sqlite_registry_is_created_and_read_without_an_owner)
{
    LogCapture log;
    m_registry->EnsureSysTab();

    EXPECT_EQ(
        Rows("SELECT name FROM pragma_table_info('trvnta30_systab')"),
        (QStringList{"last_modified", "table_name", "object_type", "object_name", "version", "remarks"}));
    EXPECT_TRUE(log.contains("[message] CREATE TABLE \"trvnta30_systab\"\n(\n\"last_modified\" TEXT DEFAULT "
                             "(datetime('now')),"))
        << log.all().toStdString();
    // Creating the table also runs the trigger removal, just as the upgrade does.
    EXPECT_TRUE(log.contains("[enter] DropAllTriggers()"));
    EXPECT_TRUE(m_registry->IsQuerySysTabOpen());
    EXPECT_EQ(m_registry->QuerySysTab.sql(), "SELECT * FROM \"trvnta30_systab\"");
    EXPECT_EQ(m_registry->DataSourceSysTab->rowCount(), 0);
}

TEST_F(SysTabRegistryTest, the_connect_command_makes_sure_of_the_registry_and_commits_its_work)
{
    // The fixture has already opened the connection, so it is closed here to let Connect go
    // through the whole connect path again.
    m_module->FDConnection1.close();
    Connect();
    EXPECT_EQ(Rows("SELECT count(*) FROM pragma_table_info('trvnta30_systab')"), QStringList{"6"});
    EXPECT_FALSE(m_module->FDConnection1.inTransaction()) << "the user has no changes to commit";
    // This asks the registry reached through the module, not the fixture's m_registry, because the
    // Connect command works on that one.
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_TRUE(AlertTexts().isEmpty()) << AlertTexts().join('\n').toStdString();
}

// A name taken by something that is not a table: the creation is refused, the Connect command
// shows the data source's message as an alert, and the connection stays open.
TEST_F(SysTabRegistryTest, a_refused_creation_is_shown_as_an_alert_and_the_connection_stays)
{
    Exec("CREATE VIEW trvnta30_systab AS SELECT 1 AS x");
    // Ends the open transaction so that the view is still there after the close and reconnect.
    Exec("COMMIT");
    m_module->FDConnection1.close();
    Connect();
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_FALSE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_EQ(AlertTexts(), QStringList{"view \"trvnta30_systab\" already exists"});
}

TEST_F(SysTabRegistryTest, a_table_of_the_old_shape_is_emptied_upgraded_and_read_without_owner_from_then_on)
{
    // The old shape is recognised by its missing object_type. It does have row_id, yet the
    // upgraded table is still read without an ORDER BY.
    Exec("CREATE TABLE trvnta30_systab (row_id INTEGER, table_name CHAR NOT NULL, object_name CHAR NOT NULL, "
         "remarks CHAR NULL)");
    Exec("INSERT INTO trvnta30_systab VALUES (1, 'trvnta30_a', 'x', NULL), (2, 'trvnta30_b', 'y', 'r')");
    LogCapture log;

    m_registry->EnsureSysTab();

    EXPECT_TRUE(m_registry->IsQuerySysTabOpen());
    EXPECT_EQ(m_registry->QuerySysTab.sql(), "SELECT * FROM \"trvnta30_systab\"");
    EXPECT_EQ(m_registry->DataSourceSysTab->rowCount(), 0);
    EXPECT_TRUE(Rows("SELECT * FROM trvnta30_systab").isEmpty());
    // ALTER TABLE adds a column at the end, so the new one is the last listed.
    EXPECT_EQ(Rows("SELECT name FROM pragma_table_info('trvnta30_systab')").last(), "object_type");
    EXPECT_TRUE(log.contains("[message] ALTER TABLE \"trvnta30_systab\" ADD \"object_type\" INTEGER NULL"));
    EXPECT_TRUE(log.contains("[enter] DropAllTriggers()"));
    EXPECT_FALSE(log.contains("CREATE TABLE"));

    // A second capture starts empty, so it sees just the repeated call. With object_type now
    // present, neither the upgrade nor the trigger removal may run again.
    LogCapture again;
    m_registry->EnsureSysTab();
    EXPECT_FALSE(again.contains("ALTER TABLE"));
    EXPECT_FALSE(again.contains("DropAllTriggers"));
}

TEST_F(SysTabRegistryTest, deleting_rows_of_one_type_keeps_other_types_and_untyped_rows)
{
    {
        LogCapture log;
        m_registry->DeleteSysTabRows(1); // no table yet: logged only
        EXPECT_TRUE(log.contains("no such table: trvnta30_systab")) << log.all().toStdString();
    }
    Exec(kSqliteShape);
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES "
         "('t', 1, 'a'), ('t', 3, 'b'), ('t', NULL, 'c'), ('t', 1, 'd')");
    m_registry->EnsureSysTab();
    ASSERT_EQ(m_registry->DataSourceSysTab->rowCount(), 4);

    // Rows 'a' and 'd' have type 1 and go. 'b' has type 3, and 'c' has a null type, which an SQL
    // comparison with 1 never matches, so both stay.
    m_registry->DeleteSysTabRows(1);

    EXPECT_TRUE(m_registry->IsQuerySysTabOpen());
    EXPECT_EQ(Shown("object_name"), (QStringList{"b", "c"}));
}

TEST_F(SysTabRegistryTest, rows_are_shown_by_row_id_and_a_row_deleted_in_the_grid_is_read_again)
{
    Exec("CREATE TABLE trvnta30_systab (row_id INTEGER, table_name CHAR NOT NULL, object_type INTEGER, "
         "object_name CHAR NOT NULL)");
    // Inserted as 3, 1, 2 so that insertion order cannot pass for the order by row_id.
    Exec("INSERT INTO trvnta30_systab VALUES (3, 't', 1, 'c'), (1, 't', 1, 'a'), (2, 't', NULL, 'b')");
    m_registry->EnsureSysTab();
    EXPECT_EQ(Shown("row_id"), (QStringList{"1", "2", "3"}));

    // The argument is a position in the grid: 0 is the row with row_id 1, although it was inserted
    // second.
    m_registry->DeleteRow(0);
    EXPECT_EQ(Shown("row_id"), (QStringList{"2", "3"}));
    EXPECT_EQ(Rows("SELECT row_id FROM trvnta30_systab ORDER BY row_id"), (QStringList{"2", "3"}));
}

TEST_F(SysTabRegistryTest, without_row_id_a_row_deleted_in_the_grid_is_found_by_its_values)
{
    Exec(kSqliteShape);
    // Both rows share table_name and object_name and differ in object_type and version, which are
    // null in the first. Deleting that one works only if nulls are matched too, as a plain = in
    // SQL finds no null.
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name, version) VALUES "
         "('t', NULL, 'a', NULL), ('t', 1, 'a', 'v1')");
    m_registry->EnsureSysTab();

    m_registry->DeleteRow(0);
    EXPECT_EQ(Rows("SELECT object_name, version FROM trvnta30_systab"), QStringList{"a|v1"});
    EXPECT_EQ(Shown("version"), QStringList{"v1"});
}

TEST_F(SysTabRegistryTest, the_registry_closes_when_the_connection_is_about_to_close)
{
    Exec(kSqliteShape);
    Exec("INSERT INTO trvnta30_systab (table_name, object_name) VALUES ('t', 'a')");
    m_registry->EnsureSysTab();
    ASSERT_EQ(m_registry->DataSourceSysTab->rowCount(), 1);

    m_module->FDConnection1.rollback(); // nothing to ask about at the disconnect
    m_module->ActionDatabaseDisconnectExecute();
    EXPECT_FALSE(m_registry->IsQuerySysTabOpen());
    // The model must report no rows once the query is closed, not the one it showed before.
    EXPECT_EQ(m_registry->DataSourceSysTab->rowCount(), 0);
}

} // namespace

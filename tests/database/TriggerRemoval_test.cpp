#include "database/maintenance/SysTabRegistry.h"
#include "database/maintenance/TriggerRemoval.h"
#include "platform/Exception.h"
#include "tests/database/MaintenanceFixture.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// SQLite has no owners. The sibling product's "dba"."trvnta30_ticket_number" is reached by
// attaching a second file under the name dba to every connection that opens the fixture's
// database file, the moment it opens (an SQLite auto-extension runs on every open).
QByteArray g_mainFile;
QByteArray g_dbaFile;

int AttachOwnerDba(sqlite3 *db, char **error, const sqlite3_api_routines *)
{
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || std::strcmp(file, g_mainFile.constData()) != 0)
        return SQLITE_OK;
    return sqlite3_exec(db, ("ATTACH DATABASE '" + g_dbaFile + "' AS dba").constData(), nullptr, nullptr,
                        error);
}

// The sibling product's tables: trvnta30_a with two triggers, trvnta30_b without, trvnta30_z
// with one, a table of someone else's with a trigger; SQL Anywhere's catalogue views SYSTABLE and
// SYSTRIGGER over SQLite's; the registry table with rows of types 1, 3 and none.
class TriggerRemovalTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        const QString file = QFileInfo(home()).canonicalFilePath() + "/sibling.sqlite";
        FDConnectionSettings()->DatabaseFile = file;
        g_mainFile = QFile::encodeName(file);
        g_dbaFile = QFile::encodeName(home() + "/dba.sqlite");
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&AttachOwnerDba));
        OpenConnection();
        for (const char *sql :
             {"CREATE TABLE trvnta30_a (x)", "CREATE TABLE trvnta30_b (x)", "CREATE TABLE trvnta30_z (x)",
              "CREATE TABLE other (x)",
              "CREATE TRIGGER trg_a1 AFTER INSERT ON trvnta30_a BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_a2 AFTER UPDATE ON trvnta30_a BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_z AFTER INSERT ON trvnta30_z BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_o AFTER INSERT ON other BEGIN SELECT 1; END",
              "CREATE VIEW SYSTABLE AS SELECT rowid AS table_id, name AS table_name FROM sqlite_master "
              "WHERE type = 'table'",
              "CREATE VIEW SYSTRIGGER AS SELECT b.rowid AS table_id, t.name AS trigger_name "
              "FROM sqlite_master t JOIN sqlite_master b ON b.type = 'table' AND b.name = t.tbl_name "
              "WHERE t.type = 'trigger'",
              "CREATE TABLE trvnta30_systab (last_modified TEXT, table_name CHAR NOT NULL, "
              "object_type INTEGER, object_name CHAR NOT NULL, version CHAR NULL, remarks CHAR NULL)",
              "INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES "
              "('trvnta30_a', 1, 'info'), ('trvnta30_a', 3, 'trg_a1'), ('trvnta30_a', NULL, 'other')"})
            Exec(sql);
        m_registry = std::make_unique<SysTabRegistry>(*m_module);
    }
    void TearDown() override
    {
        m_registry.reset();
        MaintenanceTest::TearDown();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&AttachOwnerDba));
    }

    void ListTicketTables(const QString &values)
    {
        Exec("CREATE TABLE dba.trvnta30_ticket_number (table_name CHAR)");
        Exec("INSERT INTO dba.trvnta30_ticket_number VALUES " + values);
    }
    QStringList RegistryObjects()
    {
        return Rows("SELECT object_name FROM trvnta30_systab ORDER BY object_name");
    }

    std::unique_ptr<SysTabRegistry> m_registry;
};

TEST_F(TriggerRemovalTest, drops_the_triggers_of_the_listed_tables_and_their_registry_rows)
{
    ListTicketTables("('trvnta30_c')");
    Exec("CREATE TABLE trvnta30_c (x)");
    LogCapture log;
    DropAllTriggers(*m_module, *m_registry);

    // Only tables with triggers are listed, so trvnta30_b gets no alert; trvnta30_c is named by the
    // ticket-number table and gets one although it has none.
    EXPECT_EQ(AlertTextsBesidesRegistry(), (QStringList{"Dropping Triggers for the trvnta30_a Table",
                                         "Dropping Triggers for the trvnta30_z Table",
                                         "Dropping Triggers for the trvnta30_c Table"}));
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"trvnta30_a\".\"trg_a1\";\n"
                             "DROP TRIGGER \"trvnta30_a\".\"trg_a2\";"))
        << log.all().toStdString();
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"trvnta30_z\".\"trg_z\";"));
    EXPECT_FALSE(log.contains("\"other\""));
    EXPECT_EQ(log.all().count("[property] DropTriggers = "), 2); // trvnta30_c's script is empty
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
    // SQLite names a trigger without its table, so the SQL Anywhere form "table"."trigger" fails
    // here (inside the runner, logged); that the triggers go is shown against SQL Anywhere.
}

TEST_F(TriggerRemovalTest, without_the_listing_script_each_stage_ends_at_its_first_table)
{
    ListTicketTables("('trvnta30_c'), ('trvnta30_d')");
    QFile::remove(AppDataScripts() + "triggers_by_table_name.sql");
    EXPECT_THROW(DropTriggers(*m_module, "trvnta30_b"), Exception);
    LogCapture log;

    DropAllTriggers(*m_module, *m_registry);

    EXPECT_EQ(AlertTextsBesidesRegistry(), (QStringList{"Dropping Triggers for the trvnta30_b Table",
                                         "Dropping Triggers for the trvnta30_a Table",
                                         "Dropping Triggers for the trvnta30_c Table"}));
    EXPECT_EQ(log.all().count("Cannot read the script file"), 2);
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
}

TEST_F(TriggerRemovalTest, a_database_without_the_ticket_number_table_still_loses_its_trigger_rows)
{
    LogCapture log;
    DropAllTriggers(*m_module, *m_registry);
    EXPECT_TRUE(log.contains("no such table: dba.trvnta30_ticket_number")) << log.all().toStdString();
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
}

TEST_F(TriggerRemovalTest, names_are_quoted_and_empty_trigger_names_give_no_line)
{
    WriteFile(
        AppDataScripts() + "triggers_by_table_name.sql",
        "SELECT '!table_name' AS c1 UNION ALL SELECT '' UNION ALL SELECT NULL UNION ALL SELECT 'tr\"q'");
    LogCapture log;
    DropTriggers(*m_module, "odd\"name'");
    EXPECT_EQ(AlertTextsBesidesRegistry(), QStringList{"Dropping Triggers for the odd\"name' Table"});
    EXPECT_TRUE(log.contains("[property] DropTriggers() = SELECT 'odd\"name''' AS c1"));
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"odd\"\"name'\".\"odd\"\"name'\";\n"
                             "DROP TRIGGER \"odd\"\"name'\".\"tr\"\"q\";"))
        << log.all().toStdString();
}

} // namespace

/*
 * Checks how triggers are dropped from the product's tables in an SQLite file, and which alerts,
 * log lines and registry rows result. DropAllTriggers works in two stages, first over the tables
 * listed as having triggers, then over the names in trvnta30_ticket_number, and afterwards removes
 * the registry rows of type 3. DropTriggers handles one table: it shows an alert, runs the listing
 * script and builds one DROP TRIGGER line per name. A failure ends a stage but not the whole run,
 * while a direct call to DropTriggers lets the exception out.
 */
#include "database/maintenance/SysTabRegistry.h"
#include "database/maintenance/TriggerRemoval.h"
#include "platform/Exception.h"
#include "tests/database/MaintenanceFixture.h"

namespace {

// The sibling product's tables in an SQLite file: trvnta30_a with two triggers, trvnta30_b
// without, trvnta30_z with one, a table of someone else's with a trigger; the registry table with
// rows of types 1, 3 and none. SQLite lists them from its own catalogue and names no owner.
class TriggerRemovalTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        OpenConnection();
        // The order counts: a trigger needs its table to exist, and the rows need the registry
        // table.
        for (const char *sql :
             {"CREATE TABLE trvnta30_a (x)", "CREATE TABLE trvnta30_b (x)", "CREATE TABLE trvnta30_z (x)",
              "CREATE TABLE other (x)",
              "CREATE TRIGGER trg_a1 AFTER INSERT ON trvnta30_a BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_a2 AFTER UPDATE ON trvnta30_a BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_z AFTER INSERT ON trvnta30_z BEGIN SELECT 1; END",
              "CREATE TRIGGER trg_o AFTER INSERT ON other BEGIN SELECT 1; END",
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
    }

    // The values are spliced into the SQL as they stand, so the caller passes complete tuples such
    // as ('trvnta30_c').
    void ListTicketTables(const QString &values)
    {
        Exec("CREATE TABLE trvnta30_ticket_number (table_name CHAR)");
        Exec("INSERT INTO trvnta30_ticket_number VALUES " + values);
    }
    QStringList RegistryObjects()
    {
        return Rows("SELECT object_name FROM trvnta30_systab ORDER BY object_name");
    }
    // Reads all triggers of the database, so trg_o on the foreign table appears too and proves
    // that it was left alone.
    QStringList Triggers()
    {
        return Rows("SELECT name FROM sqlite_schema WHERE type = 'trigger' ORDER BY name");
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
    EXPECT_EQ(AlertTexts(), (QStringList{"Dropping Triggers for the trvnta30_a Table",
                                         "Dropping Triggers for the trvnta30_z Table",
                                         "Dropping Triggers for the trvnta30_c Table"}));
    // Both triggers of one table are joined into a single script, one statement per line.
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"trg_a1\";\n"
                             "DROP TRIGGER \"trg_a2\";"))
        << log.all().toStdString();
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"trg_z\";"));
    EXPECT_FALSE(log.contains("failed:")) << log.all().toStdString();
    EXPECT_EQ(log.all().count("[property] DropTriggers = "), 2); // trvnta30_c's script is empty
    EXPECT_EQ(Triggers(), QStringList{"trg_o"});
    // Of the three rows, only trg_a1 has type 3. The row of type 1 and the untyped one remain.
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
}

TEST_F(TriggerRemovalTest, without_the_listing_script_each_stage_ends_at_its_first_table)
{
    ListTicketTables("('trvnta30_c'), ('trvnta30_d')");
    QFile::remove(AppDataScripts() + "triggers_by_table_name.sql");
    // Called before the log capture, so its failure is not in the count below, but its alert for
    // trvnta30_b is still the first in the list.
    EXPECT_THROW(DropTriggers(*m_module, "trvnta30_b"), Exception);
    LogCapture log;

    DropAllTriggers(*m_module, *m_registry);

    // The first stage stops at trvnta30_a and never reaches trvnta30_z; the second stops at
    // trvnta30_c and never reaches trvnta30_d. The alert comes before the script is read, so the
    // failing table is still named.
    EXPECT_EQ(AlertTexts(), (QStringList{"Dropping Triggers for the trvnta30_b Table",
                                         "Dropping Triggers for the trvnta30_a Table",
                                         "Dropping Triggers for the trvnta30_c Table"}));
    // One failure for each stage.
    EXPECT_EQ(log.all().count("Cannot read the script file"), 2);
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
}

TEST_F(TriggerRemovalTest, a_database_without_the_ticket_number_table_still_loses_its_trigger_rows)
{
    LogCapture log;
    DropAllTriggers(*m_module, *m_registry);
    // The missing table fails the second stage alone: the triggers found by the first are gone,
    // and the registry rows are still removed.
    EXPECT_TRUE(log.contains("no such table: trvnta30_ticket_number")) << log.all().toStdString();
    EXPECT_EQ(Triggers(), QStringList{"trg_o"});
    EXPECT_EQ(RegistryObjects(), (QStringList{"info", "other"}));
}

TEST_F(TriggerRemovalTest, names_are_quoted_and_empty_trigger_names_give_no_line)
{
    // The replacement script yields four names: the table name itself, an empty one, a null and
    // tr"q. Only the first and last may become DROP lines.
    WriteFile(
        AppDataScripts() + "triggers_by_table_name.sql",
        "SELECT '!table_name' AS c1 UNION ALL SELECT '' UNION ALL SELECT NULL UNION ALL SELECT 'tr\"q'");
    LogCapture log;
    DropTriggers(*m_module, "odd\"name'");
    EXPECT_EQ(AlertTexts(), QStringList{"Dropping Triggers for the odd\"name' Table"});
    // Inside an SQL string the single quote is doubled, so odd"name' becomes 'odd"name''' with the
    // closing quote. The double quote needs no change there.
    EXPECT_TRUE(log.contains("[property] DropTriggers() = SELECT 'odd\"name''' AS c1"));
    // As identifiers the names have their double quotes doubled instead, and the single quote
    // stays as it is.
    EXPECT_TRUE(log.contains("[property] DropTriggers = DROP TRIGGER \"odd\"\"name'\";\n"
                             "DROP TRIGGER \"tr\"\"q\";"))
        << log.all().toStdString();
}

} // namespace

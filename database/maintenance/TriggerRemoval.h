#pragma once

#include <QString>

class SysTabRegistry;
class TDMDatabase;

// Drops every trigger of one table: shows "Dropping Triggers for the <table> Table", lists the
// trigger names with the installed query "triggers_by_table_name.sql" of AppDataScriptFolder()
// (macro table_name, result column "c1") and runs one "DROP TRIGGER "<table>"."<trigger>";" per
// name (on SQLite "DROP TRIGGER "<trigger>";") as a script, whose failing statements stay inside
// the runner.
// Throws what reading the script file and running the listing query throw.
void DropTriggers(TDMDatabase &module, const QString &tableName);

// Drops the triggers the sibling product installed on its tables, in three stages that fail on
// their own (each stage's first error is logged and ends only that stage):
//  1. every table with triggers whose name begins with "trvnta30" (the database's own catalogue);
//  2. every table named in "dba"."trvnta30_ticket_number" (on SQLite, without the owner);
//  3. the trigger rows (object type 3) of the registry table.
// Never raises.
void DropAllTriggers(TDMDatabase &module, SysTabRegistry &registry);

#pragma once

#include "platform/data/DatabaseKind.h"

#include <QString>

// The statements of the registry table and of trigger removal that differ by kind of database.
// SQL Anywhere's (also used for SQL Server and unknown kinds) name the owner "dba" and read the
// catalogue tables SYSTABLE and SYSTRIGGER; SQLite's read sqlite_schema and name no owner, which
// an SQLite file does not have.
class RegistryDialect
{
public:
    [[nodiscard]] static const RegistryDialect &For(DatabaseKind kind);

    // The statement of QuerySysTab before any upgrade of the table.
    [[nodiscard]] const QString &SelectSysTab() const { return m_selectSysTab; }
    // The tables whose name begins with "trvnta30" and that have at least one trigger, in the
    // column "c1", ordered by name.
    [[nodiscard]] const QString &TablesWithTriggers() const { return m_tablesWithTriggers; }
    // The tables named in the sibling product's ticket-number table, in the column "table_name".
    [[nodiscard]] const QString &TicketNumberTables() const { return m_ticketNumberTables; }
    // The statement that drops one trigger of a table, with its ";".
    [[nodiscard]] QString DropTrigger(const QString &table, const QString &trigger) const;

private:
    RegistryDialect(QString selectSysTab, QString tablesWithTriggers, QString ticketNumberTables,
                    bool triggerNamedInTable);

    QString m_selectSysTab;
    QString m_tablesWithTriggers;
    QString m_ticketNumberTables;
    // SQL Anywhere names a trigger within its table ("table"."trigger"); SQLite names it within
    // the schema, where "table"."trigger" would be read as a database named like the table.
    bool m_triggerNamedInTable;
};

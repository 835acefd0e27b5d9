/*
 * Supplies the registry and trigger statements as two fixed sets, one for SQLite and one for the
 * other kinds. Callers fetch the set for their connection with For() and then either run its ready
 * texts or let DropTrigger() build a statement, which escapes the names it puts between double
 * quotes.
 */
#include "database/maintenance/RegistryDialect.h"

#include "database/maintenance/SqlQuoting.h"

#include <utility>

RegistryDialect::RegistryDialect(QString selectSysTab, QString tablesWithTriggers, QString ticketNumberTables,
                                 bool triggerNamedInTable)
    : m_selectSysTab(std::move(selectSysTab))
    , m_tablesWithTriggers(std::move(tablesWithTriggers))
    , m_ticketNumberTables(std::move(ticketNumberTables))
    , m_triggerNamedInTable(triggerNamedInTable)
{
}

const RegistryDialect &RegistryDialect::For(DatabaseKind kind)
{
    // Both sets are built on the first call and live until the program ends, so a caller may keep
    // the returned reference.
    static const RegistryDialect anywhere(
        QStringLiteral("SELECT \n*\nFROM \"dba\".\"trvnta30_systab\""),
        QStringLiteral(
            "SELECT DISTINCT (SELECT \"table_name\" FROM \"SYSTABLE\" WHERE \"table_id\" = "
            "\"SYSTRIGGER\".\"table_id\") \"c1\" FROM \"SYSTRIGGER\" WHERE \"c1\" LIKE 'trvnta30%' "
            "ORDER BY \"c1\""),
        QStringLiteral("SELECT \"table_name\" FROM \"dba\".\"trvnta30_ticket_number\""), true);
    static const RegistryDialect sqlite(
        QStringLiteral("SELECT * FROM \"trvnta30_systab\""),
        QStringLiteral(
            "SELECT DISTINCT \"tbl_name\" AS \"c1\" FROM \"sqlite_schema\" WHERE \"type\" = 'trigger' "
            "AND \"tbl_name\" LIKE 'trvnta30%' ORDER BY \"c1\""),
        QStringLiteral("SELECT \"table_name\" FROM \"trvnta30_ticket_number\""), false);
    return kind == DatabaseKind::SQLite ? sqlite : anywhere;
}

QString RegistryDialect::DropTrigger(const QString &table, const QString &trigger) const
{
    // Table Orders with trigger t1 gives DROP TRIGGER "Orders"."t1"; here and DROP TRIGGER "t1";
    // below, where the table name goes unused.
    if (m_triggerNamedInTable)
        return QStringLiteral("DROP TRIGGER \"%1\".\"%2\";")
            .arg(SqlIdentifierText(table), SqlIdentifierText(trigger));
    return QStringLiteral("DROP TRIGGER \"%1\";").arg(SqlIdentifierText(trigger));
}

/*
 * Finds triggers by query and drops them table by table. DropAllTriggers() takes table names from
 * two statements of the RegistryDialect and passes each to DropTriggers(), which lists that
 * table's triggers and runs one DROP for each as a script; at the end the registry's own trigger
 * rows are deleted. DropTriggers() lets errors of reading and listing out, and DropAllTriggers()
 * logs them.
 */
#include "database/maintenance/TriggerRemoval.h"

#include "database/DMDatabase.h"
#include "database/maintenance/MaintenanceAlert.h"
#include "database/maintenance/OwnWorkCommit.h"
#include "database/maintenance/RegistryDialect.h"
#include "database/maintenance/ScriptFolders.h"
#include "database/maintenance/ScriptStatement.h"
#include "database/maintenance/SqlQuoting.h"
#include "database/maintenance/SysTabRegistry.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/data/ScriptRunner.h"
#include "platform/log/Logger.h"

#include <QStringList>

namespace {

const int kTriggerObjectType = 3;

// Throws instead of returning -1, because without the column there are no names to work on. It is
// called before the rows are looped over, so a wrong column is noticed even in an empty result.
int ColumnNamed(const ResultSet &rows, const QString &name)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.fields().at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DataError(QStringLiteral("Field '%1' not found").arg(name));
}

// Calls DropTriggers for the text of the column of every row the statement returns, in order.
// The rows are all fetched first: dropping a trigger changes the catalogue the rows come from.
void DropTriggersOfTablesListedBy(TDMDatabase &module, Query &query, const QString &sql,
                                  const QString &column)
{
    query.setSql(sql);
    ResultSet &rows = query.open();
    rows.fetchAll();
    const int index = ColumnNamed(rows, column);
    for (qsizetype row = 0; row < rows.rowCount(); ++row)
        DropTriggers(module, rows.text(row, index));
}

} // namespace

void DropTriggers(TDMDatabase &module, const QString &tableName)
{
    MethodLog log(QStringLiteral("DropTriggers()"));
    ShowMaintenanceAlert(QStringLiteral("Dropping Triggers for the ") + tableName + QStringLiteral(" Table"));

    ScriptStatement triggers(module.FDConnection1, QStringLiteral("DropTriggers()"));
    triggers.Load(AppDataScriptFolder(module) + QStringLiteral("triggers_by_table_name.sql"));
    // The name is escaped as literal text for the listing query, while DropTrigger() below escapes
    // it as an identifier; tableName itself therefore has to stay unescaped.
    triggers.SetMacro(QStringLiteral("table_name"), SqlLiteralText(tableName));
    // An empty script file leaves no listing query to open.
    if (triggers.Prepare().isEmpty())
        return;

    QStringList script;
    {
        ResultSet &rows = triggers.Statement().open();
        rows.fetchAll();
        const int c1 = ColumnNamed(rows, QStringLiteral("c1"));
        const RegistryDialect &dialect = RegistryDialect::For(module.Kind());
        for (qsizetype row = 0; row < rows.rowCount(); ++row) {
            const QString trigger = rows.text(row, c1);
            // A null or empty name would give DROP TRIGGER "".
            if (!trigger.isEmpty())
                script << dialect.DropTrigger(tableName, trigger);
        }
        // The names are copied into script by now, so the listing can be closed before the drops
        // change the catalogue.
        triggers.Statement().close();
    }
    if (!script.isEmpty())
        Log().property(QStringLiteral("DropTriggers"), script.join(QLatin1Char('\n')));

    ScriptRunner runner(module.FDConnection1);
    runner.run(script.join(QLatin1Char('\n')));
    for (const ScriptRunner::Failure &failure : runner.failures())
        Log().note(QStringLiteral("DropTriggers: %1 failed: %2").arg(failure.statement, failure.message));
}

void DropAllTriggers(TDMDatabase &module, SysTabRegistry &registry)
{
    MethodLog log(QStringLiteral("DropAllTriggers()"));
    // One OwnWorkCommit spans the three stages; its commit() is reached even when stages failed,
    // as their errors are caught below.
    OwnWorkCommit work(module.FDConnection1);
    Query query(&module.FDConnection1);
    const RegistryDialect &dialect = RegistryDialect::For(module.Kind());
    try {
        DropTriggersOfTablesListedBy(module, query, dialect.TablesWithTriggers(), QStringLiteral("c1"));
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("DropAllTriggers: trvnta30 tables"), e);
    }
    try {
        DropTriggersOfTablesListedBy(module, query, dialect.TicketNumberTables(),
                                     QStringLiteral("table_name"));
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("DropAllTriggers: trvnta30_ticket_number tables"), e);
    }
    // Needs no try of its own, since DeleteSysTabRows() logs its exceptions. It runs whether or
    // not the two stages above succeeded.
    registry.DeleteSysTabRows(kTriggerObjectType);
    // The listing of the last stage may still be open; it is closed before the commit.
    query.close();
    try {
        work.commit();
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

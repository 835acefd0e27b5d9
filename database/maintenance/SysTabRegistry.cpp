/*
 * Keeps the registry table usable and shows it in a grid: creates or upgrades it after connecting,
 * deletes rows and rereads them. Rows pass from QuerySysTab into SysTabRows and, sorted, out
 * through DataSourceSysTab, so a grid row number must be mapped back before it is used on the
 * result. Changes run on separate Query objects, and QuerySysTab is reopened afterwards to show
 * them. Creating and upgrading both call DropAllTriggers(), which calls back into
 * DeleteSysTabRows() of the same object.
 */
#include "database/maintenance/SysTabRegistry.h"

#include "database/DMDatabase.h"
#include "database/maintenance/OwnWorkCommit.h"
#include "database/maintenance/RegistryDialect.h"
#include "database/maintenance/SqlQuoting.h"
#include "database/maintenance/TriggerRemoval.h"
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"
#include "platform/widgets/ResultSetTableModel.h"

#include <QAction>
#include <QSortFilterProxyModel>

namespace {

const QString kRowId = QStringLiteral("row_id");
const QString kObjectType = QStringLiteral("object_type");

// Finds a column by name, ignoring letter case. The answer -1 is an expected case: callers use it
// to tell the shapes of the table apart.
int FieldIndex(const ResultSet &rows, const QString &name)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.fields().at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// The rows of the registry in the order of their row_id, as the grid shows them; in the order read
// when the table has no row_id (SQLite's).
class RowIdOrder final : public QSortFilterProxyModel
{
public:
    RowIdOrder(ResultSetTableModel *rows, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_rows(rows)
    {
        setSourceModel(rows);
        // Switches sorting on; the column given does not matter, because lessThan() looks only at
        // row_id.
        sort(0);
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        // Looked up anew in each comparison, since reopening the query gives SysTabRows another
        // result set and closing it leaves none.
        const ResultSet *rows = m_rows->resultSet();
        const int rowId = rows ? FieldIndex(*rows, kRowId) : -1;
        if (rowId < 0)
            return left.row() < right.row();
        return rows->integer(left.row(), rowId) < rows->integer(right.row(), rowId);
    }

private:
    ResultSetTableModel *m_rows;
};

} // namespace

const QString SysTabRegistry::TableName = QStringLiteral("trvnta30_systab");

SysTabRegistry::SysTabRegistry(TDMDatabase &module, QObject *parent)
    : QObject(parent)
    , QuerySysTab(&module.FDConnection1)
    , m_module(module)
{
    setObjectName(QStringLiteral("SysTabRegistry"));
    // Only a starting text; EnsureSysTab() sets the one for the connection's kind.
    QuerySysTab.setSql(RegistryDialect::For(DatabaseKind::SQLAnywhere).SelectSysTab());
    SysTabRows = new ResultSetTableModel(this);
    DataSourceSysTab = new RowIdOrder(SysTabRows, this);
    DataSourceSysTab->setObjectName(QStringLiteral("DataSourceSysTab"));
    connect(&module, &TDMDatabase::Disconnecting, this, &SysTabRegistry::CloseQuerySysTab);
}

SysTabRegistry::~SysTabRegistry()
{
    // SysTabRows is a child object and is deleted only in the QObject destructor, after this body,
    // so it can still let go of the result here before QuerySysTab is destroyed.
    CloseQuerySysTab();
}

QStringList SysTabRegistry::CreationStatementLines(DatabaseKind kind)
{
    // The last line of each column list has no comma, because the closing bracket follows it
    // directly.
    QStringList lines{QStringLiteral("CREATE TABLE \"trvnta30_systab\""), QStringLiteral("(")};
    switch (kind) {
    case DatabaseKind::SQLAnywhere:
        lines << QStringLiteral("\"row_id\" INTEGER DEFAULT AUTOINCREMENT,")
              << QStringLiteral("\"last_modified\" TIMESTAMP DEFAULT TIMESTAMP,")
              << QStringLiteral("\"table_name\" CHAR(128) NOT NULL,")
              << QStringLiteral("\"object_type\" INTEGER NULL,")
              << QStringLiteral("\"object_name\" CHAR(128) NOT NULL,")
              << QStringLiteral("\"version\" CHAR(32) NULL,")
              << QStringLiteral("\"remarks\" LONG VARCHAR NULL,")
              << QStringLiteral("PRIMARY KEY(\"row_id\")");
        break;
    case DatabaseKind::MSSQL:
        lines << QStringLiteral("\"row_id\" INTEGER IDENTITY(1,1),")
              << QStringLiteral("\"last_modified\" TIMESTAMP DEFAULT TIMESTAMP,")
              << QStringLiteral("\"table_name\" CHAR(128) NOT NULL,")
              << QStringLiteral("\"object_type\" INTEGER NULL,")
              << QStringLiteral("\"object_name\" CHAR(128) NOT NULL,")
              << QStringLiteral("\"version\" CHAR(32) NULL,")
              << QStringLiteral("\"remarks\" LONG VARCHAR NULL");
        break;
    case DatabaseKind::SQLite:
        // SQLite takes an expression as a default only in parentheses; without them the whole
        // statement is refused.
        lines << QStringLiteral("\"last_modified\" TEXT DEFAULT (datetime('now')),")
              << QStringLiteral("\"table_name\" CHAR NOT NULL,") << QStringLiteral("\"object_type\" INTEGER,")
              << QStringLiteral("\"object_name\" CHAR NOT NULL,") << QStringLiteral("\"version\" CHAR NULL,")
              << QStringLiteral("\"remarks\" CHAR NULL");
        break;
    case DatabaseKind::Other:
    case DatabaseKind::None:
        break;
    }
    lines << QStringLiteral(")");
    return lines;
}

void SysTabRegistry::EnsureSysTab()
{
    MethodLog log(QStringLiteral("EnsureSysTab()"));
    // The registry has no shape for another ODBC source: some servers would keep a table without
    // columns in the user's database, and the next connect would fail on it.
    if (m_module.Kind() == DatabaseKind::Other) {
        Log().message(QStringLiteral("No registry table for another ODBC data source"));
        return;
    }
    // m_upgraded is never cleared, so the text set by UpgradeSysTab() survives later calls.
    if (!m_upgraded)
        QuerySysTab.setSql(RegistryDialect::For(m_module.Kind()).SelectSysTab());
    if (!m_module.TableExists(TableName)) {
        OwnWorkCommit work(m_module.FDConnection1);
        CreateSysTab();
        work.commit();
    }
    OpenQuerySysTab();
    // The columns of the opened result decide, not its rows, so an empty table of the older shape
    // is upgraded as well.
    if (FieldIndex(*QuerySysTab.resultSet(), kObjectType) < 0) {
        OwnWorkCommit work(m_module.FDConnection1);
        UpgradeSysTab();
        work.commit();
    }
}

void SysTabRegistry::CreateSysTab()
{
    // Happens before the statement is sent, so the backup command stays disabled even when the
    // server refuses the statement.
    if (m_module.Kind() == DatabaseKind::None)
        m_module.ActionDatabaseBackup->setEnabled(false);
    Execute(CreationStatementLines(m_module.Kind()).join(QLatin1Char('\n')));
    // This ends up in DeleteSysTabRows(), which deletes from the table and opens QuerySysTab, so
    // the table has to exist by now.
    DropAllTriggers(m_module, *this);
}

void SysTabRegistry::UpgradeSysTab()
{
    // A table of an older shape: its rows cannot say what they are, so they go.
    const ResultSet &rows = *QuerySysTab.resultSet();
    // DeleteQueryRow() works on a Query of its own, so rows stays valid and its numbering does not
    // shift while the loop deletes.
    for (qsizetype row = 0; row < rows.rowCount(); ++row)
        DeleteQueryRow(rows, row);
    // Must follow the loop, because rows belongs to QuerySysTab; and the open result is released
    // before the table is altered.
    CloseQuerySysTab();
    Execute(QStringLiteral("ALTER TABLE \"trvnta30_systab\" ADD \"object_type\" INTEGER NULL"));
    QuerySysTab.setSql(QStringLiteral("SELECT * FROM \"trvnta30_systab\""));
    m_upgraded = true;
    OpenQuerySysTab();
    // DeleteSysTabRows(), called from there, filters on "object_type", so this can only come after
    // the column was added.
    DropAllTriggers(m_module, *this);
}

void SysTabRegistry::Execute(const QString &sql)
{
    Query query(&m_module.FDConnection1);
    query.setSql(sql);
    // Logged before execution, so that a refused statement can be found in the log.
    Log().message(query.preparedSql());
    query.execute();
}

void SysTabRegistry::DeleteSysTabRows(int objectType)
{
    MethodLog log(QStringLiteral("DeleteSysTabRows()"));
    try {
        OwnWorkCommit work(m_module.FDConnection1);
        // Releases the rows being shown before the table under them changes.
        CloseQuerySysTab();
        Query query(&m_module.FDConnection1);
        query.setSql(QStringLiteral("DELETE FROM \"trvnta30_systab\" WHERE \"object_type\" = :object_type"));
        query.setParam(QStringLiteral("object_type"), objectType, FieldType::Integer);
        query.execute();
        work.commit();
        // Comes after commit(), so a failing reopen cannot keep the deletion from being committed.
        OpenQuerySysTab();
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

void SysTabRegistry::OpenQuerySysTab()
{
    // Empties SysTabRows first: if opening or fetching throws, the grid shows no rows instead of
    // outdated ones.
    CloseQuerySysTab();
    QuerySysTab.open().fetchAll();
    SysTabRows->setResultSet(QuerySysTab.sharedResultSet());
    // Makes the proxy sort the new rows instead of relying on its mapping of the old ones.
    DataSourceSysTab->invalidate();
}

void SysTabRegistry::CloseQuerySysTab()
{
    // The model lets go of the result before the query closes it.
    SysTabRows->setResultSet(nullptr);
    QuerySysTab.close();
}

void SysTabRegistry::DeleteRow(int row)
{
    const ResultSet *rows = QuerySysTab.resultSet();
    const QModelIndex shown = DataSourceSysTab->index(row, 0);
    // A closed query or a row outside the grid is ignored without an error.
    if (!rows || !shown.isValid())
        return;
    OwnWorkCommit work(m_module.FDConnection1);
    // The grid is sorted, the result is not: with row_id 7, 3, 5 as read, grid row 0 is result row
    // 1.
    DeleteQueryRow(*rows, DataSourceSysTab->mapToSource(shown).row());
    work.commit();
    // Reopening replaces the result that rows points to, so rows must not be used after this.
    QuerySysTabAfterPost();
}

void SysTabRegistry::QuerySysTabAfterPost()
{
    MethodLog log(QStringLiteral("DMDatabase::QuerySysTabAfterPost()"));
    OpenQuerySysTab();
}

void SysTabRegistry::DeleteQueryRow(const ResultSet &rows, qsizetype row)
{
    Query query(&m_module.FDConnection1);
    const int rowId = FieldIndex(rows, kRowId);
    // A row whose row_id is null cannot be found by "=", so it takes the other branch too.
    if (rowId >= 0 && !rows.isNull(row, rowId)) {
        query.setSql(QStringLiteral("DELETE FROM \"trvnta30_systab\" WHERE \"row_id\" = :row_id"));
        query.setParam(QStringLiteral("row_id"), rows.integer(row, rowId), FieldType::Integer);
    } else {
        // Builds one condition per column. Nulls need IS NULL, because "= NULL" matches nothing in
        // SQL. Columns a, b, c with the values 1, null, 2 give "a" = :v0 AND "b" IS NULL AND "c" =
        // :v2. Rows that agree in every column are deleted together.
        QStringList conditions;
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QString column =
                QLatin1Char('"') + SqlIdentifierText(rows.fields().at(c).name) + QLatin1Char('"');
            conditions << column + (rows.isNull(row, c) ? QStringLiteral(" IS NULL")
                                                        : QStringLiteral(" = :v%1").arg(c));
        }
        query.setSql(QStringLiteral("DELETE FROM \"trvnta30_systab\" WHERE ") +
                     conditions.join(QStringLiteral(" AND ")));
        // Must skip the same nulls as the loop above, since those columns have no parameter in the
        // text. Parameters keep the column number, so gaps such as v0, v2 are normal.
        for (int c = 0; c < rows.columnCount(); ++c)
            if (!rows.isNull(row, c))
                query.setParam(QStringLiteral("v%1").arg(c), rows.value(row, c), rows.fields().at(c).type);
    }
    query.execute();
}

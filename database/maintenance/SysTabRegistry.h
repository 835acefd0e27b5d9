#pragma once

#include "platform/data/DatabaseKind.h"
#include "platform/data/Query.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QSortFilterProxyModel;
class ResultSet;
class ResultSetTableModel;
class TDMDatabase;

// The registry table "trvnta30_systab" of every connected database: one row per schema object of
// the sibling product's tables (table, object type and name, version, remarks). The registry makes
// sure the table exists in its current shape at connect, keeps it open in QuerySysTab for the
// settings frame's grid (through DataSourceSysTab), deletes rows by object type, and refreshes
// after a row deleted through the grid. It never inserts rows.
//
// QuerySysTab closes by itself when the module's connection is about to close.
class SysTabRegistry : public QObject
{
    Q_OBJECT
public:
    explicit SysTabRegistry(TDMDatabase &module, QObject *parent = nullptr);
    ~SysTabRegistry() override;

    static const QString TableName;

    // The creation statement for a database kind, one line each. "other" and unknown kinds get
    // no column lines (the server refuses the statement; "other" never sends it).
    [[nodiscard]] static QStringList CreationStatementLines(DatabaseKind kind);

    // Right after the connection opened: nothing for another ODBC source (kind "other"), which
    // gets no registry; otherwise creates the table when TableExists() says it is missing
    // (and drops the sibling product's triggers), opens QuerySysTab, and upgrades a table without
    // "object_type" (all its rows deleted, the column added, QuerySysTab reading it without the
    // owner prefix from then on; the triggers dropped again). Throws DataError: a refused
    // creation, upgrade or open leaves QuerySysTab closed and the connection open.
    void EnsureSysTab();

    // Deletes the rows of one object type; rows with a null type stay. QuerySysTab is closed
    // meanwhile and reopened. Never raises: errors are logged, and QuerySysTab may stay closed.
    void DeleteSysTabRows(int objectType);

    // Opens QuerySysTab with all its rows; throws DataError.
    void OpenQuerySysTab();
    void CloseQuerySysTab();
    [[nodiscard]] bool IsQuerySysTabOpen() const { return QuerySysTab.isActive(); }

    // Deletes the row shown at row of DataSourceSysTab in the database, then refreshes
    // (QuerySysTabAfterPost). Throws DataError.
    void DeleteRow(int row);
    // After a change posted through QuerySysTab: reads the table again.
    void QuerySysTabAfterPost();

    // "SELECT " / "*" / "FROM "dba"."trvnta30_systab"" (on SQLite, which has no owners, without
    // "dba"), set by EnsureSysTab for the connection's kind until an upgrade replaces it for good.
    Query QuerySysTab;
    // The rows of QuerySysTab; the frame chooses its columns here.
    ResultSetTableModel *SysTabRows = nullptr;
    // What the grid shows: SysTabRows kept ordered by row_id (as read when there is none).
    QSortFilterProxyModel *DataSourceSysTab = nullptr;

private:
    void CreateSysTab();
    void UpgradeSysTab();
    // Deletes the table row holding the values of row of QuerySysTab's result: by row_id when the
    // table has one, else by all its values.
    void DeleteQueryRow(const ResultSet &rows, qsizetype row);
    void Execute(const QString &sql);

    TDMDatabase &m_module;
    bool m_upgraded = false;
};

/*
 * Runs the connection listing procedure and holds its rows in memory for a grid. Open fills the
 * query, Rows shares the result and Close drops it, while Columns describes the grid without
 * needing an open query.
 */
#include "Setting/frames/ActiveConnectionsQuery.h"

#include "platform/Exception.h"
#include "platform/data/Connection.h"
#include "platform/data/ResultSet.h"

void TActiveConnectionsQuery::Open(Connection &connection)
{
    // The procedure only reads. Said so, it leaves nothing to end: a rollback of "its own"
    // transaction would close the user's open result on the same connection.
    m_query.setConnection(&connection);
    m_query.setSql(QStringLiteral("CALL sa_conn_info()"));
    m_query.setReadOnly(true);
    m_query.setReadsOnly(true);
    try {
        // Fetching everything at once is what frees the rows from the connection; a failure while
        // fetching is handled like one while opening.
        m_query.open().fetchAll();
    } catch (const Exception &) {
        // Closed before the same exception goes on, so Rows does not offer a half-read result.
        m_query.close();
        throw;
    }
}

void TActiveConnectionsQuery::Close()
{
    m_query.close();
}

std::shared_ptr<const ResultSet> TActiveConnectionsQuery::Rows() const
{
    // Shared ownership: a holder of the pointer keeps its rows alive after Close.
    return m_query.sharedResultSet();
}

QList<ResultSetTableModel::Column> TActiveConnectionsQuery::Columns()
{
    // Each entry starts with the procedure's field name, which must stay as the server spells it;
    // the second item is the caption, given where it differs from the field name.
    return {
        {QStringLiteral("Userid"), QStringLiteral("User")},
        {QStringLiteral("CommLink"), {}},
        {QStringLiteral("NodeAddr"), QStringLiteral("IP Address")},
        {QStringLiteral("Port"), {}},
        {QStringLiteral("Number"), QStringLiteral("Connection ID")},
        {QStringLiteral("LastReqTime"), {}, true},
        {QStringLiteral("ProcessTime"), {}},
        {QStringLiteral("ReqType"), {}},
        {QStringLiteral("LastIdle"), {}},
        {QStringLiteral("CurrTaskSw"), {}},
        {QStringLiteral("BlockedOn"), {}},
        {QStringLiteral("LockName"), {}},
        {QStringLiteral("UncmtOps"), {}},
        {QStringLiteral("Name"), {}},
        {QStringLiteral("DBNumber"), {}},
    };
}

#include "Setting/ActiveConnectionsQuery.h"

#include "platform/Exception.h"
#include "platform/data/Connection.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"

void TActiveConnectionsQuery::Open(Connection &connection)
{
    // The data-access layer takes any CALL for a change, so on a manual-commit connection the
    // procedure would leave a transaction behind that the user never started, and the next
    // disconnect would ask about uncommitted changes. The procedure only reads: a transaction it
    // started is rolled back; one the user had open is left alone.
    const bool wasInTransaction = connection.inTransaction();
    auto endOwnTransaction = [&] {
        if (!wasInTransaction && connection.inTransaction())
            connection.rollback();
    };
    m_query.setConnection(&connection);
    m_query.setSql(QStringLiteral("CALL sa_conn_info()"));
    m_query.setReadOnly(true);
    try {
        m_query.open().fetchAll();
    } catch (const Exception &) {
        m_query.close();
        try {
            endOwnTransaction();
        } catch (const Exception &e) {
            Log().exception(e); // the procedure's own error is the one the caller gets
        }
        throw;
    }
    endOwnTransaction();
}

void TActiveConnectionsQuery::Close()
{
    m_query.close();
}

const ResultSet *TActiveConnectionsQuery::Rows() const
{
    return m_query.resultSet();
}

QList<ResultSetTableModel::Column> TActiveConnectionsQuery::Columns()
{
    return {
        {QStringLiteral("Userid"), QStringLiteral("User")},
        {QStringLiteral("CommLink"), {}},
        {QStringLiteral("NodeAddr"), QStringLiteral("IP Address")},
        {QStringLiteral("Port"), {}},
        {QStringLiteral("Number"), QStringLiteral("Connection ID")},
        {QStringLiteral("LastReqTime"), {}},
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

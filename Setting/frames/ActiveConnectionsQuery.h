#pragma once

#include "platform/data/Query.h"
#include "platform/widgets/ResultSetTableModel.h"

#include <QList>

#include <memory>

class Connection;
class ResultSet;

// The server's list of its connections ("CALL sa_conn_info()"), read whole when opened so that
// nothing of it refers to the connection afterwards.
class TActiveConnectionsQuery
{
public:
    // Closes any earlier result, then runs the procedure on the open connection and reads all its
    // rows. Leaves the connection's transaction state as it found it. Throws DataError (a data
    // source without the procedure among them); the query is closed then.
    void Open(Connection &connection);
    void Close();
    // The rows of the last successful Open, shared; nullptr while closed.
    [[nodiscard]] std::shared_ptr<const ResultSet> Rows() const;

    // The grid's columns: the procedure's fields with the captions they are shown under.
    [[nodiscard]] static QList<ResultSetTableModel::Column> Columns();

private:
    Query m_query;
};

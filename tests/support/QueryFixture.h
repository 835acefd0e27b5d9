#pragma once

#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

// A query on an SQLite file of the test's own (grid.sqlite), for the tests of what shows a result:
// the grid model and view, the results frame and its layouts and export.
class QueryOnSqlite : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        Connect();
    }

    // Opens m_connection: the SQLite file. A fixture for another data source overrides it.
    virtual void Connect()
    {
        m_connection.setDriverId(QStringLiteral("SQLite"));
        m_connection.params().add(QStringLiteral("Database"), home() + QStringLiteral("/grid.sqlite"));
        m_connection.open();
    }

    // Opens the query on the text; the result is shared as a grid shares it.
    std::shared_ptr<ResultSet> Open(const QString &sql)
    {
        m_query.setSql(sql);
        m_query.open();
        return m_query.sharedResultSet();
    }

    Connection m_connection;
    Query m_query{&m_connection};
};

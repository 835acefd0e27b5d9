#pragma once

#include "grid/FrameQGrid.h"
#include "platform/data/Connection.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridView.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>

// A results frame (TFrameQGrid or a subclass) over a query on an SQLite file of the test's own.
template<class Frame = TFrameQGrid>
class GridOnSqlite : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        Connect();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_frame.SetDataSource(&m_query);
        m_frame.resize(700, 400);
    }

    // Opens m_connection: the SQLite file. A fixture for another data source overrides it.
    virtual void Connect()
    {
        m_connection.setDriverId(QStringLiteral("SQLite"));
        m_connection.params().add(QStringLiteral("Database"), home() + QStringLiteral("/grid.sqlite"));
        m_connection.open();
    }

    // Opens the query without touching the grid.
    ResultSet &Open(const QString &sql)
    {
        m_query.setSql(sql);
        return m_query.open();
    }

    // The owner's sequence for a new result: clear, open, build.
    ResultSet &Run(const QString &sql)
    {
        m_frame.Clear();
        ResultSet &rows = Open(sql);
        m_frame.BuildColumns();
        return rows;
    }

    void SetGridMode(bool on)
    {
        m_frame.GridGridMode->setChecked(on);
        m_frame.GridGridModeExecute();
    }

    [[nodiscard]] DataGridView *Grid() const { return m_frame.cxGridFrameQGrid; }

    Connection m_connection;
    Query m_query{&m_connection};
    Frame m_frame;
};

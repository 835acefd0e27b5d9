#pragma once

#include "grid/FrameQGrid.h"
#include "platform/widgets/DataGridView.h"
#include "tests/support/QueryFixture.h"

#include <QAction>

// A results frame (TFrameQGrid or a subclass) over a query on an SQLite file of the test's own.
template<class Frame = TFrameQGrid>
class GridOnSqlite : public QueryOnSqlite
{
protected:
    void SetUp() override
    {
        QueryOnSqlite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_frame.SetDataSource(&m_query);
        m_frame.resize(700, 400);
    }

    // The owner's sequence for a new result: clear, open, build.
    ResultSet &Run(const QString &sql)
    {
        m_frame.Clear();
        ResultSet &rows = *Open(sql);
        m_frame.BuildColumns();
        return rows;
    }

    void SetGridMode(bool on)
    {
        m_frame.GridGridMode->setChecked(on);
        m_frame.GridGridModeExecute();
    }

    [[nodiscard]] DataGridView *Grid() const { return m_frame.cxGridFrameQGrid; }

    Frame m_frame;
};

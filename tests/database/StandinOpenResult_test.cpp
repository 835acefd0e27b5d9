#include "Setting/frames/ActiveConnectionsQuery.h"
#include "tests/database/StandinFixture.h"

namespace {

// The system's own statements run on the user's connection while the user's result is still open
// and only partly fetched (grid mode): they must neither end the user's transaction nor close that
// result. Opening Connect... once rolled back "its own" transaction after the Info view's
// procedure, which closed the user's cursor: scrolling on failed with "Function sequence error".
TEST_F(StandinTest, the_info_views_procedure_leaves_the_users_open_result_and_transaction_alone)
{
    Connect();
    Exec(QStringLiteral("CREATE TABLE big (n INTEGER)"));
    Exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                        "INSERT INTO big SELECT x FROM c"));

    for (const bool pendingChange : {false, true}) {
        if (pendingChange)
            ExecuteSql(m_module->FDConnection1, QStringLiteral("INSERT INTO big VALUES (3001)"));
        Query user(&m_module->FDConnection1);
        user.setSql(QStringLiteral("SELECT n FROM big ORDER BY n"));
        ResultSet &rows = user.open();
        ASSERT_LT(rows.rowCount(), 3000) << "the result is fetched in blocks";

        TActiveConnectionsQuery info;
        info.Open(m_module->FDConnection1);
        ASSERT_NE(info.Rows(), nullptr);
        EXPECT_GE(info.Rows()->rowCount(), 1);
        info.Close();

        EXPECT_NO_THROW(rows.fetchAll());
        EXPECT_EQ(rows.rowCount(), pendingChange ? 3001 : 3000);
        EXPECT_EQ(m_module->FDConnection1.inTransaction(), pendingChange);
    }
    m_module->FDConnection1.rollback();
}

} // namespace

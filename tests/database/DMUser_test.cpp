/*
 * Tests how the user module reads users, permissions, tables and triggers from a SQL Anywhere
 * catalogue, and how the DBA and resource flags are worked out from it. SetUp connects to SQLite,
 * points the SQL folder at the installed SQL Anywhere statements and fills an attached "SYS"
 * schema for them to read. The tests then go from the single queries to FindUserAuthority, which
 * works on an opened QueryUserPerm, and on to CheckUserAuthority, which does the whole job from
 * the database module and logs its failures.
 */
#include "Setting/FDConnectionSettings.h"
#include "database/DMDatabase.h"
#include "database/DMUser.h"
#include "platform/data/DataError.h"
#include "platform/data/ResultSet.h"
#include "system/DMSystem.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/SqlRows.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

namespace {

// A SQLite database with an attached schema "SYS" that holds the catalogue tables the module's
// installed statements read, as SQL Anywhere names them.
class DatabaseUsers : public ModuleOnSqlite
{
protected:
    void SetUp() override
    {
        ModuleOnSqlite::SetUp();
        Connect();
        // Where the installation data puts the SQL Anywhere files.
        FDConnectionSettings()->SetSQLFolderName(SystemModule()->GetAppDataFolder() + "/ASA");
        // The attached database lives in memory and ends with the connection, so a test that
        // reconnects would lose the catalogue.
        Execute(R"(ATTACH ':memory:' AS "SYS")");
        // Users 0 and 2 are groups, 1 has DBA authority, 3 has resource authority and 4 has both
        // flags in lower case. The script has no BEGIN, so its closing COMMIT relies on a
        // transaction that the connection has already opened; SQLite reports an error for a COMMIT
        // without one.
        Execute(R"(
CREATE TABLE "SYS"."SYSUSERPERM" (user_id INTEGER, user_name TEXT, password BLOB, resourceauth TEXT,
    dbaauth TEXT, scheduleauth TEXT, user_group TEXT, publishauth TEXT, remotedbaauth TEXT, remarks TEXT);
INSERT INTO "SYS"."SYSUSERPERM" VALUES
    (0, 'SYS', NULL, 'N', 'Y', 'N', 'Y', 'N', 'N', NULL),
    (1, 'dba', x'00', 'N', 'Y', 'N', 'N', 'N', 'N', 'the administrator'),
    (2, 'PUBLIC', NULL, 'N', 'N', 'N', 'Y', 'N', 'N', NULL),
    (3, 'guest', x'01', 'Y', 'N', 'N', 'N', 'N', 'N', NULL),
    (4, 'lower', x'02', 'y', 'y', 'N', 'N', 'N', 'N', NULL);
CREATE TABLE "SYS"."SYSUSERPERMS" AS SELECT * FROM "SYS"."SYSUSERPERM";
CREATE TABLE "SYS"."SYSUSERLIST" AS
    SELECT user_id, user_name AS name, resourceauth, dbaauth, scheduleauth, user_group FROM "SYS"."SYSUSERPERM";
CREATE TABLE "SYS"."SYSTABLE" (table_id INTEGER, creator INTEGER, table_name TEXT);
INSERT INTO "SYS"."SYSTABLE" VALUES (1, 0, 'SYSTABLE'), (2, 1, 'trvnta30_systab'), (3, 3, 'notes');
CREATE TABLE "SYS"."SYSTRIGGER" (trigger_id INTEGER, table_id INTEGER, trigger_name TEXT);
INSERT INTO "SYS"."SYSTRIGGER" VALUES (1, 2, 'tr_systab');
COMMIT)");
    }
    void Execute(const QString &sql) { ExecuteSql(m_module->FDConnection1, sql); }
    // Keeps the row order, so one comparison checks both the content and the sorting.
    static QStringList Column(const ResultSet &rows, int column)
    {
        QStringList values;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            values << rows.text(r, column);
        return values;
    }
    static int Errors(const LogCapture &log)
    {
        int n = 0;
        for (const QString &line : log.lines())
            n += line.startsWith("[exception]") ? 1 : 0;
        return n;
    }

};

TEST_F(DatabaseUsers, the_installed_statements_read_the_catalogue)
{
    TDMUser user(m_module->FDConnection1);
    for (Query *query :
         {&user.QueryUser, &user.QueryUserPerm, &user.QuerySystemTable, &user.QuerySystemTrigger}) {
        EXPECT_TRUE(query->isReadOnly());
        // The query's name in the message tells which of the four failed.
        EXPECT_NO_THROW(user.Open(*query)) << query->name().toStdString();
    }
    const ResultSet &users = *user.QueryUser.resultSet();
    EXPECT_EQ(Column(users, 0), (QStringList{"dba", "guest", "lower"})); // no groups
    EXPECT_EQ(users.columnCount(), 5);

    const ResultSet &perms = *user.QueryUserPerm.resultSet();
    // Capitals sort before small letters, and the ids play no part: by id, SYS would come first.
    EXPECT_EQ(Column(perms, 1), (QStringList{"PUBLIC", "SYS", "dba", "guest", "lower"}));
    QStringList labels;
    for (const Field &f : perms.fields())
        labels << f.displayLabel;
    // Eight labels for a table of ten columns: the schedule and publish authorities are not among
    // the fields.
    EXPECT_EQ(labels, (QStringList{"User ID", "User Name", "Password", "Resource Authority", "DBA Authority",
                                   "Remote DBA Authority", "Group", "Remarks"}));

    EXPECT_EQ(Column(*user.QuerySystemTable.resultSet(), 2),
              QStringList{"trvnta30_systab"}); // dba's tables only
    // The trigger belongs to table 2, which dba owns.
    EXPECT_EQ(Column(*user.QuerySystemTrigger.resultSet(), 2), QStringList{"tr_systab"});
}

TEST_F(DatabaseUsers, authority_comes_from_the_users_permission_row)
{
    const struct
    {
        QString userName;
        bool dba;
        bool resource;
    } cases[] = {
        {"DBA", true, false}, // the catalogue holds "dba"
        {"guest", false, true},
        {"lower", false, false}, // 'y' is not 'Y'
    };
    TDMUser user(m_module->FDConnection1);
    // FindUserAuthority looks for the user in these rows, so the query must be open before the
    // loop.
    user.Open(user.QueryUserPerm);
    for (const auto &c : cases) {
        // Both flags start as the opposite of what is expected, so a call that leaves one
        // untouched fails.
        bool dba = !c.dba;
        bool resource = !c.resource;
        user.FindUserAuthority(c.userName, dba, resource);
        EXPECT_EQ(dba, c.dba) << c.userName.toStdString();
        EXPECT_EQ(resource, c.resource) << c.userName.toStdString();
    }

    // The flags start different from each other, so clearing both or setting both would be
    // noticed.
    bool dba = true;
    bool resource = false;
    user.FindUserAuthority("nobody", dba, resource); // no row: the flags stay
    EXPECT_TRUE(dba);
    EXPECT_FALSE(resource);
}

TEST_F(DatabaseUsers, the_check_starts_from_no_authority_and_logs_each_failure)
{
    const struct
    {
        QString sqlFolder;
        int errors;
    } cases[] = {
        {SystemModule()->GetAppDataFolder() + "/ASA", 0}, // SQLite names no user, so no row is found
        {home() + "/empty", 1},                           // no "DMUser" files: QueryUserPerm cannot open
    };
    for (const auto &c : cases) {
        FDConnectionSettings()->SetSQLFolderName(c.sqlFolder);
        // FindUserAuthority leaves the flags alone when there is no row, as in the first case, so
        // false can only come from CheckUserAuthority clearing them beforehand.
        bool dba = true;
        bool resource = true;
        // Made anew for each case, so the errors of one are not counted in the next.
        LogCapture log;
        CheckUserAuthority(*m_module, dba, resource);
        EXPECT_FALSE(dba) << c.sqlFolder.toStdString();
        EXPECT_FALSE(resource);
        EXPECT_EQ(Errors(log), c.errors) << log.all().toStdString();
        // The exit line must be logged even when the query could not be opened.
        EXPECT_TRUE(log.lines().contains("[exit] CheckUserAuthority()"));
    }
    EXPECT_TRUE(m_module->IsConnected());
}

} // namespace

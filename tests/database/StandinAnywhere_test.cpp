#include "Setting/FDConnectionSettings.h"
#include "database/DataSourceDescription.h"
#include "database/maintenance/SysTabRegistry.h"
#include "system/SystemError.h"
#include "tests/database/MaintenanceFixture.h"
#include "tests/database/StandinFixture.h"

#include <cerrno>

#include <QAction>
#include <QMessageBox>
#include <QSortFilterProxyModel>

// The database module on a personal SQL Anywhere database of the stand-in: creating the database
// at connect, the registry table, the sibling product's triggers and the user's authority.
namespace {

class StandinAnywhereTest : public StandinTest
{
protected:
    // Closes and connects again with the Connect command (no questions: nothing is pending).
    void Reconnect()
    {
        m_module->FDConnection1.close();
        Connect();
    }
    [[nodiscard]] QStringList RegistryColumns() const
    {
        // Taken from the model's headers, so this tells what the open registry view shows, not
        // what the table in the database holds.
        const QAbstractItemModel *model = m_module->SysTab().DataSourceSysTab;
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
            names << model->headerData(c, Qt::Horizontal).toString();
        return names;
    }
    [[nodiscard]] int RegistryRowsShown() const { return m_module->SysTab().DataSourceSysTab->rowCount(); }

    // Tables of the sibling product: trvnta30_a with two triggers, trvnta30_b without, "orders" with
    // one trigger named in trvnta30_ticket_number, and "kept" whose trigger nobody names.
    void CreateSiblingTables()
    {
        Exec("CREATE TABLE trvnta30_a (x INTEGER)");
        Exec("CREATE TRIGGER trvnta30_a_ins AFTER INSERT ON trvnta30_a BEGIN SELECT 1; END");
        Exec("CREATE TRIGGER trvnta30_a_del AFTER DELETE ON trvnta30_a BEGIN SELECT 1; END");
        Exec("CREATE TABLE trvnta30_b (x INTEGER)");
        Exec("CREATE TABLE orders (x INTEGER)");
        Exec("CREATE TRIGGER orders_audit AFTER INSERT ON orders BEGIN SELECT 1; END");
        Exec("CREATE TABLE kept (x INTEGER)");
        Exec("CREATE TRIGGER kept_audit AFTER INSERT ON kept BEGIN SELECT 1; END");
        // This table's own name has the prefix too, but it has no triggers. Its single row is what
        // brings orders in, whose name lacks the prefix.
        Exec("CREATE TABLE \"dba\".\"trvnta30_ticket_number\" (table_name CHAR(128))");
        Exec("INSERT INTO trvnta30_ticket_number VALUES ('orders')");
    }
    // Sorted by name so that the tests can compare whole lists.
    QStringList Triggers() { return Rows("SELECT trigger_name FROM SYS.SYSTRIGGER ORDER BY trigger_name"); }

    // The lines one method logged itself, between its entry and exit and outside the methods it
    // called.
    static QStringList LinesOf(const LogCapture &log, const QString &method)
    {
        // Depth 0 is outside the method, 1 is the method itself and anything higher is a method it
        // called. For the lines enter M, a, enter N, b, exit N, c, exit M the result for M is a
        // and c. This relies on each entry line having its exit line. After the last exit the
        // depth is 0 again, so a later call of the same method adds its lines as well.
        QStringList own;
        int depth = 0;
        for (const QString &line : log.lines()) {
            if (depth == 0) {
                if (line.contains("[enter] " + method))
                    depth = 1;
            } else if (line.contains("[enter] ")) {
                ++depth;
            } else if (line.contains("[exit] ")) {
                --depth;
            } else if (depth == 1) {
                own << line;
            }
        }
        return own;
    }
    // Applied to the result of LinesOf(), this counts the exceptions logged by one method and
    // leaves out those of the methods it called.
    static qsizetype Exceptions(const QStringList &lines)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [](const QString &line) { return line.contains("[exception]"); });
    }
};

struct CreationCase
{
    const char *odbcDriver;
    const char *engine;
    const char *password; // the one the new database's DBA gets
};

class DatabaseCreationAtConnect : public StandinAnywhereTest,
                                  public ::testing::WithParamInterface<CreationCase>
{
};

// A missing file is created by the driver's engine in the documents data folder, under the
// driver's name; the settings follow it and the connect that follows reaches it.
TEST_P(DatabaseCreationAtConnect, creates_the_file_with_the_engine_of_the_driver_and_connects_to_it)
{
    const QString driver = QString::fromUtf8(GetParam().odbcDriver);
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->ODBCDriver = driver;
    // This folder does not exist and must not come into being. Only the name "new" is used.
    settings->DatabaseFile = home() + "/elsewhere/new";
    // The user and the password are set to something else on purpose, because a successful
    // creation replaces both with those of the new database's DBA.
    settings->User_Name = "somebody";
    settings->Password.clear();
    LogCapture log;

    Connect();

    // The given /elsewhere/new turns into new.db in a folder named after the driver: the folder
    // part is dropped and the extension added.
    const QString file = DocumentsFolder() + "/" + driver + "/new.db";
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(home() + "/elsewhere"));
    EXPECT_EQ(settings->DatabaseFile, file);
    EXPECT_EQ(settings->User_Name, "dba");
    EXPECT_EQ(settings->Password, QString::fromUtf8(GetParam().password));
    {
        // A newly constructed settings object does not share the values changed in memory, so it
        // shows that they were saved too.
        TVlFDConnectionSettings stored; // what the settings store holds
        EXPECT_EQ(stored.DatabaseFile, file);
        EXPECT_EQ(stored.User_Name, "dba");
        EXPECT_EQ(stored.Password, QString::fromUtf8(GetParam().password));
    }
    // This is the whole list of alerts, so no failed attempt was reported before the connect
    // succeeded.
    EXPECT_EQ(AlertTexts(), QStringList{"Connected to " + file}) << AlertTexts().join(" | ").toStdString();
    EXPECT_EQ(m_module->GetCurrentUser(), "dba");
    EXPECT_FALSE(m_module->IsNetworkServer());
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_TRUE(
        log.contains("[message] " + QString::fromUtf8(GetParam().engine) + " -ga -ti 0 -n CreateDatabase"))
        << log.all().toStdString();
}

// Both the engine program and the DBA's password depend on the driver, so the two rows differ in
// every field.
INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseCreationAtConnect,
                         ::testing::Values(CreationCase{"SQL Anywhere 12", "dbeng12", "trvn30"},
                                           CreationCase{"Adaptive Server Anywhere 9.0", "dbeng9", "sql"}));

TEST_F(StandinAnywhereTest, an_unknown_odbc_driver_name_is_reported_and_creates_nothing)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->ODBCDriver = "SQL Anywhere 13";
    settings->DatabaseFile = home() + "/new";
    AnswerBoxes({QMessageBox::Ok});
    m_module->ActionDatabaseConnectExecute();
    // The unknown driver is reported in a message box, while the failed connect that follows shows
    // up separately as an alert.
    EXPECT_EQ(TakeBoxTexts(), QStringList{"Unknow ODBC driver: SQL Anywhere 13"});
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_EQ(AlertTexts().size(), 1) << "the failed connect itself";
    EXPECT_EQ(settings->DatabaseFile, home() + "/new");
    // The file, user and password settings are replaced only when a creation goes through, so all
    // three still have their earlier values here.
    EXPECT_EQ(settings->User_Name, "dba");
    EXPECT_EQ(settings->Password, "sql");
    EXPECT_FALSE(QFileInfo::exists(home() + "/new"));
    EXPECT_FALSE(QFileInfo::exists(DocumentsFolder() + "/SQL Anywhere 13"));
    EXPECT_TRUE(ChildEngines().isEmpty());
}

// The engine program found on PATH cannot be executed: the system's error text, no engine, no
// file, and the connect fails on the missing file.
TEST_F(StandinAnywhereTest, an_engine_that_cannot_start_is_reported_and_the_connect_fails)
{
    const QString bin = home() + "/bin";
    WriteFile(bin + "/dbeng12", "#!/nonexistent/interpreter\n");
    QFile::setPermissions(bin + "/dbeng12", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The guard lives until the test ends, so the broken program is the one found during the whole
    // connect.
    EnvironmentVariable path("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    FDConnectionSettings()->DatabaseFile = home() + "/new.db";
    AnswerBoxes({QMessageBox::Ok});
    m_module->ActionDatabaseConnectExecute();
    EXPECT_EQ(TakeBoxTexts(), QStringList{SystemErrorText(ENOENT)});
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_EQ(AlertTexts().size(), 1) << "the failed connect itself";
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, home() + "/new.db");
    EXPECT_FALSE(QFileInfo::exists(home() + "/new.db"));
    // The file must be missing in both places: where the settings point and in the driver's
    // folder, where a creation would have put it.
    EXPECT_FALSE(QFileInfo::exists(DocumentsFolder() + "/SQL Anywhere 12/new.db"));
    EXPECT_TRUE(ChildEngines().isEmpty());
}

// A file that is not a database is neither created over nor changed by a failed connect.
TEST_F(StandinAnywhereTest, a_file_that_is_not_a_database_is_left_as_it_was)
{
    WriteFile(DatabaseFile(), "notes, not a database\n");
    // Taken before the connect, so that any byte written to the file by the attempt would show.
    const QByteArray before = Digest(DatabaseFile());
    m_module->ActionDatabaseConnectExecute();
    EXPECT_FALSE(m_module->IsConnected());
    ASSERT_EQ(AlertTexts().size(), 1);
    EXPECT_EQ(Digest(DatabaseFile()), before);
    // The folder still holds nothing but the file, so the attempt left no additional file beside
    // it either.
    EXPECT_EQ(QDir(QFileInfo(DatabaseFile()).absolutePath()).entryList(QDir::Files), QStringList{"t.db"});
    EXPECT_TRUE(ChildEngines().isEmpty());
}

TEST_F(StandinAnywhereTest, the_first_connect_creates_the_registry_and_shows_it_empty)
{
    // The file exists before the connect, so no creation engine comes into play and only the
    // registry is new.
    CreateDatabaseFile(DatabaseFile());
    LogCapture log;
    Connect();

    // Built from the registry's own lines instead of a copy, so the test follows when the table
    // definition changes.
    const QString creation =
        SysTabRegistry::CreationStatementLines(DatabaseKind::SQLAnywhere).join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains("[message] " + creation)) << log.all().toStdString();
    // The name is asked for in capitals although the statements below write it in small letters,
    // so the lookup must not depend on letter case.
    EXPECT_TRUE(m_module->TableExists("TRVNTA30_SYSTAB"));
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    EXPECT_EQ(RegistryRowsShown(), 0);
    EXPECT_EQ(RegistryColumns(), (QStringList{"row_id", "last_modified", "table_name", "object_type",
                                              "object_name", "version", "remarks"}));
    EXPECT_EQ(AlertTexts(), QStringList{"Connected to " + DatabaseFile()})
        << AlertTexts().join(" | ").toStdString();
    EXPECT_FALSE(m_module->FDConnection1.inTransaction()) << "the user has no changes to commit";
    EXPECT_TRUE(m_module->ActionDatabaseBackup->isEnabled());

    // The next connect finds the table and shows its rows, numbered and stamped by the database.
    Exec("INSERT INTO \"dba\".\"trvnta30_systab\" (table_name, object_type, object_name) VALUES ('t', 1, "
         "'x')");
    LogCapture again;
    Reconnect();
    // Creating the table and dropping the sibling's triggers belong to the first connect. Once the
    // registry is there in its current shape, neither is repeated.
    EXPECT_FALSE(again.contains("CREATE TABLE"));
    EXPECT_FALSE(again.contains("DropAllTriggers"));
    ASSERT_EQ(RegistryRowsShown(), 1);
    // The insert gave only three of the columns. The leading 1 is the row number assigned by the
    // database, and the final 1 says that last_modified was filled in.
    EXPECT_EQ(Rows("SELECT row_id, table_name, object_type, object_name, last_modified IS NOT NULL "
                   "FROM trvnta30_systab"),
              QStringList{"1|t|1|x|1"});
}

TEST_F(StandinAnywhereTest, is_described_by_database_engine_and_user_with_the_password_masked)
{
    CreateDatabaseFile(DatabaseFile());
    Connect();
    const DataSourceDescription description = DataSourceDescription::Of(*m_module);
    // For the file t.db the database and the engine are both called t, which is why the name
    // appears twice.
    EXPECT_EQ(description.Text(), "SQL Anywhere: t on t as dba");
    EXPECT_TRUE(description.Details().contains("DatabaseFile=" + DatabaseFile()))
        << description.Details().toStdString();
    EXPECT_TRUE(description.Details().contains("Password=***"));
    EXPECT_FALSE(description.Details().contains("Password=sql"));
}

TEST_F(StandinAnywhereTest, a_registry_of_the_old_shape_is_emptied_upgraded_and_its_triggers_dropped)
{
    CreateDatabaseFile(DatabaseFile());
    // Opens without the registry work. The full Connect would create a current registry, and the
    // old one could not be set up any more.
    OpenConnection();
    // The old shape lacks object_type, and that is the column the upgrade is expected to add.
    Exec("CREATE TABLE \"trvnta30_systab\" (\"row_id\" INTEGER DEFAULT AUTOINCREMENT, "
         "\"table_name\" CHAR(128) NOT NULL, \"object_name\" CHAR(128) NOT NULL, PRIMARY KEY(\"row_id\"))");
    Exec("INSERT INTO trvnta30_systab (table_name, object_name) VALUES ('trvnta30_a', 'x')");
    // Both rows name the same table, yet the alerts further down mention trvnta30_a only once.
    Exec("INSERT INTO trvnta30_systab (table_name, object_name) VALUES ('trvnta30_a', 'y')");
    CreateSiblingTables();
    m_module->FDConnection1.close();
    // Alerts pile up during a test, so the count is noted here and the comparison starts behind
    // it.
    const qsizetype before = AlertTexts().size();
    LogCapture log;

    Connect();

    EXPECT_TRUE(log.contains("[message] ALTER TABLE \"trvnta30_systab\" ADD \"object_type\" INTEGER NULL"));
    EXPECT_FALSE(log.contains("CREATE TABLE"));
    EXPECT_EQ(m_module->SysTab().QuerySysTab.sql(), "SELECT * FROM \"trvnta30_systab\"");
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
    // The view and the table are checked separately: no rows are shown, and the count below proves
    // that none are left in the database.
    EXPECT_EQ(RegistryRowsShown(), 0);
    EXPECT_TRUE(RegistryColumns().contains("object_type"));
    EXPECT_EQ(Rows("SELECT count(*) FROM trvnta30_systab"), QStringList{"0"});
    EXPECT_EQ(Triggers(), QStringList{"kept_audit"});
    // The order matters too: the connection is announced first, then come the tables with the
    // sibling's prefix and after them the one named in trvnta30_ticket_number.
    EXPECT_EQ(AlertTexts().mid(before),
              (QStringList{"Connected to " + DatabaseFile(), "Dropping Triggers for the trvnta30_a Table",
                           "Dropping Triggers for the orders Table"}))
        << AlertTexts().join(" | ").toStdString();
    EXPECT_FALSE(m_module->FDConnection1.inTransaction());

    LogCapture again;
    Reconnect();
    // After one upgrade the table has its new column, so the next connect must leave its
    // definition alone.
    EXPECT_FALSE(again.contains("ALTER TABLE"));
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
}

TEST_F(StandinAnywhereTest, the_first_connect_drops_the_triggers_of_the_sibling_tables_only)
{
    CreateDatabaseFile(DatabaseFile());
    OpenConnection();
    CreateSiblingTables();
    m_module->FDConnection1.close();
    const qsizetype before = AlertTexts().size();
    LogCapture log;

    Connect();

    // kept has a trigger but neither the prefix nor a row in trvnta30_ticket_number, so its
    // trigger is the one that survives.
    EXPECT_EQ(Triggers(), QStringList{"kept_audit"});
    EXPECT_EQ(AlertTexts().mid(before),
              (QStringList{"Connected to " + DatabaseFile(), "Dropping Triggers for the trvnta30_a Table",
                           "Dropping Triggers for the orders Table"}))
        << "trvnta30_b has no triggers, so it is not listed: " << AlertTexts().join(" | ").toStdString();
    // The two statements are sent as one text. Either order is accepted because the order in which
    // the triggers are listed does not matter.
    EXPECT_TRUE(log.contains("DROP TRIGGER \"trvnta30_a\".\"trvnta30_a_del\";\nDROP TRIGGER "
                             "\"trvnta30_a\".\"trvnta30_a_ins\";") ||
                log.contains("DROP TRIGGER \"trvnta30_a\".\"trvnta30_a_ins\";\nDROP TRIGGER "
                             "\"trvnta30_a\".\"trvnta30_a_del\";"))
        << log.all().toStdString();
    EXPECT_FALSE(log.contains("DropTriggers: DROP")) << "no DROP TRIGGER failed";

    // The Drop Triggers button later: the registry's trigger rows go, the others stay.
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES ('orders', 3, "
         "'orders_audit')");
    // A second row for the same table with another object_type. It must stay, which shows that
    // rows are chosen by type and not by table.
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES ('orders', 1, 'info')");
    // Gives the second round a trigger to drop. The one named in the registry row above is already
    // gone, so that row has to go without a matching trigger.
    Exec("CREATE TRIGGER trvnta30_a_ins AFTER INSERT ON trvnta30_a BEGIN SELECT 1; END");
    m_module->DropAllTriggers();
    EXPECT_EQ(Triggers(), QStringList{"kept_audit"});
    EXPECT_EQ(Rows("SELECT object_type, object_name FROM trvnta30_systab"), QStringList{"1|info"});
    // The view shows the remaining row without a reconnect, so DropAllTriggers() also refreshes
    // it.
    EXPECT_EQ(RegistryRowsShown(), 1);
    EXPECT_FALSE(m_module->FDConnection1.inTransaction());
}

TEST_F(StandinAnywhereTest, without_the_trigger_listing_script_each_stage_ends_and_the_registry_rows_still_go)
{
    CreateDatabaseFile(DatabaseFile());
    // Connecting before the sibling tables exist leaves their triggers for the explicit call
    // below. In the other order this connect would drop them while the script is still there.
    Connect();
    CreateSiblingTables();
    Exec("INSERT INTO trvnta30_systab (table_name, object_type, object_name) VALUES ('orders', 3, "
         "'orders_audit')");
    // If the script could not be removed, the triggers would be dropped as usual and the checks
    // below would mean nothing, so the test stops here.
    ASSERT_TRUE(QFile::remove(AppDataFolder() + "/ASA/System/triggers_by_table_name.sql"));
    LogCapture log;

    m_module->DropAllTriggers();

    // The first alert belongs to the connect and is skipped. A table is announced before its
    // triggers are listed, so both alerts appear although both listings fail.
    EXPECT_EQ(AlertTexts().mid(1), (QStringList{"Dropping Triggers for the trvnta30_a Table",
                                                "Dropping Triggers for the orders Table"}))
        << AlertTexts().join(" | ").toStdString();
    EXPECT_TRUE(log.contains("triggers_by_table_name.sql")) << log.all().toStdString();
    EXPECT_EQ(Triggers(), (QStringList{"kept_audit", "orders_audit", "trvnta30_a_del", "trvnta30_a_ins"}));
    // The registry row goes even though the trigger it names is still in the database.
    EXPECT_EQ(Rows("SELECT count(*) FROM trvnta30_systab"), QStringList{"0"});
    EXPECT_TRUE(m_module->SysTab().IsQuerySysTabOpen());
}

// The DMUser files are found under the SQL folder, which a fresh installation has not set yet:
// the first connect sets it before the authority check and so reads the user's real authority.
TEST_F(StandinAnywhereTest, authority_comes_from_the_permission_row_of_the_user_in_any_letter_case)
{
    CreateDatabaseFile(DatabaseFile());
    FDConnectionSettings()->User_Name = "DBA";
    // If the folder were already set, the check further down could not show that the first connect
    // sets it.
    ASSERT_TRUE(m_module->GetSQLFolderName().isEmpty());
    {
        LogCapture log;
        Connect();
        EXPECT_TRUE(m_module->DBAAuthority);
        EXPECT_TRUE(m_module->ResourceAuthority);
        // A failed authority check is logged rather than raised, so a passing connect alone would
        // not prove that the permission row was read.
        EXPECT_EQ(Exceptions(LinesOf(log, "CheckUserAuthority()")), 0) << log.all().toStdString();
    }
    EXPECT_EQ(m_module->GetSQLFolderName(), AppDataFolder() + "/ASA");
    // The new user may connect and has RESOURCE but not DBA, so the two flags can be told apart
    // later.
    Exec("GRANT CONNECT TO worker IDENTIFIED BY 'pw'");
    Exec("GRANT RESOURCE TO worker");

    Reconnect();
    EXPECT_TRUE(m_module->DBAAuthority);
    EXPECT_TRUE(m_module->ResourceAuthority);

    // A user without DBA authority may not set the public options: one error box, and the
    // connect goes on.
    FDConnectionSettings()->User_Name = "Worker";
    FDConnectionSettings()->Password = "pw";
    AnswerBoxes({QMessageBox::Ok});
    Reconnect();
    const QStringList boxes = TakeBoxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("Permission denied")) << boxes.first().toStdString();
    // The flag was still true from the previous connect, so false here means that the authority
    // was read anew for this user.
    EXPECT_FALSE(m_module->DBAAuthority);
    EXPECT_TRUE(m_module->ResourceAuthority);
    // The comparison ignores letter case because the name was entered as "Worker" while the
    // database knows it as "worker".
    EXPECT_EQ(m_module->GetCurrentUser().toLower(), "worker");
}

TEST_F(StandinAnywhereTest, without_the_dmuser_files_the_user_has_no_authority_and_one_error_is_logged)
{
    CreateDatabaseFile(DatabaseFile());
    ASSERT_TRUE(QDir(AppDataFolder() + "/ASA/DMUser").removeRecursively());
    // The first connect creates the registry and the second finds it. On both ways the authority
    // check must end in exactly one error.
    for (int connect = 1; connect <= 2; ++connect) {
        LogCapture log;
        if (connect == 1)
            Connect();
        else
            Reconnect();
        EXPECT_FALSE(m_module->DBAAuthority) << connect;
        EXPECT_FALSE(m_module->ResourceAuthority) << connect;
        EXPECT_EQ(Exceptions(LinesOf(log, "CheckUserAuthority()")), 1) << log.all().toStdString();
        // Missing authority takes rights away from the user but does not end the connection.
        EXPECT_TRUE(m_module->IsConnected());
    }
}

} // namespace

/*
 * Checks how an ODBC driver name becomes an engine command line, how that engine is launched and
 * held, and what CreateDatabaseASA does when the file already exists, has no name or gets no
 * engine. The fixture puts its own folder first on PATH, so a test can install a shell script
 * under the engine's name and read from a record file how it was started and ended. The ODBC
 * driver name lives in the shared DriverManager, so it is saved before each fixture test and put
 * back afterwards. The EngineProcess tests at the end need no database and use ordinary programs
 * as engines.
 */
#include "database/maintenance/DatabaseCreation.h"
#include "database/maintenance/EngineProcess.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "system/SystemError.h"
#include "tests/database/MaintenanceFixture.h"
#include "tests/support/EventuallyTrue.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace {

struct CommandCase
{
    const char *odbcDriver;
    const char *command; // "" when the driver is unknown
};

class EngineCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(EngineCommands, are_chosen_by_the_exact_odbc_driver_name)
{
    const auto command = EngineCommandFor(QString::fromUtf8(GetParam().odbcDriver));
    // A missing command is turned into a null QString, which Qt treats as equal to the empty text,
    // so one comparison covers known and unknown drivers.
    EXPECT_EQ(command ? command->text() : QString(), QString::fromUtf8(GetParam().command));
}

// The version in the driver name picks the program: 8.0 gives dbeng8 and 17 gives dbeng17, with
// the same arguments each time. The last three rows have no command: one differs only in letter
// case, one has a version that is not known, and one is a different kind of driver.
INSTANTIATE_TEST_SUITE_P(
    Drivers, EngineCommands,
    ::testing::Values(CommandCase{"Adaptive Server Anywhere 8.0", "dbeng8 -ga -ti 0 -n CreateDatabase"},
                      CommandCase{"Adaptive Server Anywhere 9.0", "dbeng9 -ga -ti 0 -n CreateDatabase"},
                      CommandCase{"SQL Anywhere 12", "dbeng12 -ga -ti 0 -n CreateDatabase"},
                      CommandCase{"SQL Anywhere 17", "dbeng17 -ga -ti 0 -n CreateDatabase"},
                      CommandCase{"sql anywhere 12", ""}, CommandCase{"SQL Anywhere 13", ""},
                      CommandCase{"SQL Server Native Client 11.0", ""}));

// Signal 0 delivers nothing and only asks whether the process exists. Zero and negative ids are
// ruled out first because kill() would take them as process groups. A zombie still counts as
// running, so false also means that the process was reaped.
bool Running(pid_t pid)
{
    return pid > 0 && kill(pid, 0) == 0;
}

// A fake engine: records how it was started and whether it was asked to end, then runs until then.
QByteArray FakeEngine(const QString &record)
{
    // The first echo overwrites the record with the arguments and the trap appends to it, so the
    // order of the lines shows the order of events. The shell runs a trap only after its current
    // command has ended, hence the short sleeps instead of one long one. The path is pasted
    // between quotes, so it must contain none itself.
    return "#!/bin/sh\n"
           "echo \"$*\" > '" +
           QFile::encodeName(record) +
           "'\n"
           "trap 'echo terminated >> \"" +
           QFile::encodeName(record) +
           "\"; exit 0' TERM\n"
           "while :; do sleep 0.05; done\n";
}

class DatabaseCreationTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // Read before UseOdbcDriver() replaces it, since TearDown() needs the earlier name.
        m_odbcDriver = DriverManager::instance().odbcDriverName("ASA");
        UseOdbcDriver("SQL Anywhere 12");
        m_bin = home() + "/bin";
        QDir().mkpath(m_bin);
        // A program in m_bin wins over one of the same name elsewhere. The system folders stay on
        // the path because the fake engine calls sleep.
        m_path = std::make_unique<EnvironmentVariable>("PATH", QFile::encodeName(m_bin) + ":/usr/bin:/bin");
    }
    void TearDown() override
    {
        // Puts PATH back now. Left to the member's destructor, the changed value would still be in
        // force during the base class's TearDown().
        m_path.reset();
        UseOdbcDriver(m_odbcDriver);
        MaintenanceTest::TearDown();
    }

    static void UseOdbcDriver(const QString &name)
    {
        DriverManager::instance().deactivate();
        DriverManager::instance().setOdbcDriverName("ASA", name);
    }
    void InstallProgram(const QString &name, const QByteArray &text)
    {
        WriteFile(m_bin + "/" + name, text);
        QFile::setPermissions(m_bin + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Record() const { return home() + "/engine.txt"; }
    // A record that does not exist yet reads as empty text, so a test can poll this until the
    // engine has written its first line.
    QString RecordText() const
    {
        QFile file(Record());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString m_odbcDriver;
    QString m_bin;
    std::unique_ptr<EnvironmentVariable> m_path;
    EngineProcess m_engine;
};

TEST_F(DatabaseCreationTest, an_existing_file_needs_no_engine)
{
    // An empty file is enough, because existence alone decides here and the content is not looked
    // at.
    WriteFile(home() + "/existing.db", "");
    LogCapture log;
    EXPECT_TRUE(CreateDatabaseASA(*m_module, m_engine, home() + "/existing.db"));
    EXPECT_FALSE(m_engine.HoldsProcess());
    EXPECT_TRUE(
        log.contains("[message] CreateDatabaseASA: Database file exists: " + home() + "/existing.db"));
}

// Settings on their defaults (lost or damaged) name the database of an earlier run by its bare
// name: the file in the driver's folder is used, not created over.
TEST_F(DatabaseCreationTest, a_bare_name_whose_file_exists_in_the_driver_s_folder_is_that_database)
{
    const QString folder = SystemModule()->GetAppDocumentsFolder() + "/SQL Anywhere 12";
    QDir().mkpath(folder);
    WriteFile(folder + "/Earlier.db", "the user's data");
    LogCapture log;
    EXPECT_TRUE(CreateDatabaseASA(*m_module, m_engine, "Earlier"));
    EXPECT_FALSE(m_engine.HoldsProcess());
    // The bare name "Earlier" has become the full path in the settings, with the driver's folder
    // in front and ".db" at the end.
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, folder + "/Earlier.db");
    EXPECT_TRUE(log.contains("[message] CreateDatabaseASA: Database file exists: " + folder + "/Earlier.db"));
    QFile file(folder + "/Earlier.db");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "the user's data");
}

TEST_F(DatabaseCreationTest, no_file_name_is_only_logged)
{
    // A path that ends in a slash has an empty file name part, so it is handled like no path at
    // all.
    for (const QString &path : {QString(), home() + "/folder/"}) {
        LogCapture log;
        EXPECT_FALSE(CreateDatabaseASA(*m_module, m_engine, path));
        EXPECT_TRUE(log.contains("[message] CreateDatabaseASA: File name is empty"));
    }
    EXPECT_FALSE(m_engine.HoldsProcess());
}

TEST_F(DatabaseCreationTest, a_driver_name_in_other_letter_case_is_unknown)
{
    UseOdbcDriver("sql anywhere 12");
    // Kept to show that a refused creation leaves the file setting as it was.
    const QString before = FDConnectionSettings()->DatabaseFile;
    ModalAnswerer answers({QMessageBox::Ok});
    EXPECT_FALSE(CreateDatabaseASA(*m_module, m_engine, home() + "/new"));
    EXPECT_EQ(answers.texts(), QStringList{"Unknow ODBC driver: sql anywhere 12"});
    EXPECT_FALSE(m_engine.HoldsProcess());
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, before);
}

TEST_F(DatabaseCreationTest, an_engine_that_cannot_start_shows_the_system_error)
{
    InstallProgram("dbeng12", "#!/nonexistent/interpreter\n"); // found first, but exec fails
    ModalAnswerer answers({QMessageBox::Ok});
    EXPECT_FALSE(CreateDatabaseASA(*m_module, m_engine, home() + "/new"));
    // The script itself exists, but exec reports ENOENT when the interpreter named in its first
    // line is missing.
    EXPECT_EQ(answers.texts(), QStringList{SystemErrorText(ENOENT)});
    EXPECT_FALSE(m_engine.HoldsProcess());
}

TEST_F(DatabaseCreationTest, the_engine_is_started_with_its_arguments_and_ends_with_its_holder)
{
    InstallProgram("dbeng12", FakeEngine(Record()));
    // No engine of another test may answer for the fake one.
    EnvironmentVariable runtime("QUILLON_STANDIN_RUNTIME_DIR", QFile::encodeName(home() + "/runtime"));
    const QString before = FDConnectionSettings()->DatabaseFile;
    LogCapture log;
    auto engine = std::make_unique<EngineProcess>();
    // The launch is what counts here, so the result is dropped and a DataError is accepted. If one
    // is thrown, the settings must still name the earlier file.
    try {
        (void)CreateDatabaseASA(*m_module, *engine, home() + "/new");
    } catch (const DataError &) {
        // No SQL Anywhere serves the utility database behind the fake engine: nothing changed yet.
        EXPECT_EQ(FDConnectionSettings()->DatabaseFile, before);
    }
    EXPECT_TRUE(log.contains("[message] dbeng12 -ga -ti 0 -n CreateDatabase"));
    EXPECT_TRUE(log.contains("[message] Creating database file: " + home() + "/new"));
    ASSERT_TRUE(engine->HoldsProcess());
    // The script runs on its own after the launch, so its record may appear only later.
    ASSERT_TRUE(WaitFor([&] { return !RecordText().isEmpty(); }));
    EXPECT_EQ(RecordText(), "-ga -ti 0 -n CreateDatabase\n");

    // The id is copied out first because the holder is gone after the reset.
    const pid_t pid = engine->ProcessId();
    engine.reset();
    // The record is read without polling, so this holds only if the destructor asks the engine to
    // end and waits until it has.
    EXPECT_EQ(RecordText(), "-ga -ti 0 -n CreateDatabase\nterminated\n");
    EXPECT_FALSE(Running(pid));
}

TEST(EngineProcessTest, looks_on_path_first_then_in_the_program_folder)
{
    QTemporaryDir folder;
    // The test's own program serves as the name to look for: it surely exists in the program
    // folder and not in the new temporary one.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    {
        EnvironmentVariable path("PATH", QFile::encodeName(folder.path()));
        EXPECT_EQ(EngineProcess::Locate(program), QCoreApplication::applicationFilePath());
        QFile fake(folder.path() + "/" + program);
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        // Both folders now have a program of this name, and the one on PATH is taken.
        EXPECT_EQ(EngineProcess::Locate(program), folder.path() + "/" + program);
        EXPECT_EQ(EngineProcess::Locate("no-such-engine"), QString());
    }
    EngineProcess engine;
    // Start() returns an errno value, with 0 for success.
    EXPECT_EQ(engine.Start("no-such-engine", {}), ENOENT);
    EXPECT_FALSE(engine.HoldsProcess());
}

// An engine that ends by itself (as the creation engine does once its work is done) is reaped at
// once, not left a zombie for the rest of the session, and is no longer held.
TEST(EngineProcessTest, an_engine_that_ends_by_itself_is_reaped)
{
    EngineProcess engine;
    ASSERT_EQ(engine.Start("true", {}), 0);
    const pid_t pid = engine.ProcessId();
    // A zombie keeps its entry under /proc, so only reaping makes the entry disappear.
    EXPECT_TRUE(
        EventuallyTrue([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000))
        << "still a zombie";
    EXPECT_FALSE(engine.HoldsProcess());
}

TEST(EngineProcessTest, a_second_start_replaces_the_first_without_ending_it)
{
    pid_t first = 0;
    pid_t second = 0;
    {
        EngineProcess engine;
        ASSERT_EQ(engine.Start("sleep", {"30"}), 0);
        first = engine.ProcessId();
        ASSERT_EQ(engine.Start("sleep", {"30"}), 0);
        second = engine.ProcessId();
        EXPECT_NE(first, second);
    }
    EXPECT_FALSE(Running(second));
    // The holder let go of the first process at the second start, so leaving the scope ended only
    // the second. The first is still a child of this test and has to be killed and reaped by hand.
    EXPECT_TRUE(Running(first));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

} // namespace

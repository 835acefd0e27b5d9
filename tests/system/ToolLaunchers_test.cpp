/*
 * Checks how os-release text becomes the about information, and how desktop tools are found,
 * started and reported when they fail. The launcher tests replace PATH with a folder of small
 * shell scripts that record their arguments. A test builds a ToolLaunchers, triggers its actions
 * and reads the records back. Programs have to be in place before the ToolLaunchers is built,
 * because an action whose program was not found is a null pointer; breaking a program afterwards
 * gives a failed start.
 */
#include "system/DMSystem.h"
#include "system/OperatingSystemInfo.h"
#include "system/ToolLaunchers.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSysInfo>
#include <QTest>

namespace {

// Returns void because the ASSERT macros need it. A failed open ends this helper, not the test
// that called it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Object names identify the actions whatever their captions are, and the order of the list is kept
// so that tests can compare it too.
QStringList names(const QList<QAction *> &actions)
{
    QStringList result;
    for (const QAction *action : actions)
        result << action->objectName();
    return result;
}

// os-release texts and what the about information makes of them.
struct ReleaseCase
{
    const char *label;
    // Null means that no file is written at all, which differs from a file with empty text.
    const char *fileText;
    const char *name;
    const char *prettyName;
};

class OsRelease : public testing::TestWithParam<ReleaseCase>
{
};

TEST_P(OsRelease, gives_the_distribution_and_the_kernel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("os-release");
    if (GetParam().fileText)
        writeFile(path, GetParam().fileText);
    const OperatingSystemInfo info = OperatingSystemInfo::read(path);
    EXPECT_EQ(info.name, QString::fromUtf8(GetParam().name));
    EXPECT_EQ(info.prettyName, QString::fromUtf8(GetParam().prettyName));
    // The kernel values come from the running system, so they are expected even when the file is
    // missing.
    EXPECT_EQ(info.kernelName, "Linux");
    EXPECT_EQ(info.kernelRelease, QSysInfo::kernelVersion());
    EXPECT_FALSE(info.machine.isEmpty());

    const QString kernelLine = "Kernel: Linux " + info.kernelRelease + " " + info.machine;
    // With a pretty name the text has two lines, such as "Acme OS 7.1" and then the kernel line.
    // Without one, the kernel line stands alone, with no empty line before it.
    EXPECT_EQ(info.text(), info.prettyName.isEmpty() ? kernelLine : info.prettyName + "\n" + kernelLine);
    // The caption takes the short name, not the pretty one: "About Acme OS", or "About Linux" when
    // the file gives no name.
    EXPECT_EQ(info.caption(), "About " + (info.name.isEmpty() ? QString("Linux") : info.name));
}

// Without PRETTY_NAME, the name and version are joined by a space: 'Acme OS' and 7.1 give "Acme OS
// 7.1", and a name without a version stands alone. Values may be in double quotes, single quotes
// or none. In the escape case the file holds backslashes before the inner quotes and the dollar
// sign, and reading removes them. The labels become test names, so they keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, OsRelease,
    testing::Values(ReleaseCase{"pretty_name_wins",
                                "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                                "Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)"},
                    ReleaseCase{"name_and_version_without_pretty_name",
                                "NAME='Acme OS'\nVERSION=7.1\nID=acme\n", "Acme OS", "Acme OS 7.1"},
                    ReleaseCase{"escapes_in_double_quotes", "NAME=\"Say \\\"hi\\\" \\$5\"\n", "Say \"hi\" $5",
                                "Say \"hi\" $5"},
                    ReleaseCase{"unreadable_file_leaves_the_kernel_alone", nullptr, "", ""}),
    [](const auto &test) { return std::string(test.param.label); });

// Each test puts its own programs on an otherwise empty PATH.
class Launchers : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // The old value has to be read before it is replaced below, as TearDown puts it back.
        m_path = qgetenv("PATH");
        m_bin = home() + "/bin";
        m_calls = home() + "/calls";
        QDir().mkpath(m_bin);
        QDir().mkpath(m_calls);
        // From here on, programs installed on the machine cannot be found, so the results depend
        // only on what a test adds.
        qputenv("PATH", m_bin.toLocal8Bit());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so that the base class cleans up with the normal
        // PATH.
        qputenv("PATH", m_path);
        IsolatedTest::TearDown();
    }

    // A program that writes each of its arguments on a line of calls/<name>.
    void addTool(const QString &name)
    {
        // The script writes to a .tmp file and then renames it, so a reader waiting for the final
        // name never sees half a record. mv needs its full path because PATH holds only the test's
        // own folder. The quoted "$@" keeps an argument with spaces on one line.
        const QString script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_calls + "/" + name +
                               ".tmp'\n"
                               "/bin/mv '" +
                               m_calls + "/" + name + ".tmp' '" + m_calls + "/" + name + "'\n";
        addProgram(name, script.toUtf8());
    }
    void addProgram(const QString &name, const QByteArray &text)
    {
        writeFile(m_bin + "/" + name, text);
        // A newly written file is not executable, and without this step the program could not be
        // started.
        QFile::setPermissions(m_bin + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The arguments the tool was started with, once it has run.
    QStringList argumentsOf(const QString &name) const
    {
        const QString file = m_calls + "/" + name;
        // The tool runs as its own process and may still be working when trigger() returns, hence
        // the wait. The marker keeps a tool that never ran apart from one that ran without
        // arguments, which gives an empty list.
        if (!WaitFor([&] { return QFileInfo::exists(file); }))
            return {"<not started>"};
        // Each line ends with a line break, which would otherwise add an empty last entry. A call
        // without arguments leaves one blank line, which is dropped too.
        return readFile(file).split('\n', Qt::SkipEmptyParts);
    }

    QByteArray m_path;
    QString m_bin;
    QString m_calls;
};

TEST_F(Launchers, offer_only_the_tools_found_on_path_in_the_order_of_preference)
{
    {
        ToolLaunchers none(SystemModule());
        // The about command needs no program, so it is there even with an empty PATH.
        EXPECT_EQ(names(none.AvailableTools()), QStringList{"ToolsShellAbout"});
        EXPECT_EQ(none.ToolsCplDeviceManager, nullptr);
        EXPECT_EQ(none.ToolsShellAbout->text(), "ToolsShellAbout");
    }

    // Several candidates are present at once, so the table below shows which one wins: Date and
    // Time goes to gnome-control-center, Screen Saver to kcmshell5, and the printers to
    // system-config-printer.
    for (const char *tool :
         {"gnome-control-center", "kcmshell5", "system-config-printer", "hardinfo", "arandr"})
        addTool(tool);
    ToolLaunchers launchers(SystemModule());
    EXPECT_EQ(
        names(launchers.AvailableTools()),
        (QStringList{"ToolsShellAbout", "ToolsCplDateTime", "ToolsCplDeviceManager", "ToolsCplPrinters",
                     "ToolsCplRegionalSettings", "ToolsCplDesktop", "ToolsCplScreenSaver",
                     "ToolsCplAppearance", "ToolsCplSettings", "ToolsCplBackground", "ToolsCplThemes"}));
    EXPECT_EQ(launchers.ToolsCplODBCAdmin, nullptr);

    struct Expected
    {
        QAction *action;
        const char *caption;
        // The bare name; the command found is expected to hold the full path in the test's own
        // folder.
        const char *program;
        QStringList arguments;
    };
    const Expected expected[] = {
        {launchers.ToolsCplDateTime, "Date and Time", "gnome-control-center", {"datetime"}},
        {launchers.ToolsCplDeviceManager, "Device Manager", "hardinfo", {}},
        {launchers.ToolsCplPrinters, "Devices and Printers", "system-config-printer", {}},
        {launchers.ToolsCplRegionalSettings, "Regional Settings", "gnome-control-center", {"region"}},
        {launchers.ToolsCplScreenSaver, "Screen Saver", "kcmshell5", {"kcm_screenlocker"}},
        {launchers.ToolsCplSettings, "Settings", "gnome-control-center", {"display"}},
        {launchers.ToolsCplThemes, "Themes", "kcmshell5", {"kcm_lookandfeel"}},
    };
    for (const Expected &e : expected) {
        // Has to stop the test, as the next line uses the pointer.
        ASSERT_NE(e.action, nullptr) << e.caption;
        EXPECT_EQ(e.action->text(), e.caption);
        const ToolCommand command = launchers.CommandOf(e.action);
        EXPECT_EQ(command.program, m_bin + "/" + e.program) << e.caption;
        EXPECT_EQ(command.arguments, e.arguments) << e.caption;
    }

    addTool("ODBCManageDataSourcesQ5");
    // The launchers above were built before this program existed, so a new object is needed to
    // find it.
    ToolLaunchers withOdbc(SystemModule());
    ASSERT_NE(withOdbc.ToolsCplODBCAdmin, nullptr);
    EXPECT_EQ(withOdbc.ToolsCplODBCAdmin->text(), "&Data Sources (ODBC)");
}

TEST_F(Launchers, start_the_tool_with_its_argument_list)
{
    addTool("gnome-control-center");
    ToolLaunchers launchers(SystemModule());
    ModalAnswerer answers;
    launchers.ToolsCplDateTime->trigger();
    // Waits until the tool has run, so the check for message boxes below comes after the start.
    EXPECT_EQ(argumentsOf("gnome-control-center"), QStringList{"datetime"});
    EXPECT_TRUE(answers.texts().isEmpty());
}

// How a device manager that was there when the launchers were built fails to start later.
struct StartFailure
{
    const char *label;
    // Gets the full path of the program and is called after the launchers are built.
    std::function<void(const QString &program)> breakIt;
    const char *message;
};

// Takes WithParamInterface and not TestWithParam, because the latter derives from testing::Test as
// well and the class would have that base twice.
class DeviceManagerFailure : public Launchers, public testing::WithParamInterface<StartFailure>
{
};

TEST_P(DeviceManagerFailure, shows_the_system_text_while_other_tools_only_log)
{
    addTool("hardinfo");
    addTool("gnome-control-center");
    // Both programs have to be intact here; otherwise the actions would be null and could not be
    // triggered.
    ToolLaunchers launchers(SystemModule());
    GetParam().breakIt(m_bin + "/hardinfo");
    GetParam().breakIt(m_bin + "/gnome-control-center");

    LogCapture log;
    {
        ModalAnswerer answers({QMessageBox::Ok});
        launchers.ToolsCplDeviceManager->trigger();
        // Device Manager reports the failure in a box, while Date and Time, broken in the same
        // way, leaves only a log line.
        EXPECT_EQ(answers.texts(), QStringList{GetParam().message});
    }
    {
        ModalAnswerer answers;
        launchers.ToolsCplDateTime->trigger();
        // Keeps the event loop running for a while, so that a box opened late would still be
        // noticed.
        QTest::qWait(100);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    EXPECT_TRUE(log.contains("ToolsCplDateTime: " + m_bin + "/gnome-control-center could not be started"))
        << log.all().toStdString();
}

// A script whose interpreter is missing exists and is executable, but Linux reports ENOENT for it,
// so the message is the same as for a removed file. With no execute bit set, the start is refused
// even for root.
INSTANTIATE_TEST_SUITE_P(
    Ways, DeviceManagerFailure,
    testing::Values(StartFailure{"removed", [](const QString &program) { QFile::remove(program); },
                                 "No such file or directory"},
                    StartFailure{
                        "no_longer_executable",
                        [](const QString &program) { QFile::setPermissions(program, QFile::ReadOwner); },
                        "Permission denied"},
                    StartFailure{"interpreter_missing",
                                 [](const QString &program) {
                                     QFile file(program);
                                     // Truncating keeps the permissions, so the file stays
                                     // executable and the start fails at the interpreter line.
                                     ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                     file.write("#!/nonexistent/interpreter\n");
                                 },
                                 "No such file or directory"}),
    [](const auto &test) { return std::string(test.param.label); });

TEST_F(Launchers, shell_about_shows_the_system_name_and_kernel)
{
    const QString release = home() + "/os-release";
    writeFile(release, "NAME=\"Acme OS\"\nPRETTY_NAME=\"Acme OS 3 (cliff)\"\n");
    ToolLaunchers launchers(SystemModule());
    launchers.SetOsReleaseFile(release);
    ModalAnswerer answers({QMessageBox::Ok});
    launchers.ToolsShellAbout->trigger();
    ASSERT_EQ(answers.texts().size(), 1);
    // The pretty name is shown, not NAME. The rest of the line depends on the machine, so only the
    // beginning is compared.
    EXPECT_TRUE(answers.texts().first().startsWith("Acme OS 3 (cliff)\nKernel: Linux "));
}

TEST_F(Launchers, folder_commands_hand_the_folder_to_the_file_manager_as_one_argument)
{
    // The user's documents folder, named by the desktop's user-dirs file, with spaces in it.
    writeFile(configHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n");
    QDir().mkpath(home() + "/My Documents");
    addTool("xdg-open");
    TDMSystem *system = SystemModule();
    ToolLaunchers launchers(system);
    EXPECT_EQ(names(launchers.BrowseFolderCommands()),
              (QStringList{"ActionBrowseFolderAppData", "ActionBrowseFolderAppDocuments",
                           "ActionBrowseFolderPersonal"}));

    const std::pair<QAction *, QString> commands[] = {
        {launchers.ActionBrowseFolderAppData, system->GetAppDataFolder()},
        {launchers.ActionBrowseFolderAppDocuments, system->GetAppDocumentsFolder()},
        {launchers.ActionBrowseFolderPersonal, home() + "/My Documents"},
    };
    for (const auto &[action, folder] : commands) {
        // The record of the previous command has to go, or argumentsOf would find it and return
        // the old folder at once.
        QFile::remove(m_calls + "/xdg-open");
        action->trigger();
        // A folder split at its space would give two entries, ending in "My" and "Documents", and
        // fail here.
        EXPECT_EQ(argumentsOf("xdg-open"), QStringList{folder}) << action->objectName().toStdString();
    }

    // Without a file manager the command only logs.
    QFile::remove(m_bin + "/xdg-open");
    // Starts after the loop, so it captures only what the last command logs.
    LogCapture log;
    ModalAnswerer answers;
    launchers.ActionBrowseFolderPersonal->trigger();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(log.contains("ActionBrowseFolderPersonal: the folder " + home() +
                             "/My Documents could not be opened"));
}

} // namespace

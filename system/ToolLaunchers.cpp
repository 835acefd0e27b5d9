/*
 * Builds menu actions for desktop tools, folder browsing and the system's about box, and runs
 * them. The constructor searches PATH for each tool and creates actions only for those found,
 * keeping each action with its resolved command in m_launchers. A triggered tool action goes to
 * RunTool(), which gets the command back through CommandOf() and starts it detached. Folder
 * actions ask the system module for their path when triggered and hand it to xdg-open through
 * BrowseFolder(). Failed starts are logged, and the device manager's are also shown to the user.
 */
#include "system/ToolLaunchers.h"

#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DialogParent.h"
#include "system/DMSystem.h"
#include "system/OperatingSystemInfo.h"
#include "system/SystemError.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

namespace {

// One tool purpose. The member pointer says which public action of ToolLaunchers the constructor
// fills in, so a new tool needs only a new row and a matching member. The name becomes the
// action's object name and appears in the log.
struct LauncherRow
{
    QAction *ToolLaunchers::*member;
    const char *name;
    const char *caption;
    // Candidate command lines, program first, in order of preference.
    QList<QStringList> candidates;
};

// The desktop tools for each purpose: GNOME, Cinnamon, KDE Plasma 5 and 6, Xfce, MATE, LXDE and
// desktop-independent tools.
std::vector<LauncherRow> launcherTable()
{
    using L = QStringList;
    // clang-format off
    return {
        {&ToolLaunchers::ToolsCplDateTime, "ToolsCplDateTime", "Date and Time",
         {L{"gnome-control-center", "datetime"}, L{"cinnamon-settings", "calendar"}, L{"kcmshell5", "clock"},
          L{"kcmshell6", "kcm_clock"}, L{"xfce4-datetime-settings"}, L{"time-admin"}}},
        {&ToolLaunchers::ToolsCplDeviceManager, "ToolsCplDeviceManager", "Device Manager",
         {L{"gnome-device-manager"}, L{"hardinfo"}, L{"lshw-gtk"}, L{"kinfocenter"}}},
        {&ToolLaunchers::ToolsCplODBCAdmin, "ToolsCplODBCAdmin", "&Data Sources (ODBC)",
         {L{"ODBCManageDataSourcesQ5"}, L{"ODBCManageDataSourcesQ4"}, L{"gODBCConfig"}, L{"iodbcadm-gtk"}}},
        {&ToolLaunchers::ToolsCplPrinters, "ToolsCplPrinters", "Devices and Printers",
         {L{"system-config-printer"}, L{"gnome-control-center", "printers"}, L{"kcmshell5", "kcm_printer_manager"},
          L{"kcmshell6", "kcm_printer_manager"}}},
        {&ToolLaunchers::ToolsCplRegionalSettings, "ToolsCplRegionalSettings", "Regional Settings",
         {L{"gnome-control-center", "region"}, L{"cinnamon-settings", "region"}, L{"kcmshell5", "kcm_formats"},
          L{"kcmshell6", "kcm_regionandlang"}}},
        {&ToolLaunchers::ToolsCplDesktop, "ToolsCplDesktop", "Desktop",
         {L{"gnome-control-center", "background"}, L{"cinnamon-settings", "desktop"}, L{"xfdesktop-settings"},
          L{"kcmshell5", "kcm_workspace"}, L{"kcmshell6", "kcm_workspace"}}},
        {&ToolLaunchers::ToolsCplScreenSaver, "ToolsCplScreenSaver", "Screen Saver",
         {L{"cinnamon-settings", "screensaver"}, L{"kcmshell5", "kcm_screenlocker"},
          L{"kcmshell6", "kcm_screenlocker"}, L{"xfce4-screensaver-preferences"}, L{"mate-screensaver-preferences"},
          L{"xscreensaver-settings"}, L{"xscreensaver-demo"}}},
        {&ToolLaunchers::ToolsCplAppearance, "ToolsCplAppearance", "Appearance",
         {L{"gnome-tweaks"}, L{"gnome-control-center", "background"}, L{"cinnamon-settings", "themes"},
          L{"kcmshell5", "kcm_lookandfeel"}, L{"kcmshell6", "kcm_lookandfeel"}, L{"xfce4-appearance-settings"},
          L{"mate-appearance-properties"}, L{"lxappearance"}}},
        {&ToolLaunchers::ToolsCplSettings, "ToolsCplSettings", "Settings",
         {L{"gnome-control-center", "display"}, L{"cinnamon-settings", "display"}, L{"kcmshell5", "kcm_kscreen"},
          L{"kcmshell6", "kcm_kscreen"}, L{"xfce4-display-settings"}, L{"mate-display-properties"}, L{"arandr"},
          L{"lxrandr"}}},
        {&ToolLaunchers::ToolsCplBackground, "ToolsCplBackground", "Background",
         {L{"gnome-control-center", "background"}, L{"cinnamon-settings", "backgrounds"},
          L{"kcmshell5", "kcm_wallpaper"}, L{"xfdesktop-settings"}, L{"nitrogen"}}},
        {&ToolLaunchers::ToolsCplThemes, "ToolsCplThemes", "Themes",
         {L{"gnome-tweaks"}, L{"cinnamon-settings", "themes"}, L{"kcmshell5", "kcm_lookandfeel"},
          L{"kcmshell6", "kcm_lookandfeel"}, L{"xfce4-appearance-settings"}, L{"mate-appearance-properties"},
          L{"lxappearance"}}},
    };
    // clang-format on
}

// The first candidate whose program is on PATH, with the program's full path; empty when none is.
ToolCommand findTool(const QList<QStringList> &candidates)
{
    // Only the program is looked up; the arguments are not checked, so the order of candidates
    // decides. If kcmshell6 is the only printer candidate on PATH, the result is its full path
    // with the single argument "kcm_printer_manager". Each candidate must hold at least the
    // program, since first() needs a non-empty list.
    for (const QStringList &candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(candidate.first());
        if (!path.isEmpty())
            return {path, candidate.mid(1)};
    }
    return {};
}

// The error number of a failed start. A program that is gone or no longer executable is found
// before trying; a failure in the child (a missing script interpreter, for example) is known only
// by the system text at the end of QProcess's message. 0 when neither tells.
int startErrorCode(const QString &program, const QString &processError)
{
    const QFileInfo file(program);
    if (!file.exists())
        return ENOENT;
    // Directories are tested separately because they usually carry the execute bit as well.
    if (!file.isExecutable() || file.isDir())
        return EACCES;
    // Compares the end of the message with the system's text for each code in turn, and the lowest
    // match wins. The leading ": " keeps a short text from matching the tail of a longer one. This
    // relies on both texts being in the same language.
    for (int code = 1; code < 134; ++code)
        if (processError.endsWith(QStringLiteral(": ") + SystemErrorText(code)))
            return code;
    return 0;
}

// Starts the command detached from this process; on failure returns false and leaves the
// reason in error.
bool startDetached(const ToolCommand &command, QString &error)
{
    // An object is used instead of the static startDetached() because errorString() can then give
    // the reason. The started program is independent of this object and outlives it.
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (process.startDetached())
        return true;
    error = process.errorString();
    return false;
}

} // namespace

// The system pointer is only stored here and first used when a folder command is triggered. It is
// not owned, so the module must still exist whenever one of those commands runs. The actions are
// children of this object and are deleted with it.
ToolLaunchers::ToolLaunchers(const TDMSystem *system, QObject *parent)
    : QObject(parent)
    , m_system(system)
{
    // Created without a PATH search because the about box is the program's own, so this command is
    // there on every desktop.
    ToolsShellAbout = new QAction(QStringLiteral("ToolsShellAbout"), this);
    ToolsShellAbout->setObjectName(QStringLiteral("ToolsShellAbout"));
    connect(ToolsShellAbout, &QAction::triggered, this, &ToolLaunchers::ToolsShellAboutExecute);

    for (const LauncherRow &row : launcherTable()) {
        // PATH is searched once, here. A tool installed later gets no action until another
        // ToolLaunchers is built.
        ToolCommand command = findTool(row.candidates);
        if (command.program.isEmpty()) {
            Log().note(QStringLiteral("%1: no tool on PATH").arg(QLatin1String(row.name)));
            // No action is created and the row's member is not assigned, so code using these
            // members must allow for a tool that was not found.
            continue;
        }
        auto *action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QLatin1String(row.name));
        connect(action, &QAction::triggered, this, [this, action] { RunTool(action); });
        // RunTool() compares against these members, so the assignment does more than publish the
        // action.
        this->*row.member = action;
        m_launchers.append({action, std::move(command)});
    }

    const struct
    {
        QAction *ToolLaunchers::*member;
        const char *name;
        const char *caption;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they get
        // the module as their argument instead.
        QString (*folder)(const TDMSystem &);
    } folders[] = {
        {&ToolLaunchers::ActionBrowseFolderAppData, "ActionBrowseFolderAppData", "Application Data Folder",
         [](const TDMSystem &module) { return module.GetAppDataFolder(); }},
        {&ToolLaunchers::ActionBrowseFolderAppDocuments, "ActionBrowseFolderAppDocuments",
         "Application Documents Folder", [](const TDMSystem &module) { return module.GetAppDocumentsFolder(); }},
        {&ToolLaunchers::ActionBrowseFolderPersonal, "ActionBrowseFolderPersonal", "Personal Folder",
         [](const TDMSystem &module) { return module.GetPersonalFolder(); }},
    };
    for (const auto &row : folders) {
        const QString name = QLatin1String(row.name);
        auto *action = new QAction(QLatin1String(row.caption), this);
        action->setObjectName(name);
        // The name and the function pointer are captured by value because the table is gone once
        // the constructor returns. The folder is worked out on each trigger, which also creates
        // the data folders if they have been removed since.
        connect(action, &QAction::triggered, this,
                [this, name, folder = row.folder] { BrowseFolder(name, folder(*m_system)); });
        this->*row.member = action;
    }
}

QList<QAction *> ToolLaunchers::AvailableTools() const
{
    // The about command comes first, followed by the tools found, in the order of the launcher
    // table.
    QList<QAction *> tools{ToolsShellAbout};
    for (const Launcher &launcher : m_launchers)
        tools << launcher.action;
    return tools;
}

QList<QAction *> ToolLaunchers::BrowseFolderCommands() const
{
    return {ActionBrowseFolderAppData, ActionBrowseFolderAppDocuments, ActionBrowseFolderPersonal};
}

ToolCommand ToolLaunchers::CommandOf(const QAction *action) const
{
    for (const Launcher &launcher : m_launchers)
        if (launcher.action == action)
            return launcher.command;
    // An action that is not a tool launcher, such as a folder command, gives an empty command.
    return {};
}

void ToolLaunchers::ToolsShellAboutExecute()
{
    MethodLog log(QStringLiteral("ToolsShellAboutExecute()"));
    ShowOperatingSystemAbout(DialogParent(), QApplication::windowIcon(), m_osReleaseFile);
}

void ToolLaunchers::RunTool(const QAction *action) const
{
    // The object name set in the constructor identifies the command in the log; the caption is not
    // used for that.
    const QString name = action->objectName();
    MethodLog log(name + QStringLiteral("Execute()"));
    const ToolCommand command = CommandOf(action);
    Log().message(QStringLiteral("%1 %2").arg(command.program, command.arguments.join(QLatin1Char(' '))));
    QString error;
    if (startDetached(command, error))
        return;
    // For the other tools a failed start goes to the log alone, with no message box.
    if (action != ToolsCplDeviceManager) {
        Log().note(QStringLiteral("%1: %2 could not be started: %3").arg(name, command.program, error));
        return;
    }
    // A known code is shown with the system's own text, and ShowSystemError() does the logging.
    // Code 0 means the cause was not recognised, so QProcess's message is logged and shown
    // instead.
    if (const int code = startErrorCode(command.program, error)) {
        ShowSystemError(code);
        return;
    }
    Log().note(QStringLiteral("%1: %2 could not be started: %3").arg(name, command.program, error));
    QMessageBox::critical(DialogParent(), Application::Title(), error, QMessageBox::Ok);
}

void ToolLaunchers::BrowseFolder(const QString &commandName, const QString &folder) const
{
    MethodLog log(commandName + QStringLiteral("Execute()"));
    // The desktop's file manager is whatever xdg-open chooses for a folder.
    const ToolCommand command{QStandardPaths::findExecutable(QStringLiteral("xdg-open")), {folder}};
    // This text is reported only when xdg-open was not found: the test below then stops before
    // startDetached(), which would otherwise replace it with the actual reason.
    QString error = QStringLiteral("xdg-open is not on PATH");
    if (command.program.isEmpty() || !startDetached(command, error))
        Log().note(
            QStringLiteral("%1: the folder %2 could not be opened: %3").arg(commandName, folder, error));
}

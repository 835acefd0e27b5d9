#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class TDMSystem;

// A tool's command line: the program's full path and its argument list (never a shell line).
struct ToolCommand
{
    QString program;
    QStringList arguments;
};

// Commands that start the desktop's own tools (date and time, device manager, ODBC data sources,
// printers, regional settings, display pages), show the operating system's about information and
// open the file manager on the system's folders.
//
// Each tool launcher has a list of candidate command lines; the first whose program is found on
// PATH when the launchers are built is the one it runs. A launcher none of whose programs is there
// is not created: its member stays null and AvailableTools() leaves it out, so menus never offer
// it. Only the device manager reports a failed start (with the system's error text in a message
// box); the other tools and the folder commands only log it.
class ToolLaunchers : public QObject
{
    Q_OBJECT
public:
    // The folder commands open the folders the system module names when they run.
    explicit ToolLaunchers(const TDMSystem *system, QObject *parent = nullptr);

    // ToolsShellAbout and the tool launchers that were created, in menu order.
    [[nodiscard]] QList<QAction *> AvailableTools() const;
    // The three folder commands, in menu order.
    [[nodiscard]] QList<QAction *> BrowseFolderCommands() const;
    // The command line a tool launcher starts; empty for any other action.
    [[nodiscard]] ToolCommand CommandOf(const QAction *action) const;

    // The os-release file ToolsShellAbout reads; the system's own when empty.
    void SetOsReleaseFile(const QString &path) { m_osReleaseFile = path; }

    QAction *ToolsShellAbout = nullptr;
    QAction *ToolsCplDateTime = nullptr;
    QAction *ToolsCplDeviceManager = nullptr;
    QAction *ToolsCplODBCAdmin = nullptr;
    QAction *ToolsCplPrinters = nullptr;
    QAction *ToolsCplRegionalSettings = nullptr;
    QAction *ToolsCplDesktop = nullptr;
    QAction *ToolsCplScreenSaver = nullptr;
    QAction *ToolsCplAppearance = nullptr;
    QAction *ToolsCplSettings = nullptr;
    QAction *ToolsCplBackground = nullptr;
    QAction *ToolsCplThemes = nullptr;

    QAction *ActionBrowseFolderAppData = nullptr;
    QAction *ActionBrowseFolderAppDocuments = nullptr;
    QAction *ActionBrowseFolderPersonal = nullptr;

private:
    struct Launcher
    {
        QAction *action;
        ToolCommand command;
    };

    void ToolsShellAboutExecute();
    void RunTool(const QAction *action) const;
    void BrowseFolder(const QString &commandName, const QString &folder) const;

    const TDMSystem *m_system;
    QList<Launcher> m_launchers; // the created tool launchers, in menu order
    QString m_osReleaseFile;
};

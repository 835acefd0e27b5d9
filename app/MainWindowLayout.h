#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The values of the main window's layout file "ISql_ui.ini".
struct MainWindowLayout
{
    struct RecentFile
    {
        QString displayText;
        QString path;
        bool operator==(const RecentFile &) const = default;
    };
    enum class WindowState { Normal, Minimized, Maximized };

    QList<RecentFile> recentFiles; // the application menu's recent-files pane
    QString openDialogFolder;
    QString defaultMonitor = QStringLiteral("Active");
    QRect geometry;                // left, top, width, height of the normal (restored) window
    WindowState windowState = WindowState::Normal;
    QStringList historyItems;
    QString saveDialogFolder;

    // Null when the file does not exist. A file that cannot be parsed, or that the parser takes
    // but whose values are not what Write() makes (a number or window state that does not parse, a
    // list whose size is not a count or whose entries are missing, or only lines that are no
    // settings), is logged, renamed aside to "<name>.damaged" so that nothing is lost, and also
    // read as null; problem, when given, then receives what to tell the user. Keys this struct does
    // not know are no damage.
    [[nodiscard]] static std::optional<MainWindowLayout> Read(const QString &fileName, QString *problem = nullptr);
    // Rewrites the file from scratch with exactly these values; failures are logged.
    void Write(const QString &fileName) const;
};

// The window's place and size at the very first start on a monitor: 80 % of its width and 90 % of
// its height, truncated, centred on it and never left of or above the desktop's edge.
struct FirstStartGeometry
{
    QRect window;
    int historyWidth = 0; // a third of the window's width

    [[nodiscard]] static FirstStartGeometry For(const QRect &monitor, const QRect &desktop);
};

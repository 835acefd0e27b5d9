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

    // Null when the file does not exist, or when nothing at all could be read from it. A damaged
    // file (lines that are no text, a value that does not parse, a list cut short or whose count
    // is not one, a file of nothing but other text) gives every whole value and list entry that
    // can still be read; its last line is left out when the file does not end with a line end, as a
    // file cut short does not. A damaged file is logged and renamed aside to "<name>.damaged";
    // problem, when given, then receives what to tell the user: what was wrong and what was kept.
    // Keys this struct does not know, and lines of other text among sound values, are no damage.
    [[nodiscard]] static std::optional<MainWindowLayout> Read(const QString &fileName, QString *problem = nullptr);
    // Replaces the file with exactly these values, through a temporary file in the same folder that
    // is flushed to disk and renamed over it, so that the file is always either the old one or the
    // new one whole. The History goes last, its count after its items. Throws Exception
    // naming the file and the system's reason; the old file is then left as it was.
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

#pragma once

#include "app/MainWindowLayout.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class RecentFilesList;

// Keeps the layout file ("ISql_ui.ini") and "mru.txt" up to date while the program runs, so that a
// session that is killed or crashes keeps the statements it ran and the files it used. A change
// asks for a write kDelayMs later, and the changes until then make one write: executing a
// statement never waits for the disk. Each file is replaced whole through a temporary file.
class LayoutFileSaver final : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QString layoutFile;
        QString recentFile;                           // "mru.txt"
        std::function<MainWindowLayout()> layout;     // the values to write, taken at the time of writing
        const RecentFilesList *recentFiles = nullptr; // must outlive this object
    };
    static constexpr int kDelayMs = 250;

    LayoutFileSaver(Parts parts, QObject *parent);

    // Asks for a write within kDelayMs.
    void Schedule();
    [[nodiscard]] bool IsPending() const { return m_timer.isActive(); }
    // Writes both files at once, whether or not a write was asked for. A failure is logged and
    // reported through writeFailed (the first one of the session only); false then.
    bool WriteNow();

Q_SIGNALS:
    // The first write of the session that failed: text names the file and the system's reason.
    void writeFailed(const QString &text);

private:
    Parts m_parts;
    QTimer m_timer;
    bool m_failureReported = false;
};

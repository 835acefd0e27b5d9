#pragma once

#include "app/MainWindowLayout.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <future>

class RecentFilesList;

// Keeps the layout file ("ISql_ui.ini") and "mru.txt" up to date while the program runs, so that a
// session that is killed or crashes keeps the statements it ran and the files it used. A change
// asks for a write kDelayMs later, and the changes until then make one write. The values are taken
// on the calling thread and written on a thread of their own, so that executing a statement never
// waits for the disk, however long the History; one write runs at a time. Each file is replaced
// whole through a temporary file.
class LayoutFileSaver final : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QString layoutFile;
        QString recentFile;                           // "mru.txt"
        std::function<MainWindowLayout()> layout;     // the values to write, taken when a write starts
        const RecentFilesList *recentFiles = nullptr; // must outlive this object
    };
    static constexpr int kDelayMs = 250;

    LayoutFileSaver(Parts parts, QObject *parent);
    // Waits for a write that is running.
    ~LayoutFileSaver() override;

    // Asks for a write within kDelayMs.
    void Schedule();
    // Whether a write was asked for and has not ended yet.
    [[nodiscard]] bool IsPending() const { return m_timer.isActive() || m_writing; }
    // Writes both files now, on the calling thread, after a write that is running; whether or not
    // a write was asked for. A failure is logged and reported through writeFailed (the first one of
    // the session only); false then.
    bool WriteNow();

Q_SIGNALS:
    // The first write of the session that failed: text names the file and the system's reason.
    void writeFailed(const QString &text);

private:
    struct Values
    {
        MainWindowLayout layout;
        QStringList recentFiles;
    };
    [[nodiscard]] Values Take() const;
    [[nodiscard]] QStringList Write(const Values &values) const;
    void StartWrite();
    void Written(const QStringList &failures);
    void Report(const QStringList &failures);

    Parts m_parts;
    QTimer m_timer;
    bool m_writing = false;
    bool m_again = false; // a change came while a write ran
    std::future<void> m_running;
    bool m_failureReported = false;
};

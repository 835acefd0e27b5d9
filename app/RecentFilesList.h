#pragma once

#include <QString>
#include <QStringList>

// The files used in this run, in order of first use, each once regardless of letter case.
// Written to "mru.txt" at shut-down and never read back.
class RecentFilesList
{
public:
    // Appends the path unless an entry equal to it without regard to letter case is there.
    void Remember(const QString &path);
    [[nodiscard]] const QStringList &Paths() const { return m_paths; }

    // Replaces the file with one path per line, each followed by CR LF, in UTF-8, through a
    // temporary file renamed over it. Throws Exception naming the file and the system's reason.
    void WriteTo(const QString &fileName) const;

private:
    QStringList m_paths;
};

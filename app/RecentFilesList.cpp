/*
 * Gathers paths in memory and writes them out in one piece, so that a write failing before the
 * commit leaves the previous file in place.
 */
#include "app/RecentFilesList.h"

#include "platform/Exception.h"
#include "platform/PrivateFiles.h"

#include <QSaveFile>

void RecentFilesList::Remember(const QString &path)
{
    if (!m_paths.contains(path, Qt::CaseInsensitive))
        m_paths.append(path);
}

void RecentFilesList::WriteTo(const QString &fileName) const
{
    QSaveFile file(fileName);
    QByteArray text;
    for (const QString &path : m_paths)
        text += path.toUtf8() + "\r\n";
    // commit() is reached only after the open and a full write have succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    PrivateFiles::restrict(fileName);
}

/*
 * Creates folders one level at a time, so that each new one gets the owner-only mode.
 */
#include "platform/PrivateFiles.h"

#include "platform/log/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PrivateFiles {

bool makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // mkdir() also fails when another process has just created the folder, hence the second look.
    return info.dir().mkdir(info.fileName(), kFolder) || QFileInfo(path).isDir();
}

bool makePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // The root is its own parent, which ends the recursion.
    if (parent == clean || !makePath(parent))
        return false;
    return makeFolder(clean);
}

void restrict(const QString &path)
{
    if (QFile::permissions(path) == kFile)
        return;
    if (!QFile::setPermissions(path, kFile))
        Log().message(QStringLiteral("Cannot make %1 private to its owner").arg(path));
}

} // namespace PrivateFiles

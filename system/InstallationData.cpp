/*
 * Locates the installed data relative to the running program, copies what the user's folders lack
 * and reads default values. copyToUserFolders() runs copyMissing() once per target folder and adds
 * up the counts. Because existing files are skipped, running it again is harmless and picks up
 * only files that are still absent.
 */
#include "system/InstallationData.h"

#include "platform/PrivateFiles.h"
#include "platform/log/Logger.h"
#include "system/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace InstallationData {

QString shareFolder()
{
    // A program in /opt/app/bin gives /opt/app/share/quillon; cleanPath() removes the ".." from
    // the text without looking at the disk.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillon"));
}

int copyMissing(const QString &shareSubFolder, const QString &targetFolder)
{
    const QDir source(shareFolder() + QLatin1Char('/') + shareSubFolder);
    if (!source.exists() || targetFolder.isEmpty())
        return 0;
    int copied = 0;
    // Only files are listed, so an empty source folder is not recreated in the target.
    QDirIterator it(source.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The path below the source is kept: scripts/a.sql lands in targetFolder/scripts/a.sql.
        const QString to = targetFolder + QLatin1Char('/') + source.relativeFilePath(from);
        if (QFileInfo::exists(to))
            continue;
        PrivateFiles::makePath(QFileInfo(to).absolutePath());
        QFile file(from);
        if (file.copy(to)) {
            // Installed files may be read-only; the user's copy is theirs to edit.
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
            ++copied;
        } else {
            Log().note(QStringLiteral("Could not copy %1 to %2: %3").arg(from, to, file.errorString()));
        }
    }
    return copied;
}

int copyToUserFolders()
{
    return copyMissing(QStringLiteral("appdata"), Folders::AppData()) +
           copyMissing(QStringLiteral("documents"), Folders::AppDocuments());
}

QString defaultValue(const QString &group, const QString &key, const QString &fallback)
{
    QSettings defaults(shareFolder() + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
    // The fallback covers a missing key only; a key that is present with an empty value returns
    // the empty text.
    return defaults.value(group + QLatin1Char('/') + key, fallback).toString();
}

} // namespace InstallationData

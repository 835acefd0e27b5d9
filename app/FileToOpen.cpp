/*
 * Classifies a path by a chain of checks that ends at the first failure, each failure leaving a
 * kind and a sentence for the user. Only a regular file that opens is read, and then no more than
 * its first 16 bytes. The order matters: opening comes after the checks for folders and devices.
 */
#include "app/FileToOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every SQLite 3 database file begins with these 16 bytes, whatever its name.
constexpr char kSqliteHeader[] = "SQLite format 3";

} // namespace

FileToOpen FileToOpen::Examine(const QString &path, const QString &folder)
{
    FileToOpen file;
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    // An absolute path passes through unchanged; with the folder /data, "../a.db" becomes /a.db.
    file.path = QDir::cleanPath(base.absoluteFilePath(path));
    const QFileInfo info(file.path);
    if (!info.exists()) {
        file.kind = Kind::Missing;
        file.problem = QStringLiteral("The file \"%1\" does not exist.").arg(file.path);
        return file;
    }
    if (info.isDir()) {
        file.kind = Kind::Folder;
        file.problem = QStringLiteral("\"%1\" is a folder, not a file.").arg(file.path);
        return file;
    }
    if (!info.isFile()) {
        // A device or a pipe: reading it could wait for ever.
        file.kind = Kind::Unreadable;
        file.problem = QStringLiteral("\"%1\" is not a regular file.").arg(file.path);
        return file;
    }
    QFile data(file.path);
    if (!data.open(QIODevice::ReadOnly)) {
        file.kind = Kind::Unreadable;
        file.problem =
            QStringLiteral("The file \"%1\" cannot be read: %2.").arg(file.path, data.errorString());
        return file;
    }
    // The array's size is 16: 15 characters and the closing zero byte, which is part of the
    // header. An empty or shorter file gives fewer bytes, compares unequal and counts as text.
    const QByteArray head = data.read(sizeof kSqliteHeader);
    file.kind = head == QByteArray(kSqliteHeader, sizeof kSqliteHeader) ? Kind::SqliteDatabase : Kind::Text;
    return file;
}

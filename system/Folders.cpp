#include "system/Folders.h"

#include "platform/KnownFolders.h"
#include "platform/PrivateFiles.h"
#include "system/VersionInfo.h"

namespace {

const QString kMakerFolder = QStringLiteral("Veltrano");

QString BuildDataFolder(const QString &knownFolder)
{
    // The XDG base folders may not exist yet in a new account; like every XDG application we
    // create them (private to the user) before the first file goes there.
    if (!knownFolder.isEmpty())
        PrivateFiles::makePath(knownFolder);
    QString path = knownFolder + QLatin1Char('/') + kMakerFolder;
    if (!PrivateFiles::makeFolder(path))
        path = knownFolder;
    path += QLatin1Char('/') + GetProductTitle();
    // With an empty title the path ends in a separator and names the level above, which exists.
    if (!PrivateFiles::makeFolder(path))
        path = knownFolder;
    return path;
}

} // namespace

namespace Folders {

QString AppData()
{
    return BuildDataFolder(KnownFolders::commonAppData());
}

QString AppDocuments()
{
    return BuildDataFolder(KnownFolders::commonDocuments());
}

QString UserDocuments()
{
    return BuildDataFolder(KnownFolders::personalDocuments());
}

QString Personal()
{
    return KnownFolders::personalDocuments();
}

QString Grid()
{
    const QString grid = AppDocuments() + QStringLiteral("/Grid");
    return PrivateFiles::makeFolder(grid) ? grid : AppData();
}

} // namespace Folders

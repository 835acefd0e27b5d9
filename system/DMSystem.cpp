#include "system/DMSystem.h"

#include "platform/KnownFolders.h"
#include "platform/ProcessSingleton.h"
#include "platform/log/Logger.h"
#include "platform/widgets/AlertWindowManager.h"
#include "platform/widgets/ImageList.h"
#include "system/InstallationData.h"
#include "system/VersionInfo.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>

#include <memory>

namespace {

const QString kMakerFolder = QStringLiteral("Veltrano");
const QString kDefaultSkin = QStringLiteral("Office2010Blue");

// One "create directory" call for one level; true when the folder is there afterwards.
bool ensureOneLevel(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir parent = info.dir();
    return parent.mkdir(info.fileName()) && QFileInfo(path).isDir();
}

void logVersionAndSystem()
{
    const auto block = ReadVersionInfo();
    for (const char *name : {"ProductName", "ProductVersion", "FileVersion", "LegalCopyright", "Comments"})
        Log().version(QStringLiteral("%1: %2").arg(QLatin1String(name), GetVersionValue(block.get(), QLatin1String(name))));
    Log().system(QStringLiteral("%1; kernel %2 %3; CPU %4; Qt %5")
                     .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                          QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion())));
}

} // namespace

TDMSystem *SystemModule()
{
    return ProcessSingleton<TDMSystem>::get();
}

void FreeSystemModule()
{
    ProcessSingleton<TDMSystem>::free();
}

TDMSystem::TDMSystem()
{
    MethodLog log(QStringLiteral("TDMSystem()"));
    logVersionAndSystem();

    ActionBrowseForFolder = new QAction(QStringLiteral("Select Folder"), this);
    ActionBrowseForFolder->setObjectName(QStringLiteral("ActionBrowseForFolder"));
    dxAlertWindowManager1 = new AlertWindowManager(this);
    dxAlertWindowManager1->setDisplayTime(2000);

    // Installation data the user's folders need before anything reads them; never overwrites.
    InstallationData::copyMissing(QStringLiteral("appdata"), GetAppDataFolder());
    InstallationData::copyMissing(QStringLiteral("documents"), GetAppDocumentsFolder());

    RestoreAppearance();
    FolderDialogCaption = ActionBrowseForFolder->text();
    Log().message(QStringLiteral("AppDataFolder: ") + GetAppDataFolder());
}

TDMSystem::~TDMSystem()
{
    MethodLog log(QStringLiteral("~TDMSystem()"));
    StoreAppearance();
}

QString TDMSystem::BuildDataFolder(const QString &knownFolder)
{
    // The XDG base folders may not exist yet in a new account; like every XDG application we
    // create them (private to the user) before the first file goes there.
    if (!knownFolder.isEmpty() && !QFileInfo(knownFolder).isDir() && QDir().mkpath(knownFolder))
        QFile::setPermissions(knownFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString path = knownFolder + QLatin1Char('/') + kMakerFolder;
    if (!ensureOneLevel(path))
        path = knownFolder;
    path += QLatin1Char('/') + GetProductTitle();
    // With an empty title the path ends in a separator and names the level above, which exists.
    if (!ensureOneLevel(path))
        path = knownFolder;
    return path;
}

QString TDMSystem::GetAppDataFolder() const
{
    return BuildDataFolder(KnownFolders::commonAppData());
}

QString TDMSystem::GetAppDocumentsFolder() const
{
    return BuildDataFolder(KnownFolders::commonDocuments());
}

QString TDMSystem::GetUserDocumentsFolder() const
{
    return BuildDataFolder(KnownFolders::personalDocuments());
}

QString TDMSystem::GetPersonalFolder() const
{
    return KnownFolders::personalDocuments();
}

QString TDMSystem::GetGridFolder() const
{
    const QString grid = GetAppDocumentsFolder() + QStringLiteral("/Grid");
    return ensureOneLevel(grid) ? grid : GetAppDataFolder();
}

void TDMSystem::ShowAlert(const QString &caption, const QString &text, int imageIndex)
{
    QIcon image;
    if (const ImageList *images = ImageList::find(QStringLiteral("MainMenu")))
        image = images->icon(imageIndex);
    dxAlertWindowManager1->showAlert(caption, text, image);
}

QString TDMSystem::AppearanceFileName() const
{
    return GetUserDocumentsFolder() + QStringLiteral("/system.ini");
}

void TDMSystem::RestoreAppearance()
{
    QSettings store(AppearanceFileName(), QSettings::IniFormat);
    if (store.status() != QSettings::NoError)
        Log().note(QStringLiteral("The appearance file %1 could not be read; using the defaults").arg(store.fileName()));
    m_skinName = store.value(QStringLiteral("LookAndFeel/SkinName"), kDefaultSkin).toString();
}

void TDMSystem::StoreAppearance() const
{
    QSettings store(AppearanceFileName(), QSettings::IniFormat);
    store.setValue(QStringLiteral("LookAndFeel/SkinName"), m_skinName);
    store.sync();
    if (store.status() != QSettings::NoError)
        Log().note(QStringLiteral("The appearance file %1 could not be written").arg(store.fileName()));
}

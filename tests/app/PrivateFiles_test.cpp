/*
 * Starts and closes the main window once in the test's own home, then checks the permission bits
 * of what that run left on disk. The first half makes the files; the second walks the home folder,
 * sorts the paths under Veltrano into files and folders, and compares their rights. The walk comes
 * last, after the window, the singletons and the log are closed.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "platform/log/Logger.h"
#include "system/DMSystem.h"
#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The files that hold the user's SQL history, settings and log, and the folders the program makes
// for them, are the owner's alone on a fresh home.
class PrivateFilesTest : public IsolatedTest
{
};

TEST_F(PrivateFilesTest, a_fresh_home_gets_private_folders_and_files)
{
    const QString logFile = stateHome() + QStringLiteral("/Veltrano/Quillon test/quillon.log");
    Log().open(logFile);
    Log().message(QStringLiteral("a line"));
    {
        const auto images = std::make_unique<TMenuImages>();
        DBSettings()->ConnectOnStartup = false;
        (void)AppSettings();
        auto window = std::make_unique<TISql>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->close();
        releaseSingletons();
        window.reset();
        FreeSystemModule();
    }
    Log().close();

    QStringList files;
    QStringList folders;
    QDirIterator walk(home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!path.contains(QLatin1String("/Veltrano")))
            continue; // the test's own folders
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        folders << path;
        // Qt reports the current user's rights in separate User bits beside the Owner bits, so
        // these are masked out first. What remains must equal rwx for the owner, mode 0700; one
        // group or other bit breaks the equality.
        EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << path.toStdString();
    }
    for (const QString &name : {QStringLiteral("ISql_ui.ini"), QStringLiteral("mru.txt"),
                                QStringLiteral("app-settings.sqlite"), QStringLiteral("quillon.log")}) {
        QStringList matching;
        for (const QString &path : files)
            if (QFileInfo(path).fileName() == name)
                matching << path;
        // Without a match the loop below would check nothing and pass, so a file that was never
        // made has to fail here.
        ASSERT_FALSE(matching.isEmpty()) << name.toStdString() << ": " << files.join(" | ").toStdString();
        for (const QString &path : matching)
            EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::ReadOwner | QFile::WriteOwner)
                << path.toStdString();
    }
    EXPECT_FALSE(folders.isEmpty());
}

} // namespace

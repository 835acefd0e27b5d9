/*
 * Exercises the system module and its helpers against real files, message boxes and a real alert
 * pop-up. The folder tests put plain files where folders belong, or delete folders, and compare
 * the paths that come back. Other tests free the module and fetch a new one to see what survives
 * in files. Where a call opens a message box, a ModalAnswerer holding the answers has to exist
 * before the call, and the texts it collected are checked afterwards.
 */
#include "platform/widgets/LookAndFeelController.h"
#include "system/DMSystem.h"
#include "system/HelpTopic.h"
#include "system/InstallationData.h"
#include "system/SystemError.h"
#include "tests/support/TestEnvironment.h"

#include <QUrl>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cerrno>

namespace {

// ASSERT_TRUE returns from this helper only, so after a failed open the calling test is marked as
// failed but runs on.
void makeFile(const QString &path, const QByteArray &content = {})
{
    // QFile::open does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads the same as an empty one, so callers compare with text that
// is not empty.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SystemFolders : public IsolatedTest
{
};

TEST_F(SystemFolders, are_the_known_folders_plus_maker_and_title_created_on_demand)
{
    TDMSystem *system = SystemModule();
    EXPECT_EQ(system->GetAppDataFolder(), configHome() + "/Veltrano/Quillon 1.0");
    EXPECT_EQ(system->GetAppDocumentsFolder(), dataHome() + "/Veltrano/Quillon 1.0");
    EXPECT_EQ(system->GetUserDocumentsFolder(), home() + "/Documents/Veltrano/Quillon 1.0");
    EXPECT_EQ(system->GetPersonalFolder(), home() + "/Documents");
    EXPECT_EQ(system->GetGridFolder(), dataHome() + "/Veltrano/Quillon 1.0/Grid");
    EXPECT_TRUE(QFileInfo(system->GetGridFolder()).isDir());

    // Deleted while running: the next call creates it again.
    ASSERT_TRUE(QDir(dataHome() + "/Veltrano").removeRecursively());
    // The maker folder went together with all below it, so this call has to make two levels, and
    // the Grid call one more.
    EXPECT_TRUE(QFileInfo(system->GetAppDocumentsFolder()).isDir());
    EXPECT_TRUE(QFileInfo(system->GetGridFolder()).isDir());
}

TEST_F(SystemFolders, fall_back_level_by_level_when_a_level_cannot_be_created)
{
    // A plain file where a folder should be makes the creation fail, even for root. (The start-up
    // step of every test has made the folders: they go first.)
    ASSERT_TRUE(QDir(configHome() + "/Veltrano").removeRecursively());
    makeFile(configHome() + "/Veltrano");
    // Only the maker level is blocked, so the title folder moves up to stand directly in the
    // configuration home.
    EXPECT_EQ(SystemModule()->GetAppDataFolder(), configHome() + "/Quillon 1.0");

    ASSERT_TRUE(QDir(configHome() + "/Quillon 1.0").removeRecursively());
    makeFile(configHome() + "/Quillon 1.0");
    // Both places for the title folder are now plain files, which leaves the configuration home
    // itself.
    EXPECT_EQ(SystemModule()->GetAppDataFolder(), configHome());

    ASSERT_TRUE(QDir(dataHome() + "/Veltrano/Quillon 1.0").removeRecursively());
    makeFile(dataHome() + "/Veltrano/Quillon 1.0");
    // The maker folder is intact here and only the title level is blocked, yet the expected result
    // is the data home, not the maker folder.
    EXPECT_EQ(SystemModule()->GetAppDocumentsFolder(), dataHome());

    // The blocking file has to go first, because mkpath cannot make a folder where a file stands.
    QFile::remove(dataHome() + "/Veltrano/Quillon 1.0");
    makeFile(dataHome() + "/Veltrano/Quillon 1.0/Grid");
    // Both blocking files in the configuration home are still there, so the application data
    // folder is the configuration home at this point.
    EXPECT_EQ(SystemModule()->GetGridFolder(), SystemModule()->GetAppDataFolder());
}

TEST_F(SystemFolders, the_module_is_one_instance_until_freed)
{
    TDMSystem *first = SystemModule();
    EXPECT_EQ(SystemModule(), first);
    FreeSystemModule();
    TDMSystem *second = SystemModule();
    // Comparing with the first pointer would prove nothing, as a new object may get the address of
    // the freed one. The caption shows that the new module is set up.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FolderDialogCaption, "Select Folder");
}

TEST_F(SystemFolders, installation_data_is_copied_where_missing_and_never_over_a_file)
{
    const QString script = configHome() + "/Veltrano/Quillon 1.0/SQLite/app-settings.sqlite/Schema/app_settings_Create.sql";
    makeFile(script, "-- the user's own version\n");
    InstallationData::copyToUserFolders();
    EXPECT_EQ(readFile(script), "-- the user's own version\n");

    QFile::remove(script);
    // The result counts the files really copied: the removed script is the only one missing after
    // the call above.
    EXPECT_EQ(InstallationData::copyToUserFolders(), 1);
    EXPECT_TRUE(readFile(script).contains("CREATE TABLE"));
}

TEST_F(SystemFolders, the_appearance_file_keeps_the_skin_across_modules)
{
    SystemModule()->dxSkinController1->setSkinName("Blueprint");
    // Without freeing the module, the last check would read the skin from memory and not from the
    // file.
    FreeSystemModule();
    EXPECT_TRUE(QFileInfo::exists(home() + "/Documents/Veltrano/Quillon 1.0/system.ini"));
    EXPECT_EQ(SystemModule()->SkinName(), "Blueprint");
}

class SystemMessages : public IsolatedTest
{
};

TEST_F(SystemMessages, a_system_error_shows_the_system_text_and_is_logged)
{
    LogCapture log;
    // The box is modal, so its answer is queued before the call that opens it.
    ModalAnswerer answers({QMessageBox::Ok});
    ShowSystemError(ENOENT);
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(answers.texts().first(), "No such file or directory");
    // ENOENT is 2 on Linux, the number the log line carries.
    EXPECT_TRUE(log.contains("[os-error] ShowSystemError (2"));
}

TEST_F(SystemMessages, help_builds_the_location_from_folder_file_and_topic)
{
    // An empty folder and file select the defaults. The location names the topic inside the .chm
    // file, while the argument is a file URL into a folder of the same name without the extension.
    const HelpCommand defaults = BuildHelpCommand({}, {}, "topic.htm");
    EXPECT_EQ(defaults.location, InstallationData::shareFolder() + "/help/release_notes.chm::/topic.htm");
    ASSERT_EQ(defaults.arguments.size(), 1);
    EXPECT_EQ(defaults.arguments.first(),
              QUrl::fromLocalFile(InstallationData::shareFolder() + "/help/release_notes/topic.htm").toString());

    const HelpCommand given = BuildHelpCommand("/opt/docs/", "guide.chm", "a.htm");
    // The slash at the end of the given folder is not doubled.
    EXPECT_EQ(given.location, "/opt/docs/guide.chm::/a.htm");
    EXPECT_TRUE(QFileInfo::exists(InstallationData::shareFolder() + "/help/release_notes/quillon10_release_notes.htm"));
}

TEST_F(SystemMessages, a_help_viewer_that_cannot_start_shows_the_error_and_offers_on_line_help_only_with_an_address)
{
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as the whole PATH, no viewer program can be found by name.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    {
        ModalAnswerer answers({QMessageBox::Ok});
        ShowHelpTopic({}, {}, "quillon10_release_notes.htm", {});
        EXPECT_EQ(answers.texts(), QStringList{"No such file or directory"});
    }
    {
        // One answer for each box in order: Ok closes the error, No declines the on-line version.
        ModalAnswerer answers({QMessageBox::Ok, QMessageBox::No});
        ShowHelpTopic({}, {}, "quillon10_release_notes.htm", "https://example.invalid/help");
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_EQ(answers.texts()[1], "Do you want to view the on-line version of the documentation?");
    }
    qputenv("PATH", path);
}

} // namespace

#include "app/MenuImages.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "platform/widgets/ImageList.h"

namespace {

TEST_F(SystemMessages, alerts_collect_into_the_pop_up_on_screen_with_the_shared_image)
{
    TMenuImages images;
    // Both alerts use image 103, so it has to exist for the image check at the end to mean
    // anything.
    ASSERT_FALSE(ImageList::find("MainMenu")->icon(103).isNull());
    ASSERT_EQ(ImageList::find("MainMenuOpaque")->count(), ImageList::find("MainMenu")->count());

    TDMSystem *system = SystemModule();
    EXPECT_EQ(system->dxAlertWindowManager1->displayTime(), 2000);
    system->ShowAlert("", "Connected to sales", 103);
    system->ShowAlert("", "Connected to stock", 103);
    // The second alert arrives while the first is on screen and joins it: one pop-up, two
    // messages.
    ASSERT_EQ(system->dxAlertWindowManager1->popupCount(), 1);
    AlertPopup *popup = system->dxAlertWindowManager1->visiblePopups().first();
    ASSERT_EQ(popup->messageCount(), 2);
    EXPECT_EQ(popup->message(1).text, "Connected to stock");
    EXPECT_FALSE(popup->message(0).image.isNull());
}

} // namespace

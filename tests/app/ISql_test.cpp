/*
 * Exercises the main window through real starts and exits: its first size and panel proportions,
 * the layout file and mru.txt it keeps, and what the user is told when a file is damaged or cannot
 * be written. Tests spanning several program runs build a TISql, end it with MainWindow::Shutdown
 * and build another, which meets what the first left on disk. Others prepare a file beforehand,
 * because the constructor already reads it, then show the window and count the messages. The
 * closing pair runs this same binary as a child process and kills it, to see what reached the disk
 * without an orderly exit.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ISql.h"
#include "app/LayoutFileSaver.h"
#include "app/MenuImages.h"
#include "app/SqlFileCommands.h"
#include "app/SqlHistory.h"
#include "platform/PrivateFiles.h"
#include "system/DMSystem.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

// One monitor and the geometry expected on it. The history width is a third of the window's width:
// 1536 gives 512, and 1092 gives 364.
struct SizeCase
{
    QRect monitor;
    QRect window;
    int historyWidth;
};

class FirstStartSizing : public testing::TestWithParam<SizeCase>
{
};

TEST_P(FirstStartSizing, is_80_by_90_percent_truncated_and_centred)
{
    const auto geometry = FirstStartGeometry::For(GetParam().monitor, GetParam().monitor);
    EXPECT_EQ(geometry.window, GetParam().window);
    EXPECT_EQ(geometry.historyWidth, GetParam().historyWidth);
}

// The last case repeats the second on a monitor that starts at x = 1920, so the window has to
// start at 1920 + 137 = 2057. Centring by size alone, without the monitor's origin, would put it
// on the first screen.
INSTANTIATE_TEST_SUITE_P(Monitors, FirstStartSizing,
                         testing::Values(SizeCase{QRect(0, 0, 1920, 1080), QRect(192, 54, 1536, 972), 512},
                                         SizeCase{QRect(0, 0, 1366, 768), QRect(137, 38, 1092, 691), 364},
                                         // a second monitor to the right of the first
                                         SizeCase{QRect(1920, 0, 1366, 768), QRect(2057, 38, 1092, 691), 364}));

// Keeps the menu images alive around the windows of a test. Each test owns its window and ends it
// with Shutdown, which leaves room for a second start inside the same test.
class MainWindow : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_images = std::make_unique<TMenuImages>();
        // Has to be off before a test constructs its TISql, so it is set here; otherwise a test of
        // the layout could depend on a database connection.
        DBSettings()->ConnectOnStartup = false;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the images go while the base class's environment
        // still stands.
        m_images.reset();
        IsolatedTest::TearDown();
    }

    // Closes and destroys a window the way the program does at exit.
    static void Shutdown(std::unique_ptr<TISql> &window)
    {
        // close() comes first, because the window saves its state then and still needs the
        // settings. The pointer is taken by reference, so the caller's variable is empty
        // afterwards and can hold the window of the next start.
        window->close();
        IsolatedTest::releaseSingletons();
        window.reset();
        FreeSystemModule();
    }

    std::unique_ptr<TMenuImages> m_images;
};

TEST_F(MainWindow, first_start_shows_the_four_panels_and_the_six_history_items)
{
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(window->windowTitle(), "Quillon 1.0");
    EXPECT_EQ(window->DockPanelSQL->windowTitle(), "SQL");
    EXPECT_EQ(window->DockPanelHistory->windowTitle(), "History");
    EXPECT_EQ(window->DockPanelResults->windowTitle(), "Results");
    EXPECT_EQ(window->DockPanelMessages->windowTitle(), "Messages");
    const QAbstractItemModel *shown = window->ListBoxSQLHistory->model();
    // Asserted, not just expected, because the row at index 5 is read next.
    ASSERT_EQ(shown->rowCount(), 6);
    EXPECT_EQ(shown->index(5, 0).data().toString(), "SELECT DATEDIFF(day, CURRENT TIMESTAMP, '2012-05-31')");
    EXPECT_TRUE(shown->index(0, 0).data().toString().contains("/60,  current timestamp"));
    EXPECT_TRUE(QFontInfo(window->MemoSQL->font()).fixedPitch());
    EXPECT_EQ(window->MemoSQL->font().pixelSize(), 13);
    // Holds a value only when no stored place could be used. It is asserted here because
    // historyWidth is read through it below.
    ASSERT_TRUE(window->FirstStart());
    EXPECT_EQ(window->Files->OpenDialogFolder(), SystemModule()->GetAppDocumentsFolder());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The docks take their final sizes in events that follow the first exposure, so the event loop
    // runs briefly before anything is measured.
    QTest::qWait(50);
    EXPECT_NEAR(window->DockPanelHistory->width(), window->FirstStart()->historyWidth, 12);
    // The docks share what the ribbon and the status bar leave. With a window 900 high, a ribbon
    // of 150 and a status bar of 24, that is 726; Results should then be near 363, and 323 to 403
    // passes.
    const int dockSite = window->height() - window->menuWidget()->height() - window->statusBar()->height();
    EXPECT_NEAR(window->DockPanelResults->height(), dockSite / 2, 40); // the tab bar is part of the container
    EXPECT_FALSE(window->SQLDatabaseDisconnect->isEnabled());
    Shutdown(window);
}

TEST_F(MainWindow, the_layout_file_brings_back_state_and_history_but_never_the_editor_text)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Comes after the six starting items, so the next start must list seven, with this one at
    // index 6. The line break checks that a statement of several lines survives the file.
    window->History->Add("select 1\nfrom dual");
    window->MemoSQL->setPlainText("unsaved text");
    window->Files->SetOpenDialogFolder("/some/where");
    window->showMaximized();
    QTest::qWait(50);
    window->RecentFiles.Remember("/tmp/a.sql");
    // The same path in other letter case counts as the same file: three calls leave two lines in
    // mru.txt, and the first spelling is kept.
    window->RecentFiles.Remember("/TMP/A.sql");
    window->RecentFiles.Remember("/tmp/b.sql");
    Shutdown(window);

    const QString appData = configHome() + "/Veltrano/Quillon 1.0";
    QFile mru(appData + "/mru.txt");
    ASSERT_TRUE(mru.open(QIODevice::ReadOnly));
    // mru.txt holds one path per line, and each line ends in CR LF, the last one included.
    EXPECT_EQ(mru.readAll(), "/tmp/a.sql\r\n/tmp/b.sql\r\n");
    mru.close();

    window = std::make_unique<TISql>();
    // Empty now, because the first run left a layout file; the window takes its place from there.
    EXPECT_FALSE(window->FirstStart());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    ASSERT_EQ(window->ListBoxSQLHistory->model()->rowCount(), 7);
    EXPECT_EQ(window->History->Items().at(6), "select 1\nfrom dual");
    // The unsaved text was in the editor when the first window closed, so an empty editor shows
    // that it was not stored.
    EXPECT_EQ(window->MemoSQL->toPlainText(), "");
    EXPECT_EQ(window->Files->OpenDialogFolder(), "/some/where");
    window->History->Clear();
    Shutdown(window);

    // This run used no files: mru.txt is empty; the cleared history stays cleared.
    ASSERT_TRUE(mru.open(QIODevice::ReadOnly));
    EXPECT_EQ(mru.readAll(), "");
    // A stored history with no entries must stay distinct from no stored history at all, which
    // would bring back the six starting items.
    window = std::make_unique<TISql>();
    EXPECT_EQ(window->ListBoxSQLHistory->model()->rowCount(), 0);
    Shutdown(window);
}

TEST_F(MainWindow, every_start_begins_from_the_designed_panel_proportions)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Shutdown(window);

    // The layout file now exists and holds no panel sizes.
    window = std::make_unique<TISql>();
    // Makes sure this really is a later start; with a first-start geometry the measurements below
    // would repeat the first test.
    ASSERT_FALSE(window->FirstStart());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    // There is no first-start width to compare with, so the expected third is taken from the
    // window as it is: 1536 wide gives 512, give or take 12.
    EXPECT_NEAR(window->DockPanelHistory->width(), window->width() / 3, 12);
    const int dockSite = window->height() - window->menuWidget()->height() - window->statusBar()->height();
    EXPECT_NEAR(window->DockPanelResults->height(), dockSite / 2, 40);
    Shutdown(window);
}

TEST_F(MainWindow, each_panel_closes_and_reopens_from_the_panel_menu)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    std::unique_ptr<QMenu> menu(window->createPopupMenu()); // a child of the window until deleted
    ASSERT_TRUE(menu);
    // Each panel is hidden and shown again before the next one is tried, so all of them are in
    // place when the loop ends.
    for (QDockWidget *panel : {window->DockPanelSQL, window->DockPanelHistory, window->DockPanelResults,
                               window->DockPanelMessages, window->DockPanelSchema}) {
        SCOPED_TRACE(panel->windowTitle().toStdString());
        EXPECT_TRUE(panel->features().testFlag(QDockWidget::DockWidgetClosable));
        QAction *toggle = panel->toggleViewAction();
        // The menu must hold the dock's own toggle action, not a copy, or its check mark would not
        // follow the panel.
        ASSERT_TRUE(menu->actions().contains(toggle));
        EXPECT_EQ(toggle->text(), panel->windowTitle());
        EXPECT_TRUE(toggle->isEnabled());
        toggle->trigger();
        EXPECT_FALSE(toggle->isChecked());
        toggle->trigger();
        EXPECT_TRUE(toggle->isChecked());
    }
    // Deleted before Shutdown destroys the window. The window would otherwise delete the menu as
    // its child, and the unique_ptr would delete it a second time.
    menu.reset();

    // The SQL panel's own close button, then back from the menu into its place.
    auto *close = window->DockPanelSQL->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    close->click();
    EXPECT_FALSE(window->DockPanelSQL->isVisible());
    window->DockPanelSQL->toggleViewAction()->trigger();
    EXPECT_TRUE(window->DockPanelSQL->isVisible());
    // Reopening must dock the panel where it was, not leave it floating or move it to another
    // area.
    EXPECT_FALSE(window->DockPanelSQL->isFloating());
    EXPECT_EQ(window->dockWidgetArea(window->DockPanelSQL), Qt::TopDockWidgetArea);
    Shutdown(window);
}

// One content of the layout file and what the start must make of it. The fields damaged, told and
// placeKept belong together: the last two matter only when damaged is true.
struct LayoutFileCase
{
    const char *name;
    const char *content; // nullptr: no file
    bool damaged;
    const char *told;    // part of the message the user sees, for a damaged file
    bool placeKept = false; // a damaged file that still holds the window's place
};

// The parameter comes in through WithParamInterface because MainWindow already brings the gtest
// base class; TestWithParam would add a second one.
class LayoutFile : public MainWindow, public testing::WithParamInterface<LayoutFileCase>
{
};

// A layout file the INI reader refuses, or takes while its values are not what the window writes,
// is kept aside and the user told once, after the window is shown; unknown keys are no damage.
TEST_P(LayoutFile, a_damaged_one_is_kept_aside_the_first_start_layout_used_and_the_user_told)
{
    const QString appData = configHome() + "/Veltrano/Quillon 1.0";
    const QString path = appData + "/ISql_ui.ini";
    if (GetParam().content) {
        // The file must be in place before the window is built, because the constructor reads it.
        // The folder may not exist yet, and QFile does not create folders.
        QDir().mkpath(appData);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }

    LogCapture log;
    ModalAnswerer boxes;
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(QFileInfo::exists(path + ".damaged"), GetParam().damaged);
    // A damaged file is moved, not copied: after the constructor its old name is free, while a
    // sound file stays where it was.
    EXPECT_EQ(QFileInfo::exists(path), GetParam().content && !GetParam().damaged);
    // The first-start geometry is used when there is no file, or when a damaged one gave no place.
    // The case cut_before_the_history is damaged but still holds a full place, so it expects no
    // first start.
    EXPECT_EQ(window->FirstStart().has_value(),
              (GetParam().damaged && !GetParam().placeKept) || !GetParam().content);
    EXPECT_TRUE(boxes.texts().isEmpty()) << "nothing is shown before the window";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    if (GetParam().damaged) {
        // Asserted because the text at index 0 is read next. The message must name the file kept
        // aside as well as the reason, and the reason must also be in the log.
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(path + ".damaged")) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(boxes.texts()[0].contains(GetParam().told)) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(log.contains(GetParam().told)) << log.all().toStdString();
    } else {
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    }
    Shutdown(window);
    // Closing writes a fresh file under the usual name in all cases, even where none existed
    // before or the old one was moved aside.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(boxes.texts().size(), GetParam().damaged ? 1 : 0);
}

// The name of each case becomes part of the test's name, where gtest accepts only letters, digits
// and underscores. Two pairs mark the borders: stray lines are damage when nothing else is there,
// but not among sound values; and a missing history count is damage, while unknown keys are not.
// In history_entry_missing the second key is misspelt, so size=2 meets a single entry and the
// message counts 2 against 1.
INSTANTIATE_TEST_SUITE_P(
    Contents, LayoutFile,
    testing::Values(
        LayoutFileCase{"unreadable", "[ISql\nWidth=640\n", true,
                       "no text or no setting"}, // a header without its bracket
        LayoutFileCase{"number_that_is_not_one", "[ISql]\nLeft=12\nTop=1\x7f\nWidth=640\nHeight=480\n", true,
                       "\"ISql/Top\""},
        LayoutFileCase{"control_bytes", "[ISql]\nLeft=12\nTop=1\x02\nWidth=640\nHeight=480\n", true,
                       "1 of its lines are no text"},
        LayoutFileCase{"negative_size", "[ISql]\nWidth=-640\n", true, "\"ISql/Width\""},
        LayoutFileCase{"unknown_window_state", "[ISql]\nWindowState=Maxim\xef\xbf\xbd\n", true,
                       "\"ISql/WindowState\""},
        LayoutFileCase{"history_count_that_is_not_one", "[ListBoxSQLHistory]\nsize=x2\n1\\Item=select 1\n",
                       true, "\"ListBoxSQLHistory/size\""},
        LayoutFileCase{"history_entry_missing",
                       "[ListBoxSQLHistory]\nsize=2\n1\\Item=select 1\n2\\Itxm=select 2\n", true,
                       "\"ListBoxSQLHistory/size\" counts 2 entries, but 1 is there"},
        LayoutFileCase{"recent_files_counting_far_too_many",
                       "[RecentFiles]\nsize=2000000000\n1\\Path=/a.sql\n", true, "counts 2000000000 entries"},
        LayoutFileCase{"only_garbage_lines", "\x13\x37 garbage\n@@@@\n", true, "holds no settings"},
        LayoutFileCase{"unknown_extra_keys",
                       "[ISql]\nWidth=640\nHeight=480\nLeft=10\nTop=10\nNewerOption=abc\n"
                       "[Elsewhere]\nThing=1\n[ListBoxSQLHistory]\nsize=0\n",
                       false, ""},
        LayoutFileCase{"garbage_lines_among_sound_values",
                       "[ISql]\nWidth=640\n%%%% noise\nHeight=480\n[ListBoxSQLHistory]\nsize=0\n", false, ""},
        LayoutFileCase{"cut_before_the_history", "[ISql]\nWidth=640\nHeight=480\nLeft=10\nTop=10\n", true,
                       "\"ListBoxSQLHistory/size\" is missing", true},
        LayoutFileCase{"missing", nullptr, false, ""}),
    [](const auto &test) { return std::string(test.param.name); });

// A settings database that cannot be used is never written over; the window starts on the
// defaults, and the user is told once, naming the file.
TEST_F(MainWindow, an_unusable_settings_database_is_left_alone_and_the_user_told_once)
{
    // SetUp has already used the settings. They are let go before the file is replaced, so that
    // the next access opens the garbage and not a database that is still held.
    releaseSingletons();
    const QString path = SystemModule()->GetAppDocumentsFolder() + "/app-settings.sqlite";
    // Does not start with the header SQLite requires, so it cannot be opened as a database.
    const QByteArray garbage(8192, 'g');
    {
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    // The earlier setting went with the released singletons, so it is made again on the new
    // object.
    DBSettings()->ConnectOnStartup = false;

    ModalAnswerer boxes;
    auto window = std::make_unique<TISql>();
    EXPECT_TRUE(boxes.texts().isEmpty());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(path)) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("default settings")) << boxes.texts()[0].toStdString();

    Shutdown(window); // saves both records
    EXPECT_EQ(boxes.texts().size(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: neither the start nor the saving at exit may touch the file.
    EXPECT_EQ(file.readAll(), garbage);
}

// A settings write that fails is shown once in the session, however many follow.
TEST_F(MainWindow, a_failed_settings_write_is_shown_once)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    {
        QFile file(AppSettings()->FileName());
        // ReadWrite does not truncate, so this overwrites the first 4096 bytes in place while the
        // program is already using the database. The start itself was sound, so the message can
        // only come from a later write.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, 'x'));
    }
    ModalAnswerer boxes;
    DBSettings()->ConfirmDelete = false;
    // Two saves in a row, but one message is expected; the count is checked again after the window
    // has closed.
    DBSettings()->Save();
    DBSettings()->Save();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains("could not be saved to " + AppSettings()->FileName()))
        << boxes.texts()[0].toStdString();
    Shutdown(window);
    EXPECT_EQ(boxes.texts().size(), 1);
}

} // namespace

namespace {

TEST_F(MainWindow, clipboard_commands_act_on_the_sql_editor_wherever_the_focus_is)
{
    auto window = std::make_unique<TISql>();
    window->MemoSQL->setPlainText("select 42");
    // The focus sits in the history list, so commands that followed the focus would leave the
    // editor untouched.
    window->ListBoxSQLHistory->setFocus();
    window->ClipboardSelectAll->trigger();
    window->ClipboardCut->trigger();
    EXPECT_EQ(window->MemoSQL->toPlainText(), "");
    window->ClipboardPaste->trigger();
    // The second paste goes in behind the first, because the caret stands at the end of what was
    // just pasted.
    window->ClipboardPaste->trigger();
    EXPECT_EQ(window->MemoSQL->toPlainText(), "select 42select 42");
    Shutdown(window);
}

} // namespace

namespace {

TEST_F(MainWindow, a_place_stored_for_a_monitor_that_is_gone_moves_onto_the_screen)
{
    MainWindowLayout layout;
    layout.geometry = QRect(5000, 4000, 640, 480); // above the window's least size
    // Written with the program's own writer before the window exists, so the constructor meets a
    // well-formed file whose place lies off the screen.
    layout.Write(TISql::LayoutFileName());
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(window->geometry().size(), QSize(640, 480));
    // Asks for an overlap with the screen, not for the whole window to fit; the stored size has to
    // stay as it was.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(window->geometry()));
    Shutdown(window);
}

} // namespace

namespace {

// Gives an empty array for a missing file as for an empty one, which lets the polling tests call
// it before the file exists.
QByteArray BytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file cut inside the History (a crash, a full disk) gives back its whole statements, says so,
// and is written back with them at once; the damaged file stays aside.
TEST_F(MainWindow, a_layout_file_cut_inside_the_history_keeps_its_whole_statements)
{
    const QString path = TISql::LayoutFileName();
    // The cut leaves out the size line and ends inside the third entry, which has no line end. Two
    // whole statements remain, and "select 4 fr" must not be offered as a third. The comma in the
    // first one matters too: QSettings reads an unquoted comma in an INI value as a list, yet one
    // string must come back.
    const QByteArray cut = "[ISql]\nLeft=10\nTop=10\nWidth=700\nHeight=500\n"
                           "[ListBoxSQLHistory]\n1\\Item=select 1, 2\n2\\Item=select 3\n3\\Item=select 4 fr";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cut);
    }
    ModalAnswerer boxes;
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(window->History->Items(), QStringList({"select 1, 2", "select 3"}));
    // The place stood before the cut and is complete, so it is used although the file counts as
    // damaged.
    EXPECT_FALSE(window->FirstStart());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(EventuallyTrue([&] { return boxes.texts().size() == 1; }));
    EXPECT_TRUE(boxes.texts()[0].contains("2 History statements")) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(path + ".damaged")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(BytesOf(path + ".damaged"), cut);
    ASSERT_TRUE(EventuallyTrue([&] { return QFileInfo::exists(path); }))
        << "written back without waiting for the exit";
    QString problem;
    // Reading the rewritten file must report no problem, otherwise the next start would set it
    // aside and tell the user again.
    auto layout = MainWindowLayout::Read(path, &problem);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->historyItems, QStringList({"select 1, 2", "select 3"}));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    Shutdown(window);
    EXPECT_EQ(boxes.texts().size(), 1);
}

// The layout file follows the History and the recent files while the program runs, not only at exit.
TEST_F(MainWindow, the_layout_file_and_mru_follow_the_history_and_the_recent_files_as_they_change)
{
    auto window = std::make_unique<TISql>();
    const QString path = TISql::LayoutFileName();
    const QString mru = SystemModule()->GetAppDataFolder() + "/mru.txt";
    // Starting alone writes nothing, so the file that appears below comes from the change to the
    // History.
    EXPECT_FALSE(QFileInfo::exists(path));
    window->History->Add("select 'new'");
    ASSERT_TRUE(EventuallyTrue([&] {
        // The file may not be there yet on the first tries, so the result is tested before its
        // items are read.
        const auto layout = MainWindowLayout::Read(path);
        return layout && layout->historyItems.contains("select 'new'");
    }));

    const QString file = home() + "/q.sql";
    QFile(file).open(QIODevice::WriteOnly);
    // Takes the place of the file dialog, which would wait for a user. The path is captured by
    // value, so the function does not depend on the local variable.
    window->Files->AskFileName = [file](const SqlFileCommands::FileDialogRequest &) { return file; };
    window->Files->FileOpenExecute();
    ASSERT_TRUE(EventuallyTrue([&] { return BytesOf(mru) == file.toUtf8() + "\r\n"; }));
    // Read once, without polling: by the time mru.txt names the file, the layout file must name it
    // too.
    const auto layout = MainWindowLayout::Read(path);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->recentFiles.size(), 1);
    EXPECT_EQ(layout->recentFiles[0].path, file);

    window->History->Clear();
    ASSERT_TRUE(EventuallyTrue([&] { return MainWindowLayout::Read(path)->historyItems.isEmpty(); }));
    Shutdown(window);
}

// A layout file that cannot be written (here: a folder that allows no new file) is shown once in
// the session, when the window closes as when the History changes.
TEST_F(MainWindow, a_layout_file_that_cannot_be_written_is_shown_once)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    const QString folder = SystemModule()->GetAppDataFolder();
    ModalAnswerer boxes;
    {
        const PermissionChecks checks;
        // Without the write permission the folder can still be entered and read, but no new file
        // can be created in it.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        window->close();
        // close() does not destroy the window, so the History still works and asks for a second
        // save that fails like the first.
        window->History->Add("select 'not kept'");
        // Saving is delayed by kDelayMs; twice that time makes sure the attempt has been made
        // while the folder is still locked.
        QTest::qWait(2 * LayoutFileSaver::kDelayMs);
    }
    // Comes before the checks on the message, because a failed assertion leaves the test at once
    // and would leave the folder locked.
    ASSERT_TRUE(QFile::setPermissions(folder, PrivateFiles::kFolder));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(
        boxes.texts()[0].contains("The layout file " + TISql::LayoutFileName() + " could not be written"))
        << boxes.texts()[0].toStdString();
    Shutdown(window);
    // The failed writes lost nothing: with the folder open again, the save at exit includes the
    // statement added meanwhile.
    EXPECT_TRUE(MainWindowLayout::Read(TISql::LayoutFileName())->historyItems.contains("select 'not kept'"));
}

// Each command that replaces the editor's text leaves the text before one Ctrl+Z away.
TEST_F(MainWindow, replacing_the_editor_text_is_one_step_of_undo)
{
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // These commands reach the editor in different ways: through actions, and through the double
    // click in the history list, which needs a current row first.
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"New", [&] { window->FileNew->trigger(); }},
        {"History recall",
         [&] {
             window->ListBoxSQLHistory->setCurrentIndex(window->ListBoxSQLHistory->model()->index(0, 0));
             window->History->ListBoxSQLHistoryDblClick();
         }},
        {"F7", [&] { window->DBGetTableNames->trigger(); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        window->MemoSQL->setPlainText("select 'typed'");
        // setPlainText clears the undo stack, so this edit gives it a step of its own. One Ctrl+Z
        // must then take back the replacement and leave this edit in place.
        window->MemoSQL->insertPlainText("\n-- and more");
        const QString before = window->MemoSQL->toPlainText();
        command();
        EXPECT_NE(window->MemoSQL->toPlainText(), before);
        QTest::keyClick(window->MemoSQL, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(window->MemoSQL->toPlainText(), before);
        // Redo must bring the replacement back, which shows that it went onto the undo stack as an
        // ordinary edit.
        QTest::keyClick(window->MemoSQL, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_NE(window->MemoSQL->toPlainText(), before);
    }
    Shutdown(window);
}

// The child prints this in front of the path and the parent searches for it, so both sides share
// the constant.
constexpr char kLayoutFileAt[] = "quillon-test: layout file at ";

// Kept apart from MainWindow because its test is meant to end by a kill, without Shutdown or
// TearDown.
class KilledSession : public IsolatedTest
{
};

// The program's part: runs a statement, tells where its layout file is, and waits to be killed.
TEST_F(KilledSession, DISABLED_runs_a_statement_and_waits_to_be_killed)
{
    DBSettings()->ConnectOnStartup = false;
    auto images = std::make_unique<TMenuImages>();
    auto window = std::make_unique<TISql>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->MemoSQL->setPlainText("select 'kept after a kill'");
    window->SQLExecute->trigger();
    std::printf("%s%s\n", kLayoutFileAt, qPrintable(TISql::LayoutFileName()));
    // Output to a pipe is buffered in blocks; without the flush the line would stay in the child
    // and the parent would wait in vain.
    std::fflush(stdout);
    // The parent normally kills the process long before these ten minutes are over; the limit ends
    // a child whose parent has gone.
    QTest::qWait(600000);
}

TEST(LayoutFileOfAKilledSession, keeps_the_statements_it_ran)
{
    QProcess program;
    // Starts this same test binary for a single test. The filter must match that test's name, and
    // the second option is needed because a DISABLED_ test is otherwise skipped.
    program.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=KilledSession.DISABLED_runs_a_statement_and_waits_to_be_killed"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(program.waitForStarted());
    // The line that names the file, once it has come whole.
    QByteArray output;
    // Gives an empty string until the marker and the line end after it have both arrived, since
    // output can come in pieces. With the marker at 40 and the line end at 90, it takes 50 bytes
    // and drops the 29 of the marker, leaving a path of 21.
    const auto named = [&output] {
        const qsizetype at = output.indexOf(kLayoutFileAt);
        const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
        return end < 0 ? QString() : QString::fromUtf8(output.mid(at, end - at).mid(qstrlen(kLayoutFileAt)));
    };
    // Ends when the path is known, when the child has stopped, or when 60 seconds pass without
    // output.
    while (named().isEmpty() && program.state() == QProcess::Running && program.waitForReadyRead(60000))
        output += program.readAllStandardOutput();
    const QString path = named();
    ASSERT_FALSE(path.isEmpty()) << output.toStdString();
    // Kept in a variable and asserted after the kill, so that a failure here does not leave the
    // child running.
    const bool written =
        EventuallyTrue([&] { return BytesOf(path).contains("select 'kept after a kill'"); }, 30000);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    // The file is read only after the process is gone, when it can no longer change.
    program.waitForFinished(30000);
    ASSERT_TRUE(written) << path.toStdString();

    QString problem;
    const auto layout = MainWindowLayout::Read(path, &problem);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(layout->historyItems.contains("select 'kept after a kill'"));
    // The child's own folders stay behind a killed process.
    const qsizetype config = path.indexOf("/.config/");
    // Guards the deletion. For "/tmp/x/.config/..." the index is 6 and "/tmp/x" is removed; with
    // index 0 the path would be empty, which QDir takes as the current folder.
    if (config > 0)
        QDir(path.left(config)).removeRecursively();
}

} // namespace

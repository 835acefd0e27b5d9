#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlFileCommands.h"
#include "app/SqlHistory.h"
#include "Setting/DMAppSettings.h"
#include "Setting/VlDBSettings.h"
#include "system/DMSystem.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Monitors, FirstStartSizing,
                         testing::Values(SizeCase{QRect(0, 0, 1920, 1080), QRect(192, 54, 1536, 972), 512},
                                         SizeCase{QRect(0, 0, 1366, 768), QRect(137, 38, 1092, 691), 364},
                                         // a second monitor to the right of the first
                                         SizeCase{QRect(1920, 0, 1366, 768), QRect(2057, 38, 1092, 691), 364}));

class MainWindow : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_images = std::make_unique<TMenuImages>();
        DBSettings()->ConnectOnStartup = false;
    }
    void TearDown() override
    {
        m_images.reset();
        IsolatedTest::TearDown();
    }

    // Closes and destroys a window the way the program does at exit.
    static void Shutdown(std::unique_ptr<TISql> &window)
    {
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
    ASSERT_EQ(window->ListBoxSQLHistory->count(), 6);
    EXPECT_EQ(window->ListBoxSQLHistory->item(5)->text(), "SELECT DATEDIFF(day, CURRENT TIMESTAMP, '2012-05-31')");
    EXPECT_TRUE(window->ListBoxSQLHistory->item(0)->text().contains("/60,  current timestamp"));
    EXPECT_TRUE(QFontInfo(window->MemoSQL->font()).fixedPitch());
    EXPECT_EQ(window->MemoSQL->font().pixelSize(), 13);
    ASSERT_TRUE(window->FirstStart());
    EXPECT_EQ(window->Files->OpenDialogFolder(), SystemModule()->GetAppDocumentsFolder());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    EXPECT_NEAR(window->DockPanelHistory->width(), window->FirstStart()->historyWidth, 12);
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
    window->History->Add("select 1\nfrom dual");
    window->MemoSQL->setPlainText("unsaved text");
    window->Files->SetOpenDialogFolder("/some/where");
    window->showMaximized();
    QTest::qWait(50);
    window->RecentFiles.Remember("/tmp/a.sql");
    window->RecentFiles.Remember("/TMP/A.sql");
    window->RecentFiles.Remember("/tmp/b.sql");
    Shutdown(window);

    const QString appData = configHome() + "/Veltrano/Quillon 1.0";
    QFile mru(appData + "/mru.txt");
    ASSERT_TRUE(mru.open(QIODevice::ReadOnly));
    EXPECT_EQ(mru.readAll(), "/tmp/a.sql\r\n/tmp/b.sql\r\n");
    mru.close();

    window = std::make_unique<TISql>();
    EXPECT_FALSE(window->FirstStart());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    ASSERT_EQ(window->ListBoxSQLHistory->count(), 7);
    EXPECT_EQ(window->History->Items().at(6), "select 1\nfrom dual");
    EXPECT_EQ(window->MemoSQL->toPlainText(), "");
    EXPECT_EQ(window->Files->OpenDialogFolder(), "/some/where");
    window->ListBoxSQLHistory->clear();
    Shutdown(window);

    // This run used no files: mru.txt is empty; the cleared history stays cleared.
    ASSERT_TRUE(mru.open(QIODevice::ReadOnly));
    EXPECT_EQ(mru.readAll(), "");
    window = std::make_unique<TISql>();
    EXPECT_EQ(window->ListBoxSQLHistory->count(), 0);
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
    ASSERT_FALSE(window->FirstStart());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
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
    for (QDockWidget *panel : {window->DockPanelSQL, window->DockPanelHistory, window->DockPanelResults,
                               window->DockPanelMessages, window->DockPanelSchema}) {
        SCOPED_TRACE(panel->windowTitle().toStdString());
        EXPECT_TRUE(panel->features().testFlag(QDockWidget::DockWidgetClosable));
        QAction *toggle = panel->toggleViewAction();
        ASSERT_TRUE(menu->actions().contains(toggle));
        EXPECT_EQ(toggle->text(), panel->windowTitle());
        EXPECT_TRUE(toggle->isEnabled());
        toggle->trigger();
        EXPECT_FALSE(toggle->isChecked());
        toggle->trigger();
        EXPECT_TRUE(toggle->isChecked());
    }
    menu.reset();

    // The SQL panel's own close button, then back from the menu into its place.
    auto *close = window->DockPanelSQL->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    close->click();
    EXPECT_FALSE(window->DockPanelSQL->isVisible());
    window->DockPanelSQL->toggleViewAction()->trigger();
    EXPECT_TRUE(window->DockPanelSQL->isVisible());
    EXPECT_FALSE(window->DockPanelSQL->isFloating());
    EXPECT_EQ(window->dockWidgetArea(window->DockPanelSQL), Qt::TopDockWidgetArea);
    Shutdown(window);
}

struct LayoutFileCase
{
    const char *name;
    const char *content; // nullptr: no file
    bool damaged;
    const char *told;    // part of the message the user sees, for a damaged file
};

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
        QDir().mkpath(appData);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }

    LogCapture log;
    ModalAnswerer boxes;
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(QFileInfo::exists(path + ".damaged"), GetParam().damaged);
    EXPECT_EQ(QFileInfo::exists(path), GetParam().content && !GetParam().damaged);
    EXPECT_EQ(window->FirstStart().has_value(), GetParam().damaged || !GetParam().content);
    EXPECT_TRUE(boxes.texts().isEmpty()) << "nothing is shown before the window";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(50);
    if (GetParam().damaged) {
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(path + ".damaged")) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(boxes.texts()[0].contains(GetParam().told)) << boxes.texts()[0].toStdString();
        EXPECT_TRUE(log.contains(GetParam().told)) << log.all().toStdString();
    } else {
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    }
    Shutdown(window);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(boxes.texts().size(), GetParam().damaged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, LayoutFile,
    testing::Values(
        LayoutFileCase{"unreadable", "[ISql\nWidth=640\n", true, "cannot be read"}, // a header without its bracket
        LayoutFileCase{"number_that_is_not_one", "[ISql]\nLeft=12\nTop=1\x02\x7f\nWidth=640\nHeight=480\n", true,
                       "\"ISql/Top\""},
        LayoutFileCase{"negative_size", "[ISql]\nWidth=-640\n", true, "\"ISql/Width\""},
        LayoutFileCase{"unknown_window_state", "[ISql]\nWindowState=Maxim\xef\xbf\xbd\n", true, "\"ISql/WindowState\""},
        LayoutFileCase{"history_count_that_is_not_one", "[ListBoxSQLHistory]\nsize=x2\n1\\Item=select 1\n", true,
                       "\"ListBoxSQLHistory/size\""},
        LayoutFileCase{"history_entry_missing", "[ListBoxSQLHistory]\nsize=2\n1\\Item=select 1\n2\\Itxm=select 2\n",
                       true, "\"ListBoxSQLHistory/2/Item\" is missing"},
        LayoutFileCase{"recent_files_counting_far_too_many", "[RecentFiles]\nsize=2000000000\n1\\Path=/a.sql\n", true,
                       "entries that are not there"},
        LayoutFileCase{"only_garbage_lines", "\x13\x37 garbage\n@@@@\n", true, "holds no settings"},
        LayoutFileCase{"unknown_extra_keys", "[ISql]\nWidth=640\nHeight=480\nLeft=10\nTop=10\nNewerOption=abc\n"
                                             "[Elsewhere]\nThing=1\n",
                       false, ""},
        LayoutFileCase{"garbage_lines_among_sound_values", "[ISql]\nWidth=640\n%%%% noise\nHeight=480\n", false, ""},
        LayoutFileCase{"missing", nullptr, false, ""}),
    [](const auto &test) { return std::string(test.param.name); });

// A settings database that cannot be used is never written over; the window starts on the
// defaults, and the user is told once, naming the file.
TEST_F(MainWindow, an_unusable_settings_database_is_left_alone_and_the_user_told_once)
{
    releaseSingletons();
    const QString path = SystemModule()->GetAppDocumentsFolder() + "/app-settings.sqlite";
    const QByteArray garbage(8192, 'g');
    {
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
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
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(4096, 'x'));
    }
    ModalAnswerer boxes;
    DBSettings()->ConfirmDelete = false;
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
    window->ListBoxSQLHistory->setFocus();
    window->ClipboardSelectAll->trigger();
    window->ClipboardCut->trigger();
    EXPECT_EQ(window->MemoSQL->toPlainText(), "");
    window->ClipboardPaste->trigger();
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
    layout.Write(TISql::LayoutFileName());
    auto window = std::make_unique<TISql>();
    EXPECT_EQ(window->geometry().size(), QSize(640, 480));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(window->geometry()));
    Shutdown(window);
}

} // namespace

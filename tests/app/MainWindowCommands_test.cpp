/*
 * Drives the commands of a shown main window on an SQLite file, by triggering actions, pressing
 * keys and choosing from the ribbon, and checks the effect on the panels. Much of it depends on
 * the active panel: Focus moves the keyboard focus, the window's tracker notes the panel, and
 * Clear and Print act on that one. Commands that open a modal window block until it closes, so
 * those tests queue a timer beforehand to inspect and close it. The skin tests switch between
 * light and dark and compare the editor's colours with the application's palette.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ActivePanelTracker.h"
#include "app/FontChoosers.h"
#include "app/ISql.h"
#include "app/ISqlRibbon.h"
#include "app/MenuImages.h"
#include "app/PanelCommands.h"
#include "platform/printing/GridPrintReport.h"
#include "app/SqlFileCommands.h"
#include "app/SqlHistory.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/ColorChooser.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/LookAndFeelController.h"
#include "platform/widgets/PrintEngineLook.h"
#include "platform/widgets/RibbonGallery.h"
#include "platform/widgets/RibbonBar.h"
#include "platform/widgets/RibbonGroup.h"
#include "platform/widgets/RibbonTab.h"
#include "system/DMSystem.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The main window on an SQLite file, shown.
class MainWindowCommands : public MainWindowOnSqlite
{
protected:
    // Gives a widget inside a panel the focus, as a click into the panel does.
    void Focus(QWidget *widget)
    {
        // Qt gives the focus to a widget only in the active window, and a test run does not get
        // that from a window manager.
        QApplication::setActiveWindow(m_window.get());
        widget->setFocus(Qt::MouseFocusReason);
        // Lets the focus change reach its listeners before the test asks for the active panel.
        QApplication::processEvents();
    }
};

// One row of the table below: what a command looks like, and whether it can be used right after
// the start without a connection.
struct CommandCase
{
    const char *name;
    const char *caption;
    const char *hint; // "" for none; "=Address" for an address from the defaults file
    QKeySequence shortcut;
    bool enabled;
};

// Finds the actions by object name, so renaming one breaks this test even when its caption stays
// the same.
TEST_F(MainWindowCommands, every_command_has_its_caption_hint_shortcut_and_start_up_state)
{
    const QList<CommandCase> cases = {
        {"FileNew", "&New", "New", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {"FileOpen", "&Open...", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        {"FileOpenDatabase", "Open Database...", "Open an SQLite database file and connect to it",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), true},
        {"FileNewDatabase", "New Database...", "Create an empty SQLite database file and connect to it", {}, true},
        {"FileSave", "&Save", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), false},
        {"FileSaveAs", "Save &As...", "", {}, false},
        {"FileExport", "Export...", "Export", {}, false},
        {"FilePrint", "Print...", "", QKeySequence(Qt::CTRL | Qt::Key_P), false},
        {"SQLExecute", "Execute", "Execute", QKeySequence(Qt::Key_F9), true},
        {"HistoryClear", "Clear", "", {}, true},
        {"ClipboardPaste", "Paste", "", {}, true},
        {"ClipboardCut", "Cut", "", {}, true},
        {"ClipboardCopy", "Copy", "", {}, true},
        {"ClipboardSelectAll", "Select All", "", {}, true},
        {"SQLDatabaseConnect", "Connect...", "", {}, true},
        {"SQLDatabaseDisconnect", "Disconnect", "", {}, false},
        {"HelpSQLReference", "SQL Reference", "=SQLReferenceAddress", {}, false},
        {"HelpErrorMessages", "Error Reference", "=ErrorReferenceAddress", {}, false},
        {"HelpReleaseNotes", "Release Notes", "", {}, true},
        {"HelpProductPage", "Product Page", "=ProductPageAddress", {}, true},
        {"HelpAbout", "&About...", "", {}, true},
        {"DBGetTableNames", "Get Tables Names", "", QKeySequence(Qt::Key_F7), true},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto *action = m_window->findChild<QAction *>(QLatin1String(c.name));
        // Asserted because the pointer is used right below; a missing command therefore ends the
        // whole test, not just its row.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QLatin1String(c.caption));
        const QString hint = QLatin1String(c.hint);
        // The text after "=" is there for the reader and is not looked up; the check is only that
        // the tooltip is a web address.
        if (hint.startsWith(u'=')) {
            EXPECT_TRUE(action->toolTip().startsWith(QStringLiteral("https://"))) << action->toolTip().toStdString();
        } else if (!hint.isEmpty()) {
            // Reached for a given hint only. An action without a tooltip of its own returns one
            // made from its caption, so an empty hint in the table cannot be compared.
            EXPECT_EQ(action->toolTip(), hint);
        }
        EXPECT_EQ(action->shortcut(), c.shortcut);
        // Print starts disabled and follows the panel the focus went to when the window showed.
        if (action == m_window->FilePrint) {
            // The enabled value in the table is not used for Print, because which panel has the
            // focus at the start is not fixed.
            EXPECT_EQ(action->isEnabled(), m_window->Panels->ActivePanel() != nullptr);
        } else {
            EXPECT_EQ(action->isEnabled(), c.enabled);
        }
    }
}

// Compares whole lists, so an added, missing or moved entry fails as well as a renamed one.
TEST_F(MainWindowCommands, the_ribbon_menu_and_toolbar_place_the_commands_in_their_order)
{
    RibbonBar *bar = m_window->Ribbon;
    QStringList tabs;
    QStringList groups;
    for (RibbonTab *tab : bar->tabs()) {
        tabs << tab->title();
        for (RibbonGroup *group : tab->groups())
            groups << tab->title() + "/" + group->title();
    }
    EXPECT_EQ(tabs, QStringList({"Home", "Appearance", "Help"}));
    EXPECT_EQ(groups, QStringList({"Home/File", "Home/Clipboard", "Home/SQL", "Home/Grid", "Home/Data Source",
                                   "Appearance/Font", "Appearance/Skin", "Help/Help"}));

    QStringList menu;
    for (QAction *action : bar->applicationMenu()->actions())
        menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // "Export" without dots is the title of the sub-menu; the command's own caption is
    // "Export...".
    EXPECT_EQ(menu, QStringList({"&New", "&Open...", "Open Database...", "New Database...", "&Save", "Export", "-",
                                 "Print..."}));

    auto *exportMenu = bar->applicationMenu()->findChild<QMenu *>(QStringLiteral("ExportMenu"));
    ASSERT_NE(exportMenu, nullptr);
    QStringList entries;
    // Separators that carry a text are headings and are written in brackets, so the list tells
    // them apart from the entries that export something.
    for (QAction *action : exportMenu->actions())
        entries << (action->isSeparator() ? "[" + action->text() + "]" : action->text() + ": " + action->statusTip());
    EXPECT_EQ(entries, QStringList({"[Export the results of a query]",
                                    "Text: Export the results as Comma Separated Values to a Text file",
                                    "Excel: Export the results as an Excel spreadsheet",
                                    "HTML: Export the results as an HTML document",
                                    "XML: Export the results as an XML document"}));
    // The sub-menu follows the Export command.
    EXPECT_FALSE(exportMenu->isEnabled());
    // Set by hand, as no results are there to enable it; the point is that the sub-menu changes
    // along with the command.
    m_window->FileExport->setEnabled(true);
    EXPECT_TRUE(exportMenu->isEnabled());

    QStringList quickAccess;
    for (QAction *action : bar->quickAccessToolBar()->actions())
        quickAccess << action->objectName();
    EXPECT_EQ(quickAccess, QStringList({"FileSave", "FileExport", "SQLExecute"}));
}

// Gives every panel something to lose first, then clears one after another and checks that the
// editor keeps its text until its own turn comes.
TEST_F(MainWindowCommands, clear_empties_the_panel_last_worked_in_and_nothing_else)
{
    Connect();
    m_window->MemoSQL->setPlainText("select 1 as one");
    m_window->SQLExecute->trigger();
    // The grid must have a column now, or finding none after the later Clear would prove nothing.
    ASSERT_EQ(Grid()->columnCount(), 1);
    // Named so that the end of the test can show that Clear empties the text but does not forget
    // the file.
    m_window->SetFileName(home() + "/q.sql");
    const qsizetype historyItems = m_window->History->Items().size();
    ASSERT_GT(historyItems, 0);

    Focus(m_window->ListBoxSQLHistory);
    EXPECT_EQ(m_window->Panels->ActivePanel(), m_window->DockPanelHistory);
    m_window->HistoryClear->trigger();
    EXPECT_EQ(m_window->History->Items().size(), 0);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "select 1 as one");

    // Focus leaving for the ribbon keeps the panel active.
    Focus(m_window->Fonts->BarComboFontName);
    EXPECT_EQ(m_window->Panels->ActivePanel(), m_window->DockPanelHistory);

    Focus(m_window->MemoErrorMessages);
    // The query has left a message here, which makes the empty text after Clear meaningful.
    ASSERT_FALSE(m_window->MemoErrorMessages->toPlainText().isEmpty());
    m_window->HistoryClear->trigger();
    EXPECT_EQ(m_window->MemoErrorMessages->toPlainText(), "");

    Focus(Grid());
    EXPECT_EQ(m_window->Panels->ActivePanel(), m_window->DockPanelResults);
    m_window->HistoryClear->trigger();
    EXPECT_EQ(Grid()->columnCount(), 0);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "select 1 as one");

    Focus(m_window->MemoSQL);
    m_window->HistoryClear->trigger();
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "");
    EXPECT_EQ(m_window->FileName(), home() + "/q.sql");
}

TEST_F(MainWindowCommands, f7_replaces_unsaved_text_with_the_table_list_and_runs_it_from_any_panel)
{
    m_window->MemoSQL->setPlainText("unsaved work");
    Focus(m_window->ListBoxSQLHistory);
    // Collects any question about the unsaved text; the list of texts must stay empty.
    const ModalAnswerer nothingAsked;
    // The key goes to the history list and not to the editor, so it takes effect only if the
    // shortcut covers the whole window.
    QTest::keyClick(m_window->ListBoxSQLHistory, Qt::Key_F7);
    EXPECT_TRUE(nothingAsked.texts().isEmpty()) << nothingAsked.texts().join("|").toStdString();
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "select * from sys.systable");
    // The statement enters the History although it fails without a connection.
    EXPECT_TRUE(m_window->History->Contains("select * from sys.systable"));
    // Not connected: the statement fails, and says so in the messages.
    EXPECT_FALSE(m_window->MemoErrorMessages->toPlainText().isEmpty());

    // A disabled command ignores its shortcut.
    m_window->MemoSQL->setPlainText("kept");
    // The key press is the same as before, so the unchanged text shows that the disabled state
    // covers the shortcut too.
    m_window->DBGetTableNames->setEnabled(false);
    QTest::keyClick(m_window->ListBoxSQLHistory, Qt::Key_F7);
    EXPECT_EQ(m_window->MemoSQL->toPlainText(), "kept");
}

TEST_F(MainWindowCommands, the_font_choosers_set_the_editors_font_and_a_size_that_is_no_number_is_refused)
{
    FontChoosers *fonts = m_window->Fonts;
    EXPECT_EQ(fonts->BarComboFontName->maxVisibleItems(), 12);
    EXPECT_EQ(fonts->BarComboFontSize->count(), 16);
    EXPECT_EQ(fonts->BarComboFontSize->itemText(15), "72");
    // QFontInfo gives the size in points even for a font that was set in pixels, where
    // QFont::pointSize() returns -1.
    EXPECT_EQ(fonts->BarComboFontSize->currentText(), QString::number(QFontInfo(m_window->MemoSQL->font()).pointSize()));

    QLineEdit *typed = fonts->BarComboFontSize->lineEdit();
    // Selects the old size so that the typed digits replace it; otherwise they would be added to
    // it.
    typed->selectAll();
    QTest::keyClicks(typed, "13");
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(m_window->MemoSQL->font().pointSize(), 13);

    {
        // Answers the error box, which is modal and would otherwise hold up the key press that
        // opens it.
        const ModalAnswerer boxes({QMessageBox::Ok});
        typed->selectAll();
        QTest::keyClicks(typed, "big");
        QTest::keyClick(typed, Qt::Key_Return);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().contains("'big' is not a valid integer value"));
    }
    // A refused entry changes nothing: the font keeps 13, and the box goes back from "big" to 13.
    EXPECT_EQ(m_window->MemoSQL->font().pointSize(), 13);
    EXPECT_EQ(fonts->BarComboFontSize->currentText(), "13");

    fonts->BarComboFontSize->setCurrentIndex(fonts->BarComboFontSize->findText("24"));
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test sends it itself.
    Q_EMIT fonts->BarComboFontSize->activated(fonts->BarComboFontSize->currentIndex());
    EXPECT_EQ(m_window->MemoSQL->font().pointSize(), 24);

    const QString family = fonts->BarComboFontName->itemText(fonts->BarComboFontName->count() - 1);
    // The family box needs no such help: the editor's font must follow the change of index. The
    // size chosen before must survive it.
    fonts->BarComboFontName->setCurrentIndex(fonts->BarComboFontName->count() - 1);
    EXPECT_EQ(m_window->MemoSQL->font().family(), family);
    EXPECT_EQ(m_window->MemoSQL->font().pointSize(), 24);

    fonts->BarComboFontColor->setColor(QColor(0x80, 0x00, 0x00));
    EXPECT_EQ(m_window->MemoSQL->palette().color(QPalette::Text), QColor(0x80, 0x00, 0x00));
}

// The chosen colour and the shown colour are two things: the choice is remembered, and the skin's
// text colour stands in for it only while the choice would be unreadable.
TEST_F(MainWindowCommands, the_font_colour_is_replaced_only_where_a_dark_skin_would_hide_it)
{
    FontChoosers *fonts = m_window->Fonts;
    const QColor pale(0xf0, 0xf0, 0xf0);
    const QColor black(0x00, 0x00, 0x00);
    // What the editor shows once the skin's palette has reached it (Qt passes it down in posted events).
    const auto shown = [this] {
        QCoreApplication::processEvents();
        return m_window->MemoSQL->palette().color(QPalette::Text);
    };
    // A light skin keeps whatever the user chose, even a colour close to the background.
    m_window->dxSkinChooserGalleryItem1->choose("Light");
    // Lightness runs from 0 to 255 and 128 divides light from dark. It is asserted because the
    // steps below make sense only on a light background.
    ASSERT_GE(QApplication::palette(m_window->MemoSQL).color(QPalette::Base).lightness(), 128);
    fonts->BarComboFontColor->setColor(pale);
    EXPECT_EQ(shown(), pale);

    // Black under the dark skin gives way to the skin's text colour, and comes back with a light one.
    fonts->BarComboFontColor->setColor(black);
    m_window->dxSkinChooserGalleryItem1->choose("Dark");
    const QPalette dark = QApplication::palette(m_window->MemoSQL);
    ASSERT_LT(dark.color(QPalette::Base).lightness(), 128);
    // Compared with the skin's own text colour, read from the application's palette and not from
    // the editor.
    EXPECT_EQ(shown(), dark.color(QPalette::Text));
    // A pale colour is readable on the dark background, so the skin must leave it as chosen.
    fonts->BarComboFontColor->setColor(pale);
    EXPECT_EQ(shown(), pale);
    // Black is chosen while the dark skin is on and cannot show yet. That it appears under the
    // light skin proves the choice was stored and not overwritten by its replacement.
    fonts->BarComboFontColor->setColor(black);
    m_window->dxSkinChooserGalleryItem1->choose("Light");
    EXPECT_EQ(shown(), black);
}

TEST_F(MainWindowCommands, a_product_page_the_desktop_cannot_open_shows_the_systems_reason_only)
{
    const QByteArray path = qgetenv("PATH");
    // Points PATH at a folder that does not exist, so no program for opening web pages can be
    // found.
    qputenv("PATH", QFile::encodeName(home() + "/no-tools"));
    // Puts PATH back in its destructor, which also runs when a failed assertion leaves the test
    // early; later tests in the same process need it.
    struct Restore
    {
        QByteArray path;
        ~Restore() { qputenv("PATH", path); }
    } restore{path};
    const ModalAnswerer boxes({QMessageBox::Ok});
    m_window->HelpProductPage->trigger();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("No such file or directory")) << boxes.texts().first().toStdString();
}

} // namespace

namespace {

TEST_F(MainWindowCommands, a_skin_from_the_gallery_replaces_the_native_look_everywhere_and_comes_back_next_start)
{
    RibbonGallery *gallery = m_window->dxSkinChooserGalleryItem1;
    ASSERT_TRUE(gallery->names().contains("Dark"));
    TDMSystem *system = SystemModule();
    // Native look is switched on first, so that the checks below show the skin switching it off.
    system->ViewStyleLookAndFeel->setChecked(true);

    gallery->choose("Dark");
    LookAndFeelController *controller = system->dxSkinController1;
    EXPECT_EQ(m_window->Ribbon->colorScheme(), "Dark");
    EXPECT_EQ(controller->skinName(), "Dark");
    EXPECT_TRUE(controller->useSkins());
    EXPECT_FALSE(controller->nativeStyle());
    EXPECT_FALSE(system->ViewStyleLookAndFeel->isChecked());
    // The print dialogs keep a look of their own, which has to change together with the window's.
    EXPECT_FALSE(PrintEngineLook::instance().dialogsLookAndFeel().nativeStyle);
    EXPECT_EQ(PrintEngineLook::instance().dialogsLookAndFeel().skinName, "Dark");
    const QPalette dark = QApplication::palette();

    gallery->choose("Dark"); // the same skin again changes nothing
    EXPECT_EQ(QApplication::palette(), dark);
    EXPECT_EQ(controller->skinName(), "Dark");

    // Gives No to a box that may come up while the window closes, so that the restart does not
    // wait for a user.
    const ModalAnswerer rollBack({QMessageBox::No});
    m_window->close();
    // The settings are released between the two windows, so the second has to read the skin from
    // storage and not from memory.
    IsolatedTest::releaseSingletons();
    m_window.reset();
    FreeSystemModule();
    m_window = std::make_unique<TISql>();
    EXPECT_EQ(m_window->dxSkinChooserGalleryItem1->currentName(), "Dark");
    EXPECT_EQ(m_window->Ribbon->colorScheme(), "Dark");
}

} // namespace

namespace {

TEST_F(MainWindowCommands, about_opens_the_about_box_modally_and_ok_closes_it)
{
    QString caption;
    // Queued before the trigger, because the modal box runs its own event loop and trigger()
    // returns only after it has closed. The timer fires inside that loop.
    QTimer::singleShot(0, m_window.get(), [&caption] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        // Closes the box as OK does; without this the test would hang in the trigger below.
        box->accept();
    });
    m_window->HelpAbout->trigger();
    EXPECT_EQ(caption, "About");
}

} // namespace

namespace {

TEST_F(MainWindowCommands, print_follows_the_active_panel_and_an_execute_makes_the_grid_report_current)
{
    Connect();
    Focus(m_window->ListBoxSQLHistory);
    EXPECT_TRUE(m_window->FilePrint->isEnabled());
    // Each panel has its own report, and the one of the active panel is what Print would use.
    EXPECT_EQ(m_window->PanelCommandSet->CurrentReport(), m_window->PanelCommandSet->ReportOf(m_window->DockPanelHistory));
    // With no panel active there is nothing to print, so the command must be off.
    m_window->Panels->SetActivePanel(nullptr);
    EXPECT_FALSE(m_window->FilePrint->isEnabled());

    Focus(m_window->MemoSQL);
    m_window->MemoSQL->setPlainText("select 7 as seven");
    m_window->SQLExecute->trigger();
    // The focus went to the editor, but running the query makes the grid's report current, so that
    // Print gives the results.
    EXPECT_EQ(m_window->PanelCommandSet->CurrentReport(), &m_window->FrameQGrid->GridReport());

    // The preview shows the grid report titled with the file name.
    m_window->SetFileName(home() + "/seven.sql");
    QString title;
    // The preview is modal, so it too is read and closed from a queued timer.
    QTimer::singleShot(0, m_window.get(), [&title] {
        QWidget *preview = QApplication::activeModalWidget();
        ASSERT_NE(preview, nullptr);
        title = preview->windowTitle();
        preview->close();
    });
    m_window->FilePrint->trigger();
    EXPECT_EQ(title, home() + "/seven.sql");
    // The title reaches the report itself and not just the preview's caption.
    EXPECT_EQ(m_window->FrameQGrid->GridReport().title(), home() + "/seven.sql");
}

} // namespace

namespace {

TEST_F(MainWindowCommands, the_editors_text_stays_readable_under_a_dark_skin_and_its_colour_comes_back)
{
    EXPECT_EQ(m_window->MemoSQL->palette().color(QPalette::Text), QColor(Qt::black));
    m_window->dxSkinChooserGalleryItem1->choose("Dark");
    const QPalette editor = m_window->MemoSQL->palette();
    // Asks for a distance of at least 96 on the lightness scale of 0 to 255. Black on a background
    // of lightness 40 would give 40 and fail.
    EXPECT_GE(std::abs(editor.color(QPalette::Text).lightness() - editor.color(QPalette::Base).lightness()), 96);
    m_window->dxSkinChooserGalleryItem1->choose("Light");
    // The colour must come back without anyone choosing it again, so the dark skin may not have
    // replaced the stored one.
    EXPECT_EQ(m_window->MemoSQL->palette().color(QPalette::Text), QColor(Qt::black));
}

} // namespace

/*
 * Fills a ribbon bar with actions and widgets that the main window has already created, and
 * converts the recent-files list between the layout's form and the pane's. The same QAction
 * objects go onto the tabs, the application menu and the quick-access toolbar, so a change to a
 * command's enabled state, icon or text shows wherever it is placed. The export entries are the
 * exception: they are new actions that record a format in the window and then trigger its one
 * export command. The bar exists from construction, while the home tab, skin group and export menu
 * pointers stay null until the commands are placed.
 */
#include "app/ISqlRibbon.h"

#include "app/FontChoosers.h"
#include "app/ISql.h"
#include "grid/FrameQGrid.h"
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/ColorChooser.h"
#include "platform/widgets/RecentFilesPane.h"
#include "platform/widgets/RibbonGallery.h"
#include "platform/widgets/RibbonBar.h"
#include "platform/widgets/RibbonGroup.h"
#include "platform/widgets/RibbonTab.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QToolBar>

// Both this object and the bar are children of the window, so Qt deletes them with it and the
// stored reference needs no check.
TISqlRibbon::TISqlRibbon(TISql &window)
    : QObject(&window)
    , m_window(window)
    , m_bar(new RibbonBar(&window))
{
    m_bar->setObjectName(QStringLiteral("dxRibbon1"));
}

// Call it once, after the window's actions, grid frame, grid-mode check box, font choosers and
// skin gallery exist, since their pointers are used here unchecked. A second call would add the
// tabs and menu entries again.
void TISqlRibbon::PlaceCommands()
{
    TISql &window = m_window;
    m_home = m_bar->addTab(QStringLiteral("Home"));
    RibbonGroup *file = m_home->addGroup(QStringLiteral("File"));
    file->addLargeAction(window.FileNew);
    file->addLargeAction(window.FileOpen, QStringLiteral("&Open"));
    file->addLargeAction(window.FileSave);
    file->addLargeAction(window.FileSaveAs);
    file->addLargeAction(window.FileExport);
    file->addLargeAction(window.FilePrint);
    RibbonGroup *clipboard = m_home->addGroup(QStringLiteral("Clipboard"));
    clipboard->addLargeAction(window.ClipboardPaste);
    clipboard->addSmallAction(window.ClipboardCut);
    clipboard->addSmallAction(window.ClipboardCopy);
    clipboard->addSmallAction(window.ClipboardSelectAll);
    clipboard->addLargeAction(window.HistoryClear);
    RibbonGroup *sql = m_home->addGroup(QStringLiteral("SQL"));
    sql->addLargeAction(window.SQLExecute);
    sql->addSmallAction(window.SQLExecuteCurrent);
    sql->addSmallAction(window.SQLExecuteSelection);
    RibbonGroup *grid = m_home->addGroup(QStringLiteral("Grid"));
    grid->addSmallAction(window.FrameQGrid->GridExpandAll);
    grid->addSmallAction(window.FrameQGrid->GridCollapseAll);
    grid->addWidget(window.CheckBoxGridMode);
    RibbonGroup *dataSource = m_home->addGroup(QStringLiteral("Data Source"));
    dataSource->addLargeAction(window.SQLDatabaseConnect);
    dataSource->addLargeAction(window.SQLDatabaseDisconnect);
    // New Database... is in the File menu only: the ribbon has no room to spare.
    dataSource->addLargeAction(window.FileOpenDatabase, QStringLiteral("Open\nDatabase"));

    RibbonTab *appearance = m_bar->addTab(QStringLiteral("Appearance"));
    RibbonGroup *font = appearance->addGroup(QStringLiteral("Font"));
    font->addWidget(window.Fonts->BarComboFontName);
    font->addWidget(window.Fonts->BarComboFontSize);
    font->addWidget(window.Fonts->BarComboFontColor, RibbonGroup::Placement::ContinueRow);
    m_skinGroup = appearance->addGroup(QStringLiteral("Skin"));
    m_skinGroup->addWidget(window.dxSkinChooserGalleryItem1);

    RibbonTab *help = m_bar->addTab(QStringLiteral("Help"));
    RibbonGroup *helpGroup = help->addGroup(QStringLiteral("Help"));
    for (QAction *action : {window.HelpSQLReference, window.HelpErrorMessages, window.HelpReleaseNotes,
                            window.HelpProductPage, window.HelpAbout})
        helpGroup->addLargeAction(action);

    ApplicationMenu *menu = m_bar->applicationMenu();
    menu->addAction(window.FileNew);
    menu->addAction(window.FileOpen);
    menu->addAction(window.FileOpenDatabase);
    menu->addAction(window.FileNewDatabase);
    menu->addAction(window.FileSave);
    // The icon is read once here, so the export command must already have its icon.
    m_exportMenu = menu->addMenu(window.FileExport->icon(), QStringLiteral("Export"));
    m_exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    m_exportMenu->addSection(QStringLiteral("Export the results of a query"));
    struct Entry
    {
        const char *caption;
        const char *description;
        int choice;
    };
    // The number is the format's index, counted from 1, and not the entry's place in the menu:
    // Text is listed first but stores 3, while Excel is second and stores 1.
    for (const Entry &entry : {Entry{"Text", "Export the results as Comma Separated Values to a Text file", 3},
                               Entry{"Excel", "Export the results as an Excel spreadsheet", 1},
                               Entry{"HTML", "Export the results as an HTML document", 2},
                               Entry{"XML", "Export the results as an XML document", 4}}) {
        QAction *action = m_exportMenu->addAction(QLatin1String(entry.caption));
        action->setStatusTip(QLatin1String(entry.description));
        // The lambda runs long after the temporary list of entries is gone, so it keeps its own
        // copy of the number.
        const int choice = entry.choice;
        connect(action, &QAction::triggered, this, [this, choice] {
            // The choice is stored first because trigger() runs directly connected slots before it
            // returns; set afterwards, it would reach only the next export.
            m_window.ExportChoice = choice;
            m_window.FileExport->trigger();
        });
    }
    // The sub-menu follows the Export command, as an idle-time update would make it.
    auto followExport = [this] { m_exportMenu->setEnabled(m_window.FileExport->isEnabled()); };
    connect(window.FileExport, &QAction::changed, this, followExport);
    // The signal reports later changes only, so the first state is set by hand.
    followExport();
    menu->addSeparator();
    menu->addAction(window.FilePrint);

    m_bar->quickAccessToolBar()->addAction(window.FileSave);
    m_bar->quickAccessToolBar()->addAction(window.FileExport);
    m_bar->quickAccessToolBar()->addAction(window.SQLExecute);
}

// Needs the commands placed first, as the tab pointer is null before that.
void TISqlRibbon::ShowHomeTab()
{
    m_bar->setCurrentTab(m_home);
}

// Builds a new list from the pane's entries in their order; an empty pane gives an empty list.
QList<MainWindowLayout::RecentFile> TISqlRibbon::RecentFiles() const
{
    QList<MainWindowLayout::RecentFile> files;
    for (const auto &entry : m_bar->applicationMenu()->recentFilesPane()->entries())
        files.append({entry.displayText, entry.path});
    return files;
}

void TISqlRibbon::SetRecentFiles(const QList<MainWindowLayout::RecentFile> &files)
{
    // Entries are filled by position, display text before path, mirroring RecentFiles(), so a list
    // read there can be handed back here unchanged.
    QList<RecentFilesPane::Entry> entries;
    for (const auto &file : files)
        entries.append({file.displayText, file.path});
    m_bar->applicationMenu()->recentFilesPane()->setEntries(entries);
}

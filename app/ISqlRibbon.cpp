#include "app/ISqlRibbon.h"

#include "app/ISql.h"
#include "grid/FrameQGrid.h"
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/RecentFilesPane.h"
#include "platform/widgets/RibbonBar.h"
#include "platform/widgets/RibbonGroup.h"
#include "platform/widgets/RibbonTab.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>

TISqlRibbon::TISqlRibbon(TISql &window)
    : QObject(&window)
    , m_window(window)
    , m_bar(new RibbonBar(&window))
{
    m_bar->setObjectName(QStringLiteral("dxRibbon1"));
}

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
    RibbonGroup *sql = m_home->addGroup(QStringLiteral("SQL"));
    sql->addLargeAction(window.SQLExecute);
    RibbonGroup *grid = m_home->addGroup(QStringLiteral("Grid"));
    grid->addSmallAction(window.FrameQGrid->GridExpandAll);
    grid->addSmallAction(window.FrameQGrid->GridCollapseAll);
    grid->addWidget(window.CheckBoxGridMode);
    RibbonGroup *dataSource = m_home->addGroup(QStringLiteral("Data Source"));
    dataSource->addLargeAction(window.SQLDatabaseConnect);
    dataSource->addLargeAction(window.SQLDatabaseDisconnect);

    m_bar->addTab(QStringLiteral("Appearance"));

    RibbonTab *help = m_bar->addTab(QStringLiteral("Help"));
    help->addGroup(QStringLiteral("Help"))->addLargeAction(window.HelpReleaseNotes);

    ApplicationMenu *menu = m_bar->applicationMenu();
    menu->addAction(window.FileNew);
    menu->addAction(window.FileOpen);
    menu->addAction(window.FileSave);
    menu->addSeparator();
    menu->addAction(window.SQLDatabaseConnect);
    menu->addAction(window.SQLDatabaseDisconnect);

    m_bar->quickAccessToolBar()->addAction(window.FileSave);
    m_bar->quickAccessToolBar()->addAction(window.SQLExecute);
}

void TISqlRibbon::ShowHomeTab()
{
    m_bar->setCurrentTab(m_home);
}

QList<MainWindowLayout::RecentFile> TISqlRibbon::RecentFiles() const
{
    QList<MainWindowLayout::RecentFile> files;
    for (const auto &entry : m_bar->applicationMenu()->recentFilesPane()->entries())
        files.append({entry.displayText, entry.path});
    return files;
}

void TISqlRibbon::SetRecentFiles(const QList<MainWindowLayout::RecentFile> &files)
{
    QList<RecentFilesPane::Entry> entries;
    for (const auto &file : files)
        entries.append({file.displayText, file.path});
    m_bar->applicationMenu()->recentFilesPane()->setEntries(entries);
}

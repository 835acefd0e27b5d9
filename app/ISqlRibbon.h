#pragma once

#include "app/MainWindowLayout.h"

#include <QObject>

class QMenu;
class RibbonBar;
class RibbonGroup;
class RibbonTab;
class TISql;

// Places the main window's commands on its ribbon: the tabs "Home", "Appearance" and "Help", the
// "File" application menu with its recent-files pane, and the quick-access toolbar.
class TISqlRibbon : public QObject
{
    Q_OBJECT
public:
    // Creates the bar; PlaceCommands puts the window's commands on it once they all exist.
    explicit TISqlRibbon(TISql &window);
    void PlaceCommands();

    [[nodiscard]] RibbonBar *Bar() const { return m_bar; }
    [[nodiscard]] QMenu *ExportMenu() const { return m_exportMenu; }
    [[nodiscard]] RibbonGroup *SkinGroup() const { return m_skinGroup; }
    void ShowHomeTab();

    [[nodiscard]] QList<MainWindowLayout::RecentFile> RecentFiles() const;
    void SetRecentFiles(const QList<MainWindowLayout::RecentFile> &files);

private:
    TISql &m_window;
    RibbonBar *m_bar = nullptr;
    RibbonTab *m_home = nullptr;
    RibbonGroup *m_skinGroup = nullptr;
    QMenu *m_exportMenu = nullptr;
};

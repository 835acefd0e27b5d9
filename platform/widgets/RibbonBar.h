#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ApplicationMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class RibbonTab;

// A ribbon to be set as a main window's menu widget: a quick-access toolbar on top, then the row
// of the application button ("File", which opens the application menu) and the tab titles, then
// the page of the current tab. Tabs, the menu and the toolbar are owned by the bar and live as
// long as it does.
class RibbonBar final : public QWidget
{
    Q_OBJECT
    // Registers RibbonTab * for the signal's queued connections and spies.
    Q_MOC_INCLUDE("platform/widgets/RibbonTab.h")

public:
    explicit RibbonBar(QWidget *parent = nullptr);

    [[nodiscard]] QToolBar *quickAccessToolBar() const { return m_quickAccess; }
    [[nodiscard]] QToolButton *applicationButton() const { return m_applicationButton; }
    [[nodiscard]] ApplicationMenu *applicationMenu() const { return m_applicationMenu; }
    // Opens the application menu under the application button.
    void showApplicationMenu();

    // The first tab added becomes the current one.
    RibbonTab *addTab(const QString &title);
    [[nodiscard]] QList<RibbonTab *> tabs() const;
    [[nodiscard]] RibbonTab *currentTab() const;
    // A tab of another bar, or nullptr, is ignored.
    void setCurrentTab(RibbonTab *tab);

    // The name of the look the bar is drawn in. Names containing "Blue", "Silver" (or "Gray")
    // and "Black" (or "Dark") tint the bar; any other name keeps the application's palette.
    [[nodiscard]] QString colorScheme() const { return m_colorScheme; }
    void setColorScheme(const QString &name);

Q_SIGNALS:
    void currentTabChanged(RibbonTab *tab);

private:
    QToolBar *m_quickAccess;
    QToolButton *m_applicationButton;
    ApplicationMenu *m_applicationMenu;
    QTabBar *m_tabBar;
    QStackedWidget *m_pages;
    QString m_colorScheme;
};

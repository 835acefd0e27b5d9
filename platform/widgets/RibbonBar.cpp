/*
 * Builds a ribbon from a tab bar and a separate stack of pages that are kept in step by index:
 * page i belongs to title i. The tab bar leads, since its currentChanged signal switches the page
 * and then emits currentTabChanged(), whether the user or setCurrentTab() caused the change. A
 * colour scheme is picked by words found in its name and applied through palettes for the bar and
 * the pages, and through a style sheet for the application button.
 */
#include "platform/widgets/RibbonBar.h"

#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/RibbonTab.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// The tints of one look: bar is the background behind toolbar and titles, page that of the tab
// pages, and button the fill of the application button, which is used even when there is no tint.
struct SchemeColors
{
    QColor bar;
    QColor page;
    QColor button;
};

// An invalid bar colour means "no tint".
SchemeColors schemeColors(const QString &name)
{
    // True when the scheme name contains one of the words, in any letter case. The checks run in
    // order and the first hit wins, so a name with both "dark" and "blue" gets the dark colours.
    auto names = [&name](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // Dark looks draw light text: the bar and its page go dark with them.
    if (names({"black", "dark"}))
        return {QColor(0x2b, 0x2b, 0x2b), QColor(0x3a, 0x3a, 0x3a), QColor(0x1c, 0x1c, 0x1c)};
    if (names({"silver", "gray", "grey"}))
        return {QColor(0xdf, 0xe3, 0xe8), QColor(0xf3, 0xf5, 0xf7), QColor(0x4a, 0x6f, 0xa5)};
    if (names({"blue"}))
        return {QColor(0xcf, 0xdd, 0xee), QColor(0xe8, 0xf0, 0xfa), QColor(0x2b, 0x57, 0x9a)};
    return {QColor(), QColor(), QColor(0x2b, 0x57, 0x9a)};
}

} // namespace

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent)
    , m_quickAccess(new QToolBar(this))
    , m_applicationButton(new QToolButton(this))
    , m_applicationMenu(new ApplicationMenu(this))
    , m_tabBar(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    m_quickAccess->setObjectName(QStringLiteral("quickAccessToolBar"));
    m_quickAccess->setMovable(false);
    m_quickAccess->setFloatable(false);
    m_quickAccess->setIconSize(QSize(16, 16));
    m_quickAccess->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_applicationButton->setObjectName(QStringLiteral("applicationButton"));
    m_applicationButton->setText(tr("File"));
    m_applicationButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_applicationButton, &QToolButton::clicked, this, &RibbonBar::showApplicationMenu);

    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setDocumentMode(true);
    // The page is switched before the signal goes out, because currentTab() reads the page stack
    // and would otherwise still return the former tab.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        Q_EMIT currentTabChanged(currentTab());
    });

    m_pages->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // Makes the stack paint its own Window colour, which setColorScheme() sets through the
    // palette.
    m_pages->setAutoFillBackground(true);

    auto *topRow = new QHBoxLayout;
    topRow->setContentsMargins(2, 0, 2, 0);
    topRow->addWidget(m_quickAccess);
    topRow->addStretch();

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(2, 0, 2, 0);
    tabRow->setSpacing(4);
    tabRow->addWidget(m_applicationButton);
    tabRow->addWidget(m_tabBar);
    tabRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(0);
    layout->addLayout(topRow);
    layout->addLayout(tabRow);
    layout->addWidget(m_pages);

    // Has to come after the pages and the application button are made, as it sets a palette on the
    // one and a style sheet on the other.
    setColorScheme(QString());
}

void RibbonBar::showApplicationMenu()
{
    // The point is the button's lower left corner in screen coordinates.
    m_applicationMenu->popup(m_applicationButton->mapToGlobal(QPoint(0, m_applicationButton->height())));
}

RibbonTab *RibbonBar::addTab(const QString &title)
{
    auto *tab = new RibbonTab(title, m_pages);
    // The page goes in before the title: the first title added makes QTabBar emit
    // currentChanged(0) at once, and the handler needs page 0 to be there to show and report it.
    m_pages->addWidget(tab);
    m_tabBar->addTab(title);
    // The position is looked up when the title changes rather than remembered from now.
    connect(tab, &RibbonTab::titleChanged, this,
            [this, tab](const QString &text) { m_tabBar->setTabText(m_pages->indexOf(tab), text); });
    return tab;
}

QList<RibbonTab *> RibbonBar::tabs() const
{
    QList<RibbonTab *> result;
    for (int i = 0; i < m_pages->count(); ++i)
        result.append(qobject_cast<RibbonTab *>(m_pages->widget(i)));
    return result;
}

RibbonTab *RibbonBar::currentTab() const
{
    // Null while the bar has no tabs.
    return qobject_cast<RibbonTab *>(m_pages->currentWidget());
}

void RibbonBar::setCurrentTab(RibbonTab *tab)
{
    // indexOf() gives -1 for a widget that is not in this stack, which covers tabs of other bars.
    const int index = tab ? m_pages->indexOf(tab) : -1;
    if (index >= 0)
        m_tabBar->setCurrentIndex(index);
}

void RibbonBar::setColorScheme(const QString &name)
{
    m_colorScheme = name;
    const SchemeColors colors = schemeColors(name);

    setAutoFillBackground(colors.bar.isValid());
    // Both palettes start out empty, so setting them also removes the tint of an earlier scheme;
    // roles that are not set here are still inherited.
    QPalette barPalette;
    QPalette pagePalette;
    if (colors.bar.isValid()) {
        barPalette.setColor(QPalette::Window, colors.bar);
        pagePalette.setColor(QPalette::Window, colors.page);
    }
    setPalette(barPalette);
    m_pages->setPalette(pagePalette);

    m_applicationButton->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: %1; border: none; padding: 3px 14px; }"
                       "QToolButton:hover, QToolButton:pressed { background: %2; }")
            .arg(colors.button.name(), colors.button.lighter(125).name()));
}

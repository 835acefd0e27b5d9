/*
 * Builds one ribbon page as a single horizontal row that ends in a stretch, so groups keep to the
 * left.
 */
#include "platform/widgets/RibbonTab.h"

#include "platform/widgets/RibbonGroup.h"

#include <QFrame>
#include <QHBoxLayout>

RibbonTab::RibbonTab(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(3, 2, 3, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch();
}

void RibbonTab::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

RibbonGroup *RibbonTab::addGroup(const QString &title)
{
    auto *group = new RibbonGroup(title, this);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The trailing stretch must stay last: on an empty tab count() is 1, so the group goes to 0,
    // the line to 1.
    const int end = m_layout->count() - 1;
    m_layout->insertWidget(end, group);
    m_layout->insertWidget(end + 1, line);
    m_groups.append(group);
    return group;
}

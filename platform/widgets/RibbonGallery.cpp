/*
 * Shows named pictures in a single row that scrolls sideways and tracks one of them as chosen.
 * Clicks and activation both lead to choose(), which moves the mark through setCurrentName() and
 * then emits. Items are identified by their text alone, so names need to be unique within a
 * gallery.
 */
#include "platform/widgets/RibbonGallery.h"

#include <QListWidget>
#include <QVBoxLayout>

RibbonGallery::RibbonGallery(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(QStringLiteral("GalleryItems"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    m_list->setMovement(QListView::Static);
    m_list->setIconSize(QSize(48, 32));
    m_list->setGridSize(QSize(72, 56));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFixedHeight(72);
    // Room for four grid cells of 72 pixels plus 8 to spare, 296 in all.
    m_list->setMinimumWidth(4 * 72 + 8);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(item->text()); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(item->text()); });
}

void RibbonGallery::addItem(const QString &name, const QIcon &icon)
{
    auto *item = new QListWidgetItem(icon, name, m_list);
    item->setToolTip(name);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

QStringList RibbonGallery::names() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

QString RibbonGallery::currentName() const
{
    // A list can have a current item that is not selected; that one does not count as marked.
    const QListWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void RibbonGallery::setCurrentName(const QString &name)
{
    // Keeps the list silent while the mark moves, so a change made by code does not look like one
    // made by the user.
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == name) {
            m_list->setCurrentRow(i);
            m_list->item(i)->setSelected(true);
            return;
        }
    m_list->setCurrentItem(nullptr);
}

void RibbonGallery::choose(const QString &name)
{
    // The mark moves first, so a receiver that calls currentName() already gets the new choice.
    setCurrentName(name);
    Q_EMIT itemChosen(name);
}

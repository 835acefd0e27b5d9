/*
 * Keeps icons by index and makes each list reachable through a registry from name to list. The
 * registry holds plain pointers that the constructor enters and the destructor takes out, so it
 * owns nothing.
 */
#include "platform/widgets/ImageList.h"

#include <QHash>

namespace {
QHash<QString, ImageList *> &registry()
{
    static QHash<QString, ImageList *> lists;
    return lists;
}
} // namespace

ImageList::ImageList(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    setObjectName(name);
    registry().insert(name, this);
}

ImageList::~ImageList()
{
    // A later list of the same name replaces this one in the registry, and its entry must survive
    // when this one goes.
    if (registry().value(m_name) == this)
        registry().remove(m_name);
}

ImageList *ImageList::find(const QString &name)
{
    return registry().value(name);
}

QIcon ImageList::icon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : QIcon();
}

void ImageList::setIcon(int index, const QIcon &icon)
{
    if (index < 0)
        return;
    // Setting index 3 in an empty list appends four null icons, then replaces the last.
    while (m_icons.size() <= index)
        m_icons.append(QIcon());
    m_icons[index] = icon;
}

int ImageList::add(const QIcon &icon)
{
    m_icons.append(icon);
    return count() - 1;
}

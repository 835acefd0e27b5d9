/*
 * Flattens INI-like text into one hash from the full path to its value, so that a lookup is a
 * single exact, case-sensitive match.
 */
#include "platform/VersionResource.h"

#include <QStringList>

std::unique_ptr<VersionResource> VersionResource::parse(const QByteArray &text)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    auto resource = std::make_unique<VersionResource>();
    QString section;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || section.isEmpty())
            continue;
        // "ProductName=A=B" under [StringFileInfo\040904E4] gives the key
        // "\StringFileInfo\040904E4\ProductName" and the value "A=B"; a name that comes twice
        // keeps its last value.
        resource->m_values.insert(QLatin1Char('\\') + section + QLatin1Char('\\') + line.left(eq).trimmed(),
                                  line.mid(eq + 1).trimmed());
    }
    return resource;
}

QString VersionResource::value(const QString &subBlock) const
{
    return m_values.value(subBlock);
}

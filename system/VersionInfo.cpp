/*
 * Looks up strings in the version resource linked into the program as text. The overloads without
 * a block parse that text anew on each call and free the result on return.
 */
#include "system/VersionInfo.h"

extern const char kProgramVersionResource[];

std::unique_ptr<VersionResource> ReadVersionInfo()
{
    return VersionResource::parse(QByteArray(kProgramVersionResource));
}

QString GetVersionValue(const VersionResource *block, const QString &name)
{
    if (name.isEmpty() || !block)
        return {};
    return block->value(QStringLiteral("\\StringFileInfo\\040904E4\\") + name);
}

QString GetProductName(const VersionResource *block)
{
    return GetVersionValue(block, QStringLiteral("ProductName"));
}

QString GetProductName()
{
    return GetProductName(ReadVersionInfo().get());
}

QString GetProductTitle(const VersionResource *block)
{
    // Without this check a null block would give a lone space, since both lookups return an empty
    // string.
    if (!block)
        return {};
    return GetVersionValue(block, QStringLiteral("ProductName")) + QLatin1Char(' ')
           + GetVersionValue(block, QStringLiteral("ProductVersion"));
}

QString GetProductTitle()
{
    return GetProductTitle(ReadVersionInfo().get());
}

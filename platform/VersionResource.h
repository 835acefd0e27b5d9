#pragma once

#include <QHash>
#include <QString>

#include <memory>

// A program's version information: string tables keyed by language and code page (for example
// "040904E4"), each a set of named values. The text form is INI-like:
//
//   [StringFileInfo\040904E4]
//   ProductName=...
//
class VersionResource
{
public:
    // Returns null for empty text (a program without version information).
    [[nodiscard]] static std::unique_ptr<VersionResource> parse(const QByteArray &text);

    // Looks up a value by its sub-block path, "\StringFileInfo\<language>\<name>". Returns an
    // empty string when the path names no value.
    [[nodiscard]] QString value(const QString &subBlock) const;

private:
    QHash<QString, QString> m_values; // full sub-block path -> value
};

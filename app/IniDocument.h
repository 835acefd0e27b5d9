#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// An INI file in the form QSettings (IniFormat) writes and reads: "[Section]" headers, "key=value"
// lines, keys named "Section/key" with '\' in a key standing for '/', values escaped and quoted as
// QSettings escapes them, in UTF-8.
//
// Read line by line, so that a damaged file gives up only what is damaged: every whole
// "key=value" line is read whatever surrounds it. Unlike QSettings, a value is always one text: an
// unquoted comma is part of it ("select 1 as n, 2" written by hand reads whole, where QSettings
// reads a list and gives an empty text).
class IniDocument
{
public:
    // Never fails; what could not be read is counted below.
    [[nodiscard]] static IniDocument Parse(const QByteArray &bytes);

    [[nodiscard]] bool contains(const QString &key) const;
    // The unescaped value; an empty text for a key that is not there.
    [[nodiscard]] QString value(const QString &key) const;
    // In the order read (or set); a key read twice keeps its first place and its last value.
    [[nodiscard]] const QStringList &keys() const { return m_keys; }
    void remove(const QString &key);

    // Lines that are no text (bytes that are not UTF-8, NUL or other control characters), and
    // section headers without their closing bracket (whose keys are then left out too).
    [[nodiscard]] int brokenLines() const { return m_brokenLines; }
    // Text lines that are neither a setting, a section header, a comment nor blank.
    [[nodiscard]] int otherLines() const { return m_otherLines; }
    // The key read from the last line when the file does not end with a line end: a file written
    // whole always does, so that line may have been cut short. Empty otherwise.
    [[nodiscard]] const QString &unendedKey() const { return m_unendedKey; }

    // Sections are written in the order their first key was set, keys in the order set.
    void setValue(const QString &key, const QString &value);
    [[nodiscard]] QByteArray toBytes() const;

    // The value as it stands after '=' in a file, and back.
    [[nodiscard]] static QString EscapeValue(const QString &value);
    [[nodiscard]] static QString UnescapeValue(const QString &text);

private:
    QStringList m_keys;
    QStringList m_values;
    QHash<QString, qsizetype> m_index; // key -> position in m_keys and m_values
    int m_brokenLines = 0;
    int m_otherLines = 0;
    QString m_unendedKey;
};

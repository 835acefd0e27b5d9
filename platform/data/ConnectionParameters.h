#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An ordered list of name=value lines: how a connection reaches its data source. Names compare
// without letter case; the order of the lines is kept as added.
class ConnectionParameters
{
public:
    ConnectionParameters() = default;
    // Each line "name=value"; a line without "=" is a name with an empty value.
    static ConnectionParameters fromLines(const QStringList &lines);

    void add(const QString &name, const QString &value);
    // Replaces the value of the first line of that name, or adds the line.
    void set(const QString &name, const QString &value);
    void clear() { m_lines.clear(); }

    [[nodiscard]] bool contains(const QString &name) const;
    // The value of the first line of that name, or fallback.
    [[nodiscard]] QString value(const QString &name, const QString &fallback = {}) const;
    [[nodiscard]] bool isEmpty() const { return m_lines.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_lines.size(); }

    [[nodiscard]] QStringList lines() const;
    // The lines joined by line breaks, with every secret's value shown as ***: what may be logged.
    [[nodiscard]] QString loggableText() const;

    bool operator==(const ConnectionParameters &) const = default;

private:
    QList<QPair<QString, QString>> m_lines;
};

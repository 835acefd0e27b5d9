/*
 * Keeps settings as name and value pairs in one list, which lookups scan from the front. Adding
 * does not check for an existing name, so duplicates can occur, and set, contains and value then
 * reach just the first of them. Text made by lines always carries a "=", even for a name that was
 * read without one.
 */
#include "platform/data/ConnectionParameters.h"

#include "platform/log/Logger.h"

ConnectionParameters ConnectionParameters::fromLines(const QStringList &lines)
{
    ConnectionParameters parameters;
    for (const QString &line : lines) {
        // Splits at the first "=", so "Extra=a=b" gives the name "Extra" and the value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            parameters.add(line, QString());
        else
            parameters.add(line.left(eq), line.mid(eq + 1));
    }
    return parameters;
}

void ConnectionParameters::add(const QString &name, const QString &value)
{
    m_lines.append({name, value});
}

void ConnectionParameters::set(const QString &name, const QString &value)
{
    for (auto &line : m_lines) {
        if (line.first.compare(name, Qt::CaseInsensitive) == 0) {
            line.second = value;
            return;
        }
    }
    add(name, value);
}

bool ConnectionParameters::contains(const QString &name) const
{
    for (const auto &line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionParameters::value(const QString &name, const QString &fallback) const
{
    for (const auto &line : m_lines)
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return line.second;
    return fallback;
}

QStringList ConnectionParameters::lines() const
{
    QStringList result;
    for (const auto &line : m_lines)
        result << line.first + QLatin1Char('=') + line.second;
    return result;
}

QString ConnectionParameters::loggableText() const
{
    return Logger::maskSecrets(lines().join(QLatin1Char('\n')));
}

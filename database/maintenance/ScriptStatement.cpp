/*
 * Turns a script file into one statement with its named placeholders filled in. Load() comes
 * first, then SetMacro() for the values, then Prepare(), after which Statement() can be run.
 * UsesMacro() and Prepare() share one scanner and so agree on what a placeholder is.
 */
#include "database/maintenance/ScriptStatement.h"

#include "database/maintenance/ScriptRun.h"
#include "platform/log/Logger.h"

#include <functional>

namespace {

bool IsNameStart(QChar c)
{
    // A digit cannot begin a name, so "&1" is no placeholder here.
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Calls visit(start, end, name) for every "!name" and "&name" placeholder of the text, [start, end)
// covering the marker and the name.
void ForEachPlaceholder(const QString &text,
                        const std::function<void(qsizetype, qsizetype, QStringView)> &visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QChar c = text.at(i);
        if ((c != QLatin1Char('!') && c != QLatin1Char('&')) || !IsNameStart(text.at(i + 1)))
            continue;
        qsizetype end = i + 1;
        while (end < n && IsNameChar(text.at(end)))
            ++end;
        visit(i, end, QStringView(text).mid(i + 1, end - i - 1));
        // The loop's ++i then lands on end, so in "!a!b" the second marker is still found.
        i = end - 1;
    }
}

} // namespace

ScriptStatement::ScriptStatement(Connection &connection, QString logName)
    : m_query(&connection)
    , m_logName(std::move(logName))
{
}

void ScriptStatement::Load(const QString &path)
{
    m_text = ReadScriptLines(path).join(QLatin1Char('\n'));
    // Drops the SQL of an earlier Prepare(); macros already set are kept.
    m_query.setSql(QString());
}

bool ScriptStatement::UsesMacro(const QString &name) const
{
    bool used = false;
    ForEachPlaceholder(m_text, [&](qsizetype, qsizetype, QStringView found) {
        used = used || found.compare(name, Qt::CaseInsensitive) == 0;
    });
    return used;
}

void ScriptStatement::SetMacro(const QString &name, const QString &text)
{
    m_macros.insert(name.toCaseFolded(), text);
}

QString ScriptStatement::Prepare()
{
    QString prepared;
    prepared.reserve(m_text.size());
    // End of the part of m_text already taken over. For "x!a!b" with only b set, to 7, "!a" is
    // passed over and copied stays 0; at "!b" the text "x!a" and then "7" are appended, giving
    // "x!a7".
    qsizetype copied = 0;
    ForEachPlaceholder(m_text, [&](qsizetype start, qsizetype end, QStringView name) {
        const auto macro = m_macros.constFind(name.toString().toCaseFolded());
        if (macro == m_macros.cend())
            return;
        prepared += QStringView(m_text).mid(copied, start - copied);
        prepared += *macro;
        copied = end;
    });
    prepared += QStringView(m_text).mid(copied);

    // The values are in; nothing in them may be read as a macro or parameter again.
    m_query.setPreprocessing(false);
    m_query.setSql(prepared);
    Log().property(m_logName, prepared);
    return prepared;
}

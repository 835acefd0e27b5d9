#include "platform/data/ScriptRunner.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"

#include <QFile>

ScriptRunner::ScriptRunner(Connection &connection)
    : m_connection(connection)
{
}

QStringList ScriptRunner::Split(const QString &script)
{
    QStringList statements;
    const qsizetype n = script.size();
    qsizetype start = 0;
    bool hasCode = false; // the current piece holds more than blanks and comments
    auto finishPiece = [&](qsizetype end) {
        if (hasCode)
            statements.append(QStringView(script).mid(start, end - start).trimmed().toString());
        start = end + 1;
        hasCode = false;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            hasCode = true;
            ++i;
            while (i < n) {
                if (script.at(i) == c) {
                    if (i + 1 < n && script.at(i + 1) == c) { // doubled: the quote itself
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i; // past the closing quote
        } else if (c == u'-' && next == u'-') {
            while (i < n && script.at(i) != u'\n' && script.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = script.indexOf(QLatin1StringView("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u';') {
            finishPiece(i);
            ++i;
        } else {
            if (!c.isSpace())
                hasCode = true;
            ++i;
        }
    }
    finishPiece(n);
    return statements;
}

QString ScriptRunner::substitute(const QString &statement) const
{
    QString out;
    out.reserve(statement.size());
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement.at(i);
        if (c == u'&') {
            qsizetype end = i + 1;
            qsizetype number = 0;
            while (end < n && statement.at(end) >= u'0' && statement.at(end) <= u'9') {
                // Past the count of arguments, the value only has to stay out of range.
                if (number <= m_arguments.size())
                    number = number * 10 + (statement.at(end).unicode() - u'0');
                ++end;
            }
            if (number >= 1 && number <= m_arguments.size()) {
                out += m_arguments.at(number - 1);
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool ScriptRunner::run(const QString &script)
{
    m_failures.clear();
    if (!m_connection.isOpen())
        throw DataError(QStringLiteral("The script cannot run: the connection is not open"));
    const QStringList statements = Split(script);
    for (qsizetype index = 0; index < statements.size(); ++index) {
        const QString sql = substitute(statements.at(index));
        try {
            Query query(&m_connection);
            query.setSql(sql);
            query.openOrExecute();
        } catch (const Exception &e) { // the statement's failure, kept for the caller
            m_failures.append(Failure{static_cast<int>(index), sql, e.message()});
        }
    }
    return m_failures.isEmpty();
}

bool ScriptRunner::runFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot read the script file \"%1\": %2").arg(path, file.errorString()));
    QString script = QString::fromUtf8(file.readAll());
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1);
    return run(script);
}

/*
 * Cuts a script into statements, fills in the arguments and sends each statement through a Query
 * of its own on the shared connection. Splitting comes before substitution, so a ";" inside an
 * argument does not start a new statement here. Failures pile up in a list that each run starts by
 * emptying.
 */
#include "platform/data/ScriptRunner.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/SqlStatementSplitter.h"

#include <QFile>

ScriptRunner::ScriptRunner(Connection &connection)
    : m_connection(connection)
{
}

QStringList ScriptRunner::Split(const QString &script)
{
    QStringList statements;
    for (const SqlStatementSplitter::Range &range :
         SqlStatementSplitter::Ranges(script, SqlStatementSplitter::BlankLines::Join))
        statements.append(script.mid(range.start, range.end - range.start));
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
            // With 2 arguments, "&1234" stops growing at 12, which is already out of range, while
            // the loop still steps over the remaining digits. This keeps a long digit run from
            // overflowing. Leading zeros do not matter: "&01" is argument 1.
            while (end < n && statement.at(end) >= u'0' && statement.at(end) <= u'9') {
                // Past the count of arguments, the value only has to stay out of range.
                if (number <= m_arguments.size())
                    number = number * 10 + (statement.at(end).unicode() - u'0');
                ++end;
            }
            if (number >= 1 && number <= m_arguments.size()) {
                // The inserted text is not scanned again, so an argument that itself contains "&2"
                // goes in literally.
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
    // Emptied before the connection check, so a throw from here leaves no failures of an earlier
    // run behind.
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
    // Throws before run() is reached, so failures() still holds the result of the previous run.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot read the script file \"%1\": %2").arg(path, file.errorString()));
    QString script = QString::fromUtf8(file.readAll());
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1);
    return run(script);
}

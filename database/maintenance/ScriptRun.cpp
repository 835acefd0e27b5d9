/*
 * Reads script files and runs them on the module's connection. RunScriptFile() gets the lines from
 * ReadScriptLines(), joins them again, and hands the text to a ScriptRunner within an
 * OwnWorkCommit; the file is read first, so an unreadable one ends the run before the connection
 * is touched.
 */
#include "database/maintenance/ScriptRun.h"

#include "database/DMDatabase.h"
#include "database/maintenance/OwnWorkCommit.h"
#include "database/maintenance/ScriptFolders.h"
#include "platform/data/ScriptRunner.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QTextStream>

QStringList ReadScriptLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(
            QStringLiteral("Cannot read the script file \"%1\": %2").arg(path, file.errorString()));
    QStringList lines;
    QTextStream stream(&file); // UTF-8; a byte-order mark is skipped
    while (!stream.atEnd())
        lines.append(stream.readLine());
    return lines;
}

void RunScriptFile(TDMDatabase &module, const QString &fileName, const std::optional<QString> &argument1,
                   const QString &logLabel)
{
    try {
        const QStringList lines = ReadScriptLines(DocumentsScriptFolder(module) + fileName);
        OwnWorkCommit work(module.FDConnection1);
        ScriptRunner runner(module.FDConnection1);
        if (argument1)
            runner.setArguments({*argument1});
        const QString script = lines.join(QLatin1Char('\n'));
        // Logged before the run and as read from the file, so the text is in the log even when the
        // runner refuses to start.
        Log().property(logLabel, script);
        // The run's outcome is not the caller's business; the log keeps what failed.
        runner.run(script);
        // The index counts from 0, so the first statement is logged as statement 1.
        for (const ScriptRunner::Failure &failure : runner.failures())
            Log().note(QStringLiteral("%1: statement %2 failed: %3\n%4")
                           .arg(logLabel)
                           .arg(failure.index + 1)
                           .arg(failure.message, failure.statement));
        // Also reached when single statements failed, since the runner collects those; an
        // exception skips it.
        work.commit();
    } catch (const Exception &e) {
        Log().exception(logLabel, e);
    }
}

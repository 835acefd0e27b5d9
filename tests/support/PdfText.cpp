/*
 * Runs the command-line tools and cuts their text output into pages, lines and fields. A failed
 * tool yields an empty string, which the callers turn into an empty list or value.
 */
#include "tests/support/PdfText.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started, a run over 60 seconds, a crash and a non-zero exit code
    // all give the same empty result.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool HavePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

QStringList PdfPages(const QString &path)
{
    const QString text =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Pages end in a form feed.
    QStringList pages = text.split(QLatin1Char('\f'));
    // Two pages arrive as "one\n\ftwo\n\f", which splits into three parts, the last one empty.
    // Only that part is dropped, so blank pages keep their place and index 0 remains page 1. Empty
    // output also ends as an empty list here.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &page : pages) {
        while (page.endsWith(QLatin1Char('\n')))
            page.chop(1);
    }
    return pages;
}

QStringList PdfLines(const QString &pageText)
{
    QStringList lines;
    for (const QString &line : pageText.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

QString PdfInfo(const QString &path, const QString &field)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    // The colon is part of the match, so "Page" does not pick up the "Pages:" line. Only the first
    // colon separates: "Title: A: B" gives "A: B".
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

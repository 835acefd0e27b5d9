#include "platform/data/StandinOdbcDrivers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool IsInstalled(const QString &name, const QStringList &installed)
{
    // The driver manager looks driver sections up ignoring letter case.
    return installed.contains(name, Qt::CaseInsensitive);
}

} // namespace

const QStringList &StandinOdbcDrivers::names()
{
    // Built once and kept, so the returned reference stays valid.
    static const QStringList list{
        QStringLiteral("Adaptive Server Anywhere 8.0"), QStringLiteral("Adaptive Server Anywhere 9.0"),
        QStringLiteral("SQL Anywhere 10"),              QStringLiteral("SQL Anywhere 11"),
        QStringLiteral("SQL Anywhere 12"),              QStringLiteral("SQL Anywhere 16"),
        QStringLiteral("SQL Anywhere 17"),              QStringLiteral("SQL Server Native Client 11.0")};
    return list;
}

QString StandinOdbcDrivers::libraryPath()
{
    // applicationDirPath() needs the application object; without one the library counts as
    // missing.
    if (!QCoreApplication::instance())
        return {};
    // For a program in /opt/app/bin this gives a path under /opt/app/lib/quillon. The ".." is
    // resolved in the text alone, without following symbolic links.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/../lib/quillon/libquillon-standin-odbc.so"));
    return QFileInfo(path).isFile() ? path : QString();
}

QString StandinOdbcDrivers::libraryFor(const QString &odbcDriverName, const QStringList &installed)
{
    // The names are compared exactly: the stand-in plays exactly these.
    if (!names().contains(odbcDriverName) || IsInstalled(odbcDriverName, installed))
        return {};
    return libraryPath();
}

QStringList StandinOdbcDrivers::withInstalled(const QStringList &installed)
{
    QStringList all = installed;
    if (libraryPath().isEmpty())
        return all;
    // Installed entries keep their place and spelling. With one of the eight names installed in
    // capitals, the other seven are appended.
    for (const QString &name : names())
        if (!IsInstalled(name, installed))
            all << name;
    return all;
}

#pragma once

#include <QString>
#include <QStringList>

// The stand-in ODBC driver built with the program (standin/) answers under the SQL Anywhere
// and SQL Server driver names. A driver that the machine's driver manager knows under such a name
// always wins; for a name it does not know, connections load the stand-in's library by its path
// and tell it the name it plays.
class StandinOdbcDrivers
{
public:
    // The names the stand-in answers to, in the order a chooser lists them.
    [[nodiscard]] static const QStringList &names();

    // The stand-in library beside the program (<program folder>/../lib/quillon/), or "" when it is
    // not there.
    [[nodiscard]] static QString libraryPath();

    // The library to load by path for the ODBC driver name, given the drivers the driver manager
    // knows: "" when the name is installed, is not one of names(), or the library is missing.
    [[nodiscard]] static QString libraryFor(const QString &odbcDriverName, const QStringList &installed);

    // The installed drivers followed by the stand-in's names that are not among them (when the
    // library is there): what a driver chooser offers.
    [[nodiscard]] static QStringList withInstalled(const QStringList &installed);
};

#pragma once

#include <QString>
#include <QStringList>

// The machine-wide (system) ODBC data sources and the installed ODBC drivers, as unixODBC sees
// them.
//
// Data sources are read through the installer API in system mode from the system odbc.ini: the one
// in the folder named by ODBCSYSINI, else the driver manager's own (/etc/odbc.ini on Debian). Every
// call reads the file afresh: unixODBC keeps what it read for 20 seconds and fixes the ODBCSYSINI
// folder at its first use in a process, and both are sidestepped here, so a file changed (or an
// ODBCSYSINI changed) in between is always seen. Names and keys are matched ignoring case, as
// unixODBC does. A missing file, section or key reads as empty; nothing here creates the file.
//
// The installer API's configuration mode is process-wide: these functions take turns using it and
// restore it before they return, but code elsewhere that changes it on another thread would race.
class OdbcDataSources
{
public:
    OdbcDataSources() = delete;

    // The driver entry of the data source in the "[ODBC Data Sources]" section ("Sales=SQLite3"
    // gives "SQLite3"); empty when there is none.
    [[nodiscard]] static QString dataSourceDriver(const QString &dsn);

    // A value of the data source's own section ("[Sales]" "Database=..."); empty when missing.
    [[nodiscard]] static QString value(const QString &dsn, const QString &key);

    // The names in the "[ODBC Data Sources]" section, in the file's order.
    [[nodiscard]] static QStringList dataSourceNames();

    // The names of the installed ODBC drivers as the driver manager lists them (SQLDrivers), in its
    // order. Unlike the functions above, this is the driver manager's view: it reads the odbcinst.ini
    // of the ODBCSYSINI folder that was set when the process first used ODBC. Throws DataError
    // when the driver manager fails.
    [[nodiscard]] static QStringList installedDrivers();

    // The library file of an installed driver (its "Driver=" attribute in odbcinst.ini, as the
    // driver manager lists it); empty when no driver has that name. Throws DataError when the
    // driver manager fails.
    [[nodiscard]] static QString driverLibrary(const QString &driverName);
};

#pragma once

#include "platform/data/ConnectionParameters.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ConnectionBackend;

// The process-wide register of data-access drivers: the identifiers "ASA" (SQL Anywhere),
// "MSSQL" (Microsoft SQL Server), "SQLite" and "ODBC"; the ODBC driver name each ODBC-based driver
// uses; and private (never persisted) named connection definitions.
class DriverManager
{
public:
    struct Definition
    {
        QString driverId;
        ConnectionParameters params;
    };

    static DriverManager &instance();

    [[nodiscard]] QStringList driverIds() const;
    [[nodiscard]] bool isOdbcBased(const QString &driverId) const;

    // "" for a driver that uses none (SQLite) or has none set yet (ODBC).
    [[nodiscard]] QString odbcDriverName(const QString &driverId) const;
    // Takes effect at the next open after deactivate().
    void setOdbcDriverName(const QString &driverId, const QString &odbcDriverName);

    void addPrivateDefinition(const QString &name, const QString &driverId, const ConnectionParameters &params);
    // Throws DataError when there is no definition of that name.
    void removeDefinition(const QString &name);
    [[nodiscard]] std::optional<Definition> definition(const QString &name) const;

    // Unloads the drivers: the next open loads them afresh with the current ODBC driver names.
    // Connections that are open keep working.
    void deactivate();
    // How often deactivate() ran; lets tests and callers see whether it happened.
    [[nodiscard]] int deactivations() const { return m_deactivations; }

    // What a driver chooser offers: the ODBC drivers installed on the machine (odbcinst.ini),
    // then the stand-in drivers' names that are not installed (see StandinOdbcDrivers).
    [[nodiscard]] QStringList odbcDriverChoices() const;

    // A closed backend for the driver; throws DataError for an unknown identifier.
    [[nodiscard]] std::unique_ptr<ConnectionBackend> createBackend(const QString &driverId) const;

private:
    DriverManager();

    QHash<QString, QString> m_odbcDriverNames;
    QHash<QString, Definition> m_definitions; // keyed by case-folded name
    int m_deactivations = 0;
};

/*
 * Maps a driver identifier to its database kind by exact, case-sensitive comparison, so "asa" or
 * an empty string gives None.
 */
#include "platform/data/DatabaseKind.h"

DatabaseKind DatabaseKindOf(const QString &driverId)
{
    if (driverId == QLatin1String("ASA"))
        return DatabaseKind::SQLAnywhere;
    if (driverId == QLatin1String("MSSQL"))
        return DatabaseKind::MSSQL;
    if (driverId == QLatin1String("SQLite"))
        return DatabaseKind::SQLite;
    if (driverId == QLatin1String("ODBC"))
        return DatabaseKind::Other;
    return DatabaseKind::None;
}

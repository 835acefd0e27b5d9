/*
 * Keeps the ODBC driver name that belongs to each driver identifier and the named connection
 * definitions, and builds backends from the identifiers. createBackend reads the driver name at
 * the moment of the call, so a changed name reaches only backends created afterwards. Definition
 * names are case-folded on every access, while driver identifiers must match exactly.
 */
#include "platform/data/DriverManager.h"

#include "platform/data/DataError.h"
#include "platform/data/OdbcBackend.h"
#include "platform/data/OdbcDataSources.h"
#include "platform/data/SqliteBackend.h"
#include "platform/data/StandinOdbcDrivers.h"
#include "platform/log/Logger.h"


namespace {
const QString kAsa = QStringLiteral("ASA");
const QString kMssql = QStringLiteral("MSSQL");
const QString kSqlite = QStringLiteral("SQLite");
const QString kOdbc = QStringLiteral("ODBC");
} // namespace

DriverManager &DriverManager::instance()
{
    // Built at the first call. The constructor reads the identifier strings above, so that call
    // must come after this file's static initialisation.
    static DriverManager manager;
    return manager;
}

DriverManager::DriverManager()
{
    m_odbcDriverNames.insert(kAsa, QStringLiteral("Adaptive Server Anywhere 8.0"));
    m_odbcDriverNames.insert(kMssql, QStringLiteral("SQL Server Native Client 11.0"));
    // With an empty name the backend takes the Database parameter as a data source name.
    m_odbcDriverNames.insert(kOdbc, QString());
}

QStringList DriverManager::driverIds() const
{
    return {kAsa, kMssql, kSqlite, kOdbc};
}

bool DriverManager::isOdbcBased(const QString &driverId) const
{
    return driverId == kAsa || driverId == kMssql || driverId == kOdbc;
}

QString DriverManager::odbcDriverName(const QString &driverId) const
{
    return m_odbcDriverNames.value(driverId);
}

void DriverManager::setOdbcDriverName(const QString &driverId, const QString &odbcDriverName)
{
    // SQLite and unknown identifiers are ignored without an error.
    if (isOdbcBased(driverId))
        m_odbcDriverNames.insert(driverId, odbcDriverName);
}

void DriverManager::addPrivateDefinition(const QString &name, const QString &driverId, const ConnectionParameters &params)
{
    // Replaces an existing definition whose name differs only in case.
    m_definitions.insert(name.toCaseFolded(), Definition{driverId, params});
}

void DriverManager::removeDefinition(const QString &name)
{
    if (m_definitions.remove(name.toCaseFolded()) == 0)
        throw DataError(QStringLiteral("Connection definition [%1] is not found").arg(name));
}

std::optional<DriverManager::Definition> DriverManager::definition(const QString &name) const
{
    const auto it = m_definitions.constFind(name.toCaseFolded());
    if (it == m_definitions.cend())
        return std::nullopt;
    return *it;
}

void DriverManager::deactivate()
{
    // Backends are created per open with the names current at that moment, so there is nothing
    // loaded to drop; counting the call lets callers see that it happened.
    ++m_deactivations;
    Log().message(QStringLiteral("Driver manager deactivated"));
}

QStringList DriverManager::odbcDriverChoices() const
{
    QStringList installed;
    try {
        installed = OdbcDataSources::installedDrivers();
    } catch (const Exception &e) {
        // A failure to read the installed drivers is only logged; the chooser then gets its list
        // from an empty set of installed ones.
        Log().exception(e);
    }
    return StandinOdbcDrivers::withInstalled(installed);
}

std::unique_ptr<ConnectionBackend> DriverManager::createBackend(const QString &driverId) const
{
    if (driverId == kSqlite)
        return std::make_unique<SqliteBackend>();
    if (isOdbcBased(driverId))
        return std::make_unique<OdbcBackend>(driverId, odbcDriverName(driverId));
    throw DataError(QStringLiteral("The driver [%1] is not registered").arg(driverId));
}

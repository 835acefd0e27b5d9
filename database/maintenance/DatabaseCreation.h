#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class EngineProcess;
class TDMDatabase;

// The personal engine that creates databases for an SQL Anywhere ODBC driver: its program and
// arguments, as one command line in text().
struct EngineCommand
{
    QString program;
    QStringList arguments;
    [[nodiscard]] QString text() const { return (QStringList{program} + arguments).join(QLatin1Char(' ')); }
};

// The engine of the driver's version, "dbeng12 -ga -ti 0 -n CreateDatabase" for "SQL Anywhere 12";
// none for a name that is not one of the SQL Anywhere driver names, compared exactly.
[[nodiscard]] std::optional<EngineCommand> EngineCommandFor(const QString &odbcDriverName);

// The passwords of database creation, settings of the installation (defaults.ini, [CreateDatabase]).
struct DatabaseCreationPasswords
{
    QString utilityDatabase; // of the user "dba" of the engine's utility database
    QString newDatabase;     // DBA password given to a database created by an engine of version 10 or later
    QString legacyDatabase;  // DBA password that engines of version 9 and earlier give a new database
    [[nodiscard]] static DatabaseCreationPasswords FromInstallation();
};

// Makes sure the SQL Anywhere database file databaseFile exists before the connect: when it does
// not, starts the engine of the ODBC driver the "ASA" driver uses (kept in engine), creates the
// database in <shared documents data folder>/<ODBC driver name>/ under the file's name (".db"
// added when it has no extension) through the engine's utility database, and points the
// connection settings (DatabaseFile, User_Name "dba", Password) at it, saved.
//
// Answers true when the file existed or exists now; false when no file is named (logged), the ODBC
// driver is unknown (message box "Unknow ODBC driver: <name>") or the engine cannot be started (the
// system's error text). Throws DataError when the utility database cannot be reached or refuses
// the creation; the settings then keep what had been changed so far.
bool CreateDatabaseASA(TDMDatabase &module, EngineProcess &engine, const QString &databaseFile);

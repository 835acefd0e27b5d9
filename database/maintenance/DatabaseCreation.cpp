/*
 * Creates a missing database file through the utility database of a local engine.
 * CreateDatabaseASA() looks for the file under the given path, then in the driver's own folder,
 * and starts an engine only when both are missing. The ODBC driver name selects the engine program
 * and also names that folder. After the start come a fixed wait, the connection to the utility
 * database, the settings update and finally CREATE DATABASE. The EngineProcess belongs to the
 * caller, so the engine is still held when the function returns.
 */
#include "database/maintenance/DatabaseCreation.h"

#include "Setting/FDConnectionSettings.h"
#include "database/DMDatabase.h"
#include "database/maintenance/EngineProcess.h"
#include "database/maintenance/SqlQuoting.h"
#include "platform/PrivateFiles.h"
#include "platform/data/Connection.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/log/Logger.h"
#include "platform/widgets/OverrideCursor.h"
#include "system/Folders.h"
#include "system/InstallationData.h"
#include "system/SystemError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// Time the engine gets to come up before its utility database is asked for.
const unsigned long kEngineStartWaitMs = 2000;

// Pairs an ODBC driver name with its engine program. The pointers refer to string literals, which
// live as long as the program. Supporting another driver means adding a row to kEngines.
struct EngineVersion
{
    const char *odbcDriverName;
    const char *program;
};

const EngineVersion kEngines[] = {
    {"Adaptive Server Anywhere 8.0", "dbeng8"},
    {"Adaptive Server Anywhere 9.0", "dbeng9"},
    {"SQL Anywhere 10", "dbeng10"},
    {"SQL Anywhere 11", "dbeng11"},
    {"SQL Anywhere 12", "dbeng12"},
    {"SQL Anywhere 16", "dbeng16"},
    {"SQL Anywhere 17", "dbeng17"},
};

// <documents data folder>/<ODBC driver name>, or the documents data folder when that cannot be made.
QString DatabaseFolder(const QString &odbcDriverName)
{
    // The driver name is used unchanged as a folder name, so "SQL Anywhere 12" gives
    // "<documents>/SQL Anywhere 12".
    const QString documents = Folders::AppDocuments();
    const QString folder = documents + QLatin1Char('/') + odbcDriverName;
    return PrivateFiles::makePath(folder) ? folder : documents;
}

} // namespace

std::optional<EngineCommand> EngineCommandFor(const QString &odbcDriverName)
{
    for (const EngineVersion &engine : kEngines)
        if (odbcDriverName == QLatin1String(engine.odbcDriverName))
            return EngineCommand{QLatin1String(engine.program),
                                 {QStringLiteral("-ga"), QStringLiteral("-ti"), QStringLiteral("0"),
                                  QStringLiteral("-n"), QStringLiteral("CreateDatabase")}};
    return std::nullopt;
}

DatabaseCreationPasswords DatabaseCreationPasswords::FromInstallation()
{
    const QString group = QStringLiteral("CreateDatabase");
    // The values fill the members in the order of their declaration: utility, new, legacy. All
    // three are strings, so reordering the members would swap passwords without a compile error.
    return {InstallationData::defaultValue(group, QStringLiteral("UtilityDatabasePassword")),
            InstallationData::defaultValue(group, QStringLiteral("NewDatabasePassword")),
            InstallationData::defaultValue(group, QStringLiteral("LegacyDatabasePassword"))};
}

bool CreateDatabaseASA(TDMDatabase &module, EngineProcess &engine, const QString &databaseFile)
{
    MethodLog log(QStringLiteral("CreateDatabaseASA()"));
    // The folder part of databaseFile counts only for the first existence check; the new file
    // takes just the name. A path ending in a slash has no name and is refused.
    const QString fileName = QFileInfo(databaseFile).fileName();
    if (fileName.isEmpty()) {
        Log().message(QStringLiteral("CreateDatabaseASA: File name is empty"));
        return false;
    }
    if (QFileInfo::exists(databaseFile)) {
        Log().message(QStringLiteral("CreateDatabaseASA: Database file exists: ") + databaseFile);
        return true;
    }

    const QString odbcDriver = DriverManager::instance().odbcDriverName(QStringLiteral("ASA"));
    const std::optional<EngineCommand> command = EngineCommandFor(odbcDriver);
    if (!command) {
        module.Prompt.ShowWarning(QStringLiteral("Unknow ODBC driver: ") + odbcDriver);
        return false;
    }
    // A bare name is made in the driver's folder, where an earlier run may have made it already
    // (the settings that named it were lost or damaged since): that database is used, never
    // created over.
    QString target = DatabaseFolder(odbcDriver) + QLatin1Char('/') + fileName;
    // "shop" becomes "shop.db", while "shop.v2" already has the suffix "v2" and is kept as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        target += QStringLiteral(".db");
    if (QFileInfo::exists(target)) {
        Log().message(QStringLiteral("CreateDatabaseASA: Database file exists: ") + target);
        // From here on the settings name the file that was found, not the databaseFile that was
        // asked for.
        TVlFDConnectionSettings *settings = FDConnectionSettings();
        settings->DatabaseFile = target;
        settings->Save();
        return true;
    }
    Log().message(command->text());
    Log().message(odbcDriver);

    // Success means only that the process was launched, not that it accepts connections yet, hence
    // the wait before the utility database is opened.
    if (const int error = engine.Start(command->program, command->arguments); error != 0) {
        ShowSystemError(error);
        return false;
    }

    Log().message(QStringLiteral("Creating database file: ") + databaseFile);
    {
        OverrideCursor hourglass(Qt::WaitCursor);
        QThread::msleep(kEngineStartWaitMs);
    }

    const DatabaseCreationPasswords passwords = DatabaseCreationPasswords::FromInstallation();
    Connection utility; // closed on every path out
    utility.setDriverId(QStringLiteral("ASA"));
    utility.setLoginPrompt(false);
    utility.params().add(QStringLiteral("Database"), QStringLiteral("utility_db"));
    utility.params().add(QStringLiteral("DriverID"), QStringLiteral("ASA"));
    utility.params().add(QStringLiteral("Password"), passwords.utilityDatabase);
    utility.params().add(QStringLiteral("User_Name"), QStringLiteral("dba"));
    utility.open();

    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->User_Name = QStringLiteral("dba");
    settings->DatabaseFile = target;

    QString statement =
        QStringLiteral("CREATE DATABASE '") + SqlLiteralText(settings->DatabaseFile) + QLatin1Char('\'');
    // The version comes from the running engine. With 12 the statement gets the DBA USER and DBA
    // PASSWORD clauses, and the settings hold the same password; with 9 it ends after the file
    // name, and the settings hold the password such an engine gives by itself.
    if (module.GetServerMajorVersion(utility) > 9) {
        settings->Password = passwords.newDatabase;
        statement += QStringLiteral(" DBA USER '") + SqlLiteralText(settings->User_Name) +
                     QStringLiteral("' DBA PASSWORD '") + SqlLiteralText(settings->Password) +
                     QLatin1Char('\'');
    } else {
        settings->Password = passwords.legacyDatabase;
    }
    settings->Save();
    Query create(&utility);
    // The path and password are part of the statement text, so it is executed as built, without
    // the query's preprocessing.
    create.setPreprocessing(false);
    create.setSql(statement);
    create.execute();
    create.close();
    utility.close();
    // The file system has the last word: a statement that ran without an exception still answers
    // false if the file is not there.
    return QFileInfo::exists(settings->DatabaseFile);
}

/*
 * Builds the script folder paths by joining a base folder, the driver name where the base lacks
 * it, and "/System/"; whether a folder exists shows only when a file is opened.
 */
#include "database/maintenance/ScriptFolders.h"

#include "database/DMDatabase.h"
#include "system/Folders.h"

namespace {
const QString kSystemFolder = QStringLiteral("/System/");
}

QString DocumentsScriptFolder(const TDMDatabase &module)
{
    return Folders::AppDocuments() + QLatin1Char('/') + module.GetDriverName() +
           kSystemFolder;
}

QString AppDataScriptFolder(const TDMDatabase &module)
{
    return Folders::AppData() + QLatin1Char('/') + module.GetDriverName() + kSystemFolder;
}

QString SQLFolderScriptFolder(const TDMDatabase &module)
{
    return module.GetSQLFolderName() + kSystemFolder;
}

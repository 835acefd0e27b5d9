#include "database/maintenance/ScriptFolders.h"

#include "database/DMDatabase.h"
#include "system/DMSystem.h"

namespace {
const QString kSystemFolder = QStringLiteral("/System/");
}

QString DocumentsScriptFolder(const TDMDatabase &module)
{
    return SystemModule()->GetAppDocumentsFolder() + QLatin1Char('/') + module.GetDriverName() +
           kSystemFolder;
}

QString AppDataScriptFolder(const TDMDatabase &module)
{
    return SystemModule()->GetAppDataFolder() + QLatin1Char('/') + module.GetDriverName() + kSystemFolder;
}

QString SQLFolderScriptFolder(const TDMDatabase &module)
{
    return module.GetSQLFolderName() + kSystemFolder;
}

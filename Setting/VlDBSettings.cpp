/*
 * Keeps the data source behaviour record in step with the settings store. A table ties each store
 * key to a member, and both Load and Save walk it through the shared field templates. The record
 * loads itself when constructed and saves itself when destroyed, so the store must still be usable
 * when FreeDBSettings runs.
 */
#include "Setting/VlDBSettings.h"

#include "Setting/DMAppSettings.h"
#include "Setting/SettingField.h"
#include "platform/ProcessSingleton.h"
#include "platform/log/Logger.h"

#include <memory>

namespace {

using Field = SettingField<TVlDBSettings>;
// A member without a row here is neither loaded nor saved. Changing a key makes the value stored
// under the old one go unread, and the default is written under the new. Order matters on failure:
// rows after the failing one are skipped.
const Field kFields[] = {
    {"ConnectOnStartup", &TVlDBSettings::ConnectOnStartup},
    {"PromptOnDisconnect", &TVlDBSettings::PromptOnDisconnect},
    {"PromptForBackupOnDisconnect", &TVlDBSettings::PromptForBackupOnDisconnect},
    {"BackupFolder", &TVlDBSettings::BackupFolder},
    {"BackupCommandFileName", &TVlDBSettings::BackupCommandFileName},
    {"ConfirmInsert", &TVlDBSettings::ConfirmInsert},
    {"ConfirmUpdate", &TVlDBSettings::ConfirmUpdate},
    {"ConfirmDelete", &TVlDBSettings::ConfirmDelete},
    {"AutomaticBackupEnabled", &TVlDBSettings::AutomaticBackupEnabled},
    {"AutomaticBackupStartTime", &TVlDBSettings::AutomaticBackupStartTime},
    {"AutomaticBackupInterval", &TVlDBSettings::AutomaticBackupInterval},
    {"AutomaticBackupFolder", &TVlDBSettings::AutomaticBackupFolder},
    {"EditorRefreshInterval", &TVlDBSettings::EditorRefreshInterval},
};

} // namespace

TVlDBSettings *DBSettings()
{
    return ProcessSingleton<TVlDBSettings>::get();
}

void FreeDBSettings()
{
    ProcessSingleton<TVlDBSettings>::free();
}

TVlDBSettings::TVlDBSettings()
{
    // The member initialisers have run by now, so the defaults are in place for Load to write
    // under missing keys.
    Load();
}

TVlDBSettings::~TVlDBSettings()
{
    Save();
}

void TVlDBSettings::Load() noexcept
{
    try {
        LoadSettingFields<TVlDBSettings>(*AppSettings(), Group, *this, kFields);
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("Loading the data source behaviour settings"), e);
    }
}

void TVlDBSettings::Save() noexcept
{
    try {
        TDMAppSettings *store = AppSettings();
        SaveSettingFields<TVlDBSettings>(*store, Group, *this, kFields);
        // Reached only when every field was written; an exception on the way skips it.
        store->SaveChanges();
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("Saving the data source behaviour settings"), e);
    }
}

/*
 * Holds the connection record in memory and moves it to and from the settings store. Construction
 * sets defaults and then loads the stored values if there are any; destruction saves. One field
 * table drives both directions, with m_secrets handling the protected entries and remembering
 * which could not be read. The folder settings bypass the record: they are read from and written
 * to the store directly. Taking over the older ODBC data source changes the members alone, which
 * reach the store with the next Save().
 */
#include "Setting/FDConnectionSettings.h"

#include "Setting/DMAppSettings.h"
#include "Setting/OdbcAdvancedSecrets.h"
#include "Setting/ProtectedPassword.h"
#include "Setting/SettingField.h"
#include "platform/Exception.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessSingleton.h"
#include "platform/data/OdbcDataSources.h"
#include "platform/log/Logger.h"
#include "system/Folders.h"
#include "system/InstallationData.h"
#include "system/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Field = SettingField<TVlFDConnectionSettings>;
// Load() and Save() both walk this table, so a new member is kept between sessions only if it has
// an entry here. The text is the key of its row in the store; changing it would orphan values
// already saved. The flag marks a secret, and the optional function narrows that to the texts it
// accepts.
const Field kFields[] = {
    {"Database", &TVlFDConnectionSettings::Database},
    {"DatabaseFile", &TVlFDConnectionSettings::DatabaseFile},
    {"DriverID", &TVlFDConnectionSettings::DriverID},
    {"ODBCDriver", &TVlFDConnectionSettings::ODBCDriver},
    {"HostName", &TVlFDConnectionSettings::HostName},
    {"Password", &TVlFDConnectionSettings::Password, true},
    {"Server", &TVlFDConnectionSettings::Server},
    {"User_Name", &TVlFDConnectionSettings::User_Name},
    // Protected only while it holds a password, so that plain driver options stay readable when
    // the key is out of reach.
    {"ODBCAdvanced", &TVlFDConnectionSettings::ODBCAdvanced, true, &OdbcAdvancedSecrets::HoldsSecret},
    {"AutoReconnect", &TVlFDConnectionSettings::AutoReconnect},
    {"PingConnection", &TVlFDConnectionSettings::PingConnection},
    {"PingInterval", &TVlFDConnectionSettings::PingInterval},
};

const QString kTrevanta1 = QStringLiteral("Trevanta1");

} // namespace

TVlFDConnectionSettings *FDConnectionSettings()
{
    return ProcessSingleton<TVlFDConnectionSettings>::get();
}

void FreeFDConnectionSettings()
{
    ProcessSingleton<TVlFDConnectionSettings>::free();
}

TVlFDConnectionSettings::TVlFDConnectionSettings()
    : DatabaseFile(GetProductName() + QStringLiteral(".db"))
    , Password(InstallationData::defaultValue(QStringLiteral("DataSource"), QStringLiteral("Password")))
    , m_secrets(std::make_unique<ProtectedPassword>())
{
    TDMAppSettings *store = AppSettings();
    // The "Database" row serves as the mark that a record was saved before. If it exists,
    // m_firstUse keeps its initial false, even when Load() then fails and logs.
    if (store->Exists(Group, QStringLiteral("Database"))) {
        Load();
        return;
    }
    // A store kept in memory has lost what the file held: this is not a first use.
    m_firstUse = store->Damage().isEmpty();
}

TVlFDConnectionSettings::~TVlFDConnectionSettings()
{
    // Save() goes through AppSettings(), which creates the store on demand. Free this record
    // before the store, or the store comes back to life for this one save.
    Save();
}

QString TVlFDConnectionSettings::DatabaseFileFolder() const
{
    const QString documents = Folders::AppDocuments();
    // Uses ODBCDriver as it is at the moment of the call, so the driver must be set before a path
    // is asked for.
    const QString folder = documents + QLatin1Char('/') + ODBCDriver;
    return PrivateFiles::makePath(folder) ? folder : documents;
}

QString TVlFDConnectionSettings::Trevanta1ODBCDriver()
{
    try {
        return OdbcDataSources::dataSourceDriver(kTrevanta1);
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
}

void TVlFDConnectionSettings::PlaceDatabaseFileInDriverFolder()
{
    // Expects a bare file name in DatabaseFile, because the folder is put in front of whatever is
    // there; a second call would add it twice.
    DatabaseFile = DatabaseFileFolder() + QLatin1Char('/') + DatabaseFile;
}

QString TVlFDConnectionSettings::CopyTrevanta1ODBCDataSource()
{
    MethodLog log(QStringLiteral("CopyTrevanta1ODBCDataSource()"));
    QString source;
    try {
        // All three values are read before any member changes, so a failed read leaves the record
        // as it was.
        source = OdbcDataSources::value(kTrevanta1, QStringLiteral("DatabaseFile"));
        const QString password = OdbcDataSources::value(kTrevanta1, QStringLiteral("PWD"));
        const QString user = OdbcDataSources::value(kTrevanta1, QStringLiteral("UID"));

        // Stays empty if no source file turns up below. The driver, password and user have been
        // taken over by then, even though the method returns "".
        DatabaseFile.clear();
        ODBCDriver = QStringLiteral("Adaptive Server Anywhere 8.0");
        Password = password;
        User_Name = user;
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
    if (source.isEmpty() || !QFileInfo::exists(source))
        return {};

    // Relies on ODBCDriver having been set above. A source /data/shop.db becomes <documents
    // folder>/Adaptive Server Anywhere 8.0/shop.db.
    DatabaseFile = DatabaseFileFolder() + QLatin1Char('/') + QFileInfo(source).fileName();
    // QFile::copy() would refuse an existing target too; testing first gives the user the plain
    // reason.
    if (QFileInfo::exists(DatabaseFile))
        throw Exception(QStringLiteral("Cannot copy %1 to %2: the file already exists.").arg(source, DatabaseFile));
    QFile file(source);
    if (!file.copy(DatabaseFile))
        throw Exception(QStringLiteral("Cannot copy %1 to %2: %3").arg(source, DatabaseFile, file.errorString()));
    return DatabaseFile;
}

bool TVlFDConnectionSettings::SecretUnreadable() const
{
    return m_secrets->unreadable(QStringLiteral("Password")) || m_secrets->unreadable(QStringLiteral("ODBCAdvanced"));
}

QString TVlFDConnectionSettings::SecretUnreadableReason() const
{
    // The password is asked about first, so its reason is the one shown when both secrets are
    // unreadable.
    for (const QString &key : {QStringLiteral("Password"), QStringLiteral("ODBCAdvanced")})
        if (m_secrets->unreadable(key))
            return QStringLiteral(
                       "The saved password cannot be read: %1\n\nEnter it to connect; saving the settings "
                       "stores it again.")
                .arg(m_secrets->whyUnreadable(key));
    return {};
}

void TVlFDConnectionSettings::Load() noexcept
{
    try {
        // The codec passed in is the same object SecretUnreadable() asks later.
        LoadSettingFields<TVlFDConnectionSettings>(*AppSettings(), Group, *this, kFields, m_secrets.get());
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("Loading the connection settings"), e);
    }
}

void TVlFDConnectionSettings::Save() noexcept
{
    try {
        TDMAppSettings *store = AppSettings();
        if (DriverID.isEmpty()) {
            // No registered driver was chosen: keep the stored one rather than write an empty one.
            Log().note(QStringLiteral("The connection settings have no driver; the stored driver is kept"));
            // The shared table is constant, so the entry is dropped from a copy. The other fields
            // are saved as usual, and the stored "DriverID" row is not touched.
            std::vector<Field> fields(std::begin(kFields), std::end(kFields));
            std::erase_if(fields, [](const Field &f) { return qstrcmp(f.key, "DriverID") == 0; });
            SaveSettingFields<TVlFDConnectionSettings>(*store, Group, *this, fields, m_secrets.get());
        } else {
            SaveSettingFields<TVlFDConnectionSettings>(*store, Group, *this, kFields, m_secrets.get());
        }
        store->SaveChanges();
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("Saving the connection settings"), e);
    }
}

// Reads the store on each call and keeps no copy in the record, so a folder set through
// SetFolderSetting() is seen at once.
QString TVlFDConnectionSettings::GetFolderSetting(const QString &key) const noexcept
{
    try {
        return AppSettings()->GetString(Group, key);
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
}

void TVlFDConnectionSettings::SetFolderSetting(const QString &key, const QString &folder) noexcept
{
    try {
        TDMAppSettings *store = AppSettings();
        // Written straight away, without waiting for Save(). A failure is logged here and the
        // caller is not told, so the old folder may still be in force afterwards.
        store->SetString(Group, key, folder);
        store->SaveChanges();
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

QString TVlFDConnectionSettings::GetSQLFolderName() const noexcept
{
    // LoadQuerySQL() and LoadFieldLabels() build their paths on this value.
    return GetFolderSetting(QStringLiteral("SQLFolderName"));
}

void TVlFDConnectionSettings::SetSQLFolderName(const QString &folder) noexcept
{
    SetFolderSetting(QStringLiteral("SQLFolderName"), folder);
}

QString TVlFDConnectionSettings::GetReportsFolderName() const noexcept
{
    return GetFolderSetting(QStringLiteral("ReportsFolderName"));
}

void TVlFDConnectionSettings::SetReportsFolderName(const QString &folder) noexcept
{
    // A row of its own beside the SQL folder in the same group, so either folder can change
    // without the other.
    SetFolderSetting(QStringLiteral("ReportsFolderName"), folder);
}

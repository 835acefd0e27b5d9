#pragma once

#include <QString>

#include <memory>

class SecretCodec;

// How to reach the one data source: driver, database, server, user and connection options.
// Loaded from the settings store (group "DataSource") on first use. On the very first use on a
// machine (FirstUse()) the start-up may take over the older "Trevanta1" ODBC data source instead.
// Members reach the store only with Save(); the password, and ODBCAdvanced while it holds a
// password pair, are stored protected. The record never asks anything itself.
class TVlFDConnectionSettings
{
public:
    // Throws when the settings store cannot be opened.
    TVlFDConnectionSettings();
    ~TVlFDConnectionSettings();
    TVlFDConnectionSettings(const TVlFDConnectionSettings &) = delete;
    TVlFDConnectionSettings &operator=(const TVlFDConnectionSettings &) = delete;

    // One unit of failure each: the first error is logged and ends the pass. Neither raises.
    void Load() noexcept;
    void Save() noexcept;

    // Whether the store held no connection settings when the record was made, and was not a
    // store kept in memory because its file could not be used (that one has lost them).
    [[nodiscard]] bool FirstUse() const { return m_firstUse; }
    // The driver of the older product's "Trevanta1" ODBC data source; "" when there is none (a
    // failure to read the ODBC configuration is logged and reads as none).
    [[nodiscard]] static QString Trevanta1ODBCDriver();
    // Takes the data source's user, password and database file, copying the file into the
    // system's data folder without overwriting a copy that is already there. Returns the copy;
    // "" when the data source names no file that exists (or cannot be read: logged). Throws when
    // the copy fails or a copy is already there; DatabaseFile then names where it would go.
    QString CopyTrevanta1ODBCDataSource();
    // The default database file, in the driver's folder of the documents data folder.
    void PlaceDatabaseFileInDriverFolder();

    // Whether a stored secret (the password, or an ODBC Advanced text that holds one) could not be
    // read at the last Load(): the key is out of reach for now, and the secret reads as empty.
    [[nodiscard]] bool SecretUnreadable() const;
    // What the user is told when asked for a password because of it (the reason the key gave);
    // "" when every stored secret could be read.
    [[nodiscard]] QString SecretUnreadableReason() const;

    // The folder settings kept beside the record; "" when missing or when the store fails.
    [[nodiscard]] QString GetSQLFolderName() const noexcept;
    void SetSQLFolderName(const QString &folder) noexcept;
    [[nodiscard]] QString GetReportsFolderName() const noexcept;
    void SetReportsFolderName(const QString &folder) noexcept;

    const QString Group = QStringLiteral("DataSource");
    QString Database;
    QString DatabaseFile;
    QString DriverID = QStringLiteral("ASA");
    QString ODBCDriver = QStringLiteral("Adaptive Server Anywhere 8.0");
    QString HostName;
    QString Password;
    QString Server;
    QString User_Name = QStringLiteral("dba");
    QString ODBCAdvanced;
    bool AutoReconnect = true;
    bool PingConnection = false;
    int PingInterval = 60000; // milliseconds

private:
    // The folder that receives copied database files: <documents data folder>/<ODBCDriver>,
    // or the documents data folder itself when that cannot be created.
    [[nodiscard]] QString DatabaseFileFolder() const;
    [[nodiscard]] QString GetFolderSetting(const QString &key) const noexcept;
    void SetFolderSetting(const QString &key, const QString &folder) noexcept;

    std::unique_ptr<SecretCodec> m_secrets;
    bool m_firstUse = false;
};

// The one record, created on first use; construction failures propagate and the next call
// tries again.
[[nodiscard]] TVlFDConnectionSettings *FDConnectionSettings();
// Destroys (and so saves) the record if it exists.
void FreeFDConnectionSettings();

/*
 * Checks the connection settings record against the rows it leaves in the settings store. A test
 * seeds rows or sets fields on the shared record that FDConnectionSettings() returns, then looks
 * at the file itself through a second connection with StoredRow(). The first call after
 * FreeFDConnectionSettings() loads from the store again, so a value seen then has made the whole
 * round trip. Seeding therefore has to come before the first call. The two secrets, Password and
 * ODBCAdvanced, are also followed through a change of the key file.
 */
#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/ProtectedPassword.h"
#include "platform/SecretProtector.h"
#include "tests/Setting/SettingsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {

class ConnectionSettings : public IsolatedTest
{
protected:
    // Seeds the DataSource group before the record is first used. The rows go in one by one in
    // list order through StoreRaw(), which makes the table if it is not there yet.
    void Prepare(const QList<std::pair<QString, QString>> &rows)
    {
        (void)AppSettings();
        FreeAppSettings();
        for (const auto &[key, value] : rows)
            StoreRaw("DataSource", key, value);
    }
};

TEST_F(ConnectionSettings, load_reads_in_order_and_writes_missing_keys)
{
    Prepare({{"Database", "sales"}, {"Server", "srv1"}});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_EQ(settings->Database, "sales");
    EXPECT_EQ(settings->Server, "srv1");
    EXPECT_EQ(settings->DriverID, "ASA");
    EXPECT_EQ(settings->User_Name, "dba");
    EXPECT_EQ(settings->Password, "sql"); // the installation's default
    // StoredRow() gives "value|data type". The seed had no such row, so the load itself wrote the
    // default: type 3 goes with an integer, type 5 with a boolean.
    EXPECT_EQ(StoredRow("DataSource", "PingInterval"), "60000|3");
    EXPECT_EQ(StoredRow("DataSource", "AutoReconnect"), "1|5");
}

TEST_F(ConnectionSettings, a_bad_stored_number_keeps_the_default_and_is_logged)
{
    Prepare({{"Database", "sales"}, {"PingInterval", "abc"}});
    // The capture must exist before the first FDConnectionSettings() call, because that call loads
    // the record and logs the bad number.
    LogCapture log;
    EXPECT_EQ(FDConnectionSettings()->PingInterval, 60000);
    EXPECT_TRUE(log.contains("'abc' is not a valid integer value"));
}

TEST_F(ConnectionSettings, the_password_is_stored_protected_and_read_back)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->Password = "pässwörd";
    settings->Save();
    // section('|', 0, 0) cuts the data type off and leaves the stored text alone.
    const QString stored = StoredRow("DataSource", "Password").section('|', 0, 0);
    EXPECT_TRUE(SecretProtector::isProtected(stored));
    EXPECT_FALSE(stored.contains("pässwörd"));
    // Without the release the next call would return the record still in memory, and the
    // comparison would prove nothing about reading back.
    FreeFDConnectionSettings();
    EXPECT_EQ(FDConnectionSettings()->Password, "pässwörd");
}

// A protected password whose key does not answer now (keyring locked, key replaced) reads as
// empty but is never saved over: the stored text stays until the user enters a new password.
TEST_F(ConnectionSettings, a_password_that_cannot_be_read_now_is_kept_as_stored)
{
    FDConnectionSettings()->Password = "kept-secret";
    FDConnectionSettings()->Save();
    FreeFDConnectionSettings();
    const QString stored = StoredRow("DataSource", "Password").section('|', 0, 0);
    ASSERT_TRUE(SecretProtector::isProtected(stored));
    {
        QFile key(ProtectedPassword::KeyFileName());
        ASSERT_TRUE(key.exists());
        // Truncate drops the old key, so the file holds just the 32 new bytes. The inner block
        // closes the file, and so flushes it, before the settings are loaded again.
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(QByteArray(32, 'k')); // another key: the stored text cannot be read with it
    }
    EXPECT_EQ(FDConnectionSettings()->Password, "");
    // The record now holds an empty password, so a plain save would wipe the secret. Both ways of
    // saving, this call and the release below, have to leave the row alone.
    FDConnectionSettings()->Save();
    FreeFDConnectionSettings(); // saves again at the end
    EXPECT_EQ(StoredRow("DataSource", "Password").section('|', 0, 0), stored);

    FDConnectionSettings()->Password = "new-one";
    FDConnectionSettings()->Save();
    FreeFDConnectionSettings();
    // A typed password ends the protection of the old text: the row is replaced, and the new
    // secret is written and read under the key that is there now.
    EXPECT_NE(StoredRow("DataSource", "Password").section('|', 0, 0), stored);
    EXPECT_EQ(FDConnectionSettings()->Password, "new-one");
}

TEST_F(ConnectionSettings, a_plain_stored_password_is_read_and_written_back_protected)
{
    Prepare({{"Database", ""}, {"Password", "plain-one"}});
    EXPECT_EQ(FDConnectionSettings()->Password, "plain-one");
    // No Save() is called here, so the plain text has to be replaced somewhere between the load
    // and the release.
    FreeFDConnectionSettings();
    EXPECT_TRUE(SecretProtector::isProtected(StoredRow("DataSource", "Password").section('|', 0, 0)));
}

// ODBC Advanced is protected while it holds a password; plain driver options stay readable.
TEST_F(ConnectionSettings, odbc_advanced_is_stored_protected_while_it_holds_a_password)
{
    // Both texts pass through the same row in turn. The second one replaces a protected value with
    // a readable one, which shows that the form is chosen anew from the text at each save.
    const std::pair<QString, bool> cases[] = {{"DSN=pg;Pwd=s3cret;Port=5432", true}, {"DSN=pg;Port=5432", false}};
    for (const auto &[text, protectedForm] : cases) {
        FDConnectionSettings()->ODBCAdvanced = text;
        FDConnectionSettings()->Save();
        const QString stored = StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0);
        EXPECT_EQ(SecretProtector::isProtected(stored), protectedForm) << stored.toStdString();
        EXPECT_EQ(stored.contains("s3cret"), false);
        FreeFDConnectionSettings();
        EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, text);
    }
}

TEST_F(ConnectionSettings, a_plain_stored_odbc_advanced_with_a_password_is_read_and_written_back_protected)
{
    // The password pair is spelled PASSWORD here and Pwd or PWD in the other tests; each spelling
    // has to lead to protection.
    Prepare({{"Database", ""}, {"ODBCAdvanced", "DSN=pg;PASSWORD=old-clear"}});
    EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, "DSN=pg;PASSWORD=old-clear");
    FreeFDConnectionSettings();
    const QString stored = StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0);
    EXPECT_TRUE(SecretProtector::isProtected(stored));
    EXPECT_FALSE(stored.contains("old-clear"));
    EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, "DSN=pg;PASSWORD=old-clear");
}

// Each unreadable secret is kept as it was stored: entering one of them replaces only that one.
TEST_F(ConnectionSettings, secrets_that_cannot_be_read_now_are_each_kept_as_stored)
{
    FDConnectionSettings()->Password = "kept-password";
    FDConnectionSettings()->ODBCAdvanced = "DSN=pg;PWD=kept-advanced";
    FreeFDConnectionSettings();
    // With the right key nothing is reported. This is the baseline for the same two calls after
    // the key has been replaced.
    EXPECT_FALSE(FDConnectionSettings()->SecretUnreadable());
    EXPECT_EQ(FDConnectionSettings()->SecretUnreadableReason(), "");
    FreeFDConnectionSettings();
    const QString storedPassword = StoredRow("DataSource", "Password").section('|', 0, 0);
    const QString storedAdvanced = StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0);
    {
        QFile key(ProtectedPassword::KeyFileName());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(QByteArray(32, 'k'));
    }
    EXPECT_EQ(FDConnectionSettings()->Password, "");
    EXPECT_EQ(FDConnectionSettings()->ODBCAdvanced, "");
    EXPECT_TRUE(FDConnectionSettings()->SecretUnreadable());
    EXPECT_TRUE(FDConnectionSettings()->SecretUnreadableReason().contains("cannot be decrypted"))
        << FDConnectionSettings()->SecretUnreadableReason().toStdString();
    FreeFDConnectionSettings();
    EXPECT_EQ(StoredRow("DataSource", "Password").section('|', 0, 0), storedPassword);
    EXPECT_EQ(StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0), storedAdvanced);

    // ODBCAdvanced is still empty in the record at this point. Its row must survive the save that
    // replaces the password row.
    FDConnectionSettings()->Password = "new-one";
    FreeFDConnectionSettings();
    EXPECT_NE(StoredRow("DataSource", "Password").section('|', 0, 0), storedPassword);
    EXPECT_EQ(StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0), storedAdvanced);
}

TEST_F(ConnectionSettings, saving_without_a_driver_keeps_the_stored_driver)
{
    Prepare({{"Database", "x"}, {"DriverID", "SQLite"}});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    // An empty DriverID is skipped by the save while the other fields are written: the row stays
    // "SQLite|1", and Server becomes "after|1".
    settings->DriverID.clear();
    settings->Server = "after";
    settings->Save();
    EXPECT_EQ(StoredRow("DataSource", "DriverID"), "SQLite|1");
    EXPECT_EQ(StoredRow("DataSource", "Server"), "after|1");
}

TEST_F(ConnectionSettings, folder_settings_are_read_and_written_straight_through_the_store)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_EQ(settings->GetSQLFolderName(), "");
    // Reading a missing folder gives an empty text and adds no row, unlike the load, which writes
    // defaults for missing keys.
    EXPECT_EQ(StoredRow("DataSource", "SQLFolderName"), "<missing>");
    // The setters write their row at once; no Save() comes before the check.
    settings->SetSQLFolderName("/sql");
    settings->SetReportsFolderName("/reports");
    EXPECT_EQ(StoredRow("DataSource", "SQLFolderName"), "/sql|1");
    EXPECT_EQ(settings->GetReportsFolderName(), "/reports");
}

} // namespace

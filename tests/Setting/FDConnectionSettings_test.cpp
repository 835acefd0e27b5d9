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
    void Prepare(const QList<std::pair<QString, QString>> &rows)
    {
        (void)AppSettings();
        FreeAppSettings();
        for (const auto &[key, value] : rows)
            StoreRaw("DataSource", key, value);
    }

    QString AsaFolder() const { return dataHome() + "/Veltrano/Quillon 1.0/Adaptive Server Anywhere 8.0"; }

    // A machine-wide "Trevanta1" data source whose database file is sourceFile.
    void WriteTrevanta1(const QString &sourceFile)
    {
        QFile ini(odbcFolder() + "/odbc.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ODBC Data Sources]\nTrevanta1=Adaptive Server Anywhere 8.0\n\n[Trevanta1]\n"
                  "Driver=Adaptive Server Anywhere 8.0\nDatabaseFile=" + sourceFile.toUtf8() +
                  "\nUID=trv\nPWD=secret1\n");
    }

    QString MakeSourceDatabase()
    {
        const QString source = home() + "/old/trevanta.db";
        QDir().mkpath(home() + "/old");
        QFile file(source);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("database bytes");
        return source;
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
    EXPECT_EQ(StoredRow("DataSource", "PingInterval"), "60000|3");
    EXPECT_EQ(StoredRow("DataSource", "AutoReconnect"), "1|5");
}

TEST_F(ConnectionSettings, a_bad_stored_number_keeps_the_default_and_is_logged)
{
    Prepare({{"Database", "sales"}, {"PingInterval", "abc"}});
    LogCapture log;
    EXPECT_EQ(FDConnectionSettings()->PingInterval, 60000);
    EXPECT_TRUE(log.contains("'abc' is not a valid integer value"));
}

TEST_F(ConnectionSettings, the_password_is_stored_protected_and_read_back)
{
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    settings->Password = "pässwörd";
    settings->Save();
    const QString stored = StoredRow("DataSource", "Password").section('|', 0, 0);
    EXPECT_TRUE(SecretProtector::isProtected(stored));
    EXPECT_FALSE(stored.contains("pässwörd"));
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
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(QByteArray(32, 'k')); // another key: the stored text cannot be read with it
    }
    EXPECT_EQ(FDConnectionSettings()->Password, "");
    FDConnectionSettings()->Save();
    FreeFDConnectionSettings(); // saves again at the end
    EXPECT_EQ(StoredRow("DataSource", "Password").section('|', 0, 0), stored);

    FDConnectionSettings()->Password = "new-one";
    FDConnectionSettings()->Save();
    FreeFDConnectionSettings();
    EXPECT_NE(StoredRow("DataSource", "Password").section('|', 0, 0), stored);
    EXPECT_EQ(FDConnectionSettings()->Password, "new-one");
}

TEST_F(ConnectionSettings, a_plain_stored_password_is_read_and_written_back_protected)
{
    Prepare({{"Database", ""}, {"Password", "plain-one"}});
    EXPECT_EQ(FDConnectionSettings()->Password, "plain-one");
    FreeFDConnectionSettings();
    EXPECT_TRUE(SecretProtector::isProtected(StoredRow("DataSource", "Password").section('|', 0, 0)));
}

// ODBC Advanced is protected while it holds a password; plain driver options stay readable.
TEST_F(ConnectionSettings, odbc_advanced_is_stored_protected_while_it_holds_a_password)
{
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
    EXPECT_FALSE(FDConnectionSettings()->SecretUnreadable());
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
    FreeFDConnectionSettings();
    EXPECT_EQ(StoredRow("DataSource", "Password").section('|', 0, 0), storedPassword);
    EXPECT_EQ(StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0), storedAdvanced);

    FDConnectionSettings()->Password = "new-one";
    FreeFDConnectionSettings();
    EXPECT_NE(StoredRow("DataSource", "Password").section('|', 0, 0), storedPassword);
    EXPECT_EQ(StoredRow("DataSource", "ODBCAdvanced").section('|', 0, 0), storedAdvanced);
}

TEST_F(ConnectionSettings, saving_without_a_driver_keeps_the_stored_driver)
{
    Prepare({{"Database", "x"}, {"DriverID", "SQLite"}});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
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
    EXPECT_EQ(StoredRow("DataSource", "SQLFolderName"), "<missing>");
    settings->SetSQLFolderName("/sql");
    settings->SetReportsFolderName("/reports");
    EXPECT_EQ(StoredRow("DataSource", "SQLFolderName"), "/sql|1");
    EXPECT_EQ(settings->GetReportsFolderName(), "/reports");
}

TEST_F(ConnectionSettings, first_use_without_the_old_data_source_asks_nothing)
{
    ModalAnswerer answers;
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(settings->DatabaseFile, "Quillon.db");
}

TEST_F(ConnectionSettings, first_use_answered_yes_copies_the_old_database)
{
    const QString source = MakeSourceDatabase();
    WriteTrevanta1(source);
    ModalAnswerer answers({QMessageBox::Yes, QMessageBox::Ok});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[0], "Would you like to use your existing Trevanta 1.5 Data Source?");
    EXPECT_EQ(settings->DatabaseFile, AsaFolder() + "/trevanta.db");
    EXPECT_EQ(answers.texts()[1], "The original file has been copied to:\n\n" + settings->DatabaseFile);
    EXPECT_EQ(settings->User_Name, "trv");
    EXPECT_EQ(settings->Password, "secret1");
    EXPECT_EQ(settings->ODBCDriver, "Adaptive Server Anywhere 8.0");
    QFile copy(settings->DatabaseFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "database bytes");

    // Saved at release: from now on the question is never asked again.
    FreeFDConnectionSettings();
    ModalAnswerer none;
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, AsaFolder() + "/trevanta.db");
    EXPECT_TRUE(none.texts().isEmpty());
}

TEST_F(ConnectionSettings, first_use_with_a_copy_already_there_shows_the_copy_error_and_keeps_the_copy)
{
    const QString source = MakeSourceDatabase();
    WriteTrevanta1(source);
    QDir().mkpath(AsaFolder());
    QFile existing(AsaFolder() + "/trevanta.db");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier copy");
    existing.close();

    LogCapture log;
    ModalAnswerer answers({QMessageBox::Yes, QMessageBox::Close});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[1].contains("already exists")) << answers.texts()[1].toStdString();
    EXPECT_EQ(settings->DatabaseFile, AsaFolder() + "/trevanta.db");
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "earlier copy");
    EXPECT_TRUE(log.contains("[exception]"));
}

// A store that lives in memory because its file cannot be used has lost the settings: the
// first-use offer is not made, and nothing is copied.
TEST_F(ConnectionSettings, an_unusable_settings_file_is_no_first_use)
{
    WriteTrevanta1(MakeSourceDatabase());
    const QString folder = dataHome() + "/Veltrano/Quillon 1.0";
    QDir().mkpath(folder + "/app-settings.sqlite"); // a folder in the file's place
    ModalAnswerer answers;
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(settings->DatabaseFile, "Quillon.db");
    EXPECT_EQ(settings->User_Name, "dba");
    EXPECT_FALSE(QFileInfo::exists(AsaFolder() + "/trevanta.db"));
}

TEST_F(ConnectionSettings, first_use_answered_no_places_the_default_file_in_the_driver_folder)
{
    WriteTrevanta1(MakeSourceDatabase());
    ModalAnswerer answers({QMessageBox::No});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(settings->DatabaseFile, AsaFolder() + "/Quillon.db");
    EXPECT_EQ(settings->User_Name, "dba");
}

} // namespace

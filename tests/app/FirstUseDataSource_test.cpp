#include "Setting/FDConnectionSettings.h"
#include "app/FirstUseDataSource.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

class FirstUseDataSource : public IsolatedTest
{
protected:
    // The driver's folder under the test's own data home, where both the copied database and the
    // default file are expected.
    QString AsaFolder() const { return dataHome() + "/Veltrano/Quillon 1.0/Adaptive Server Anywhere 8.0"; }

    // A machine-wide "Trevanta1" data source whose database file is sourceFile.
    void WriteTrevanta1(const QString &sourceFile)
    {
        // The first section lists the source with its driver, and the section of the same name
        // holds its details. UID, PWD and Driver return in the yes test as User_Name, Password and
        // ODBCDriver. The file is written out when ini goes out of scope.
        QFile ini(odbcFolder() + "/odbc.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ODBC Data Sources]\nTrevanta1=Adaptive Server Anywhere 8.0\n\n[Trevanta1]\n"
                  "Driver=Adaptive Server Anywhere 8.0\nDatabaseFile=" + sourceFile.toUtf8() +
                  "\nUID=trv\nPWD=secret1\n");
    }

    // The content is plain text and no real database, which is enough because the tests compare
    // bytes and never open it. The returned path goes into the odbc.ini entry.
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

// Making the record asks nothing, whatever the machine holds: the question is a step of the
// program's start-up.
TEST_F(FirstUseDataSource, the_record_asks_nothing_when_first_made)
{
    WriteTrevanta1(MakeSourceDatabase());
    // Created before the record is made, so a message box raised by that step would be in texts().
    // It gets no replies because none should be needed.
    ModalAnswerer answers;
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    // Making the record leaves the first-use state standing, so the later start-up step can still
    // make its offer.
    EXPECT_TRUE(settings->FirstUse());
    EXPECT_EQ(settings->DatabaseFile, "Quillon.db");
}

TEST_F(FirstUseDataSource, first_use_without_the_old_data_source_asks_nothing)
{
    ModalAnswerer answers;
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    OfferFormerDataSource(nullptr);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(settings->DatabaseFile, "Quillon.db");
}

TEST_F(FirstUseDataSource, first_use_answered_yes_copies_the_old_database)
{
    const QString source = MakeSourceDatabase();
    WriteTrevanta1(source);
    // The replies are used in the order of the boxes: Yes to the question, Ok to the notice that
    // the file was copied.
    ModalAnswerer answers({QMessageBox::Yes, QMessageBox::Ok});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    OfferFormerDataSource(nullptr);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[0], "Would you like to use your existing Trevanta 1.5 Data Source?");
    // The copy keeps the source's file name, and the record points to the copy and not to the
    // original.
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
    // The odbc.ini entry is still there, so the silence comes from the saved settings and not from
    // a missing data source.
    OfferFormerDataSource(nullptr);
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, AsaFolder() + "/trevanta.db");
    EXPECT_TRUE(none.texts().isEmpty());
}

TEST_F(FirstUseDataSource, first_use_with_a_copy_already_there_shows_the_copy_error_and_keeps_the_copy)
{
    const QString source = MakeSourceDatabase();
    WriteTrevanta1(source);
    QDir().mkpath(AsaFolder());
    QFile existing(AsaFolder() + "/trevanta.db");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier copy");
    // Closed so that the bytes are on disk before the copy is tried; the same object is opened
    // again below to read them.
    existing.close();

    // Starts before the offer, so the exception logged by the failed copy is caught.
    LogCapture log;
    ModalAnswerer answers({QMessageBox::Yes, QMessageBox::Close});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    OfferFormerDataSource(nullptr);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[1].contains("already exists")) << answers.texts()[1].toStdString();
    // The record is switched to the file already there even though the copy failed, and that file
    // keeps its earlier content.
    EXPECT_EQ(settings->DatabaseFile, AsaFolder() + "/trevanta.db");
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "earlier copy");
    EXPECT_TRUE(log.contains("[exception]"));
}

// A store that lives in memory because its file cannot be used has lost the settings: the
// first-use offer is not made, and nothing is copied.
TEST_F(FirstUseDataSource, an_unusable_settings_file_is_no_first_use)
{
    WriteTrevanta1(MakeSourceDatabase());
    const QString folder = dataHome() + "/Veltrano/Quillon 1.0";
    // A folder with this name cannot be opened as an SQLite file. The old data source is present
    // as in the yes test, so only the unusable store explains that nothing is asked.
    QDir().mkpath(folder + "/app-settings.sqlite"); // a folder in the file's place
    ModalAnswerer answers;
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    OfferFormerDataSource(nullptr);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(settings->DatabaseFile, "Quillon.db");
    EXPECT_EQ(settings->User_Name, "dba");
    EXPECT_FALSE(QFileInfo::exists(AsaFolder() + "/trevanta.db"));
}

TEST_F(FirstUseDataSource, first_use_answered_no_places_the_default_file_in_the_driver_folder)
{
    WriteTrevanta1(MakeSourceDatabase());
    // One reply is enough: after No there is no copy and so no second box.
    ModalAnswerer answers({QMessageBox::No});
    TVlFDConnectionSettings *settings = FDConnectionSettings();
    OfferFormerDataSource(nullptr);
    EXPECT_EQ(answers.texts().size(), 1);
    // No still changes the record: the bare "Quillon.db" becomes a full path in the driver's
    // folder, while the user name stays the default and is not taken from the old source.
    EXPECT_EQ(settings->DatabaseFile, AsaFolder() + "/Quillon.db");
    EXPECT_EQ(settings->User_Name, "dba");
}

} // namespace

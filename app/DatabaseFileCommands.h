#pragma once

#include "database/DMDatabase.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QWidget;
class RecentFilesPane;
class SqlFileCommands;

// Opening a database as directly as a file: the commands Open Database... and New Database...,
// the recent databases of the application menu, and the files named on the command line, dropped
// on the window or handed over by a later start. An SQLite database (known by its header, whatever
// its name) becomes the connected data source; any other file opens in the SQL editor as Open does.
class DatabaseFileCommands final : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QWidget *window = nullptr; // parent of the commands and the dialogs
        TDMDatabase *database = nullptr;
        SqlFileCommands *files = nullptr;
        RecentFilesPane *recentPane = nullptr; // the recent databases
        // Tells the user of files that cannot be opened.
        std::function<void(const QString &text)> reportProblem;
    };

    // An answer of the Open Database dialog; an empty path means the user cancelled.
    using DatabaseChoice = TDMDatabase::DatabaseFile;

    explicit DatabaseFileCommands(Parts parts);

    QAction *FileOpenDatabase = nullptr;
    QAction *FileNewDatabase = nullptr;

    // The dialogs; tests put their own answers here. The folder is where the dialog starts.
    std::function<DatabaseChoice(const QString &folder)> AskDatabaseToOpen;
    std::function<QString(const QString &folder)> AskNewDatabaseName;
    [[nodiscard]] static DatabaseChoice ShowOpenDatabaseDialog(QWidget *parent, const QString &folder);
    [[nodiscard]] static QString ShowNewDatabaseDialog(QWidget *parent, const QString &folder);

    void FileOpenDatabaseExecute();
    void FileNewDatabaseExecute();

    // Opens the files in order: texts one after another in the editor, and the last database
    // among them as the connected data source. Files that cannot be opened are reported together
    // and change nothing. Relative paths are taken against folder (the current folder when empty).
    void OpenFiles(const QStringList &paths, const QString &folder = {});
    // Whether any of the paths is an SQLite database.
    [[nodiscard]] static bool NamesDatabase(const QStringList &paths, const QString &folder = {});

    // Fills the recent databases of the application menu from the stored list.
    void ShowRecentDatabases();
    void ReopenRecentDatabase(int index);

    // The file dialogs start in the folder of the database last opened or created.
    [[nodiscard]] const QString &DialogFolder() const { return m_folder; }
    void SetDialogFolder(const QString &folder) { m_folder = folder; }

private:
    bool OpenDatabase(const TDMDatabase::DatabaseFile &file);

    Parts m_parts;
    QString m_folder;
};

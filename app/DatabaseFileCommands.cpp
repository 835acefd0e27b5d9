/*
 * Offers the commands that open or create an SQLite database file, and opens lists of files given
 * by path. Paths from the open dialog, the recent list and OpenFiles are first judged by
 * FileToOpen, while a new file is made by SqliteDatabase. These routes meet in OpenDatabase, which
 * hands the file to the database module. The module's signal refills the recent pane, whose clicks
 * lead back in. m_folder carries the last used folder into the next dialog.
 */
#include "app/DatabaseFileCommands.h"

#include "app/FileToOpen.h"
#include "app/SqlFileCommands.h"
#include "app/WindowCommand.h"
#include "platform/Exception.h"
#include "platform/data/SqliteDatabase.h"
#include "platform/log/Logger.h"
#include "platform/widgets/RecentFilesPane.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

#include <algorithm>
#include <memory>

namespace {

// Shared by both dialogs. A filter narrows the listing but proves nothing about a file, so
// FileOpenDatabaseExecute still has the choice examined.
const QStringList kDatabaseFilters = {QStringLiteral("SQLite databases (*.sqlite *.sqlite3 *.db *.db3)"),
                                      QStringLiteral("All files (*)")};
// The recent databases the application menu shows.
constexpr int kRecentDatabasesShown = 10;
// Pictures of the shared image list: the data source's connect and the New command's.
constexpr int kOpenDatabaseImage = 13;
constexpr int kNewDatabaseImage = 0;

} // namespace

// The base class is initialised before m_parts, so parts.window is read before the move. The body
// must use m_parts, as parts has been moved from.
DatabaseFileCommands::DatabaseFileCommands(Parts parts)
    : QObject(parts.window)
    , m_parts(std::move(parts))
{
    FileOpenDatabase =
        AddWindowCommand(m_parts.window, "FileOpenDatabase", QStringLiteral("Open Database..."),
                         QStringLiteral("Open an SQLite database file and connect to it"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), kOpenDatabaseImage);
    FileNewDatabase = AddWindowCommand(
        m_parts.window, "FileNewDatabase", QStringLiteral("New Database..."),
        QStringLiteral("Create an empty SQLite database file and connect to it"), {}, kNewDatabaseImage);
    connect(FileOpenDatabase, &QAction::triggered, this, &DatabaseFileCommands::FileOpenDatabaseExecute);
    connect(FileNewDatabase, &QAction::triggered, this, &DatabaseFileCommands::FileNewDatabaseExecute);
    connect(m_parts.recentPane, &RecentFilesPane::itemClicked, this,
            &DatabaseFileCommands::ReopenRecentDatabase);
    connect(m_parts.database, &TDMDatabase::RecentDatabasesChanged, this,
            &DatabaseFileCommands::ShowRecentDatabases);
    // The commands ask through this member, so another function assigned to it takes the dialog's
    // place.
    AskDatabaseToOpen = [this](const QString &folder) {
        return ShowOpenDatabaseDialog(m_parts.window, folder);
    };
    AskNewDatabaseName = [this](const QString &folder) {
        return ShowNewDatabaseDialog(m_parts.window, folder);
    };
    m_parts.recentPane->setCaption(QStringLiteral("Recent Databases"));
    // The signal announces later changes, so the first filling is done here.
    ShowRecentDatabases();
}

DatabaseFileCommands::DatabaseChoice DatabaseFileCommands::ShowOpenDatabaseDialog(QWidget *parent,
                                                                                  const QString &folder)
{
    QFileDialog dialog(parent, QStringLiteral("Open Database"), folder);
    dialog.setObjectName(QStringLiteral("OpenDatabaseDialog"));
    // Qt's own dialog: it has room for the read-only choice below its fields.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(kDatabaseFilters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto *readOnly = new QCheckBox(QStringLiteral("Open read-only"), &dialog);
    readOnly->setObjectName(QStringLiteral("OpenReadOnly"));
    // Rows count from 0, so rowCount() names the first free one: below 4 rows the box lands in row
    // 4, across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, which the command treats like Cancel.
    return {dialog.selectedFiles().value(0), readOnly->isChecked()};
}

QString DatabaseFileCommands::ShowNewDatabaseDialog(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent, QStringLiteral("New Database"), folder);
    dialog.setObjectName(QStringLiteral("NewDatabaseDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing file is never replaced: the command refuses it with its own message.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(kDatabaseFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without a suffix: "stock" becomes "stock.sqlite", and the command's
    // check for an existing file sees the completed name.
    dialog.setDefaultSuffix(QStringLiteral("sqlite"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void DatabaseFileCommands::FileOpenDatabaseExecute()
{
    MethodLog log(QStringLiteral("FileOpenDatabaseExecute()"));
    const DatabaseChoice choice = AskDatabaseToOpen(m_folder);
    if (choice.path.isEmpty())
        return;
    const FileToOpen file = FileToOpen::Examine(choice.path);
    // Set before the checks, so after a refused file the next dialog still starts in the folder
    // the user chose.
    m_folder = QFileInfo(file.path).absolutePath();
    if (!file.canOpen()) {
        m_parts.reportProblem(file.problem);
        return;
    }
    if (!file.isDatabase()) {
        m_parts.reportProblem(
            QStringLiteral("The file \"%1\" is not an SQLite database.\n\nTo open it as SQL text, use Open.")
                .arg(file.path));
        return;
    }
    OpenDatabase({file.path, choice.readOnly});
}

void DatabaseFileCommands::FileNewDatabaseExecute()
{
    MethodLog log(QStringLiteral("FileNewDatabaseExecute()"));
    const QString answer = AskNewDatabaseName(m_folder);
    if (answer.isEmpty())
        return;
    // One absolute, cleaned path serves the existence check, the creation, the messages and the
    // connection.
    const QString path = QDir::cleanPath(QFileInfo(answer).absoluteFilePath());
    m_folder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path)) {
        m_parts.reportProblem(
            QStringLiteral("The file \"%1\" already exists, and a new database never replaces a "
                           "file.\n\nChoose another name, or open it with Open Database.")
                .arg(path));
        return;
    }
    // createNew reports failure by an Exception, which ends the command here, so no connection is
    // attempted to a file that could not be created.
    try {
        SqliteDatabase::createNew(path);
    } catch (const Exception &e) {
        Log().exception(e);
        m_parts.reportProblem(e.message());
        return;
    }
    OpenDatabase({path, false});
}

bool DatabaseFileCommands::OpenDatabase(const TDMDatabase::DatabaseFile &file)
{
    return m_parts.database->OpenDatabaseFile(file);
}

// Examines the paths with the folder just as OpenFiles does, so a caller can ask about a list
// before passing it on. The search stops at the first database; an empty list gives false.
bool DatabaseFileCommands::NamesDatabase(const QStringList &paths, const QString &folder)
{
    return std::any_of(paths.begin(), paths.end(), [&folder](const QString &path) {
        return FileToOpen::Examine(path, folder).isDatabase();
    });
}

// SQL files open at once in list order, while problems and the database wait for the end of the
// loop. Given a.sql, x.db, a missing file and y.db, it opens a.sql, reports the missing file, then
// connects to y.db and passes over x.db.
void DatabaseFileCommands::OpenFiles(const QStringList &paths, const QString &folder)
{
    MethodLog log(QStringLiteral("OpenFiles()"));
    QStringList problems;
    QString database;
    for (const QString &path : paths) {
        const FileToOpen file = FileToOpen::Examine(path, folder);
        Log().message(file.path);
        if (!file.canOpen()) {
            problems << file.problem;
        } else if (file.isDatabase()) {
            database = file.path; // the last one wins
        } else {
            // Caught inside the loop, so one failing file does not keep the rest from opening.
            try {
                m_parts.files->OpenFile(file.path);
            } catch (const Exception &e) {
                Log().exception(e);
                problems << e.message();
            }
        }
    }
    if (!problems.isEmpty())
        m_parts.reportProblem(problems.join(QStringLiteral("\n\n")));
    if (!database.isEmpty()) {
        m_folder = QFileInfo(database).absolutePath();
        OpenDatabase({database, false});
    }
}

void DatabaseFileCommands::ShowRecentDatabases()
{
    QList<RecentFilesPane::Entry> entries;
    // Of 14 paths the first 10 are shown; a shorter list stays whole. The full path goes into the
    // entry because ReopenRecentDatabase opens the file by it.
    for (const QString &path : TDMDatabase::RecentDatabases().mid(0, kRecentDatabasesShown))
        entries.append({QFileInfo(path).fileName(), path});
    m_parts.recentPane->setEntries(entries);
}

void DatabaseFileCommands::ReopenRecentDatabase(int index)
{
    MethodLog log(QStringLiteral("ReopenRecentDatabase(%1)").arg(index));
    const QList<RecentFilesPane::Entry> entries = m_parts.recentPane->entries();
    if (index < 0 || index >= entries.size())
        return;
    // The file may have been moved or changed since it was listed, so it is examined again. Unlike
    // in FileOpenDatabaseExecute, m_folder changes only after the file has passed.
    const FileToOpen file = FileToOpen::Examine(entries.at(index).path);
    if (!file.isDatabase()) {
        m_parts.reportProblem(
            file.canOpen() ? QStringLiteral("The file \"%1\" is no longer an SQLite database.").arg(file.path)
                           : file.problem);
        return;
    }
    m_folder = QFileInfo(file.path).absolutePath();
    // Read-only is off here, as in OpenFiles; among these commands, only the box in the Open
    // Database dialog turns it on.
    OpenDatabase({file.path, false});
}

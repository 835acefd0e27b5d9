#include "app/SqlFileCommands.h"

#include "app/WindowCommand.h"

#include "app/RecentFilesList.h"
#include "app/SqlTextFile.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/RecentFilesPane.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <memory>

namespace {

// "All files" is "*": "*.*" would leave out the files without a dot in their names.
const QStringList SqlFileFilters{QStringLiteral("SQL Commands (*.sql)"), QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("All files (*)")};

// The Open dialog's default extension: a typed name without one that names no file is completed
// by ".sql" when that file exists. A name that does exist is never changed, so files without an
// extension stay openable (QFileDialog's own default suffix would append ".sql" to every name
// without a dot, and make such files impossible to open by typing their names).
class OpenSqlFileDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList typed = selectedFiles();
        if (typed.size() == 1) {
            const QFileInfo name(typed.first());
            const QString completed = typed.first() + QStringLiteral(".sql");
            if (!name.exists() && name.suffix().isEmpty() && QFileInfo::exists(completed)) {
                // selectFile() leaves the name field alone while it has the focus, which it has
                // when the user typed the name and pressed Return; so the field is set directly.
                if (auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    field->setText(completed);
                else
                    selectFile(completed);
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

SqlFileCommands::SqlFileCommands(Parts parts)
    : QObject(parts.window)
    , m_parts(std::move(parts))
{
    FileNew = AddCommand("FileNew", QStringLiteral("&New"), QStringLiteral("New"),
                         QKeySequence(Qt::CTRL | Qt::Key_N), 0);
    FileOpen = AddCommand("FileOpen", QStringLiteral("&Open..."), QStringLiteral("Open"),
                          QKeySequence(Qt::CTRL | Qt::Key_O), 1);
    FileSave = AddCommand("FileSave", QStringLiteral("&Save"), QStringLiteral("Save"),
                          QKeySequence(Qt::CTRL | Qt::Key_S), 2);
    FileSaveAs = AddCommand("FileSaveAs", QStringLiteral("Save &As..."), {}, {}, 3);
    FileSaveAs->setEnabled(false);

    connect(FileNew, &QAction::triggered, this, &SqlFileCommands::FileNewExecute);
    connect(FileOpen, &QAction::triggered, this, &SqlFileCommands::FileOpenExecute);
    connect(FileSave, &QAction::triggered, this, &SqlFileCommands::FileSaveExecute);
    connect(FileSaveAs, &QAction::triggered, this, &SqlFileCommands::FileSaveAsExecute);
    m_parts.editor.onTextChanged(this, [this] { EditorChanged(); });
    // Queued: the pane's list is inside its mouse handling when it reports the click, and a reopen
    // may delete the clicked item and run a modal message box.
    connect(m_parts.recentPane, &RecentFilesPane::itemClicked, this, &SqlFileCommands::ReopenRecentFile,
            Qt::QueuedConnection);

    AskFileName = [this](const FileDialogRequest &request) {
        return ShowFileDialog(m_parts.window, request);
    };
}

QAction *SqlFileCommands::AddCommand(const char *name, const QString &caption, const QString &hint,
                                     const QKeySequence &shortcut, int imageIndex)
{
    return AddWindowCommand(m_parts.window, name, caption, hint, shortcut, imageIndex);
}

QString SqlFileCommands::ShowFileDialog(QWidget *parent, const FileDialogRequest &request)
{
    const bool open = request.kind == FileDialogRequest::Kind::Open;
    // Qt's own dialog, so that the completion of the Open dialog and the overwrite question of the
    // Save dialog behave the same whatever desktop the program runs on.
    std::unique_ptr<QFileDialog> dialog =
        open ? std::make_unique<OpenSqlFileDialog>(parent, request.title, request.folder)
             : std::make_unique<QFileDialog>(parent, request.title, request.folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(SqlFileFilters);
    if (open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(QStringLiteral("sql"));
    }
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

void SqlFileCommands::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    Q_EMIT fileNameChanged(m_fileName);
}

void SqlFileCommands::FileNewExecute()
{
    MethodLog log(QStringLiteral("FileNewExecute()"));
    NewText(QString());
}

void SqlFileCommands::NewText(const QString &text, bool modified)
{
    SetFileName(QString());
    m_saveFileName.clear();
    m_format = {};
    m_parts.editor.replaceText(text, modified);
    m_parts.messages->clear();
    m_parts.messages->document()->setModified(false);
    FileSave->setEnabled(false);
    FileSaveAs->setEnabled(false);
    m_parts.fileExport->setEnabled(false);
    if (m_parts.clearResults)
        m_parts.clearResults();
    if (modified)
        EditorChanged(); // as the change event after an edit
}

void SqlFileCommands::FileOpenExecute()
{
    MethodLog log(QStringLiteral("FileOpenExecute()"));
    if (!m_fileName.isEmpty())
        m_openFolder = QFileInfo(m_fileName).absolutePath();
    const QString path =
        AskFileName({FileDialogRequest::Kind::Open, QStringLiteral("Open"), m_openFolder, QString()});
    if (path.isEmpty())
        return;
    OpenFile(path);
}

void SqlFileCommands::OpenFile(const QString &path)
{
    m_openFolder = QFileInfo(path).absolutePath();
    LoadIntoEditor(path); // the name changes only with a text that was read
    SetFileName(path);
    RememberFile();
}

void SqlFileCommands::FileSaveExecute()
{
    MethodLog log(QStringLiteral("FileSaveExecute()"));
    if (!EditorHasLines())
        return;
    if (m_fileName.isEmpty()) {
        const QString path = AskFileName(
            {FileDialogRequest::Kind::Save, QStringLiteral("Save"), m_saveFolder, m_saveFileName});
        if (path.isEmpty())
            return;
        m_saveFolder = QFileInfo(path).absolutePath();
        SetFileName(path);
        m_saveFileName = path;
    } else {
        m_saveFileName = m_fileName;
    }
    WriteEditor(m_saveFileName);
    Saved();
    RememberFile();
}

void SqlFileCommands::FileSaveAsExecute()
{
    MethodLog log(QStringLiteral("FileSaveAsExecute()"));
    if (!m_fileName.isEmpty())
        m_saveFolder = QFileInfo(m_fileName).absolutePath();
    m_saveFileName.clear();
    if (!EditorHasLines())
        return;
    const QString path =
        AskFileName({FileDialogRequest::Kind::Save, QStringLiteral("Save As"), m_saveFolder, QString()});
    if (path.isEmpty())
        return;
    m_saveFolder = QFileInfo(path).absolutePath();
    m_saveFileName = path;
    SetFileName(path);
    WriteEditor(path);
    Saved();
    RememberFile();
}

void SqlFileCommands::ReopenRecentFile(int index)
{
    MethodLog log(QStringLiteral("ReopenRecentFile(%1)").arg(index));
    RecentFilesPane *pane = m_parts.recentPane;
    if (index < 0 || index >= pane->count())
        return;
    const QString path = pane->entries().at(index).path;
    const QFileInfo file(path);
    if (file.exists() && !file.isDir()) {
        LoadIntoEditor(path);
        SetFileName(path);
        return;
    }

    // Dropped whatever the answer: the entry leads nowhere, and Yes may find the file elsewhere,
    // which then gets an entry of its own.
    pane->removeAt(index);
    Q_EMIT recentFilesChanged();
    QMessageBox box(
        QMessageBox::Information, Application::Title(),
        QStringLiteral("The file you selected is no longer available. Would you like to look for it "
                       "in a different location?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Help, m_parts.window);
    // No help topic belongs to this question, so Help closes the box like No does.
    if (box.exec() == QMessageBox::Yes)
        FileOpenExecute();
}

void SqlFileCommands::EditorChanged()
{
    const bool savable = m_parts.editor.isModified() && EditorHasLines();
    FileSave->setEnabled(savable);
    FileSaveAs->setEnabled(savable);
}

bool SqlFileCommands::EditorHasLines() const
{
    return !m_parts.editor.isEmpty();
}

void SqlFileCommands::LoadIntoEditor(const QString &path)
{
    SqlTextFormat format;
    const QString text =
        ReadSqlTextFile(path, &format); // before anything changes: a failure leaves the editor as it was
    m_format = format;
    m_parts.editor.setText(text);
    FileSave->setEnabled(false);
    FileSaveAs->setEnabled(true);
}

void SqlFileCommands::WriteEditor(const QString &path)
{
    const QString text = m_parts.editor.text();
    // A file read as Latin-1 is written back so while its text fits; otherwise the user is told.
    const SqlTextFormat used = WriteSqlTextFile(path, text, m_format);
    if (used.encoding != m_format.encoding)
        m_parts.messages->appendPlainText(
            QStringLiteral("%1 was read as Latin-1, but the text now holds characters Latin-1 cannot: it is "
                           "saved as UTF-8.")
                .arg(path));
    m_format = used;
}

void SqlFileCommands::Saved()
{
    m_parts.editor.setModified(false);
    FileSave->setEnabled(false);
    FileSaveAs->setEnabled(true);
}

void SqlFileCommands::RememberFile()
{
    const qsizetype used = m_parts.recentFiles->Paths().size();
    m_parts.recentFiles->Remember(m_fileName);
    const QList<RecentFilesPane::Entry> entries = m_parts.recentPane->entries();
    const bool listed =
        std::any_of(entries.begin(), entries.end(),
                    [this](const RecentFilesPane::Entry &entry) { return entry.path == m_fileName; });
    if (!listed)
        m_parts.recentPane->addEntry(
            {m_fileName.mid(m_fileName.lastIndexOf(QLatin1Char('/')) + 1), m_fileName});
    if (!listed || m_parts.recentFiles->Paths().size() != used)
        Q_EMIT recentFilesChanged();
}

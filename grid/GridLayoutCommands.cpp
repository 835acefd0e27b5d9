/*
 * Carries out the layout commands of a results grid. Open, Save As and Reset first settle the
 * current file name and then, like Save, go through RestoreLayout or SaveLayout, which connect the
 * view, GridLayout and GridLayoutFile and log an Exception instead of passing it on. RestoreLayout
 * also captures the default layout that GridResetExecute puts back later.
 */
#include "grid/GridLayoutCommands.h"

#include "grid/GridLayoutFile.h"
#include "platform/Exception.h"
#include "platform/log/Logger.h"
#include "platform/widgets/DataGridView.h"
#include "system/Folders.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kLayoutFilter = QStringLiteral("INI files (*.ini)|*.ini|All files (*.*)|*.*");

// The folder part of a layout file path; empty for no file.
QString FolderOf(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

// The view becomes the QObject parent and so deletes this object with itself. dialogParent is kept
// by the default AskFileName and must live as long as that may be called.
GridLayoutCommands::GridLayoutCommands(DataGridView *view, const QString &fileName, QWidget *dialogParent)
    : QObject(view)
    , m_view(view)
{
    SetLayoutFileName(fileName);
    // Taken after the folder has been added, so this is a full path and ResetExecute cuts it back
    // to the bare name.
    m_initialFileName = m_fileName;
    AskFileName = [dialogParent](const FileDialogRequest &request) {
        return ShowFileDialog(dialogParent, request);
    };
}

QString GridLayoutCommands::ShowFileDialog(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt reads a filter's patterns from its description; "*.*" would leave out names without a dot.
    QStringList filters;
    // The layout filter splits into four parts, of which 0 and 2 are the descriptions used here;
    // "All files (*.*)" becomes "All files (*)". A last part without a partner is ignored.
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QString(parts[i]).replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.kind == FileDialogRequest::Kind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void GridLayoutCommands::SetLayoutFileName(const QString &fileName)
{
    // The name is appended as it stands, so callers reduce a chosen path to its file name first.
    m_fileName =
        fileName.isEmpty() ? QString() : Folders::Grid() + QLatin1Char('/') + fileName;
}

void GridLayoutCommands::RestoreLayout()
{
    // Captured before the file is looked for, so a default exists even without a file. Each
    // restore replaces it with the arrangement the view has at that moment.
    m_defaultLayout = GridLayout::Capture(*m_view, GridLayout::Content::ColumnsOnly);
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    Log().message(QStringLiteral("Read ") + m_fileName);
    try {
        // The whole file is read before the view changes, so a damaged file changes nothing.
        const GridLayout layout = GridLayoutFile::Read(m_fileName);
        layout.ApplyTo(*m_view);
        if (m_view->isGrouped())
            m_view->expandAll();
    } catch (const Exception &error) {
        Log().message(QStringLiteral("Could not read from ") + m_fileName);
        Log().exception(error);
    }
}

void GridLayoutCommands::SaveLayout()
{
    Log().message(QStringLiteral("Write ") + m_fileName);
    try {
        // The filter is not captured, and Write clears the file first, so saving over a file with
        // filter conditions removes them from it.
        const GridLayout layout = GridLayout::Capture(*m_view, GridLayout::Content::WithSummaries);
        Log().property(QStringLiteral("Grid layout properties"),
                       layout.StoredProperties().join(QStringLiteral(", ")));
        // With no current file Write throws, and the command ends with the log entries below.
        GridLayoutFile::Write(m_fileName, layout);
    } catch (const Exception &error) {
        Log().message(QStringLiteral("Could not write to ") + m_fileName);
        Log().exception(error);
    }
}

void GridLayoutCommands::OpenExecute()
{
    const QString path = AskFileName({FileDialogRequest::Kind::Open, QStringLiteral("Open"),
                                      FolderOf(m_fileName), QString(), QStringLiteral("ini"), kLayoutFilter});
    if (path.isEmpty())
        return;
    // Choosing wide.ini in another folder makes wide.ini in the grid layout folder the current
    // file. A cancelled dialog has returned before this and keeps the old name.
    SetLayoutFileName(QFileInfo(path).fileName());
    RestoreLayout();
}

void GridLayoutCommands::SaveExecute()
{
    SaveLayout();
}

void GridLayoutCommands::SaveAsExecute()
{
    const QString title = QStringLiteral("Save Grid Layout");
    Log().message(title);
    const QString path = AskFileName({FileDialogRequest::Kind::Save, title, FolderOf(m_fileName), QString(),
                                      QStringLiteral("ini"), kLayoutFilter});
    if (path.isEmpty())
        return;
    SetLayoutFileName(QFileInfo(path).fileName());
    SaveLayout();
}

void GridLayoutCommands::ResetExecute()
{
    // Without an initial file the name becomes empty, and RestoreLayout then only captures the
    // default.
    SetLayoutFileName(QFileInfo(m_initialFileName).fileName());
    RestoreLayout();
}

void GridLayoutCommands::GridResetExecute()
{
    // The default was captured with columns only, so summaries and filter stay as they are.
    if (m_defaultLayout)
        m_defaultLayout->ApplyTo(*m_view);
}

#pragma once

#include "grid/GridLayout.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DataGridView;
class QWidget;

// The layout files and the default layout of a results grid: the current and the initial layout
// file, the in-memory default layout, and the handlers of the layout commands Open..., Save,
// Save As..., Reset and of the grid's Reset.
//
// Every layout file lives in the grid layout folder: the file dialogs' answers are reduced to their
// file name part. Reading and writing never throw and never show anything: a failure is logged
// ("Could not read from <path>", "Could not write to <path>") and the grid stays as it was.
class GridLayoutCommands final : public QObject
{
    Q_OBJECT
public:
    struct FileDialogRequest
    {
        enum class Kind { Open, Save };
        Kind kind = Kind::Open;
        QString title;
        QString folder;        // the first folder shown; may be empty
        QString fileName;      // preselected, may be empty
        QString defaultSuffix; // without the dot
        // Pairs of description and pattern separated by '|': "INI files (*.ini)|*.ini|...".
        QString filter;
    };

    // Works on view (not owned; it must outlive this object). fileName is the bare name of the
    // initial layout file ("" for none): the current layout file starts as that file in the grid
    // layout folder.
    GridLayoutCommands(DataGridView *view, const QString &fileName, QWidget *dialogParent);

    // Asks for the layout file to open or to save to; an empty answer means the user cancelled.
    // Shows ShowFileDialog by default; tests put their own answer here.
    std::function<QString(const FileDialogRequest &)> AskFileName;
    [[nodiscard]] static QString ShowFileDialog(QWidget *parent, const FileDialogRequest &request);

    // A bare file name: the current layout file becomes that file in the grid layout folder; an
    // empty name leaves no current layout file.
    void SetLayoutFileName(const QString &fileName);
    [[nodiscard]] const QString &LayoutFileName() const { return m_fileName; }
    [[nodiscard]] const QString &InitialLayoutFileName() const { return m_initialFileName; }

    // Takes the default layout from the view (without summaries and filter), then reads the current
    // layout file, when there is one, into the view (summaries and filter included) and expands
    // every group row when the view is then grouped.
    void RestoreLayout();
    // Writes the view's layout (summaries included, filter not) to the current layout file.
    void SaveLayout();
    [[nodiscard]] bool HasDefaultLayout() const { return m_defaultLayout.has_value(); }

    // Open...: asks for a file, then reads the file of that name in the grid layout folder.
    void OpenExecute();
    // Save: SaveLayout.
    void SaveExecute();
    // Save As...: asks for a file name, then writes the file of that name in the grid layout folder.
    void SaveAsExecute();
    // Reset (of the layout): back to the initial layout file, read again.
    void ResetExecute();
    // The grid's Reset: puts the default layout back on the view; nothing before there is one.
    void GridResetExecute();

private:
    DataGridView *m_view;
    QString m_fileName;
    QString m_initialFileName;
    std::optional<GridLayout> m_defaultLayout;
};

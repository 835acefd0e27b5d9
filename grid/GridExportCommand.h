#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ExportWriter;
class QFileDialog;
class QWidget;
class InputBlocker;
class TFrameQGrid;

// The export of a results frame (its command GridExport): the save dialog with the six file types,
// the file written in the chosen format, then the offer to open it with the application the
// desktop associates with its type.
//
// A file is written under a temporary name beside the target and takes the target's name only
// when complete: a failed or cancelled export leaves no partial file and the file it was to
// replace as it was. Errors while writing are not caught here: Execute() throws Exception (or
// DataError when reading the rows fails) and asks nothing more.
class GridExportCommand final : public QObject
{
    Q_OBJECT
public:
    // The file types in the dialog's order; their number is the dialog's index, from 1.
    enum Type { Csv = 1, Excel, Html, Text, Xml, Pdf };

    // The dialog's file types, in the Windows filter form "description|pattern|...".
    static const QString kFilter;

    struct DialogRequest
    {
        QString title;
        QStringList filters; // Qt's form: "CSV files (*.csv)", ...
        int selectedType = 1; // from 1, an index into filters
        QString defaultSuffix;
        QString folder;
        QString fileName; // suggested, may be empty
    };
    struct DialogAnswer
    {
        QString fileName; // empty when the user cancelled
        int type = 0;     // the selected type, from 1
        // The dialog confirmed replacing another name than fileName (an extension was added to
        // the typed name): replacing an existing file is still to be asked.
        bool overwriteUnconfirmed = false;
    };

    // The frame must outlive the command (it is the command's parent).
    explicit GridExportCommand(TFrameQGrid &frame);
    ~GridExportCommand() override;

    // Runs the export: dialog, file, offer to open. Throws what writing the file throws. An
    // export the user cancelled while it was written says so through the frame's notice
    // (CancelledText) and asks nothing more.
    void Execute();
    [[nodiscard]] static QString CancelledText(const QString &path);

    // Writes the frame's grid to path as the given type (nothing for a type out of range).
    // Returns false when the user cancelled; the target is then as it was. Throws Exception when
    // the file cannot be written, DataError when the rows cannot be read, leaving the target as
    // it was.
    bool WriteFile(const QString &path, int type);
    // What the writer of the last file written had to tell (see ExportWriter::notes()).
    [[nodiscard]] const QStringList &LastNotes() const { return m_lastNotes; }

    // The name the dialog suggests: the frame's export file name, else its query's name, else "".
    [[nodiscard]] QString SuggestedFileName() const;

    // Asks for the file to export to. ShowExportDialog by default; tests answer here themselves.
    std::function<DialogAnswer(const DialogRequest &)> AskFileName;
    // Whether the desktop names an application to open files of a type's extension ("csv").
    // DesktopHasDefaultApplication by default.
    std::function<bool(const QString &extension)> HasAssociatedApplication;
    // Opens the file with its application: 0, or the system's error code. OpenWithDesktop by
    // default.
    std::function<int(const QString &path)> OpenFile;
    // Called every few rows while a file is written, with the rows written so far; false cancels.
    // By default it shows progress on the grid, keeps the window painting and answers Esc.
    std::function<bool(qsizetype rowsWritten)> Progress;

    // The Qt dialog for a request: every type's default extension follows the type selected.
    // The caller runs it; the answer is read from it with DialogResult: the name exactly as typed
    // (quotes, blanks and all) in the dialog's folder; when it ends in one of the six extensions
    // (any letter case) that type is exported, otherwise the chosen type's extension is added.
    [[nodiscard]] static std::unique_ptr<QFileDialog> CreateExportDialog(QWidget *parent, const DialogRequest &request);
    [[nodiscard]] static DialogAnswer DialogResult(const QFileDialog &dialog);
    // The type whose default extension this is (any letter case), 0 for none.
    [[nodiscard]] static int TypeOfExtension(const QString &extension);
    [[nodiscard]] static DialogAnswer ShowExportDialog(QWidget *parent, const DialogRequest &request);
    // The desktop's MIME database names a type for the extension and a default application for
    // that type (`xdg-mime query default <type>`, started with an argument list).
    [[nodiscard]] static bool DesktopHasDefaultApplication(const QString &extension);
    // "description|pattern|..." as Qt's name filters ("description (pattern)").
    [[nodiscard]] static QStringList QtFilters(const QString &filter);
    // A type's default extension ("csv" ...), "" for a type out of range.
    [[nodiscard]] static QString DefaultExtension(int type);
    // The writer of a streaming type (CSV, Excel, HTML, text, XML); null for the others.
    [[nodiscard]] static std::unique_ptr<ExportWriter> CreateWriter(int type);

private:
    bool ShowProgress(qsizetype rowsWritten);

    TFrameQGrid &m_frame;
    InputBlocker *m_watch = nullptr; // while a file is written
    QElapsedTimer m_clock;
    qint64 m_shownAt = 0;
    QStringList m_lastNotes; // of the last file written
};

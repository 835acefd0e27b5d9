/*
 * Runs an export from the save dialog to the offer to open the finished file. Execute gets a name
 * and a type through the AskFileName hook and hands both to WriteFile, which takes one of two
 * routes: a PDF is made by the frame's print report, while the five other types go through an
 * ExportWriter that GridExportStream feeds into a QSaveFile. Both routes set the clock, the time
 * of the last display and the watch pointer before the first progress call, because ShowProgress
 * works from these members. A cancelled export comes back as false, a failed one as an exception.
 */
#include "grid/GridExportCommand.h"

#include "grid/FrameQGrid.h"
#include "grid/GridExportStream.h"
#include "grid/export/CsvExportWriter.h"
#include "grid/export/ExcelWriter.h"
#include "grid/export/HtmlExportWriter.h"
#include "grid/export/TextExportWriter.h"
#include "grid/export/XmlExportWriter.h"
#include "platform/Exception.h"
#include "platform/data/DataError.h"
#include "platform/widgets/InputBlocker.h"
#include "platform/data/Query.h"
#include "platform/log/Logger.h"
#include "platform/printing/GridPrintReport.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridNavigator.h"
#include "platform/widgets/OverrideCursor.h"
#include "system/Folders.h"
#include "system/DesktopOpen.h"
#include "system/SystemError.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>

// The order of the pairs must match enum Type and the list in DefaultExtension, because the
// position of the chosen filter becomes the type: the sixth pair is PDF, and Pdf is 6.
const QString GridExportCommand::kFilter = QStringLiteral(
    "CSV files (*.csv)|*.csv|Excel files (*.xls)|*.xls|HTML files (*.html)|*.html|Text files (*.txt)|*.txt|"
    "XML files (*.xml)|*.xml|PDF files (*.pdf)|*.pdf");

GridExportCommand::GridExportCommand(TFrameQGrid &frame)
    : QObject(&frame)
    , m_frame(frame)
{
    AskFileName = [this](const DialogRequest &request) { return ShowExportDialog(&m_frame, request); };
    HasAssociatedApplication = &DesktopHasDefaultApplication;
    OpenFile = &OpenWithDesktop;
    // Wrapped in a lambda so that the hook can be replaced from outside while ShowProgress stays
    // private; both routes of WriteFile call the hook, not ShowProgress itself.
    Progress = [this](qsizetype rowsWritten) { return ShowProgress(rowsWritten); };
}

GridExportCommand::~GridExportCommand() = default;

QStringList GridExportCommand::QtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts two at a time, so a last description without a pattern is dropped.
    // "Images|*.png;*.jpg" becomes "Images (*.png *.jpg)", since Qt separates patterns with
    // blanks.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already names its patterns in parentheses is Qt's form as it is.
        filters << (parts[i].endsWith(QLatin1Char(')')) && parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters;
}

QString GridExportCommand::DefaultExtension(int type)
{
    static const QStringList extensions = {
        QStringLiteral("csv"), QStringLiteral("xls"), QStringLiteral("html"),
        QStringLiteral("txt"), QStringLiteral("xml"), QStringLiteral("pdf")};
    // Types count from 1 and the list from 0, so 6 reads extensions[5], "pdf". A filter that was
    // not found arrives here as 0 and gives an empty string.
    return type >= 1 && type <= extensions.size() ? extensions[type - 1] : QString();
}

std::unique_ptr<ExportWriter> GridExportCommand::CreateWriter(int type)
{
    // Pdf ends in the default branch with null: WriteFile deals with it before it asks for a
    // writer.
    switch (type) {
    case Csv:
        return std::make_unique<CsvExportWriter>();
    case Excel:
        return std::make_unique<ExcelWriter>();
    case Html:
        return std::make_unique<HtmlExportWriter>();
    case Text:
        return std::make_unique<TextExportWriter>();
    case Xml:
        return std::make_unique<XmlExportWriter>();
    default:
        return nullptr;
    }
}

std::unique_ptr<QFileDialog> GridExportCommand::CreateExportDialog(QWidget *parent, const DialogRequest &request)
{
    auto dialog = std::make_unique<QFileDialog>(parent, request.title, request.folder);
    // Qt's own dialog: its type list reports the user's choice (filterSelected) on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(request.filters);
    // value() gives an empty string for an index outside the list, where operator[] would assert.
    dialog->selectNameFilter(request.filters.value(request.selectedType - 1));
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    QFileDialog *shown = dialog.get();
    // The lambda keeps its own copy of the list, since the request may be gone while the dialog
    // still runs. The dialog is the context object of the connection, so the captured pointer is
    // not used after its end.
    const QStringList filters = request.filters;
    connect(shown, &QFileDialog::filterSelected, shown, [shown, filters](const QString &filter) {
        // The file name stays as the user typed it.
        shown->setDefaultSuffix(DefaultExtension(static_cast<int>(filters.indexOf(filter)) + 1));
    });
    return dialog;
}

int GridExportCommand::TypeOfExtension(const QString &extension)
{
    // An empty extension matches none of the six and gives 0, while "XLS" gives 2.
    for (int type = Csv; type <= Pdf; ++type)
        if (extension.compare(DefaultExtension(type), Qt::CaseInsensitive) == 0)
            return type;
    return 0;
}

GridExportCommand::DialogAnswer GridExportCommand::DialogResult(const QFileDialog &dialog)
{
    DialogAnswer answer;
    if (dialog.result() != QDialog::Accepted)
        return answer;
    // indexOf gives -1 for a filter that is not in the list, which becomes type 0, the value for
    // no type.
    answer.type = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    // The name as typed: the dialog reads quotes in it as a list of names and would save under a
    // part of it.
    const auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // The line edit is found by the object name it has inside Qt's own dialog. If it is not there
    // or is empty, the dialog's own selection is used.
    const QString typed = edit ? edit->text() : QString();
    // A relative name is resolved against the folder the dialog shows; a name typed with a full
    // path stays as it is.
    answer.fileName = typed.isEmpty() ? dialog.selectedFiles().value(0) : QDir(dialog.directory()).absoluteFilePath(typed);
    // A name ending in one of the export types' extensions picks that type; any other name gets the
    // chosen type's extension.
    if (const int typedType = TypeOfExtension(QFileInfo(answer.fileName).suffix())) {
        // The typed extension wins over the selected filter: "report.PDF" with CSV selected is
        // exported as type 6, its name unchanged.
        answer.type = typedType;
    } else if (const QString extension = DefaultExtension(answer.type); !extension.isEmpty()) {
        answer.fileName += QLatin1Char('.') + extension;
    }
    // With CSV selected, "sales" becomes "sales.csv" both here and in the dialog, so its own
    // question about replacing was for the right file. For "sales.v2" the dialog adds no suffix,
    // as the name already has a dot, but the answer is "sales.v2.csv", which the dialog never
    // asked about.
    answer.overwriteUnconfirmed = answer.fileName != dialog.selectedFiles().value(0);
    return answer;
}

GridExportCommand::DialogAnswer GridExportCommand::ShowExportDialog(QWidget *parent, const DialogRequest &request)
{
    const std::unique_ptr<QFileDialog> dialog = CreateExportDialog(parent, request);
    dialog->exec();
    return DialogResult(*dialog);
}

bool GridExportCommand::DesktopHasDefaultApplication(const QString &extension)
{
    // The name is made up and matched by extension alone, so no such file has to exist.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("export.") + extension, QMimeDatabase::MatchExtension);
    // The default type is what Qt answers when it knows no type for the extension; asking for its
    // application would tell nothing about this format.
    if (!type.isValid() || type.isDefault())
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    // Blocks for at most five seconds. It also gives false when the program could not be started,
    // which then counts as no application.
    if (!query.waitForFinished(5000)) {
        query.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
           && !query.readAllStandardOutput().trimmed().isEmpty();
}

QString GridExportCommand::SuggestedFileName() const
{
    if (!m_frame.ExportFileName.isEmpty())
        return m_frame.ExportFileName;
    if (const Query *query = m_frame.DataSource())
        return query->name();
    return {};
}

void GridExportCommand::Execute()
{
    if (m_frame.ViewCount() == 0)
        return;
    DialogRequest request;
    request.title = QStringLiteral("Export");
    request.filters = QtFilters(kFilter);
    request.selectedType = Csv;
    request.defaultSuffix = DefaultExtension(Csv);
    request.folder = Folders::Personal();
    request.fileName = SuggestedFileName();
    const DialogAnswer answer = AskFileName(request);
    Log().message(request.title);
    if (answer.fileName.isEmpty())
        return;
    // Asks only when the dialog has not already done so for this very name and the file exists. No
    // is the default button, so pressing Enter keeps the old file.
    if (answer.overwriteUnconfirmed && QFileInfo::exists(answer.fileName) &&
        QMessageBox::question(m_frame.window(), request.title,
                              QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(answer.fileName),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    // Paints at once instead of leaving it to the event loop, which may not run for a while once
    // writing starts.
    m_frame.repaint();
    // The notice has to come after WriteFile returns, because on its way out WriteFile may send an
    // empty notice that would wipe this text.
    if (!WriteFile(answer.fileName, answer.type)) {
        // Stays in the status bar until the next message, as the export's progress did.
        Q_EMIT m_frame.notice(CancelledText(answer.fileName));
        return;
    }
    if (!m_lastNotes.isEmpty())
        QMessageBox::information(m_frame.window(), QStringLiteral("Export"), m_lastNotes.join(QLatin1Char('\n')));
    const QString extension = DefaultExtension(answer.type);
    // A type out of range also stops here: WriteFile returned true for it without writing, so
    // there is no file to open.
    if (extension.isEmpty() || !HasAssociatedApplication(extension))
        return;
    if (QMessageBox::question(m_frame.window(), QStringLiteral("Confirm"),
                              QStringLiteral("Do you want to open the export file with it's associated application?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (const int error = OpenFile(answer.fileName))
        ShowSystemError(error);
}

QString GridExportCommand::CancelledText(const QString &path)
{
    return QStringLiteral("Export cancelled: nothing was written to \"%1\".")
        .arg(QDir::toNativeSeparators(path));
}

bool GridExportCommand::WriteFile(const QString &path, int type)
{
    // Cleared before anything can fail, so that a PDF, a cancelled or a failed export does not
    // show the notes of an earlier file.
    m_lastNotes.clear();
    if (type == Pdf) {
        // Every row or none: the report itself would print the rows that came and call it done.
        DataGridView *grid = m_frame.cxGridFrameQGrid;
        const DataGridModel *model = grid->model();
        // A false from loadAllRows has two meanings, and the second look at fetchError tells them
        // apart: without an error the user stopped the load, with one the code goes on to the
        // throw below. An error already present skips loading altogether.
        if (model->hasMoreRows() && !model->fetchError() && !grid->loadAllRows(QStringLiteral("to export")) &&
            !model->fetchError()) {
            Log().message(QStringLiteral("Export to %1 cancelled").arg(path));
            return false;
        }
        if (const DataError *error = model->fetchError())
            throw DataError(*error);
        const OverrideCursor cursor(Qt::WaitCursor);
        GridPrintReport &report = m_frame.GridReport();
        // Progress and Esc after each page, as the other formats have them every few rows.
        InputBlocker watch;
        m_clock.start();
        // Makes the first progress call show its text immediately: at 0 ms elapsed the difference
        // is 1000, above the 100 that ShowProgress waits for.
        m_shownAt = -1000;
        // Points at a local object. The guard below is declared later and so runs first on every
        // way out, clearing the pointer before the blocker is destroyed.
        m_watch = &watch;
        // The number the report passes is ignored; the hook expects rows, so the report's count of
        // painted rows is handed on instead.
        report.setProgress([this, &report](int) { return Progress(report.rowsPainted()); });
        // For the file only: printing shows the grid's texts again afterwards.
        const auto printAgain = qScopeGuard([this, &report] {
            report.setWholeValues(false);
            report.setProgress({});
            m_watch = nullptr;
            m_frame.cxGridFrameQGrid->navigator()->setNotice(QString());
            Q_EMIT m_frame.notice(QString());
        });
        // Switched on only once the guard exists, so an exception from writePdf cannot leave the
        // report in this state.
        report.setWholeValues(true);
        if (!report.writePdf(path, path) || watch.cancelled()) {
            Log().message(QStringLiteral("Export to %1 cancelled").arg(path));
            return false;
        }
        return true;
    }
    // Any type outside 1 to 6 ends here before a file is opened. What remains are the five
    // streaming types, so CreateWriter cannot return null below.
    if (DefaultExtension(type).isEmpty())
        return true;
    const std::unique_ptr<ExportWriter> writer = CreateWriter(type);
    Q_ASSERT(writer);

    const OverrideCursor cursor(Qt::WaitCursor);
    // Until commit() the rows go to a temporary file beside the target; dropping it on any path
    // out of here (cancel, error) leaves the target as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Could not write the export file \"%1\": %2").arg(path, file.errorString()));
    DataGridView *grid = m_frame.cxGridFrameQGrid;
    InputBlocker watch;
    m_clock.start();
    m_shownAt = -1000;
    m_watch = &watch;
    // Declared after the blocker, so it resets the pointer while the blocker still exists, on
    // cancel and exception as well.
    const auto done = qScopeGuard([this] {
        m_watch = nullptr;
        m_frame.cxGridFrameQGrid->navigator()->setNotice(QString());
        Q_EMIT m_frame.notice(QString());
    });

    GridExportStream stream(*grid);
    // The stream gets the file name without folder and last extension: "sales.v2" for
    // "sales.v2.csv".
    const bool complete = stream.write(*writer, file, QFileInfo(path).completeBaseName(), Progress);
    // The blocker is asked once more because Esc may have been noticed after the last progress
    // call; until commit() the export can still be dropped.
    if (!complete || watch.cancelled()) {
        file.cancelWriting();
        Log().message(QStringLiteral("Export to %1 cancelled").arg(path));
        return false;
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Could not write the export file \"%1\": %2").arg(path, file.errorString()));
    // Taken only after the commit, so notes are kept only for a file that is really in place.
    m_lastNotes = writer->notes();
    for (const QString &note : m_lastNotes)
        Log().message(QStringLiteral("Export to %1: %2").arg(path, note));
    return true;
}

bool GridExportCommand::ShowProgress(qsizetype rowsWritten)
{
    // Without a blocker no export is being written, so there is nothing to show or cancel and the
    // caller may go on.
    if (!m_watch)
        return true;
    // Now and then the window repaints and Esc gets its chance.
    if (m_clock.elapsed() - m_shownAt >= 100) {
        // Limits repainting to about ten times a second: with calls at 0, 40 and 120 ms, the first
        // and third show their count and the second is skipped.
        m_shownAt = m_clock.elapsed();
        const QString text = QStringLiteral("Exporting rows... %1 (Esc cancels)")
                                 .arg(QLocale().toString(static_cast<qlonglong>(rowsWritten)));
        m_frame.cxGridFrameQGrid->navigator()->setNotice(text);
        Q_EMIT m_frame.notice(text);
        // Runs after the texts are set, so their repaint can happen in this same pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Read after the events were processed, so an Esc handled in this call stops the export now
    // and not at the next call.
    return !m_watch->cancelled();
}

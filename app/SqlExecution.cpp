/*
 * Runs the editor's text, or a part of it, as one statement and shows what comes back. Both ways
 * of starting end in Execute, which clears the old output, records the statement in the history,
 * sets up FDQuery1 and waits for the worker to run it. Success leads to the timing lines, the
 * grid's columns and resultsShown; a DataError leads to its message in the Messages panel. The
 * grid takes its data from FDQuery1, so the grid is cleared before that query is closed, both in
 * Execute and in ClearResults.
 */
#include "app/SqlExecution.h"

#include "app/Clock.h"
#include "app/DockPanels.h"
#include "app/SqlHistory.h"
#include "app/WindowCommand.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "platform/data/CommandExecutor.h"
#include "platform/data/DataError.h"
#include "platform/data/SqlStatementSplitter.h"
#include "platform/log/Logger.h"
#include "platform/widgets/SqlEditor.h"
#include "platform/widgets/WaitDialog.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>

namespace {

// How long the statement that Execute Current Statement runs stays marked in the editor.
constexpr int kFlashMs = 600;

bool IsBlankOrControl(QChar c)
{
    // The second test is for characters such as NUL, which are controls but do not count as space.
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// The text without leading and trailing blanks and control characters, line breaks included.
QString Trimmed(const QString &text)
{
    // A blank, a tab, "SELECT 1;", CR and LF make 13 characters: begin stops at 2 and end at 11,
    // which leaves the 9 of the statement. In a text of blanks alone the two meet and the result
    // is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && IsBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SqlExecution::SqlExecution(const Parts &parts, TDMDatabase &database)
    : QObject(parts.window)
    , m_parts(parts)
    , m_database(database)
    , m_waitDialog(new WaitDialog(parts.window))
{
    SQLExecute = AddWindowCommand(parts.window, "SQLExecute", QStringLiteral("Execute"), QStringLiteral("Execute"),
                                  QKeySequence(Qt::Key_F9), 10);
    connect(SQLExecute, &QAction::triggered, this, &SqlExecution::SQLExecuteExecute);
    // Ctrl+Enter belongs to the editor: elsewhere (the grid, the schema tree) it keeps its own meaning.
    SQLExecuteCurrent = AddWindowCommand(parts.window, "SQLExecuteCurrent", QStringLiteral("Execute Current Statement"),
                                         QStringLiteral("Execute the statement at the cursor, or the selection"),
                                         {}, 10);
    // Qt tells the main Return key from the Enter key of the number pad, so both are listed.
    SQLExecuteCurrent->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // A widget shortcut works only while a widget that holds the action has the focus. The action
    // is therefore taken from the window, where AddWindowCommand put it, and added to the editor.
    SQLExecuteCurrent->setShortcutContext(Qt::WidgetShortcut);
    parts.window->removeAction(SQLExecuteCurrent);
    parts.editor->addAction(SQLExecuteCurrent);
    connect(SQLExecuteCurrent, &QAction::triggered, this, &SqlExecution::SQLExecuteCurrentExecute);
    SQLExecuteSelection = AddWindowCommand(parts.window, "SQLExecuteSelection", QStringLiteral("Execute Selection"),
                                           QStringLiteral("Execute the selected text (Ctrl+Enter)"), {}, 10);
    SQLExecuteSelection->setEnabled(false);
    // Whether there is a selection, asked at every change of the selection or the text.
    const auto followSelection = [this] {
        SQLExecuteSelection->setEnabled(m_parts.editor->hasSelection());
    };
    connect(parts.editor, &SqlEditor::selectionChanged, SQLExecuteSelection, followSelection);
    connect(parts.editor, &SqlEditor::textChanged, SQLExecuteSelection, followSelection);
    // Shares the slot of Ctrl+Enter: this action is enabled only with a selection, and the slot
    // prefers the selection to the statement at the cursor.
    connect(SQLExecuteSelection, &QAction::triggered, this, &SqlExecution::SQLExecuteCurrentExecute);

    FDQuery1.setName(QStringLiteral("FDQuery1"));
    FDQuery1.setReadOnly(true);
    FDQuery1.setPreprocessing(false); // the user's text goes as it stands
    // Bound once for good; later runs change the query's text and result but not the object the
    // grid reads.
    m_parts.frame->SetDataSource(&FDQuery1);
}

// The window clears the results (ClearResults) before the database module goes.
SqlExecution::~SqlExecution() = default;

int SqlExecution::CommandTimeLimit()
{
    return TDMDatabase::StatementTimeLimit();
}

QString SqlExecution::Seconds(std::int32_t milliseconds)
{
    QLocale locale; // the user's, unless the program set another default
    // Without this, 1234567 ms could come out as 1,234.567 instead of 1234.567. The format 'g'
    // drops trailing zeros, and 15 digits hide the rounding error of the multiplication.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(milliseconds) * 0.001, 'g', 15);
}

void SqlExecution::Append(const QString &line)
{
    m_parts.messages->appendPlainText(line);
}

bool SqlExecution::HasMessageLines() const
{
    return !m_parts.messages->document()->isEmpty();
}

void SqlExecution::ClearResults()
{
    m_parts.frame->Clear();
    FDQuery1.close();
    FDQuery1.setSql(QString());
}

void SqlExecution::SQLExecuteExecute()
{
    if (m_parts.editor->isEmpty())
        return;
    Execute(Trimmed(m_parts.editor->toPlainText()));
}

void SqlExecution::SQLExecuteCurrentExecute()
{
    const QString text = m_parts.editor->toPlainText();
    const auto [selectionStart, selectionEnd] = m_parts.editor->selectionOffsets();
    SqlStatementSplitter::Range range{selectionStart, selectionEnd};
    // Equal offsets mean that nothing is selected. The splitter then looks for the statement at
    // the cursor, and if there is none, the earlier results stay on show.
    if (selectionStart == selectionEnd) {
        const auto found = SqlStatementSplitter::StatementAt(text, m_parts.editor->cursorOffset());
        if (!found)
            return;
        range = *found;
    }
    const QString statement = Trimmed(text.mid(range.start, range.end - range.start));
    // A selection of blanks alone ends here, before Execute would clear the earlier results.
    if (statement.isEmpty())
        return;
    // Marks the range as it stands in the editor, before trimming, since its offsets belong to the
    // whole text.
    Flash(range);
    Execute(statement);
}

void SqlExecution::Flash(const SqlStatementSplitter::Range &range)
{
    m_parts.editor->markRange(static_cast<int>(range.start), static_cast<int>(range.end));
    // With the editor as context, the timer's call is dropped if the editor is deleted first.
    QTimer::singleShot(kFlashMs, m_parts.editor, [editor = m_parts.editor] { editor->clearMark(); });
}

void SqlExecution::Execute(const QString &statement)
{
    m_parts.editor->closeCompletion(); // the text runs as it stands; the list would outlive it
    m_parts.frame->Clear();
    m_parts.messages->clear();
    m_parts.fileExport->setEnabled(false);
    if (!IsPanelOpen(m_parts.resultsPanel))
        m_parts.resultsPanel->show();
    RaiseInTabs(m_parts.resultsPanel);

    SQLExecute->setEnabled(false);
    SQLExecuteCurrent->setEnabled(false);
    {
        // Runs however the block is left, also by an exception that is not caught here. The grid's
        // views are counted at that point, so export is enabled only if this run gave the grid
        // something to show.
        const auto enable = qScopeGuard([this] {
            m_parts.fileExport->setEnabled(m_parts.frame->ViewCount() >= 1);
            SQLExecute->setEnabled(true);
            SQLExecuteCurrent->setEnabled(true);
        });
        // Added before the run, so that a statement that fails is in the History too.
        if (!m_parts.history->Add(statement))
            Append(QStringLiteral("The statement is longer than 1 MiB: it runs, but it is not kept in the History."));
        FDQuery1.close();
        FDQuery1.setConnection(&m_database.FDConnection1);
        FDQuery1.setSql(statement);
        // Read after the query is set up, so the time covers the run alone and not the history or
        // the closing of the last result.
        const std::int32_t t0 = ClockRead();
        try {
            CommandExecutor::Run(FDQuery1, CommandOptions{WaitDialogDelayMs, CommandTimeLimit()}, m_waitDialog);
            const std::int32_t t1 = ClockRead();
            const QString line = QStringLiteral("Execution time: ") + Seconds(ClockElapsed(t0, t1)) + QStringLiteral(" seconds");
            Append(line);
            m_parts.statusText->setText(line);
            // Reached after each run without an error, with or without a result set. It stands
            // inside the try block, so a DataError while the columns are built is reported like
            // one from the run itself.
            LoadResultsGrid();
            Q_EMIT resultsShown();
        } catch (const DataError &e) {
            Log().exception(e);
            Append(e.message());
        }
    }
    // An open result set keeps the Results panel in front. After a failure or a statement without
    // rows to show, the query is not active and the messages come forward instead.
    if (!FDQuery1.isActive() && HasMessageLines())
        RaiseInTabs(m_parts.messagesPanel);
}

void SqlExecution::LoadResultsGrid()
{
    const std::int32_t t0 = ClockRead();
    Append(QStringLiteral("Loading grid..."));
    // Needs no argument, as the frame already has FDQuery1 for its source; the measured time is
    // that of building the columns, together with the line above.
    m_parts.frame->BuildColumns();
    const std::int32_t t1 = ClockRead();
    Append(QStringLiteral("Time to load grid: ") + Seconds(ClockElapsed(t0, t1)) + QStringLiteral(" seconds"));
}

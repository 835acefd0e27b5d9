#pragma once

#include "platform/data/Query.h"
#include "platform/data/SqlStatementSplitter.h"

#include <QObject>
#include <QString>

class QAction;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class SqlEditor;
class QWidget;
class SqlHistory;
class TDMDatabase;
class TFrameQGrid;
class WaitDialog;

// The Execute command (F9): sends the SQL editor's text as one command on the worker thread of
// the data-access layer, times it, shows a result set in the results grid and reports the
// execution time, the grid's load time or the error in the Messages panel (never in a message
// box). It owns the result query, FDQuery1, which keeps the last command and, for a result set,
// stays open on it until the next execution or until ClearResults.
class SqlExecution : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QWidget *window = nullptr;
        SqlEditor *editor = nullptr;
        QPlainTextEdit *messages = nullptr;
        SqlHistory *history = nullptr;
        QDockWidget *resultsPanel = nullptr;
        QDockWidget *messagesPanel = nullptr;
        QLabel *statusText = nullptr; // the status bar's text panel
        QAction *fileExport = nullptr;
        TFrameQGrid *frame = nullptr;
    };

    // Statements run on the database module's connection.
    SqlExecution(const Parts &parts, TDMDatabase &database);
    ~SqlExecution() override;

    // F9: the editor's whole text, trimmed, as one command.
    void SQLExecuteExecute();
    // Ctrl+Enter: the selection when there is one, else the statement at the cursor (split as
    // scripts are, a blank line ending a statement too), marked for a moment, then run the way F9
    // runs its text.
    void SQLExecuteCurrentExecute();
    // Closes the result query, clears its text and empties the grid.
    void ClearResults();

    // Seconds of a millisecond difference as the messages write them: general format, at most
    // 15 significant digits, the user's decimal separator (125 -> "0.125", 1000 -> "1").
    [[nodiscard]] static QString Seconds(std::int32_t milliseconds);

    // Milliseconds before the "Working..." dialog appears for a command that still runs.
    static constexpr int WaitDialogDelayMs = 5000;
    // Milliseconds a command may run before it is stopped (0: no limit), from the defaults file.
    [[nodiscard]] static int CommandTimeLimit();

    QAction *SQLExecute = nullptr;
    QAction *SQLExecuteCurrent = nullptr;
    QAction *SQLExecuteSelection = nullptr; // enabled while the editor has a selection
    Query FDQuery1;

Q_SIGNALS:
    // A result set is on show in the grid (the Results print report becomes current).
    void resultsShown();

private:
    void Execute(const QString &statement);
    void Flash(const SqlStatementSplitter::Range &range);
    void LoadResultsGrid();
    void Append(const QString &line);
    [[nodiscard]] bool HasMessageLines() const;

    Parts m_parts;
    TDMDatabase &m_database;
    WaitDialog *m_waitDialog = nullptr;
};

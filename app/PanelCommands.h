#pragma once

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class ActivePanelTracker;
class ListPrintReport;
class PrintReport;
class QAbstractItemView;
class TextPrintReport;
class QAction;
class QDockWidget;
class QPlainTextEdit;
class SqlEditor;
class SqlHistory;
class TFrameQGrid;

// The commands that act on the panel the user works in: Clear empties the active panel, Print
// previews the active panel's print report.
class PanelCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QWidget *window = nullptr;
        ActivePanelTracker *tracker = nullptr;
        QDockWidget *sqlPanel = nullptr;
        QDockWidget *historyPanel = nullptr;
        QDockWidget *resultsPanel = nullptr;
        QDockWidget *messagesPanel = nullptr;
        SqlEditor *editor = nullptr;
        SqlHistory *history = nullptr;
        QAbstractItemView *historyList = nullptr;
        QPlainTextEdit *messages = nullptr;
        TFrameQGrid *frame = nullptr;
        QAction *filePrint = nullptr;
        // The SQL text's file name, the title of every printed report.
        std::function<QString()> fileName;
    };
    explicit PanelCommands(const Parts &parts);
    ~PanelCommands() override;

    // Empties the active panel, without asking: the editor's text (the file name stays), the
    // history list, the messages, or the results grid's columns and summaries. Nothing happens
    // while no panel is active.
    void HistoryClearExecute();

    // Previews the current report, titled with the file name, modally.
    void FilePrintExecute();
    // The report of the panel that became active (none for any other dock or none at all);
    // Print is enabled exactly while there is one.
    void ActivePanelChanged(QDockWidget *panel);
    // After a command showed a result set: the grid's report becomes current.
    void MakeResultsReportCurrent();
    [[nodiscard]] PrintReport *CurrentReport() const { return m_current; }
    [[nodiscard]] PrintReport *ReportOf(QDockWidget *panel) const { return m_reports.value(panel); }

    QAction *HistoryClear = nullptr;

private:
    void SetCurrentReport(PrintReport *report);

    Parts m_parts;
    std::unique_ptr<TextPrintReport> m_sqlReport;
    std::unique_ptr<ListPrintReport> m_historyReport;
    std::unique_ptr<TextPrintReport> m_messagesReport;
    QHash<QDockWidget *, PrintReport *> m_reports;
    PrintReport *m_current = nullptr;
};

/*
 * Keeps one current print report in step with the active panel, and prints or clears when asked.
 * The constructor maps four docks to their reports; each change of panel is looked up in that map,
 * and SetCurrentReport stores the result and switches the Print action with it. Clear does not use
 * this state but asks the tracker at the moment of the click. After MakeResultsReportCurrent,
 * Print can therefore act on the grid while Clear still acts on another panel.
 */
#include "app/PanelCommands.h"

#include "app/ActivePanelTracker.h"
#include "app/SqlHistory.h"
#include "app/SqlHistoryModel.h"
#include "app/WindowCommand.h"
#include "grid/FrameQGrid.h"
#include "platform/printing/GridPrintReport.h"
#include "platform/printing/ListPrintReport.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/TextPrintReport.h"
#include "platform/widgets/SqlEditor.h"

#include <QAction>
#include <QDockWidget>
#include <QPlainTextEdit>

PanelCommands::PanelCommands(const Parts &parts)
    : QObject(parts.window)
    , m_parts(parts)
{
    HistoryClear = AddWindowCommand(parts.window, "HistoryClear", QStringLiteral("Clear"), {}, {}, 9);
    connect(HistoryClear, &QAction::triggered, this, &PanelCommands::HistoryClearExecute);

    m_sqlReport = std::make_unique<TextPrintReport>(parts.editor);
    m_sqlReport->setHeaderHeightMm(2.54);
    m_historyReport = std::make_unique<ListPrintReport>(parts.historyList, parts.history->Statements());
    m_messagesReport = std::make_unique<TextPrintReport>(parts.messages);
    m_reports.insert(parts.sqlPanel, m_sqlReport.get());
    m_reports.insert(parts.historyPanel, m_historyReport.get());
    // This report is held by the frame and not owned here, unlike the other three; the map keeps
    // plain pointers to all four.
    m_reports.insert(parts.resultsPanel, &parts.frame->GridReport());
    m_reports.insert(parts.messagesPanel, m_messagesReport.get());
    connect(parts.tracker, &ActivePanelTracker::activePanelChanged, this, &PanelCommands::ActivePanelChanged);
    connect(parts.filePrint, &QAction::triggered, this, &PanelCommands::FilePrintExecute);
    // The signal tells only of later changes, so the panel that is active already is looked up
    // once here.
    SetCurrentReport(ReportOf(parts.tracker->ActivePanel()));
}

// Defined here because the report classes are only declared in the header, and unique_ptr needs
// the whole type to delete them.
PanelCommands::~PanelCommands() = default;

void PanelCommands::ActivePanelChanged(QDockWidget *panel)
{
    SetCurrentReport(ReportOf(panel));
}

void PanelCommands::MakeResultsReportCurrent()
{
    SetCurrentReport(ReportOf(m_parts.resultsPanel));
}

void PanelCommands::SetCurrentReport(PrintReport *report)
{
    m_current = report;
    m_parts.filePrint->setEnabled(report != nullptr);
}

void PanelCommands::FilePrintExecute()
{
    if (!m_current)
        return;
    // Set at each print, as the file name may have changed since the last one.
    m_current->setTitle(m_parts.fileName ? m_parts.fileName() : QString());
    PrintPreview::exec(*m_current, m_parts.window);
}

void PanelCommands::HistoryClearExecute()
{
    QDockWidget *active = m_parts.tracker->ActivePanel();
    if (!active)
        return;
    if (active == m_parts.sqlPanel) {
        m_parts.editor->clear();
    } else if (active == m_parts.historyPanel) {
        m_parts.history->Clear();
    } else if (active == m_parts.messagesPanel) {
        m_parts.messages->clear();
    } else if (active == m_parts.resultsPanel) {
        m_parts.frame->Clear();
    }
}

/*
 * Reads table and column names from the open connection and hands them to both the schema tree and
 * the editor's completion. Opening a connection empties both and marks them stale; a timer then
 * starts Refresh, which reads into local variables and passes them on only when the read
 * succeeded. Columns follow per table through LoadColumns when the browser wants them. m_stale
 * links these paths: it is set when a connection opens or closes, reset by a successful Refresh,
 * and tested before a read that the user did not ask for.
 */
#include "app/SchemaCommands.h"

#include "app/DockPanels.h"
#include "app/SqlExecution.h"
#include "database/DMDatabase.h"
#include "platform/data/ConnectionBackend.h"
#include "platform/data/DataError.h"
#include "platform/log/Logger.h"
#include "platform/widgets/SchemaBrowser.h"
#include "platform/widgets/SchemaTreeModel.h"
#include "platform/widgets/SqlEditor.h"
#include "platform/widgets/WaitDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QTimer>

SchemaCommands::SchemaCommands(const Parts &parts, TDMDatabase &database)
    : QObject(parts.window)
    , m_parts(parts)
    , m_database(database)
    , m_waitDialog(new WaitDialog(parts.window))
{
    Options.waitIndicatorDelayMs = SqlExecution::WaitDialogDelayMs;
    Options.timeLimitMs = SqlExecution::CommandTimeLimit();
    Indicator = m_waitDialog;

    SchemaBrowser *browser = m_parts.browser;
    connect(browser, &SchemaBrowser::insertRequested, this, [this](const QString &text) {
        m_parts.editor->insertPlainText(text);
    });
    // Queued: the wishes come from inside the view's mouse, key or layout handling, and a read
    // waits in an event loop of its own.
    connect(browser, &SchemaBrowser::selectRowsRequested, this, &SchemaCommands::SelectRows, Qt::QueuedConnection);
    connect(browser, &SchemaBrowser::refreshRequested, this, &SchemaCommands::Refresh, Qt::QueuedConnection);
    connect(browser, &SchemaBrowser::columnsWanted, this, &SchemaCommands::LoadColumns, Qt::QueuedConnection);
    connect(&database, &TDMDatabase::Connected, this, &SchemaCommands::Connected);
    // Both signals lead to the same slot; a second call does no harm, because it only clears and
    // marks again.
    connect(&database, &TDMDatabase::Disconnecting, this, &SchemaCommands::Disconnecting);
    connect(&database, &TDMDatabase::Disconnected, this, &SchemaCommands::Disconnecting);
    connect(m_parts.panel, &QDockWidget::visibilityChanged, this, &SchemaCommands::PanelShown);
}

SchemaCommands::~SchemaCommands() = default;

void SchemaCommands::Connected()
{
    // Must be set before RefreshWhenStale, whose timer does nothing while the list counts as
    // current.
    m_stale = true;
    m_parts.browser->clear();
    m_completion.clear();
    // Read whether the panel shows or not: completion needs the names too.
    RefreshWhenStale();
}

void SchemaCommands::Disconnecting()
{
    m_stale = true;
    m_parts.browser->clear();
    m_completion.clear();
}

void SchemaCommands::PanelShown(bool visible)
{
    // Gives a failed or cancelled first read another try when the panel is next shown; a list that
    // was read is not read again.
    if (visible && m_stale && m_database.IsConnected())
        RefreshWhenStale();
}

void SchemaCommands::RefreshWhenStale()
{
    // Once the command or event that asked is over: the read waits in an event loop of its own.
    QTimer::singleShot(0, this, [this] {
        // Tested again when the timer fires, since the connection may have closed or another read
        // may have succeeded in between.
        if (m_stale && m_database.IsConnected())
            Refresh();
    });
}

// Writes the line to the log and to the Messages panel. With raise the panel also comes to the
// front, which the callers want for failures but not for a cancel the user asked for.
void SchemaCommands::Report(const QString &line, bool raise)
{
    Log().message(QStringLiteral("Schema: ") + line);
    m_parts.messages->appendPlainText(line);
    if (raise)
        RaiseInTabs(m_parts.messagesPanel);
}

void SchemaCommands::Refresh()
{
    if (!m_database.IsConnected()) {
        m_parts.browser->clear();
        return;
    }
    // Filled on the worker through references, and used only after RunWork has returned. The tree
    // and the completion names stay untouched until then, so an error halfway leaves no partial
    // list.
    std::vector<CatalogueTable> tables;
    std::vector<CatalogueColumnNames> columns;
    IdentifierStyle style;
    try {
        CommandExecutor::RunWork(
            m_database.FDConnection1,
            [&](ConnectionBackend &backend, const std::function<bool()> &keepGoing) {
                style = backend.identifierStyle();
                tables = Catalogue::Tables(backend, [&](qsizetype rows) {
                    if (TableRowsRead)
                        TableRowsRead(rows);
                    // The answer tells the catalogue read whether to go on, so a cancel takes
                    // effect between blocks of rows.
                    return keepGoing();
                });
                // The column names are for completion alone: without them the table list still
                // stands, unless the user cancelled.
                try {
                    columns = Catalogue::AllColumnNames(backend, [&](qsizetype) { return keepGoing(); });
                } catch (const DataError &e) {
                    // For kind Other the assignment never took place, so columns stays empty and
                    // the tables already read still reach the tree. The remaining kinds end the
                    // whole Refresh through the outer handler.
                    if (e.kind() != DataError::Kind::Other) // cancelled, timed out, lost
                        throw;
                    Log().message(QStringLiteral("Schema: no column names to complete: ") + e.message());
                }
            },
            Options, Indicator);
    } catch (const DataError &e) {
        Log().exception(e);
        if (e.kind() == DataError::Kind::Cancelled)
            Report(QStringLiteral("Reading the list of tables was cancelled."), false);
        else if (Catalogue::IsUnsupported(e))
            Report(QStringLiteral("The data source cannot list its tables: its driver has no catalogue "
                                  "function for them (%1).")
                       .arg(e.message()),
                   true);
        else
            Report(QStringLiteral("The list of tables could not be read: %1").arg(e.message()), true);
        // m_stale keeps its value: still true after a failed first read, still false when a later
        // Refresh fails and the old list remains.
        return;
    }
    m_stale = false;
    m_completion.setTables(tables);
    for (const CatalogueColumnNames &names : columns)
        m_completion.addColumns(names.table, names.columns);
    m_parts.editor->setIdentifierStyle(style);
    m_parts.browser->setIdentifierStyle(style);
    // Moved last, after the completion has been given the same tables.
    m_parts.browser->setTables(std::move(tables));
    // Counted in the model, because tables has been moved from.
    Log().message(QStringLiteral("Schema: %1 tables and views").arg(m_parts.browser->model()->tableCount()));
}

void SchemaCommands::LoadColumns(const CatalogueTable &table)
{
    SchemaTreeModel *model = m_parts.browser->model();
    // The request arrives queued, so by now the connection may be closed or the table gone from
    // the tree.
    if (!m_database.IsConnected() || !model->indexOf(table).isValid())
        return;
    std::vector<CatalogueColumn> columns;
    try {
        CommandExecutor::RunWork(
            m_database.FDConnection1,
            [&](ConnectionBackend &backend, const std::function<bool()> &keepGoing) {
                // Runs on the worker while this call waits, so columns and table can be captured
                // by reference.
                columns = Catalogue::Columns(backend, table, [&](qsizetype) { return keepGoing(); });
            },
            Options, Indicator);
    } catch (const DataError &e) {
        Log().exception(e);
        m_parts.browser->columnsFailed(table);
        if (e.kind() == DataError::Kind::Cancelled)
            Report(QStringLiteral("Reading the columns of %1 was cancelled.").arg(table.name), false);
        else
            Report(QStringLiteral("The columns of %1 could not be read: %2").arg(table.name, e.message()), true);
        return;
    }
    QStringList names;
    // The names are copied out before columns is moved into the model below.
    for (const CatalogueColumn &column : columns)
        names << column.name;
    m_completion.setColumns(table, names);
    model->setColumns(table, std::move(columns));
}

void SchemaCommands::SelectRows(const CatalogueTable &table, const QString &name)
{
    Log().message(QStringLiteral("Schema: Select Rows of ") + table.name);
    if (m_parts.gridMode)
        m_parts.gridMode->setChecked(true); // rows come as the grid shows them: any size will do
    // The new text must be in place before Execute is triggered. The name goes into the statement
    // exactly as given, while table serves only the log line.
    m_parts.newText(QStringLiteral("SELECT * FROM ") + name);
    m_parts.execute->trigger();
}

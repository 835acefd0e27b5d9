#pragma once

#include "platform/data/Catalogue.h"
#include "platform/data/CommandExecutor.h"
#include "platform/data/SqlCompletion.h"

#include <QObject>

#include <functional>

class QAction;
class QCheckBox;
class QDockWidget;
class QPlainTextEdit;
class SqlEditor;
class QWidget;
class SchemaBrowser;
class TDMDatabase;
class WaitDialog;

// The Schema panel's work: reads the catalogue of the database module's connection into the
// browser (the table list when the connection opens and on Refresh, a table's columns when it is
// expanded) on the data-access worker, like any command: the "Working..." dialog after its delay,
// Cancel and Esc. Nothing of the user's transaction or open result changes. A failure is a line in
// the Messages panel and leaves the tree as it was (empty after a failed first read).
//
// The same reads give the editor's completion its names: with the table list, the names of every
// column of every table in one more catalogue read (a source that cannot give them leaves
// completion with table names and keywords, and says so in the log only).
//
// The browser's wishes: a name goes into the editor at its cursor; Select Rows puts
// "SELECT * FROM <name>" into a new text and executes it in grid mode.
class SchemaCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QWidget *window = nullptr;
        QDockWidget *panel = nullptr; // the Schema panel
        SchemaBrowser *browser = nullptr;
        SqlEditor *editor = nullptr;
        QPlainTextEdit *messages = nullptr;
        QDockWidget *messagesPanel = nullptr;
        std::function<void(const QString &text)> newText; // File New with this text instead of none
        QAction *execute = nullptr;
        QCheckBox *gridMode = nullptr; // the window's Grid Mode check box
    };

    SchemaCommands(const Parts &parts, TDMDatabase &database);
    ~SchemaCommands() override;

    // Reads the table list again (connected), or empties the tree (not connected).
    void Refresh();
    void LoadColumns(const CatalogueTable &table);
    void SelectRows(const CatalogueTable &table, const QString &name);

    // The names the editor completes: those of the open connection's catalogue.
    [[nodiscard]] const SqlCompletion &Completion() const { return m_completion; }

    // How catalogue reads run; the wait indicator is the panel's own "Working..." dialog unless
    // replaced.
    CommandOptions Options;
    WaitIndicator *Indicator = nullptr;
    // Told on the worker after each block of rows of the table list, with the rows so far.
    std::function<void(qsizetype)> TableRowsRead;

private:
    void Connected();
    void Disconnecting();
    void PanelShown(bool visible);
    // Reads the table list soon, unless it is read or the connection closed meanwhile.
    void RefreshWhenStale();
    void Report(const QString &line, bool raise);

    Parts m_parts;
    TDMDatabase &m_database;
    WaitDialog *m_waitDialog = nullptr;
    bool m_stale = true; // the tree does not show the open connection's catalogue yet
    SqlCompletion m_completion;
};

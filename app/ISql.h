#pragma once

#include "app/MainWindowLayout.h"
#include "app/RecentFilesList.h"
#include "platform/widgets/SqlEditor.h" // MemoSQL, used as a text editor by the window's users

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class ActivePanelTracker;
class DatabaseFileCommands;
class ClickableLabel;
class DataSourceStatus;
class FontChoosers;
class HelpCommands;
class KeyboardStatePanel;
class LayoutFileSaver;
class PanelCommands;
class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QTimer;
class RibbonBar;
class RibbonGallery;
class SchemaBrowser;
class SchemaCommands;
class SqlFindBar;
class SqlExecution;
class SqlFileCommands;
class SqlHistory;
class TDMDatabase;
class TFrameQGrid;
class TISqlRibbon;

// The main window: a ribbon over dock panels (SQL editor, history with the schema browser in a tab
// beside it, results, messages) and a status bar. It restores its layout file "ISql_ui.ini" at
// construction (or sizes itself for a first start), writes it with "mru.txt" soon after the History
// or the recent files change, and again when it is closed and destroyed.
class TISql : public QMainWindow
{
    Q_OBJECT
public:
    explicit TISql(QWidget *parent = nullptr);
    ~TISql() override;

    [[nodiscard]] const QString &FileName() const;
    // Also shows the name in the status bar's text panel.
    void SetFileName(const QString &fileName);

    // Runs once, when the window is first shown: tells the user of the problems met while the
    // window was built (a settings database or layout file that could not be used), then connects
    // when the settings say so.
    void FormShow();
    // The panel menu: a check for each dock panel, which closes or reopens it.
    void ShowPanelMenu(const QPoint &globalPos);
    // Tells the user of a problem with the program's own files in a message box; until the window
    // is first shown the problem waits for FormShow(), and once the program is terminating it is
    // left to the log. The settings store reports through it while the window exists.
    void ReportProblem(const QString &text);
    // Stores the layout file and "mru.txt"; runs once, when destruction begins.
    void FormDestroy();

    // Files named on the command line, opened when the window is first shown; a database among
    // them takes the place of the connection at start-up.
    void SetStartupFiles(const QStringList &paths);
    // Opens files as the command line does (an SQLite database connects, other files open in the
    // editor), once the window is free: while a command runs or a dialog is open they wait.
    void OpenFiles(const QStringList &paths);

    [[nodiscard]] static QString LayoutFileName();
    // The first-start placement, when the window had no layout file to restore.
    [[nodiscard]] const std::optional<FirstStartGeometry> &FirstStart() const { return m_firstStart; }
    [[nodiscard]] MainWindowLayout CurrentLayout() const;

    // The statements of the history list before anything was ever stored.
    [[nodiscard]] static QStringList FirstStartHistory();

    RibbonBar *Ribbon = nullptr;
    QDockWidget *DockPanelSQL = nullptr;
    QDockWidget *DockPanelHistory = nullptr;
    QDockWidget *DockPanelResults = nullptr;
    QDockWidget *DockPanelMessages = nullptr;
    QDockWidget *DockPanelSchema = nullptr;
    SqlEditor *MemoSQL = nullptr;
    SqlFindBar *EditorFindBar = nullptr;
    QListView *ListBoxSQLHistory = nullptr; // shows History's statements through its filter
    QLineEdit *HistoryFilter = nullptr;
    QPlainTextEdit *MemoErrorMessages = nullptr;
    SchemaBrowser *SchemaTree = nullptr;
    TFrameQGrid *FrameQGrid = nullptr;
    QCheckBox *CheckBoxGridMode = nullptr;
    RibbonGallery *dxSkinChooserGalleryItem1 = nullptr;
    KeyboardStatePanel *StatusKeyboard = nullptr;
    QLabel *StatusText = nullptr;
    // The status bar's panel naming the connected data source; a click opens the Connect dialog.
    ClickableLabel *StatusDataSource = nullptr;
    DataSourceStatus *SourceStatus = nullptr;

    QAction *FileNew = nullptr;
    QAction *FileOpen = nullptr;
    QAction *FileOpenDatabase = nullptr;
    QAction *FileNewDatabase = nullptr;
    QAction *FileSave = nullptr;
    QAction *FileSaveAs = nullptr;
    QAction *FileExport = nullptr;
    QAction *FilePrint = nullptr;
    QAction *ClipboardPaste = nullptr;
    QAction *ClipboardCut = nullptr;
    QAction *ClipboardCopy = nullptr;
    QAction *ClipboardSelectAll = nullptr;
    QAction *SQLExecute = nullptr;
    QAction *SQLExecuteCurrent = nullptr;
    QAction *SQLExecuteSelection = nullptr;
    QAction *SQLDatabaseConnect = nullptr;
    QAction *SQLDatabaseDisconnect = nullptr;
    QAction *HistoryClear = nullptr;
    QAction *HelpSQLReference = nullptr;
    QAction *HelpErrorMessages = nullptr;
    QAction *HelpReleaseNotes = nullptr;
    QAction *HelpProductPage = nullptr;
    QAction *HelpAbout = nullptr;
    QAction *DBGetTableNames = nullptr;

    // The database module the window owns: its one connection and the commands on it.
    [[nodiscard]] TDMDatabase &Database() const { return *m_database; }

    RecentFilesList RecentFiles;
    SqlFileCommands *Files = nullptr;
    DatabaseFileCommands *DatabaseFiles = nullptr;
    SqlHistory *History = nullptr;
    // Writes the layout file and "mru.txt" soon after the History or the recent files change.
    LayoutFileSaver *LayoutSaver = nullptr;
    SqlExecution *Execution = nullptr;
    SchemaCommands *Schema = nullptr;
    ActivePanelTracker *Panels = nullptr;
    PanelCommands *PanelCommandSet = nullptr;
    HelpCommands *Help = nullptr;
    FontChoosers *Fonts = nullptr;
    // The format the Export entries of the application menu asked for, as an index of
    // ExportFormats() from 1 (0 until one is chosen); the export dialog starts on its own first format.
    int ExportChoice = 0;
    [[nodiscard]] static QString ExportFormats();

    // A skin chosen in the gallery: the ribbon and the application take it (the desktop's own
    // style and the "Native" check mark go), and so do the print dialogs. An empty name changes
    // nothing.
    void dxSkinChooserGalleryItem1SkinChange(const QString &name);

    // F7: a new text with the statement that lists the tables, executed at once.
    void DBGetTableNamesExecute();

protected:
    void showEvent(QShowEvent *event) override;
    // Uncommitted changes of the user's are settled (or the close is refused) before the window
    // goes; nothing else is asked.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateCommands();
    void CreatePanels();
    // damaged: what was read of a damaged file; what it lacks takes its first-start value.
    void RestoreLayout(const MainWindowLayout &layout, bool damaged);
    void ApplyFirstStartLayout();
    void ApplyFirstStartGeometry();
    void KeepLayoutFileCurrent();
    void ApplyDesignedDockSizes();
    void CreateWorkbench();
    void RecallStatement(const QString &statement);
    void SQLDatabaseConnectExecute();
    void SQLDatabaseDisconnectExecute();
    void FollowDisconnectCommand();
    [[nodiscard]] bool IsBusy() const;
    void OpenPendingFiles();
    QAction *AddCommand(const char *name, const QString &caption, const QString &hint, const QKeySequence &shortcut,
                        int imageIndex);

    TISqlRibbon *m_ribbon = nullptr;
    std::unique_ptr<TDMDatabase> m_database;
    std::optional<FirstStartGeometry> m_firstStart;
    QStringList m_startupProblems; // reported before the window was shown
    QStringList m_startupFiles;
    QStringList m_pendingFiles; // to open once the window is free
    QTimer *m_pendingFilesTimer = nullptr;
    bool m_shown = false;
    bool m_dockSizesPending = false;
    bool m_destroyed = false;
};

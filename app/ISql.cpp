/*
 * Builds the main window and wires its parts together: the SQL editor, history, results, messages
 * and schema panels, the ribbon, the database module and the command objects that work on them.
 * The constructor creates them in order of dependence, then restores the stored layout and begins
 * to watch for changes worth saving. Work that may ask the user something waits for FormShow,
 * after the first show. Files to open pass through one queue, which is emptied when the window is
 * free. Closing settles pending changes and writes the layout before the parts are taken down.
 */
#include "app/ISql.h"

#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ActivePanelTracker.h"
#include "app/Clock.h"
#include "app/DBConfirm.h"
#include "app/DatabaseFileCommands.h"
#include "app/DataSourceStatus.h"
#include "app/DatabasePromptBoxes.h"
#include "app/FontChoosers.h"
#include "app/HelpCommands.h"
#include "app/ISqlRibbon.h"
#include "app/LayoutFileSaver.h"
#include "app/PanelCommands.h"
#include "app/SchemaCommands.h"
#include "app/SqlExecution.h"
#include "app/SqlFileCommands.h"
#include "app/SqlHistory.h"
#include "app/SqlHistoryModel.h"
#include "app/VlDBConnectDialog.h"
#include "app/WindowCommand.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "platform/data/Connection.h"
#include "platform/log/Logger.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ApplicationMenu.h"
#include "platform/widgets/ClickableLabel.h"
#include "platform/widgets/DataGridView.h"
#include "platform/widgets/DialogParent.h"
#include "platform/widgets/FileDropFilter.h"
#include "platform/widgets/InputBlocker.h"
#include "platform/widgets/KeyboardStatePanel.h"
#include "platform/widgets/LoginDialog.h"
#include "platform/widgets/LookAndFeelController.h"
#include "platform/widgets/PrintEngineLook.h"
#include "platform/widgets/RibbonBar.h"
#include "platform/widgets/RibbonGallery.h"
#include "platform/widgets/SchemaBrowser.h"
#include "platform/widgets/SqlEditor.h"
#include "platform/widgets/SqlFindBar.h"
#include "platform/widgets/WaitDialog.h"
#include "system/DMSystem.h"
#include "system/VersionInfo.h"
#include "system/WindowViewCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

QFont EditorFont()
{
    // QFontInfo describes the font the system really found, so a proportional substitute for a
    // missing Courier New is noticed and replaced by the system's fixed font. The size is set in
    // pixels, which leaves QFont::pointSize() at -1; code that needs points has to ask QFontInfo.
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13); // 10 points at 96 dpi
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
    }
    return font;
}

// The dock takes over the content widget as its child, whatever parent it had before, and is
// itself owned by the window. It is not placed anywhere yet; CreatePanels does that.
QDockWidget *NewDockPanel(QMainWindow *window, const char *name, const QString &caption, QWidget *content)
{
    auto *panel = new QDockWidget(caption, window);
    panel->setObjectName(QLatin1String(name));
    panel->setWidget(content);
    panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                       QDockWidget::DockWidgetFloatable);
    return panel;
}

// A stored place on a monitor that is no longer attached moves to the primary screen, so the
// window never opens where nobody can see it.
QRect OnSomeScreen(const QRect &stored)
{
    // Any overlap with a screen's available area is enough, so a window left partly off the edge
    // stays where the user put it.
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(stored))
            return stored;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return stored;
    const QRect area = primary->availableGeometry();
    // The size is kept unless the screen is smaller. A stored 1600 x 1000 window on a primary
    // screen with 1280 x 720 available becomes 1280 x 720; an 800 x 600 one keeps its size and is
    // centred.
    QRect moved(QPoint(), stored.size().boundedTo(area.size()));
    moved.moveCenter(area.center());
    return moved;
}

} // namespace

TISql::TISql(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ISql"));
    // Comes before the rest of the construction so that problems met on the way are caught;
    // ReportProblem collects them until the window is shown.
    TDMAppSettings::SetProblemReporter([this](const QString &text) { ReportProblem(text); });
    ClockCalibrate(1000);
    // The commands have to exist before the panels and the ribbon, and the workbench hands several
    // of them on to its parts.
    CreateCommands();
    CreatePanels();
    TDMSystem *system = SystemModule();
    setWindowTitle(GetProductTitle());
    // Made before the status display and the workbench, which both receive a reference to it.
    m_database = std::make_unique<TDMDatabase>(DatabasePromptBoxes());
    m_database->Waiting = new WaitDialog(this);
    CreateDBConfirm(this);
    Connection::setLoginHandler(&LoginDialog::Ask);

    // The connected data source, named at the right of the status bar.
    SourceStatus = new DataSourceStatus(*m_database, this);
    StatusDataSource = new ClickableLabel(this);
    StatusDataSource->setObjectName(QStringLiteral("StatusDataSource"));
    StatusDataSource->setAccessibleName(QStringLiteral("Data source"));
    SourceStatus->ShowOn(StatusDataSource);
    connect(StatusDataSource, &ClickableLabel::clicked, this, &TISql::SQLDatabaseConnectExecute);
    statusBar()->addPermanentWidget(StatusDataSource);

    // The ribbon is built in two steps. CreateWorkbench needs its application menu for the recent
    // lists, while PlaceCommands has to wait for the commands that CreateWorkbench creates.
    m_ribbon = new TISqlRibbon(*this);
    Ribbon = m_ribbon->Bar();
    setMenuWidget(Ribbon);
    // The panel menu (the window's own: a check for each dock panel, to close or reopen it) also
    // opens on the ribbon, which stays on screen when every panel is closed.
    Ribbon->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Ribbon, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowPanelMenu(Ribbon->mapToGlobal(pos)); });
    CreateWorkbench();
    m_ribbon->PlaceCommands();

    QString layoutProblem;
    // There are three outcomes: a layout without a problem is restored as it is, a layout with a
    // problem is restored with its gaps filled, and no layout gives the first-start arrangement. A
    // problem text is reported in either of the last two cases.
    const std::optional<MainWindowLayout> layout = MainWindowLayout::Read(LayoutFileName(), &layoutProblem);
    if (layout)
        RestoreLayout(*layout, !layoutProblem.isEmpty());
    else
        ApplyFirstStartLayout();
    if (!layoutProblem.isEmpty())
        ReportProblem(layoutProblem);
    // Connected after the layout is in place, so filling the history and the recent files above
    // does not itself schedule a write.
    KeepLayoutFileCurrent();
    if (layout && !layoutProblem.isEmpty())
        LayoutSaver->Schedule(); // what was read of a damaged file is written back at once

    Ribbon->setColorScheme(system->SkinName());
    // The window-size commands act on this window; F11 works whenever it is active.
    system->WindowViewCommands1->SetMainWindow(this);
    addActions(system->WindowViewCommands1->Actions());
    m_ribbon->ShowHomeTab();
    Files->FileNewExecute();
}

TISql::~TISql()
{
    // The reporter captures this window, so it is taken away before anything else is dismantled.
    TDMAppSettings::SetProblemReporter({});
    // The last layout is gathered from the ribbon, the history and the file commands, so it is
    // written while they are still whole.
    FormDestroy();
    Execution->ClearResults(); // the result query closes while its connection is still there
    FreeDBConfirm();
    // The module closes its connection as it goes, and its signals would reach a window that is
    // no longer whole.
    m_database->disconnect(this);
    m_database->Waiting = nullptr; // a child of the window, which is going
    m_database.reset();
}

void TISql::closeEvent(QCloseEvent *event)
{
    // Pending changes are settled before the window closes. A false result means the user wants to
    // stay, so the event is ignored and the window and its connection remain open.
    if (m_database->IsConnected() && !m_database->ResolvePendingChanges(true)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Written while the user can still be told that it failed; FormDestroy writes again.
    if (event->isAccepted())
        LayoutSaver->WriteNow();
}

// Starts the automatic saving of the layout. Changes to the history and to the recent files
// schedule a write; moving or resizing the window does not, so a new place is stored with the next
// write, at the latest on closing.
void TISql::KeepLayoutFileCurrent()
{
    LayoutFileSaver::Parts parts;
    parts.layoutFile = LayoutFileName();
    parts.recentFile = SystemModule()->GetAppDataFolder() + QStringLiteral("/mru.txt");
    // A callback instead of a finished layout, so that the saver can get the state of the moment
    // at which it writes.
    parts.layout = [this] { return CurrentLayout(); };
    parts.recentFiles = &RecentFiles;
    LayoutSaver = new LayoutFileSaver(std::move(parts), this);
    connect(LayoutSaver, &LayoutFileSaver::writeFailed, this, &TISql::ReportProblem);
    // Four signals are connected because a list model reports added, removed, replaced and edited
    // rows separately; leaving one out would lose that kind of change until the next write.
    const QAbstractItemModel *history = History->Statements();
    connect(history, &QAbstractItemModel::rowsInserted, LayoutSaver, &LayoutFileSaver::Schedule);
    connect(history, &QAbstractItemModel::rowsRemoved, LayoutSaver, &LayoutFileSaver::Schedule);
    connect(history, &QAbstractItemModel::modelReset, LayoutSaver, &LayoutFileSaver::Schedule);
    connect(history, &QAbstractItemModel::dataChanged, LayoutSaver, &LayoutFileSaver::Schedule);
    connect(Files, &SqlFileCommands::recentFilesChanged, LayoutSaver, &LayoutFileSaver::Schedule);
}

QString TISql::LayoutFileName()
{
    return SystemModule()->GetAppDataFolder() + QStringLiteral("/ISql_ui.ini");
}

// Sample statements for a history that has no stored one. The cast to float keeps the fraction
// when minutes are divided into hours: 90 minutes give 1.5 rather than 1.
QStringList TISql::FirstStartHistory()
{
    return {
        QStringLiteral("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2007-12-14 16:00')as float) /60,  current timestamp"),
        QStringLiteral("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2007-12-21 14:00')as float) /60,  current timestamp"),
        QStringLiteral("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2008-02-15 17:00')as float) /60,  current timestamp"),
        QStringLiteral("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2008-03-28 16:00')as float) /60,  current timestamp"),
        QStringLiteral("SELECT cast(DATEdiff(minute, CURRENT TIMESTAMP, '2008-09-03 17:00')as float) /60,  current timestamp"),
        QStringLiteral("SELECT DATEDIFF(day, CURRENT TIMESTAMP, '2012-05-31')"),
    };
}

QAction *TISql::AddCommand(const char *name, const QString &caption, const QString &hint,
                           const QKeySequence &shortcut, int imageIndex)
{
    return AddWindowCommand(this, name, caption, hint, shortcut, imageIndex);
}

void TISql::CreateCommands()
{
    FileExport = AddCommand("FileExport", QStringLiteral("Export..."), QStringLiteral("Export"), {}, 18);
    FilePrint = AddCommand("FilePrint", QStringLiteral("Print..."), {}, QKeySequence(Qt::CTRL | Qt::Key_P), 4);
    ClipboardPaste = AddCommand("ClipboardPaste", QStringLiteral("Paste"), {}, {}, 5);
    ClipboardCut = AddCommand("ClipboardCut", QStringLiteral("Cut"), {}, {}, 6);
    ClipboardCopy = AddCommand("ClipboardCopy", QStringLiteral("Copy"), {}, {}, 7);
    ClipboardSelectAll = AddCommand("ClipboardSelectAll", QStringLiteral("Select All"), {}, {}, 8);
    SQLDatabaseConnect = AddCommand("SQLDatabaseConnect", QStringLiteral("Connect..."), {}, {}, 13);
    SQLDatabaseDisconnect = AddCommand("SQLDatabaseDisconnect", QStringLiteral("Disconnect"), {}, {}, 14);
    DBGetTableNames = AddCommand("DBGetTableNames", QStringLiteral("Get Tables Names"), {}, QKeySequence(Qt::Key_F7), 19);
    // The members below point to the same actions as those in Help, so enabling one of them or
    // changing its text shows in both places.
    Help = new HelpCommands(this);
    HelpSQLReference = Help->HelpSQLReference;
    HelpErrorMessages = Help->HelpErrorMessages;
    HelpReleaseNotes = Help->HelpReleaseNotes;
    HelpProductPage = Help->HelpProductPage;
    HelpAbout = Help->HelpAbout;

    // There is no result to export or connection to close at the start. Disconnect is switched
    // later by FollowDisconnectCommand.
    FileExport->setEnabled(false);
    FilePrint->setEnabled(false);
    SQLDatabaseDisconnect->setEnabled(false);

    // The clipboard commands act on the SQL editor, whichever panel has the focus.
    connect(ClipboardPaste, &QAction::triggered, this, [this] { MemoSQL->paste(); });
    // MemoSQL is still null while these connections are made. The lambdas read the member when the
    // command is triggered, and by then CreatePanels has set it.
    connect(ClipboardCut, &QAction::triggered, this, [this] { MemoSQL->cut(); });
    connect(ClipboardCopy, &QAction::triggered, this, [this] { MemoSQL->copy(); });
    connect(ClipboardSelectAll, &QAction::triggered, this, [this] { MemoSQL->selectAll(); });
    connect(DBGetTableNames, &QAction::triggered, this, &TISql::DBGetTableNamesExecute);
    connect(SQLDatabaseConnect, &QAction::triggered, this, &TISql::SQLDatabaseConnectExecute);
    connect(SQLDatabaseDisconnect, &QAction::triggered, this, &TISql::SQLDatabaseDisconnectExecute);
}

void TISql::CreatePanels()
{
    // The SQL panel: the editor (no line wrapping, both scroll bars) over its find bar.
    auto *sql = new QWidget(this);
    MemoSQL = new SqlEditor(sql);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    MemoSQL->setFont(EditorFont());
    // Black becomes the editor's own text colour here. FontChoosers later reads it as the user's
    // chosen colour and replaces it on screen where a dark skin would make it unreadable.
    QPalette palette = MemoSQL->palette();
    palette.setColor(QPalette::Text, Qt::black);
    MemoSQL->setPalette(palette);
    EditorFindBar = new SqlFindBar(MemoSQL, sql);
    auto *sqlLayout = new QVBoxLayout(sql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->setSpacing(0);
    sqlLayout->addWidget(MemoSQL, 1);
    sqlLayout->addWidget(EditorFindBar);
    // Giving the focus to the panel's content puts the cursor in the editor.
    sql->setFocusProxy(MemoSQL);

    // The History panel: a filter box over the list.
    auto *history = new QWidget(this);
    history->setMinimumHeight(1); // no taller than the list alone would make the window
    HistoryFilter = new QLineEdit(history);
    HistoryFilter->setObjectName(QStringLiteral("HistoryFilter"));
    HistoryFilter->setPlaceholderText(QStringLiteral("Filter history"));
    HistoryFilter->setClearButtonEnabled(true);
    ListBoxSQLHistory = new QListView(history);
    ListBoxSQLHistory->setObjectName(QStringLiteral("ListBoxSQLHistory"));
    ListBoxSQLHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(2);
    historyLayout->addWidget(HistoryFilter);
    historyLayout->addWidget(ListBoxSQLHistory, 1);

    MemoErrorMessages = new QPlainTextEdit(this);
    MemoErrorMessages->setObjectName(QStringLiteral("MemoErrorMessages"));
    // The user may type notes into the messages; the next execution empties them.
    MemoErrorMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    FrameQGrid = new TFrameQGrid();
    FrameQGrid->setParent(this);
    FrameQGrid->cxGridFrameQGrid->setFooterVisible(false);
    FrameQGrid->cxGridFrameQGrid->setNavigatorVisible(true, true);
    // Setting the check mark does not trigger the action, so the mode is applied by the explicit
    // call that follows. The check box below depends on the same pairing.
    FrameQGrid->GridGridMode->setChecked(true);
    FrameQGrid->GridGridModeExecute();
    CheckBoxGridMode = new QCheckBox(QStringLiteral("Grid Mode"), this);
    CheckBoxGridMode->setObjectName(QStringLiteral("CheckBoxGridMode"));
    CheckBoxGridMode->setChecked(FrameQGrid->GridGridMode->isChecked());
    connect(CheckBoxGridMode, &QCheckBox::toggled, this, [this](bool checked) {
        FrameQGrid->GridGridMode->setChecked(checked);
        FrameQGrid->GridGridModeExecute();
    });
    // The other half of the link: the action may also change from elsewhere, and the check box
    // follows both its mark and whether it is enabled.
    connect(FrameQGrid->GridGridMode, &QAction::changed, this, [this] {
        // Without the blocker, updating the box would emit toggled and run the grid mode command a
        // second time.
        const QSignalBlocker block(CheckBoxGridMode);
        CheckBoxGridMode->setChecked(FrameQGrid->GridGridMode->isChecked());
        CheckBoxGridMode->setEnabled(FrameQGrid->GridGridMode->isEnabled());
    });

    DockPanelSQL = NewDockPanel(this, "DockPanelSQL", QStringLiteral("SQL"), sql);
    DockPanelHistory = NewDockPanel(this, "DockPanelHistory", QStringLiteral("History"), history);
    DockPanelResults = NewDockPanel(this, "DockPanelResults", QStringLiteral("Results"), FrameQGrid);
    DockPanelMessages = NewDockPanel(this, "DockPanelMessages", QStringLiteral("Messages"), MemoErrorMessages);
    SchemaTree = new SchemaBrowser(this);
    DockPanelSchema = NewDockPanel(this, "DockPanelSchema", QStringLiteral("Schema"), SchemaTree);

    // No central widget: the dock site fills the window between ribbon and status bar.
    setDockNestingEnabled(true);
    setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
    // The starting arrangement is SQL at the top left with History and Schema as tabs to its
    // right, and Results and Messages as tabs across the bottom. The order counts, since splitting
    // and tabbing refer to a panel that is already placed.
    addDockWidget(Qt::TopDockWidgetArea, DockPanelSQL);
    splitDockWidget(DockPanelSQL, DockPanelHistory, Qt::Horizontal);
    tabifyDockWidget(DockPanelHistory, DockPanelSchema);
    // Tabbing puts the newly added panel in front, so History has to be raised again; the same
    // goes for Results below.
    DockPanelHistory->raise();
    addDockWidget(Qt::BottomDockWidgetArea, DockPanelResults);
    tabifyDockWidget(DockPanelResults, DockPanelMessages);
    DockPanelResults->raise();

    StatusKeyboard = new KeyboardStatePanel(this);
    StatusKeyboard->watch(MemoSQL);
    StatusText = new QLabel(this);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(StatusKeyboard);
    statusBar()->addWidget(StatusText, 1);
}

// Puts a stored layout back. When the file was damaged, missing values are filled as on a first
// start; in an undamaged file an empty folder or invalid geometry is taken as it stands, and the
// window keeps its default place.
void TISql::RestoreLayout(const MainWindowLayout &layout, bool damaged)
{
    m_ribbon->SetRecentFiles(layout.recentFiles);
    Files->SetOpenDialogFolder(layout.openDialogFolder);
    Files->SetSaveDialogFolder(layout.saveDialogFolder);
    if (layout.geometry.isValid())
        setGeometry(OnSomeScreen(layout.geometry));
    else if (damaged)
        ApplyFirstStartGeometry();
    if (damaged && layout.openDialogFolder.isEmpty())
        Files->SetOpenDialogFolder(SystemModule()->GetAppDocumentsFolder());
    if (damaged && layout.saveDialogFolder.isEmpty())
        Files->SetSaveDialogFolder(SystemModule()->GetAppDocumentsFolder());
    // Set after the geometry, so that a maximized window returns to the stored place and size when
    // the user restores it.
    if (layout.windowState == MainWindowLayout::WindowState::Maximized)
        setWindowState(Qt::WindowMaximized);
    else if (layout.windowState == MainWindowLayout::WindowState::Minimized)
        setWindowState(Qt::WindowMinimized);
    // Replaces the history with the stored one, even if that is empty; the sample statements
    // belong to the first start alone.
    History->SetItems(layout.historyItems);
}

void TISql::ApplyFirstStartLayout()
{
    History->SetItems(FirstStartHistory());
    ApplyFirstStartGeometry();
    Files->SetOpenDialogFolder(SystemModule()->GetAppDocumentsFolder());
    // Both dialogs begin in the documents folder, and each keeps its own folder from then on.
    Files->SetSaveDialogFolder(Files->OpenDialogFolder());
}

void TISql::ApplyFirstStartGeometry()
{
    // No screen is found when the window's centre lies outside them all; the primary screen then
    // serves. With no screen whatsoever the geometry is left alone and m_firstStart stays empty.
    QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        m_firstStart = FirstStartGeometry::For(screen->geometry(), screen->virtualGeometry());
        setGeometry(m_firstStart->window);
    }
}

void TISql::ShowPanelMenu(const QPoint &globalPos)
{
    // Qt leaves the menu to the caller, hence the owning pointer, and may return null when there
    // is nothing to list.
    const std::unique_ptr<QMenu> menu(createPopupMenu());
    if (menu)
        menu->exec(globalPos);
}

void TISql::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The dock layout can be sized only once the window has its final size on screen; each
    // resize while that is pending asks again after the layout has settled.
    if (m_dockSizesPending)
        QTimer::singleShot(0, this, &TISql::ApplyDesignedDockSizes);
}

void TISql::ApplyDesignedDockSizes()
{
    // Several calls can be queued by the first show and the resizes around it. The first that
    // finds the window visible does the work, and the rest return here.
    if (!m_dockSizesPending || !isVisible())
        return;
    // Cleared before the sizes are touched, so that a resize from now on, including the user's
    // own, does not bring the designed proportions back.
    m_dockSizesPending = false;
    // The layout file holds no panel sizes, so every start begins from the designed proportions:
    // History a third of the window's width, Results/Messages half the dock site's height.
    // Pinning the panels' sizes for one layout pass makes the dock layout take them even where
    // their contents would like to be larger; the constraints are lifted right after.
    const int dockSite = height() - menuWidget()->height() - statusBar()->height();
    // In a window of 1200 x 900 with a ribbon of 150 and a status bar of 20, the dock site is 730
    // high: History becomes 400 wide and Results 365 high.
    DockPanelHistory->setFixedWidth(width() / 3);
    DockPanelResults->setFixedHeight(dockSite / 2);
    layout()->activate();
    // Lifted in a later turn of the event loop, after the pinned sizes have taken effect; left in
    // place, they would stop the user from dragging the splitters.
    QTimer::singleShot(0, this, [this] {
        for (QDockWidget *panel : {DockPanelHistory, DockPanelResults}) {
            panel->setMinimumSize(0, 0);
            panel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    });
}

void TISql::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window is shown again after being hidden, but the start-up steps must run a single time.
    if (m_shown)
        return;
    // From here on ReportProblem opens a box instead of collecting texts.
    m_shown = true;
    m_dockSizesPending = true;
    // Queued ahead of FormShow, so the panels get their sizes before a start-up question can hold
    // things up.
    QTimer::singleShot(0, this, &TISql::ApplyDesignedDockSizes);
    // After the window is on screen, so that an alert or a question has a window to stand on.
    QTimer::singleShot(0, this, &TISql::FormShow);
}

void TISql::ReportProblem(const QString &text)
{
    // Texts that arrive before the first show are kept in order, and FormShow presents them one
    // box at a time.
    if (!m_shown) {
        m_startupProblems << text;
        return;
    }
    if (Application::IsTerminating())
        return; // nobody may be there to answer; the log has it
    QMessageBox::warning(DialogParent(), Application::Title(), text, QMessageBox::Ok);
}

// Does the start-up work that may need the user: first the collected problems, then the automatic
// connection, then the files named at the start.
void TISql::FormShow()
{
    // The list is emptied before the first box opens. A box runs its own event loop, so the member
    // must not still hold texts that are being shown.
    for (const QString &text : std::exchange(m_startupProblems, {}))
        ReportProblem(text);
    const QStringList files = std::exchange(m_startupFiles, {});
    // A database named on the command line is the one to connect to.
    if (DBSettings()->ConnectOnStartup && !DatabaseFileCommands::NamesDatabase(files)) {
        m_database->ActionDatabaseConnectExecute();
        if (m_database->IsConnected())
            SystemModule()->ShowAlert(QString(), QStringLiteral("Connected to ") + FDConnectionSettings()->Database,
                                      103);
        // Called whether or not the connection succeeded, so the Disconnect command shows the real
        // state after a failed attempt as well.
        FollowDisconnectCommand();
    }
    if (!files.isEmpty())
        OpenFiles(files);
}

void TISql::SetStartupFiles(const QStringList &paths)
{
    // Merely stored. FormShow takes the list once, so this has to be called before the first show
    // has been dealt with.
    m_startupFiles = paths;
}

// True while something would be interrupted by opening files: a modal dialog, an open menu or
// other popup, blocked input, or a connection at work.
bool TISql::IsBusy() const
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() || InputBlocker::anyActive() ||
           m_database->FDConnection1.isBusy();
}

void TISql::OpenFiles(const QStringList &paths)
{
    // Added to those already waiting, so files handed over in several batches open together and in
    // the order of their arrival.
    m_pendingFiles << paths;
    OpenPendingFiles();
}

void TISql::OpenPendingFiles()
{
    if (m_pendingFiles.isEmpty())
        return;
    // Handed over while a statement runs, a question waits or a dialog is open: the files wait
    // for the window to be free rather than cut in (a connect in the middle of a command).
    if (IsBusy() || !m_shown || m_destroyed) {
        // The timer is made at the first need and reused. It repeats every 250 milliseconds,
        // calling this method again until the window is free; a further batch meanwhile restarts
        // the interval.
        if (!m_pendingFilesTimer) {
            m_pendingFilesTimer = new QTimer(this);
            m_pendingFilesTimer->setInterval(250);
            connect(m_pendingFilesTimer, &QTimer::timeout, this, &TISql::OpenPendingFiles);
        }
        m_pendingFilesTimer->start();
        return;
    }
    if (m_pendingFilesTimer)
        m_pendingFilesTimer->stop();
    // The queue is emptied before the files are opened. Opening may ask a question, and files
    // arriving during it then start a new queue and wait for the dialog to close.
    DatabaseFiles->OpenFiles(std::exchange(m_pendingFiles, {}));
    FollowDisconnectCommand();
}

void TISql::FollowDisconnectCommand()
{
    // Copies the state of the module's own action, so the rule for when disconnecting is possible
    // stays in one place.
    SQLDatabaseDisconnect->setEnabled(m_database->ActionDatabaseDisconnect->isEnabled());
}

void TISql::SQLDatabaseConnectExecute()
{
    {
        // The inner block ends the dialog's life before the command is updated. The command
        // follows on every way out of the dialog, since it may have changed the connection even if
        // it was cancelled.
        TVlDBConnectDialog dialog(*m_database, this, SourceStatus);
        dialog.exec();
    }
    FollowDisconnectCommand();
}

void TISql::SQLDatabaseDisconnectExecute()
{
    m_database->ActionDatabaseDisconnectExecute();
    FollowDisconnectCommand();
}

// Gathers what RestoreLayout puts back; a value added to one has to be added to the other, or it
// is lost at the next start.
MainWindowLayout TISql::CurrentLayout() const
{
    MainWindowLayout layout;
    layout.recentFiles = m_ribbon->RecentFiles();
    layout.openDialogFolder = Files->OpenDialogFolder();
    // While the window is maximized or minimized, its normal geometry is the place it would return
    // to, and that is what gets stored. The current geometry stands in when there is no valid
    // normal one.
    layout.geometry = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Maximized is tested first because both flags can be set at once: a maximized window that was
    // then minimized is stored as maximized.
    if (windowState() & Qt::WindowMaximized)
        layout.windowState = MainWindowLayout::WindowState::Maximized;
    else if (windowState() & Qt::WindowMinimized)
        layout.windowState = MainWindowLayout::WindowState::Minimized;
    layout.historyItems = History->Items();
    layout.saveDialogFolder = Files->SaveDialogFolder();
    return layout;
}

void TISql::FormDestroy()
{
    if (m_destroyed)
        return;
    // Guards against a second write and also makes OpenPendingFiles hold its files back from now
    // on.
    m_destroyed = true;
    LayoutSaver->WriteNow();
}

const QString &TISql::FileName() const
{
    return Files->FileName();
}

void TISql::SetFileName(const QString &fileName)
{
    Files->SetFileName(fileName);
}

// Creates the objects behind the commands and connects them. The order follows their needs: the
// history before the execution, the file commands before the database ones, and the panels'
// contents before everything here. Each Parts structure is filled completely before the object
// that takes it is made.
void TISql::CreateWorkbench()
{
    SqlExecution::Parts execution;
    execution.window = this;
    execution.editor = MemoSQL;
    execution.messages = MemoErrorMessages;
    execution.resultsPanel = DockPanelResults;
    execution.messagesPanel = DockPanelMessages;
    execution.statusText = StatusText;
    execution.fileExport = FileExport;
    execution.frame = FrameQGrid;
    // The callback leads to Files, which does not exist yet; it is looked up when a statement is
    // recalled, not now.
    History = new SqlHistory(ListBoxSQLHistory, [this](const QString &statement) { RecallStatement(statement); }, this);
    History->SetFilterField(HistoryFilter);
    execution.history = History;
    Execution = new SqlExecution(execution, *m_database);
    SQLExecute = Execution->SQLExecute;
    SQLExecuteCurrent = Execution->SQLExecuteCurrent;
    SQLExecuteSelection = Execution->SQLExecuteSelection;
    // The editor's own menu, with the commands that run its text.
    MemoSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MemoSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // The caller owns the standard menu, so it is deleted after use. The three added actions
        // belong to others and survive it.
        const std::unique_ptr<QMenu> menu(MemoSQL->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(SQLExecute);
        menu->addAction(SQLExecuteCurrent);
        menu->addAction(SQLExecuteSelection);
        menu->exec(MemoSQL->viewport()->mapToGlobal(position));
    });

    SqlFileCommands::Parts files;
    files.window = this;
    files.editor = MemoSQL;
    files.messages = MemoErrorMessages;
    files.fileExport = FileExport;
    files.recentFiles = &RecentFiles;
    files.recentPane = Ribbon->applicationMenu()->recentFilesPane();
    // Lets the file commands drop the result without knowing the execution object.
    files.clearResults = [this] { Execution->ClearResults(); };
    Files = new SqlFileCommands(files);
    FileNew = Files->FileNew;
    FileOpen = Files->FileOpen;
    FileSave = Files->FileSave;
    FileSaveAs = Files->FileSaveAs;
    connect(Files, &SqlFileCommands::fileNameChanged, StatusText, &QLabel::setText);

    DatabaseFileCommands::Parts databaseFiles;
    databaseFiles.window = this;
    databaseFiles.database = m_database.get();
    databaseFiles.files = Files;
    databaseFiles.recentPane = Ribbon->applicationMenu()->recentDatabasesPane();
    databaseFiles.reportProblem = [this](const QString &text) { ReportProblem(text); };
    DatabaseFiles = new DatabaseFileCommands(databaseFiles);
    // This folder is separate from the two of the SQL file dialogs and is not part of the stored
    // layout, so it starts from the documents folder each time.
    DatabaseFiles->SetDialogFolder(SystemModule()->GetAppDocumentsFolder());
    FileOpenDatabase = DatabaseFiles->FileOpenDatabase;
    FileNewDatabase = DatabaseFiles->FileNewDatabase;
    // Files dropped on the window or on the editor open as the command line opens them (the
    // editor would paste their names).
    auto *drops = new FileDropFilter([this](const QStringList &paths) { OpenFiles(paths); }, this);
    drops->watch(this);
    drops->watch(MemoSQL->viewport());

    SchemaCommands::Parts schema;
    schema.window = this;
    schema.panel = DockPanelSchema;
    schema.browser = SchemaTree;
    schema.editor = MemoSQL;
    schema.messages = MemoErrorMessages;
    schema.messagesPanel = DockPanelMessages;
    schema.newText = [this](const QString &text) { Files->NewText(text); };
    schema.execute = SQLExecute;
    schema.gridMode = CheckBoxGridMode;
    Schema = new SchemaCommands(schema, *m_database);
    // The editor receives a pointer to an object belonging to Schema, so Schema has to stay alive
    // as long as the editor may use its completion.
    MemoSQL->setCompletion(&Schema->Completion());

    Panels = new ActivePanelTracker({DockPanelSQL, DockPanelHistory, DockPanelResults, DockPanelMessages, DockPanelSchema},
                                    this);
    PanelCommands::Parts panels;
    panels.window = this;
    panels.tracker = Panels;
    panels.sqlPanel = DockPanelSQL;
    panels.historyPanel = DockPanelHistory;
    panels.resultsPanel = DockPanelResults;
    panels.messagesPanel = DockPanelMessages;
    panels.editor = MemoSQL;
    panels.history = History;
    panels.messages = MemoErrorMessages;
    panels.frame = FrameQGrid;
    panels.historyList = ListBoxSQLHistory;
    panels.filePrint = FilePrint;
    panels.fileName = [this] { return FileName(); };
    PanelCommandSet = new PanelCommands(panels);
    HistoryClear = PanelCommandSet->HistoryClear;
    connect(Execution, &SqlExecution::resultsShown, PanelCommandSet, &PanelCommands::MakeResultsReportCurrent);
    // Made after the editor has its font and text colour, because the choosers take their starting
    // values from it and do not follow later changes.
    Fonts = new FontChoosers(MemoSQL, this);

    dxSkinChooserGalleryItem1 = new RibbonGallery(this);
    dxSkinChooserGalleryItem1->setObjectName(QStringLiteral("dxSkinChooserGalleryItem1"));
    for (const QString &skin : LookAndFeelController::skinNames())
        dxSkinChooserGalleryItem1->addItem(skin, LookAndFeelController::skinPreviewIcon(skin));
    const LookAndFeelController *skins = SystemModule()->dxSkinController1;
    // With skins switched off no gallery item is marked, since none of them describes the present
    // look.
    if (skins->useSkins())
        dxSkinChooserGalleryItem1->setCurrentName(skins->skinName());
    connect(dxSkinChooserGalleryItem1, &RibbonGallery::itemChosen, this, &TISql::dxSkinChooserGalleryItem1SkinChange);

    // An empty notice withdraws the previous one; other texts stay in the status bar until they
    // are replaced or cleared.
    connect(FrameQGrid, &TFrameQGrid::notice, this, [this](const QString &text) {
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    // Grid errors are appended, so messages from the execution and the user's notes remain above
    // them.
    connect(FrameQGrid, &TFrameQGrid::errorOccurred, this, [this](const QString &message) {
        MemoErrorMessages->appendPlainText(message);
    });
    connect(FileExport, &QAction::triggered, FrameQGrid, &TFrameQGrid::GridExportExecute);
    // The Disconnect command follows the module's, however the connection opened or closed.
    connect(m_database.get(), &TDMDatabase::CommandsChanged, this, &TISql::FollowDisconnectCommand);
    // Disconnecting closes the result, so the grid lets go of it first.
    connect(m_database.get(), &TDMDatabase::Disconnecting, this, [this] { Execution->ClearResults(); });
}

void TISql::RecallStatement(const QString &statement)
{
    Files->NewText(statement);
    // Comes after NewText so that this setting is the one that stands: a recalled statement can be
    // saved under a name at once.
    FileSaveAs->setEnabled(true);
}

void TISql::dxSkinChooserGalleryItem1SkinChange(const QString &name)
{
    Log().message(QStringLiteral("Skin ") + name);
    // Without a name there is no skin to apply, and everything below is left as it was.
    if (name.isEmpty())
        return;
    // The ribbon and its menus redraw once, at the end, whatever happens in between.
    const auto redraw = qScopeGuard([ribbon = Ribbon] {
        ribbon->setUpdatesEnabled(true);
        ribbon->update();
    });
    Ribbon->setUpdatesEnabled(false);
    Ribbon->setColorScheme(name);
    TDMSystem *system = SystemModule();
    LookAndFeelController *controller = system->dxSkinController1;
    // Lasts until the method returns and so spans the changes to the controller below. Being
    // declared after the redraw guard it is released first, and the ribbon is repainted once the
    // controller has finished.
    const LookAndFeelController::UpdateGuard once(*controller);
    if (controller->nativeStyle())
        controller->setNativeStyle(false);
    system->ViewStyleLookAndFeel->setChecked(false);
    // The name is set before skins are switched on, so they do not come on with the previous skin.
    controller->setSkinName(name);
    if (!controller->useSkins())
        controller->setUseSkins(true);
    // The settings are read, changed in two fields and written back, which keeps the other fields
    // as they were.
    LookAndFeel dialogs = PrintEngineLook::instance().dialogsLookAndFeel();
    dialogs.nativeStyle = false;
    dialogs.skinName = name;
    PrintEngineLook::instance().setDialogsLookAndFeel(dialogs);
}

void TISql::DBGetTableNamesExecute()
{
    Files->NewText(QStringLiteral("select * from sys.systable"), true);
    // Runs through the command instead of calling the execution directly, so nothing is executed
    // while the command is disabled; the editor holds the new text in either case.
    SQLExecute->trigger();
}

QString TISql::ExportFormats()
{
    // Captions and patterns alternate, separated by bars, in four pairs. Qt's own file dialogs
    // expect another form, with two semicolons between filters, so this string cannot be passed to
    // them as it is.
    return QStringLiteral("Excel (*.xls)|*.xls|HTML (*.html)|*.html|Text (*.txt)|*.txt|XML (*.xml)|*.xml");
}

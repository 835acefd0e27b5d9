/*
 * Runs the whole main window against a temporary SQLite file. SetUp() writes the settings before
 * it builds the window, Prepare() fills the same file over a separate connection, and Connect()
 * and Run() then go through the program's own commands. TearDown() takes things apart in a fixed
 * order.
 */
#include "tests/support/MainWindowFixture.h"

#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "database/DMDatabase.h"
#include "grid/FrameQGrid.h"
#include "platform/data/ConnectionParameters.h"
#include "platform/data/SqliteBackend.h"
#include "system/DMSystem.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

void MainWindowOnSqlite::Prepare(std::initializer_list<const char *> statements)
{
    SqliteBackend backend;
    // The same work.sqlite that SetUp() names in the connection settings, so the window finds
    // these tables when it connects.
    backend.open(ConnectionParameters::fromLines({QStringLiteral("Database=") + home() + "/work.sqlite"}));
    for (const char *sql : statements)
        backend.prepare(QString::fromUtf8(sql))->execute();
    backend.commit();
}

void MainWindowOnSqlite::SetUp()
{
    IsolatedTest::SetUp();
    m_images = std::make_unique<TMenuImages>();
    DBSettings()->ConnectOnStartup = false;
    DBSettings()->PromptOnDisconnect = false;
    FDConnectionSettings()->DriverID = QStringLiteral("SQLite");
    FDConnectionSettings()->DatabaseFile = home() + QStringLiteral("/work.sqlite");
    m_window = std::make_unique<TISql>();
    m_window->show();
    // A failure here leaves SetUp() with m_window already set, so TearDown() still closes it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QApplication::setActiveWindow(m_window.get());
}

void MainWindowOnSqlite::TearDown()
{
    if (m_window) {
        // Must be alive during close(), which may open the question it answers.
        const ModalAnswerer rollBack({QMessageBox::No}); // uncommitted changes of a test go
        m_window->close();
        IsolatedTest::releaseSingletons();
        m_window.reset();
        FreeSystemModule();
    }
    m_images.reset();
    IsolatedTest::TearDown();
}

void MainWindowOnSqlite::Connect()
{
    m_window->Database().ActionDatabaseConnectExecute();
    // Leaves only this function on failure; the calling test carries on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(m_window->Database().IsConnected());
}

void MainWindowOnSqlite::Run(const QString &sql)
{
    m_window->MemoSQL->setPlainText(sql);
    m_window->SQLExecute->trigger();
}

DataGridView *MainWindowOnSqlite::Grid() const
{
    return m_window->FrameQGrid->cxGridFrameQGrid;
}

/*
 * Checks the connect dialog in two ways: built directly over a module on an SQLite file, and
 * opened by the main window's Connect command. The direct tests construct a TVlDBConnectDialog on
 * m_module, click the frame's Connect or Disconnect button, and compare the module's connection
 * state with the dialog's actions, label and visibility. The module outlives the dialogs, so a
 * test that needs an open connection makes it first and builds the dialog afterwards. The window
 * test has to answer a modal dialog, so a timer presses the button from inside the dialog's own
 * event loop.
 */
#include "Setting/FDConnectionSettings.h"
#include "Setting/frames/FrameSettingsDataSource.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/VlDBConnectDialog.h"
#include "database/DMDatabase.h"
#include "platform/widgets/AlertPopup.h"
#include "platform/widgets/AlertWindowManager.h"
#include "system/DMSystem.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

class ConnectDialog : public ModuleOnSqlite
{
protected:
    // Hidden tabs still count in count() and keep their index, so each one is asked for its
    // visibility. A position in the returned list is therefore not always a tab index.
    static QStringList VisibleTabs(const QTabWidget *tabs)
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                texts << tabs->tabText(i);
        return texts;
    }
};

TEST_F(ConnectDialog, shows_the_connection_and_information_tabs_starting_on_the_first)
{
    TVlDBConnectDialog dialog(*m_module);
    EXPECT_EQ(dialog.windowTitle(), "Connect");
    // The two hints are masked together, so one set bit of either is enough to fail the check.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(VisibleTabs(dialog.Frame->GroupTop),
              (QStringList{"Connection", "Information on Current Connection", "Active Connection Properties",
                           "SysTab"}));
    EXPECT_EQ(dialog.Frame->GroupTop->currentIndex(), 0);
    // A QToolButton takes its enabled state and its click from its default action, so these two
    // identities make the dialog's own actions decide what the buttons do.
    EXPECT_EQ(dialog.Frame->ButtonConnect->defaultAction(), dialog.ActionDataSourceConnect);
    EXPECT_EQ(dialog.Frame->ButtonDisconnect->defaultAction(), dialog.ActionDataSourceDisconnect);
    EXPECT_EQ(dialog.Frame->ButtonConnect->actions().size(), 1); // no drop-down of the frame's command
    EXPECT_TRUE(dialog.ActionDataSourceConnect->isEnabled());
    EXPECT_FALSE(dialog.ActionDataSourceDisconnect->isEnabled());
}

TEST_F(ConnectDialog, a_connect_that_succeeds_closes_the_dialog)
{
    TVlDBConnectDialog dialog(*m_module);
    // show() returns at once, unlike exec(), so the click and the checks run straight on in the
    // test.
    dialog.show();
    dialog.Frame->ButtonConnect->click();
    EXPECT_TRUE(m_module->IsConnected());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ConnectDialog, a_connect_that_fails_stays_open_and_keeps_the_typed_settings)
{
    // SQLite can create a missing file but not a missing folder, so connecting to this path fails.
    const QString typed = home() + "/no/such/folder/x.sqlite";
    {
        // The block ends the dialog's life before the settings are read below.
        TVlDBConnectDialog dialog(*m_module);
        dialog.show();
        dialog.Frame->EditDatabaseFile->setEditText(typed);
        dialog.Frame->ButtonConnect->click();
        EXPECT_FALSE(m_module->IsConnected());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Frame->EditDatabaseFile->currentText(), typed);
        EXPECT_TRUE(dialog.ActionDataSourceConnect->isEnabled());
        EXPECT_EQ(SystemModule()->dxAlertWindowManager1->popupCount(), 1); // the module's alert
        dialog.Frame->EditDatabaseFile->setEditText(typed + "2");          // typed after the failure
    }
    // Expects the path ending in "x.sqlite2", so the text at the time of the failed connect is not
    // the last one stored.
    EXPECT_EQ(FDConnectionSettings()->DatabaseFile, typed + "2");
}

TEST_F(ConnectDialog, disconnect_reenables_connect_and_keeps_the_dialog_open)
{
    // Connected before the dialog exists, so the dialog has to pick up the state it finds and not
    // a change it sees.
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected());
    TVlDBConnectDialog dialog(*m_module);
    dialog.show();
    EXPECT_FALSE(dialog.ActionDataSourceConnect->isEnabled());
    EXPECT_TRUE(dialog.ActionDataSourceDisconnect->isEnabled());
    EXPECT_EQ(dialog.Frame->LabelDriverName->text(), "SQLite");

    dialog.Frame->ButtonDisconnect->click();
    EXPECT_FALSE(m_module->IsConnected());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ActionDataSourceConnect->isEnabled());
    EXPECT_TRUE(dialog.Frame->ButtonConnect->isEnabled());
    EXPECT_FALSE(dialog.Frame->ButtonDisconnect->isEnabled());
}

TEST_F(ConnectDialog, while_connected_a_line_names_the_source_and_says_why_the_fields_are_locked)
{
    {
        // A child widget counts as visible only when its window is shown, so without show() the
        // check on the label would pass for the wrong reason.
        TVlDBConnectDialog dialog(*m_module);
        dialog.show();
        EXPECT_FALSE(dialog.LabelConnectedSource->isVisible());
    }
    m_module->ActionDatabaseConnectExecute();
    ASSERT_TRUE(m_module->IsConnected());
    TVlDBConnectDialog dialog(*m_module);
    dialog.show();
    EXPECT_TRUE(dialog.LabelConnectedSource->isVisible());
    EXPECT_EQ(
        dialog.LabelConnectedSource->text(),
        "Connected to SQLite: data.sqlite. Disconnect unlocks the fields to connect to another data source.");
    EXPECT_FALSE(dialog.Frame->isAncestorOf(dialog.LabelConnectedSource));

    dialog.Frame->ButtonDisconnect->click();
    ASSERT_FALSE(m_module->IsConnected());
    EXPECT_FALSE(dialog.LabelConnectedSource->isVisible());
}

// The main window's Connect command, answered in its dialog.
using MainWindowConnect = MainWindowOnSqlite;

TEST_F(MainWindowConnect, connect_command_runs_the_dialog_and_then_follows_the_disconnect_command)
{
    TISql *window = m_window.get();
    ASSERT_FALSE(window->SQLDatabaseDisconnect->isEnabled());
    bool sawDialog = false;
    QTimer press;
    // trigger() below does not return while the modal dialog is open, so the click has to come
    // from a timer tick inside that loop. The cast gives null when no modal widget is active or
    // when it is of another type, and such a tick does nothing.
    QObject::connect(&press, &QTimer::timeout, &press, [&] {
        if (auto *dialog = qobject_cast<TVlDBConnectDialog *>(QApplication::activeModalWidget())) {
            sawDialog = true;
            dialog->Frame->ButtonConnect->click();
        }
    });
    press.start(20);
    window->SQLDatabaseConnect->trigger();
    // Stopped before the checks, so no later tick can press the button of another dialog.
    press.stop();

    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(window->Database().IsConnected());
    EXPECT_TRUE(window->SQLDatabaseDisconnect->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

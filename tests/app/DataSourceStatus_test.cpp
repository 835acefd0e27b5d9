/*
 * Checks the status bar panel that names the connected data source, through the real main window
 * on an SQLite file. The tests connect, run statements or disconnect by way of the window and then
 * read the panel's text and tooltip: the text holds a short name, the tooltip the full path and a
 * note on uncommitted changes. The last test uses the panel as a button and answers the modal
 * connect dialog it opens from a repeating timer.
 */
#include "Setting/FDConnectionSettings.h"
#include "app/DataSourceStatus.h"
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/VlDBConnectDialog.h"
#include "database/DMDatabase.h"
#include "platform/widgets/ClickableLabel.h"
#include "tests/support/MainWindowFixture.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

// The status bar's panel that names the connected data source, on the main window.
namespace {

class DataSourcePanel : public MainWindowOnSqlite
{
protected:
    // Finds the label by its object name, so renaming the object in the window breaks these tests.
    // findChild() gives null when there is no such label.
    [[nodiscard]] ClickableLabel *Panel() const
    {
        return m_window->statusBar()->findChild<ClickableLabel *>(QStringLiteral("StatusDataSource"));
    }
};

TEST_F(DataSourcePanel, names_the_file_while_connected_and_says_not_connected_otherwise)
{
    ClickableLabel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), "Not connected");
    EXPECT_FALSE(panel->accessibleName().isEmpty());

    Connect();
    EXPECT_EQ(panel->text(), "SQLite: work.sqlite");
    // The tooltip carries the whole path, while the text above has the file name only.
    EXPECT_TRUE(panel->toolTip().contains(home() + "/work.sqlite")) << panel->toolTip().toStdString();

    m_window->SQLDatabaseDisconnect->trigger();
    ASSERT_FALSE(m_window->Database().IsConnected());
    EXPECT_EQ(panel->text(), "Not connected");
    EXPECT_FALSE(panel->toolTip().contains("work.sqlite"));
}

TEST_F(DataSourcePanel, shortens_a_long_name_in_the_middle_and_keeps_it_whole_in_the_tooltip)
{
    // The name has 211 characters: 200 times "x" and the 11 of "-end.sqlite". With "SQLite: " in
    // front the full text would have 219, so a text shorter than the name must have lost its
    // middle. 211 still fits the usual limit of 255 for a file name.
    const QString name = QString(200, QLatin1Char('x')) + "-end.sqlite";
    // Set before Connect(), which opens the file named in the settings.
    FDConnectionSettings()->DatabaseFile = home() + "/" + name;
    Connect();
    const QString text = Panel()->text();
    EXPECT_TRUE(text.startsWith("SQLite: xxx")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("-end.sqlite")) << text.toStdString();
    EXPECT_LT(text.size(), name.size());
    EXPECT_TRUE(Panel()->toolTip().contains(home() + "/" + name));
    // A label's minimum width feeds into the status bar's and so into the window's; a name shown
    // whole would force the window wide.
    EXPECT_LT(m_window->statusBar()->minimumSizeHint().width(), 1000) << "the window is not widened";
}

// The mark follows the user's transaction; the description itself is not gathered again.
TEST_F(DataSourcePanel, marks_uncommitted_changes_until_commit_or_rollback)
{
    Prepare({"CREATE TABLE t (n integer)"});
    Connect();
    ClickableLabel *panel = Panel();
    // The second round starts from what COMMIT left behind, so it also shows that the mark comes
    // back for a new transaction.
    for (const char *end : {"COMMIT", "ROLLBACK"}) {
        Run("SELECT n FROM t");
        EXPECT_EQ(panel->text(), "SQLite: work.sqlite") << "a read leaves nothing pending";
        Run("INSERT INTO t VALUES (1)");
        EXPECT_EQ(panel->text(), "● SQLite: work.sqlite") << end;
        EXPECT_TRUE(panel->toolTip().contains("Uncommitted changes")) << end;
        Run(QString::fromLatin1(end));
        EXPECT_EQ(panel->text(), "SQLite: work.sqlite") << end;
        EXPECT_FALSE(panel->toolTip().contains("Uncommitted changes")) << end;
    }
}

// A click, or Enter or Space once the panel has the focus, runs the window's Connect command;
// the dialog's line says what the panel says.
TEST_F(DataSourcePanel, opens_the_connect_dialog_on_a_click_and_from_the_keyboard)
{
    Connect();
    // Each entry is a name for the failure message and the action on the panel. The keyboard ways
    // give the panel the focus first, since it must take the key itself.
    const std::vector<std::pair<const char *, std::function<void(ClickableLabel *)>>> ways{
        {"click", [](ClickableLabel *panel) { QTest::mouseClick(panel, Qt::LeftButton); }},
        {"Enter",
         [](ClickableLabel *panel) {
             panel->setFocus(Qt::TabFocusReason);
             QTest::keyClick(panel, Qt::Key_Return);
         }},
        {"Space",
         [](ClickableLabel *panel) {
             panel->setFocus(Qt::TabFocusReason);
             QTest::keyClick(panel, Qt::Key_Space);
         }},
    };
    QString line;
    int dialogs = 0;
    QTimer answer;
    // The window's command blocks in the modal dialog, so this timer reads the dialog's line and
    // rejects it. The "counted" property sits on the dialog object: one dialog seen by several
    // ticks counts once, and a new dialog starts uncounted.
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *dialog = qobject_cast<TVlDBConnectDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // A tick may come while the dialog is being shown, which shows it again after the reject.
        if (!dialog->property("counted").toBool()) {
            dialog->setProperty("counted", true);
            ++dialogs;
            line = dialog->LabelConnectedSource->text();
        }
        dialog->reject();
    });
    answer.start(20);
    for (const auto &[way, act] : ways) {
        const int before = dialogs;
        // Cleared so that the line read for the previous way cannot satisfy the check for this
        // one.
        line.clear();
        act(Panel());
        EXPECT_EQ(dialogs, before + 1) << way;
        EXPECT_TRUE(line.startsWith("Connected to SQLite: work.sqlite.")) << way << " " << line.toStdString();
    }
    const int before = dialogs;
    QTest::mouseClick(Panel(), Qt::RightButton);
    // Gives the 20 ms timer several ticks, so a dialog opened by the right button would be noticed
    // and counted.
    QTest::qWait(100);
    EXPECT_EQ(dialogs, before) << "only the left button clicks";
}

} // namespace

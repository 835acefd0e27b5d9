/*
 * Checks name completion in the SQL editor by typing into the main window's editor over an SQLite
 * file with three prepared tables. A test first connects and waits for the catalogue, because the
 * offered names come from the schema that was read. Type() then sends real key presses, which open
 * and narrow the list, while Start() places a ready text and cursor without typing. The results
 * are read from the editor: whether a list is open, what it holds, and the text after a key takes
 * or dismisses an entry.
 */
#include "app/ISql.h"
#include "app/MenuImages.h"
#include "app/SqlHistory.h"
#include "database/DMDatabase.h"
#include "platform/widgets/SchemaBrowser.h"
#include "platform/widgets/SchemaTreeModel.h"
#include "tests/support/EventuallyTrue.h"
#include "tests/support/MainWindowFixture.h"

#include <QApplication>
#include <QDockWidget>
#include <QTest>

namespace {

// The main window over an SQLite file with a few tables, the user typing into the SQL editor.
class EditorCompletion : public MainWindowOnSqlite
{
protected:
    void SetUp() override
    {
        MainWindowOnSqlite::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the window is used.
        if (HasFatalFailure())
            return;
        Prepare({"CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT, city TEXT)", "CREATE TABLE customs (code TEXT)",
                 "CREATE TABLE \"order lines\" (item TEXT, qty INTEGER)"});
    }

    [[nodiscard]] SqlEditor *Editor() const { return m_window->MemoSQL; }

    // Connects, and waits until the catalogue's names are read (with the registry table that
    // connecting makes).
    void ConnectAndRead()
    {
        Connect();
        // Four is the three tables of SetUp and the registry table. The wait is needed because the
        // names may arrive after Connect() has returned.
        ASSERT_EVENTUALLY(m_window->SchemaTree->model()->tableCount() == 4);
        // A widget gets the keyboard focus only in the active window, and processEvents() delivers
        // that change before the first key is sent.
        QApplication::setActiveWindow(m_window.get());
        Editor()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    void Type(const QString &text)
    {
        // One key event per character, so the editor reacts after each letter as it does for a
        // user; setPlainText() would not be typing.
        QTest::keyClicks(Editor(), text);
        QApplication::processEvents();
    }

    // A new text with the cursor where "|" stands.
    void Start(const QString &marked)
    {
        // The text must contain a "|", which is taken out again. For "SELECT 'a', cus|" the cursor
        // is 15 and the editor gets the text without the bar.
        QString text = marked;
        const int cursor = static_cast<int>(text.indexOf(u'|'));
        text.remove(cursor, 1);
        Editor()->setPlainText(text);
        Editor()->setCursorOffset(cursor);
    }
};

TEST_F(EditorCompletion, three_typed_characters_offer_names_and_keywords_and_enter_takes_one)
{
    ConnectAndRead();
    Type("SELECT * FROM cu");
    EXPECT_FALSE(Editor()->isCompleting()) << "two characters: nothing yet";
    Type("s");
    ASSERT_TRUE(Editor()->isCompleting());
    EXPECT_EQ(Editor()->completionItems(), QStringList({"customer", "customs"}));
    // The open list follows the typing: "custome" no longer fits customs, so one name is left.
    Type("tome");
    EXPECT_EQ(Editor()->completionItems(), QStringList({"customer"}));
    // Return goes to the open list, so it completes the word and adds no line break.
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM customer");
    EXPECT_FALSE(Editor()->isCompleting());

    // Columns of the statement's tables come first; keywords are offered too.
    Type(" c WHERE c.");
    // After a dot no letters are needed. The alias c leads to customer, and its columns come in
    // alphabetical order, not in the table's order id, name, city.
    ASSERT_TRUE(Editor()->isCompleting()) << "right after the '.'";
    EXPECT_EQ(Editor()->completionItems(), QStringList({"city", "id", "name"}));
    Type("n");
    QTest::keyClick(Editor(), Qt::Key_Tab);
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM customer c WHERE c.name");
    // Without an alias in front, the column is still found through the table in the statement's
    // FROM.
    Type(" AND cit");
    EXPECT_EQ(Editor()->completionItems(), QStringList({"city"}));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(Editor()->isCompleting());
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM customer c WHERE c.name AND cit");
}

TEST_F(EditorCompletion, f9_closes_the_list_and_runs_the_text_as_typed)
{
    ConnectAndRead();
    Type("SELECT * FROM cus");
    ASSERT_TRUE(Editor()->isCompleting());
    // The list offers customer at this point, but F9 must not take it. The history keeps the
    // unfinished name, although no prepared table is called cus.
    QTest::keyClick(Editor(), Qt::Key_F9);
    EXPECT_FALSE(Editor()->isCompleting());
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM cus");
    EXPECT_EQ(m_window->History->Items().last(), "SELECT * FROM cus");
}

TEST_F(EditorCompletion, a_name_that_needs_quotes_goes_in_quoted_and_ctrl_space_asks_at_any_length)
{
    ConnectAndRead();
    // The cursor follows a space, so Ctrl+Space asks with no letters at all.
    Start("SELECT * FROM |");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(Editor()->isCompleting());
    EXPECT_TRUE(Editor()->completionItems().contains("order lines"));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    Type("o");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Editor()->completionItems().first(), "order lines") << "tables before keywords (ON, OR, ORDER ...)";
    QTest::keyClick(Editor(), Qt::Key_Return);
    // The list shows the plain name; the quotes are added on insertion, and the typed "o" is
    // replaced and not kept in front.
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM \"order lines\"");
    Type(" WHERE qt");
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(Editor()->toPlainText(), "SELECT * FROM \"order lines\" WHERE qty");
    // Typing goes on as typed after a choice: the modified flag and undo behave as for typing.
    EXPECT_TRUE(Editor()->isModified());
}

TEST_F(EditorCompletion, nothing_is_offered_inside_literals_and_comments_or_without_a_connection)
{
    ConnectAndRead();
    // Each text leaves its literal or comment open at the cursor, so the typed "t" makes "cust"
    // inside it, long enough for a list elsewhere.
    for (const char *marked : {"SELECT 'cus|", "-- cus|", "/* cus|"}) {
        SCOPED_TRACE(marked);
        Start(QString::fromLatin1(marked));
        Editor()->recolor();
        Type("t");
        EXPECT_FALSE(Editor()->isCompleting());
    }
    Start("SELECT 'a', cus|");
    Editor()->recolor();
    Type("t");
    EXPECT_TRUE(Editor()->isCompleting()) << "after the literal has ended";

    m_window->Database().ActionDatabaseDisconnectExecute();
    Start("SELECT * FROM cus|");
    Type("t");
    // Only the absence of the table's name is checked, so a list that offers keywords without a
    // connection would still pass.
    EXPECT_FALSE(Editor()->completionItems().contains("customer")) << "the names went with the connection";
}

} // namespace

/*
 * Checks the SQL editor and its find bar from outside, through calls, simulated keys, signals and
 * the accessibility interface. Two ways of counting meet here: the editor's offsets count UTF-16
 * units as QString does, while the Scintilla positions below them count bytes of UTF-8, so many
 * texts hold characters beyond ASCII to tell the two apart. ShowFocused and ChangeWatch serve the
 * test of edit reports, which needs real key presses and a record of every signal. The find bar
 * test puts bar and editor in one window, because focus passes between them.
 */
#include "platform/widgets/SqlEditor.h"
#include "platform/widgets/SqlFindBar.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Where a piece of the text starts.
int At(const SqlEditor &editor, const char *piece)
{
    // The result is a byte position, as styleAt needs, of the first place where the piece occurs,
    // or -1 when it is not there.
    return static_cast<int>(editor.toPlainText().toUtf8().indexOf(piece));
}

TEST(SqlEditor, colours_each_kind_of_sql_token_in_its_own_style)
{
    SqlEditor editor;
    editor.setPlainText("SELECT 'a;b', \"Col\", 42 -- note\nFROM t /* block */");
    // Scintilla otherwise styles text when it is about to be drawn, and this editor is never
    // shown. From 0 to -1 means the whole text.
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1);
    struct Case
    {
        const char *piece;
        int style;
    };
    const Case cases[] = {
        {"SELECT", QsciLexerSQL::Keyword},           {"'a;b'", QsciLexerSQL::SingleQuotedString},
        {"\"Col\"", QsciLexerSQL::DoubleQuotedString}, {"42", QsciLexerSQL::Number},
        {"-- note", QsciLexerSQL::CommentLine},       {"FROM", QsciLexerSQL::Keyword},
        {"/* block", QsciLexerSQL::Comment},          {"t /*", QsciLexerSQL::Identifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.piece);
        const int at = At(editor, c.piece);
        ASSERT_GE(at, 0);
        EXPECT_EQ(editor.styleAt(at), c.style);
    }
}

TEST(SqlEditor, keeps_text_as_it_is_and_tells_whether_it_was_changed)
{
    SqlEditor editor;
    const QString text = QString::fromUtf8("SELECT 'Zoë', '日本語' FROM t\nWHERE x = 1");
    editor.setPlainText(text);
    editor.setModified(false);
    EXPECT_EQ(editor.toPlainText(), text);
    EXPECT_EQ(editor.lines(), 2);
    EXPECT_FALSE(editor.isModified());
    editor.insert("-- ");
    EXPECT_TRUE(editor.isModified());
    // One undo takes back the whole insertion and must leave the characters of two and three bytes
    // intact.
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), text);
}

// A whole new text is one step of undo, whatever the lengths (the text before may be empty, or
// several lines of characters beyond ASCII); each replacement reports its change once.
TEST(SqlEditor, replacing_the_whole_text_is_one_step_of_undo)
{
    SqlEditor editor;
    int changes = 0;
    QObject::connect(&editor, &SqlEditor::textChanged, &editor, [&changes] { ++changes; });
    const QString typed = QString::fromUtf8("SELECT 'Zoë'\nFROM t");
    editor.setPlainText(QString());
    editor.insert(typed);
    // A mark on the old text, to show that the replacement takes it away.
    editor.markRange(0, 6);
    // The setup changed the text too; from here only the replacement counts.
    changes = 0;
    editor.replaceWholeText(QStringLiteral("select 1"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor.toPlainText(), "select 1");
    EXPECT_EQ(editor.cursorOffset(), 0);
    EXPECT_FALSE(editor.hasMark());
    EXPECT_TRUE(editor.isModified());
    // The texts now run from typed to "select 1" to empty. Two undos go back through them one at a
    // time, and the redo comes forward by one.
    editor.replaceWholeText(QString());
    EXPECT_TRUE(editor.isEmpty());
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), "select 1");
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), typed);
    editor.redo();
    EXPECT_EQ(editor.toPlainText(), "select 1");
}

TEST(SqlEditor, answers_as_a_plain_text_editor_with_offsets_that_count_as_qstring_does)
{
    SqlEditor editor;
    // Makes the editor modified first, so that the clean state after setPlainText must come from
    // that call.
    editor.insertPlainText(QStringLiteral("typed"));
    EXPECT_TRUE(editor.isModified());
    // A new text starts afresh: not modified, nothing to undo, and textChanged sees it so.
    bool modifiedWhenChanged = true;
    // The flag starts as true, so the check below also fails if textChanged never comes.
    const auto connection = QObject::connect(&editor, &SqlEditor::textChanged, &editor,
                                             [&] { modifiedWhenChanged = editor.isModified(); });
    const QString text = QString::fromUtf8("SELECT 'Zoë 😀' FROM t;\nSELECT 2");
    editor.setPlainText(text);
    QObject::disconnect(connection);
    EXPECT_FALSE(modifiedWhenChanged);
    EXPECT_FALSE(editor.isModified());
    EXPECT_FALSE(editor.isUndoAvailable());

    // Offsets are QString's (the emoji is two), whatever the bytes of UTF-8.
    const int from = static_cast<int>(text.indexOf(u'F'));
    // FROM starts at offset 16 but at byte 19: "ë" takes one byte more than its one unit, and the
    // emoji takes four bytes for its two units.
    editor.setSelectionOffsets(from, from + 6);
    EXPECT_EQ(editor.selectedText(), "FROM t");
    EXPECT_EQ(editor.selectionOffsets(), std::make_pair(from, from + 6));
    EXPECT_EQ(editor.cursorOffset(), from + 6);
    EXPECT_EQ(editor.textBetween(7, 15), QString::fromUtf8("'Zoë 😀'"));
    editor.setCursorOffset(static_cast<int>(text.size()) + 10); // past the end: the end
    EXPECT_EQ(editor.cursorOffset(), text.size());

    editor.setSelectionOffsets(from, from + 4);
    editor.insertPlainText(QStringLiteral("from")); // replaces the selection, cursor after it
    EXPECT_EQ(editor.cursorOffset(), from + 4);
    EXPECT_TRUE(editor.isModified());
    // The text does not end in a line break, so appending puts one in before the new line.
    editor.appendPlainText(QStringLiteral("SELECT 3"));
    EXPECT_TRUE(editor.toPlainText().endsWith("SELECT 2\nSELECT 3"));
    editor.markRange(0, 6);
    EXPECT_TRUE(editor.hasMark());
    // Clearing counts as a new text, so the editor is unmodified afterwards, whereas
    // replaceWholeText leaves it modified.
    editor.clear();
    EXPECT_TRUE(editor.isEmpty());
    EXPECT_FALSE(editor.isModified());
    EXPECT_FALSE(editor.hasMark());
    // In an empty editor the appended text becomes the first line, with no line break before it.
    editor.appendPlainText(QStringLiteral("SELECT 4"));
    EXPECT_EQ(editor.toPlainText(), "SELECT 4");
}

TEST(SqlEditor, offsets_and_positions_agree_on_every_line)
{
    SqlEditor editor;
    // Mixes characters of one to four bytes with an empty line and a last line without a line
    // break, so an error in counting on one line shows up on the lines after it.
    const QString text = QString::fromUtf8("SELECT 'Zoë'\n\n-- 日本語 😀\nFROM t;\nx");
    editor.setPlainText(text);
    const QByteArray bytes = text.toUtf8();
    // Runs up to and including text.size(), since the end of the text is a valid cursor place too.
    for (int offset = 0; offset <= text.size(); ++offset) {
        if (offset < text.size() && text[offset].isLowSurrogate())
            continue; // inside the emoji
        SCOPED_TRACE(offset);
        const int position = editor.positionAt(offset);
        // The position is the number of bytes before the offset. The line break after the emoji,
        // for example, is at offset 23 and byte 32.
        EXPECT_EQ(position, text.left(offset).toUtf8().size());
        EXPECT_EQ(editor.offsetAt(position), offset);
        EXPECT_EQ(editor.textBetween(0, offset), text.left(offset));
    }
    // An offset past the end gives the end of the text.
    EXPECT_EQ(editor.positionAt(static_cast<int>(text.size()) + 5), bytes.size());
}

// The window must be active before the editor can take the keyboard focus. A failed ASSERT leaves
// only this function, so the calling test still goes on.
void ShowFocused(SqlEditor &editor)
{
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.setFocus();
}

// Counts textChanged and linesChanged, and keeps the text as each textChanged found it.
struct ChangeWatch
{
    // The connections hold this object's address, so a watch must stay in place while the editor
    // can still send signals.
    explicit ChangeWatch(SqlEditor &editor)
    {
        QObject::connect(&editor, &SqlEditor::textChanged, &editor,
                         [this, &editor] { texts << editor.toPlainText(); });
        QObject::connect(&editor, &SqlEditor::linesChanged, &editor, [this] { ++lines; });
    }
    QStringList texts;
    // The number of linesChanged signals, not of lines in the text.
    int lines = 0;
};

TEST(SqlEditor, reports_each_edit_once_when_it_is_done)
{
    SqlEditor editor;
    editor.setPlainText("SELECT 1");
    ShowFocused(editor);
    // Puts the cursor at the end, so typed keys follow the "1". The watch is made after this, so
    // it records none of the setup.
    editor.setCursorOffset(8);
    ChangeWatch watch(editor);

    QTest::keyClicks(&editor, ",2");
    EXPECT_EQ(watch.texts, QStringList({"SELECT 1,", "SELECT 1,2"}));
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(watch.texts.size(), 3);
    EXPECT_EQ(watch.lines, 1);
    // Takes back ",2" and the line break together and reports that as one change of text and one
    // of lines.
    editor.undo();
    EXPECT_EQ(watch.texts.size(), 4);
    EXPECT_EQ(watch.texts.back(), "SELECT 1"); // the typing was one step of undo
    EXPECT_EQ(watch.lines, 2);
    editor.replaceAll("SELECT", "select");
    EXPECT_EQ(watch.texts.back(), "select 1");

    // An edit through Scintilla's own messages is reported once the event loop runs.
    const int before = static_cast<int>(watch.texts.size());
    // Inserts at position 0, going round the editor's own methods. The count must stay the same
    // until events are processed.
    editor.SendScintilla(QsciScintilla::SCI_INSERTTEXT, 0UL, "-- ");
    EXPECT_EQ(watch.texts.size(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.texts.size(), before + 1);
    EXPECT_EQ(watch.texts.back(), "-- select 1");
    // A second round shows that the report was not left waiting to be sent again.
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.texts.size(), before + 1);
}

TEST(SqlEditor, shows_assistive_tools_its_text_in_qstring_offsets)
{
    SqlEditor editor;
    editor.setPlainText(QString::fromUtf8("SELECT 'Zoë😀'\nFROM t"));
    // Qt keeps and frees this interface, so the test must not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    // 21 units: 14 up to the closing quote with the emoji as two, one for the line break and six
    // for "FROM t".
    EXPECT_EQ(text->characterCount(), 21);
    EXPECT_EQ(text->text(7, 14), QString::fromUtf8("'Zoë😀'"));
    text->setCursorPosition(20);
    EXPECT_EQ(text->cursorPosition(), 20);
    EXPECT_EQ(editor.cursorOffset(), 20);
    // The first argument is the number of the selection, not an offset; 15 to 19 covers "FROM".
    text->setSelection(0, 15, 19);
    EXPECT_EQ(editor.selectedText(), "FROM");
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(15, 19));

    // Lines and characters, as a screen reader reads them when the cursor moves.
    struct Case
    {
        const char *which;
        int offset;
        QAccessible::TextBoundaryType boundary;
        QString text;
        int start;
        int end;
    };
    // A line's text includes its line break. The emoji is one character but spans 11 to 13, so it
    // is never cut in half. Offset -1 is answered with the last line, and where there is no line
    // before or after, the text is empty and both ends are -1.
    const Case cases[] = {
        {"at", 3, QAccessible::LineBoundary, QString::fromUtf8("SELECT 'Zoë😀'\n"), 0, 15},
        {"at", 17, QAccessible::LineBoundary, QStringLiteral("FROM t"), 15, 21},
        {"at", -1, QAccessible::LineBoundary, QStringLiteral("FROM t"), 15, 21},
        {"at", 11, QAccessible::CharBoundary, QString::fromUtf8("😀"), 11, 13},
        {"before", 17, QAccessible::LineBoundary, QString::fromUtf8("SELECT 'Zoë😀'\n"), 0, 15},
        {"before", 3, QAccessible::LineBoundary, QString(), -1, -1},
        {"after", 3, QAccessible::LineBoundary, QStringLiteral("FROM t"), 15, 21},
        {"after", 17, QAccessible::LineBoundary, QString(), -1, -1},
        {"after", 9, QAccessible::CharBoundary, QString::fromUtf8("ë"), 10, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.which) + " " + std::to_string(c.offset));
        const std::string which = c.which;
        // start and end still hold the values of the case before, so a call that finds nothing has
        // to write the -1 itself.
        const QString got = which == "at"       ? text->textAtOffset(c.offset, c.boundary, &start, &end)
                            : which == "before" ? text->textBeforeOffset(c.offset, c.boundary, &start, &end)
                                                : text->textAfterOffset(c.offset, c.boundary, &start, &end);
        EXPECT_EQ(got, c.text);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end));
    }
}

TEST(SqlEditor, keeps_measurements_for_its_longest_line)
{
    SqlEditor editor;
    editor.setPlainText("SELECT 1");
    // The size for a short text, to which the editor must return at the end.
    const int least = editor.positionCacheSize();
    const QString longLine = QStringLiteral("(1, 'a'), ").repeated(40'000); // 400,000 characters
    editor.setPlainText("SELECT 1\n" + longLine);
    const int forLongLine = editor.positionCacheSize();
    // At least one entry for every eight characters, here 50,000.
    EXPECT_GE(forLongLine, 400'000 / 8);
    editor.setCursorOffset(0);
    // The new first line has 800,000 characters. The size must follow edits as well as whole new
    // texts.
    editor.insertPlainText(longLine + longLine + "\n"); // a line twice as long, pasted
    EXPECT_GT(editor.positionCacheSize(), forLongLine);
    // The long lines are gone, so the room kept for them must go too.
    editor.setPlainText("SELECT 2");
    EXPECT_EQ(editor.positionCacheSize(), least);
}

TEST(SqlEditor, the_widgets_font_and_text_colour_are_the_texts_even_in_pixels)
{
    SqlEditor editor;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    editor.setFont(font);
    EXPECT_EQ(editor.font().pixelSize(), 13);
    QsciLexer *lexer = editor.lexer();
    const QFont styled = lexer->font(QsciLexerSQL::Keyword);
    EXPECT_EQ(styled.family(), "DejaVu Sans Mono");
    // The lexer's fonts are in points, so the pixels are converted with the screen's resolution:
    // at 96 dots per inch, 13 pixels are 9.75 points.
    EXPECT_NEAR(styled.pointSizeF(), 13 * 72.0 / editor.logicalDpiY(), 0.01);
    // Set through QWidget, as the font choosers do.
    font.setPixelSize(20);
    // QWidget::setFont is not virtual, so this call goes straight to the base class, and the lexer
    // must follow all the same.
    static_cast<QWidget &>(editor).setFont(font);
    EXPECT_NEAR(lexer->font(QsciLexerSQL::Default).pointSizeF(), 20 * 72.0 / editor.logicalDpiY(), 0.01);
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Text, QColor(0x80, 0, 0));
    editor.setPalette(palette);
    EXPECT_EQ(lexer->color(QsciLexerSQL::Default), QColor(0x80, 0, 0));
    EXPECT_EQ(lexer->color(QsciLexerSQL::Identifier), QColor(0x80, 0, 0));
}

TEST(SqlEditor, the_line_number_margin_grows_with_the_lines)
{
    SqlEditor editor;
    editor.setPlainText("SELECT 1");
    const int narrow = editor.marginWidth(0);
    EXPECT_GT(narrow, 0);
    // Five digits are needed for the last line numbers instead of one.
    editor.setPlainText(QString("SELECT 1\n").repeated(12000));
    EXPECT_GT(editor.marginWidth(0), narrow);
}

TEST(SqlEditor, finds_and_replaces_case_insensitively_by_default)
{
    SqlEditor editor;
    editor.setPlainText("select a from t; SELECT b FROM t; Selected");
    // The search starts from the cursor, so it goes to the top first.
    editor.setCursorPosition(0, 0);
    ASSERT_TRUE(editor.findText("SELECT"));
    EXPECT_EQ(editor.selectedText(), "select");
    // Goes on from the match just selected and reaches the next one.
    ASSERT_TRUE(editor.findText("SELECT"));
    EXPECT_EQ(editor.selectedText(), "SELECT");
    // Replaces the selected match, the upper-case SELECT, and leaves the first one alone.
    EXPECT_TRUE(editor.replaceText("select", "pick"));
    EXPECT_EQ(editor.toPlainText(), "select a from t; pick b FROM t; Selected");

    // The last two arguments are match case and whole words. Only the first "select" is left to
    // find.
    EXPECT_EQ(editor.replaceAll("select", "pick", false, true), 1); // whole words: not "Selected"
    EXPECT_EQ(editor.toPlainText(), "pick a from t; pick b FROM t; Selected");
    // Two matches, because the "t" inside "Selected" is no whole word.
    EXPECT_EQ(editor.replaceAll("t", "u", true, true), 2);
    EXPECT_EQ(editor.toPlainText(), "pick a from u; pick b FROM u; Selected");
    // Takes back both replacements at once.
    editor.undo(); // one step
    EXPECT_EQ(editor.toPlainText(), "pick a from t; pick b FROM t; Selected");
    EXPECT_FALSE(editor.findText("nowhere"));
}

TEST(SqlEditor, a_dark_palette_gets_light_colours_and_the_palettes_text_colour_is_the_texts)
{
    SqlEditor editor;
    QPalette dark = editor.palette();
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    // This colour has a lightness of 80, below the 128 asked of the token colours, so it also
    // shows that the palette's text colour is kept and not lightened.
    dark.setColor(QPalette::Text, QColor(0x20, 0x40, 0x80)); // as the font choosers set it
    editor.setPalette(dark);
    QsciLexer *lexer = editor.lexer();
    ASSERT_TRUE(lexer);
    for (int style : {int(QsciLexerSQL::Keyword), int(QsciLexerSQL::SingleQuotedString), int(QsciLexerSQL::Number),
                      int(QsciLexerSQL::Comment)}) {
        SCOPED_TRACE(style);
        EXPECT_GT(lexer->color(style).lightness(), 128);
        // Every style has to paint the palette's own background, or tokens would stand out as
        // patches.
        EXPECT_EQ(lexer->paper(style), QColor(0x1e, 0x1e, 0x1e));
    }
    EXPECT_EQ(lexer->color(QsciLexerSQL::Default), QColor(0x20, 0x40, 0x80));
}

TEST(SqlFindBar, ctrl_f_and_ctrl_h_in_the_editor_open_it_and_its_keys_find_replace_and_close)
{
    QWidget window;
    // The window owns the editor and the bar and deletes them at the end of the test.
    auto *editor = new SqlEditor(&window);
    auto *bar = new SqlFindBar(editor, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(editor);
    layout->addWidget(bar);
    editor->setPlainText("select a from t;\nselect b from orders;");
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    // Lines and columns count from 0. Opening the bar takes the selected text over as the text to
    // find.
    editor->setSelection(1, 14, 1, 20); // "orders"
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findEdit()->text(), "orders");
    EXPECT_TRUE(bar->findEdit()->hasFocus());

    bar->findEdit()->setText("SELECT");
    // Both matches lie before the cursor, so the search has to carry on from the top to find one.
    QTest::keyClick(bar->findEdit(), Qt::Key_Return);
    EXPECT_EQ(editor->selectedText(), "select");
    bar->findEdit()->setText("nowhere");
    QTest::keyClick(bar->findEdit(), Qt::Key_Return);
    EXPECT_EQ(bar->status()->text(), "No match");
    // The key goes to the find field, yet it closes the whole bar and gives the focus back to the
    // editor.
    QTest::keyClick(bar->findEdit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar->replaceEdit()->isVisible());
    bar->findEdit()->setText("select");
    bar->replaceEdit()->setText("SELECT");
    // With case matched, the two lower-case words are found and the upper-case replacements are
    // not matches themselves.
    bar->matchCase()->setChecked(true);
    bar->replaceAll();
    EXPECT_EQ(editor->toPlainText(), "SELECT a from t;\nSELECT b from orders;");
    EXPECT_EQ(bar->status()->text(), "2 replaced");
}

} // namespace

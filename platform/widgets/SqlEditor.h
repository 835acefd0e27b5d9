#pragma once

#include "platform/data/CatalogueRequest.h"
#include "platform/data/SqlCompletion.h"
#include "platform/widgets/QsciIncludes.h"

#include <QString>

#include <utility>
#include <vector>

// A code editor for SQL on QScintilla: its SQL lexer colours keywords, strings, quoted identifiers,
// numbers and comments, with colours chosen for the palette in use (light or dark, so that every
// skin stays readable); plain text keeps the font and colour it is given. Line numbers in a margin
// that grows with the text, matching brackets marked, the caret's line marked, both scroll bars,
// UTF-8 text, undo and redo.
//
// It answers as a plain-text editor does where its owners need it: the plain text, a modified flag,
// clear, insert and append, and the widget's font and palette text colour, which become the font
// and colour of plain text.
//
// Nothing it does per key grows with the length of the text before the cursor: textChanged and
// linesChanged come once after each edit (a key, a drop, an undo, one call here), as a plain-text
// editor sends them, not from inside the edit; QScintilla would count the characters from the
// start of the text on every change to tell assistive tools where it was.
class SqlEditor final : public QsciScintilla
{
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    // The text as typed, lines ended by "\n".
    [[nodiscard]] QString toPlainText() const { return text(); }
    // Replaces the whole text as a new start: no undo back past it, not modified (as a plain-text
    // editor does). textChanged follows with the flag already clear.
    void setPlainText(const QString &text);
    // Empties the text as setPlainText does.
    void clear() override;
    // Replaces the whole text as one step of undo: undo brings the text before back. Modified
    // afterwards, as an edit is; the caret goes to the start.
    void replaceWholeText(const QString &text);
    // Replaces the selection, or inserts at the cursor, as typing would (undoable, modified), and
    // leaves the cursor after the text.
    void insertPlainText(const QString &text);
    // Adds the text as a line of its own at the end.
    void appendPlainText(const QString &text);
    [[nodiscard]] bool isEmpty() const { return length() == 0; }

    // Positions as offsets into toPlainText() (UTF-16 units, as QString counts them).
    [[nodiscard]] int cursorOffset() const;
    // A byte position of the editor's as an offset, and back (past the end: the end); both go
    // through the line index, so they cost the length of one line, not of the text before.
    [[nodiscard]] int offsetAt(int position) const;
    [[nodiscard]] int positionAt(int offset) const;
    // The selection's start and end; both the cursor's offset when nothing is selected.
    [[nodiscard]] std::pair<int, int> selectionOffsets() const;
    // Whether text is selected, asked of the editor itself: QScintilla's hasSelectedText() keeps
    // the answer of its last selection notice, which typing over a selection does not always send
    // (seen on X11), so it can still say true when the selection is gone.
    [[nodiscard]] bool hasSelection() const;
    // Selects from anchor to cursor (the cursor alone when they are the same) and shows it.
    void setSelectionOffsets(int anchor, int cursor);
    void setCursorOffset(int offset) { setSelectionOffsets(offset, offset); }
    // The text between two offsets.
    [[nodiscard]] QString textBetween(int start, int end) const;

    // A mark behind a range of the text (the statement being run), independent of the selection;
    // one at a time.
    void markRange(int start, int end);
    void clearMark();
    [[nodiscard]] bool hasMark() const { return m_marked; }

    // The widget's font, which is the text's. (QScintilla's own setFont, hidden here, does nothing
    // under a lexer; QWidget::setFont on this editor comes to the same as this.)
    void setFont(const QFont &font);
    // The font and colour of plain text (and the font of every other style).
    void setTextFont(const QFont &font);
    void setTextColour(const QColor &colour);
    // Takes the colours for the palette's lightness; called when the palette changes.
    void applyPalette(const QPalette &palette);

    // Selects the next occurrence after the selection (or the previous one before it), wrapping
    // at the ends; false when there is none.
    bool findText(const QString &text, bool forward = true, bool caseSensitive = false, bool wholeWords = false);
    // Replaces the selection when it is an occurrence, then finds the next one.
    bool replaceText(const QString &text, const QString &replacement, bool caseSensitive = false,
                     bool wholeWords = false);
    // Replaces every occurrence as one step of undo; returns how many.
    int replaceAll(const QString &text, const QString &replacement, bool caseSensitive = false,
                   bool wholeWords = false);

    // Completion: a list of names and keywords for the word at the cursor, from three typed
    // characters of a name, right after a "." and on Ctrl+Space, never inside a literal or a
    // comment. The names come from the completion given (not owned, null for none); it looks at the
    // statement around the cursor only, so the length of the text does not slow typing. A chosen
    // name goes in quoted as the style needs; a keyword as listed.
    void setCompletion(const SqlCompletion *completion) { m_completion = completion; }
    void setIdentifierStyle(const IdentifierStyle &style) { m_style = style; }
    // Shows the list for the word at the cursor, or hides it when nothing fits; asked is Ctrl+Space
    // (no least number of characters).
    void complete(bool asked);
    // Hides the list, if it shows, choosing nothing.
    void closeCompletion();
    [[nodiscard]] bool isCompleting() const;
    // What the list shows, in its order.
    [[nodiscard]] QStringList completionItems() const;

    // The lexer's style at a position (for tests and tools): one of QsciLexerSQL's styles.
    [[nodiscard]] int styleAt(int position) const;
    // How many text measurements the editor keeps (grows with the longest line; for the bench).
    [[nodiscard]] int positionCacheSize() const { return m_positionCache; }

    // QScintilla's editing calls, each reporting its change when done.
    void append(const QString &text) override;
    void cut() override;
    void insert(const QString &text) override;
    void insertAt(const QString &text, int line, int index) override;
    void paste() override;
    void redo() override;
    void removeSelectedText() override;
    void replace(const QString &replaceStr) override;
    void replaceSelectedText(const QString &text) override;
    void setText(const QString &text) override;
    void undo() override;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Scintilla tells of an edit before it happens; the change is reported after it.
    void aboutToChange(int position, int type, const char *text, int length);
    void queueReport();
    void reportChange();
    // Scintilla measures a changed line again in full, through a cache of the pieces it measured;
    // a cache smaller than the pieces of the longest line makes each key cost seconds there.
    void fitPositionCache(qsizetype longestLine);
    void fitLineNumberMargin();
    void characterAdded(int character);
    void completionChosen(const char *text, int position);

    QsciLexerSQL *m_lexer = nullptr;
    QFont m_font;
    QColor m_textColour;
    int m_digits = 0;
    bool m_marked = false;
    const SqlCompletion *m_completion = nullptr;
    IdentifierStyle m_style;
    std::vector<SqlCompletion::Candidate> m_shown; // the list's items while it shows
    // An edit told of and not reported yet: the lines before it and the largest insertion.
    bool m_changing = false;
    bool m_reportQueued = false;
    int m_linesBefore = 0;
    int m_largestInsert = 0;
    int m_positionCache = 0;
    // What assistive tools hear of the edits, when they listen.
    struct Edit
    {
        int offset;
        QString removed;
        QString inserted;
    };
    std::vector<Edit> m_edits;
};

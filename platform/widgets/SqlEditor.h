#pragma once

#include "platform/widgets/QsciIncludes.h"

#include <QString>

// A code editor for SQL on QScintilla: its SQL lexer colours keywords, strings, quoted identifiers,
// numbers and comments, with colours chosen for the palette in use (light or dark, so that every
// skin stays readable); plain text keeps the font and colour it is given. Line numbers in a margin
// that grows with the text, matching brackets marked, the caret's line marked, both scroll bars,
// UTF-8 text, undo and redo.
class SqlEditor final : public QsciScintilla
{
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    [[nodiscard]] QString toPlainText() const { return text(); }
    void setPlainText(const QString &text);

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

    // The lexer's style at a position (for tests and tools): one of QsciLexerSQL's styles.
    [[nodiscard]] int styleAt(int position) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitLineNumberMargin();

    QsciLexerSQL *m_lexer = nullptr;
    QFont m_font;
    QColor m_textColour;
    int m_digits = 0;
};

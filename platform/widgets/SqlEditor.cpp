#include "platform/widgets/SqlEditor.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace {

// Colours of the lexer's styles, for a light and for a dark paper.
struct StyleColours
{
    int style;
    QColor light;
    QColor dark;
};

const StyleColours kStyles[] = {
    {QsciLexerSQL::Keyword, QColor(0x00, 0x33, 0xb3), QColor(0x7a, 0xa6, 0xff)},
    {QsciLexerSQL::PlusKeyword, QColor(0x00, 0x33, 0xb3), QColor(0x7a, 0xa6, 0xff)},
    {QsciLexerSQL::SingleQuotedString, QColor(0x06, 0x7d, 0x17), QColor(0x8f, 0xd6, 0x7a)},
    // In SQL "..." names an identifier; MySQL's `...` too.
    {QsciLexerSQL::DoubleQuotedString, QColor(0x87, 0x10, 0x94), QColor(0xe0, 0x9c, 0xf0)},
    {QsciLexerSQL::QuotedIdentifier, QColor(0x87, 0x10, 0x94), QColor(0xe0, 0x9c, 0xf0)},
    {QsciLexerSQL::Number, QColor(0x17, 0x50, 0xeb), QColor(0xf2, 0xb3, 0x66)},
    {QsciLexerSQL::Comment, QColor(0x6a, 0x73, 0x7d), QColor(0x9a, 0xa4, 0xaf)},
    {QsciLexerSQL::CommentLine, QColor(0x6a, 0x73, 0x7d), QColor(0x9a, 0xa4, 0xaf)},
    {QsciLexerSQL::CommentDoc, QColor(0x6a, 0x73, 0x7d), QColor(0x9a, 0xa4, 0xaf)},
    {QsciLexerSQL::CommentLineHash, QColor(0x6a, 0x73, 0x7d), QColor(0x9a, 0xa4, 0xaf)},
};

// The indicator that marks a range (the statement being run).
constexpr unsigned long kMarkIndicator = 8;

bool IsDark(const QPalette &palette)
{
    return palette.color(QPalette::Base).lightness() < 128;
}

} // namespace

SqlEditor::SqlEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_lexer(new QsciLexerSQL(this))
{
    setUtf8(true);
    setEolMode(EolUnix);
    m_lexer->setFoldComments(false);
    setLexer(m_lexer);
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(1, 0);
    setBraceMatching(StrictBraceMatch);
    setCaretLineVisible(true);
    setAutoIndent(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setWrapMode(WrapNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The horizontal scroll bar follows the longest line seen, not a fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    // Only what is shown is styled at once; the rest in idle time, so a long text opens and
    // scrolls without waiting for the lexer to go through all of it.
    SendScintilla(SCI_SETIDLESTYLING, long(SC_IDLESTYLING_AFTERVISIBLE));
    // Offsets into the text as QString counts them, without walking the text from its start.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    SendScintilla(SCI_INDICSETSTYLE, kMarkIndicator, long(INDIC_STRAIGHTBOX));
    SendScintilla(SCI_INDICSETUNDER, kMarkIndicator, 1L);
    SendScintilla(SCI_INDICSETALPHA, kMarkIndicator, 70L);
    m_font = font();
    m_textColour = palette().color(QPalette::Text);
    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::fitLineNumberMargin);
    applyPalette(palette());
    fitLineNumberMargin();
}

void SqlEditor::setPlainText(const QString &text)
{
    clearMark();
    // Without undo collection the document stays at its save point while the text changes, so
    // whoever follows textChanged sees it unmodified.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setText(text);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void SqlEditor::clear()
{
    setPlainText(QString());
}

void SqlEditor::insertPlainText(const QString &text)
{
    replaceSelectedText(text);
}

void SqlEditor::appendPlainText(const QString &text)
{
    append(isEmpty() ? text : QStringLiteral("\n") + text);
}

int SqlEditor::offsetOf(int position) const
{
    return static_cast<int>(SendScintilla(SCI_COUNTCODEUNITS, 0UL, static_cast<long>(position)));
}

int SqlEditor::positionOf(int offset) const
{
    const long position = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, 0UL, static_cast<long>(offset));
    // Past the end Scintilla answers 0; the end is what a caller means.
    return offset > 0 && position == 0 ? length() : static_cast<int>(position);
}

int SqlEditor::cursorOffset() const
{
    return offsetOf(static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)));
}

std::pair<int, int> SqlEditor::selectionOffsets() const
{
    return {offsetOf(static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART))),
            offsetOf(static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)))};
}

void SqlEditor::setSelectionOffsets(int anchor, int cursor)
{
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(positionOf(anchor)), static_cast<long>(positionOf(cursor)));
}

QString SqlEditor::textBetween(int start, int end) const
{
    return text(positionOf(start), positionOf(end));
}

void SqlEditor::markRange(int start, int end)
{
    clearMark();
    const int from = positionOf(start);
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(kMarkIndicator));
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), static_cast<long>(positionOf(end) - from));
    m_marked = true;
}

void SqlEditor::clearMark()
{
    if (!m_marked)
        return;
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(kMarkIndicator));
    SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, static_cast<long>(length()));
    m_marked = false;
}

void SqlEditor::setFont(const QFont &font)
{
    QWidget::setFont(font); // changeEvent takes it for the text
}

void SqlEditor::setTextFont(const QFont &font)
{
    m_font = font;
    m_lexer->setFont(font); // every style
    m_lexer->setDefaultFont(font);
    setMarginsFont(font);
    m_digits = 0;
    fitLineNumberMargin();
}

void SqlEditor::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    for (int style : {int(QsciLexerSQL::Default), int(QsciLexerSQL::Identifier), int(QsciLexerSQL::Operator)})
        m_lexer->setColor(colour, style);
}

void SqlEditor::applyPalette(const QPalette &palette)
{
    const bool dark = IsDark(palette);
    const QColor paper = palette.color(QPalette::Base);
    m_lexer->setDefaultPaper(paper);
    m_lexer->setPaper(paper); // every style
    for (const StyleColours &style : kStyles)
        m_lexer->setColor(dark ? style.dark : style.light, style.style);
    setTextColour(m_textColour);
    setCaretForegroundColor(palette.color(QPalette::Text));
    setCaretLineBackgroundColor(dark ? paper.lighter(135) : QColor(0xf2, 0xf6, 0xfc));
    setMarginsBackgroundColor(palette.color(QPalette::Window));
    setMarginsForegroundColor(palette.color(QPalette::PlaceholderText));
    setSelectionBackgroundColor(palette.color(QPalette::Highlight));
    setSelectionForegroundColor(palette.color(QPalette::HighlightedText));
    SendScintilla(SCI_INDICSETFORE, kMarkIndicator, palette.color(QPalette::Highlight));
    setMatchedBraceBackgroundColor(dark ? QColor(0x3a, 0x5f, 0x3a) : QColor(0xc8, 0xf0, 0xc8));
    setUnmatchedBraceForegroundColor(dark ? QColor(0xff, 0x80, 0x80) : QColor(0xc0, 0x00, 0x00));
}

void SqlEditor::changeEvent(QEvent *event)
{
    QsciScintilla::changeEvent(event);
    // The widget's font and palette text colour are the plain text's, as for any text editor.
    if (event->type() == QEvent::FontChange && font() != m_font)
        setTextFont(font());
    if (event->type() == QEvent::PaletteChange) {
        m_textColour = palette().color(QPalette::Text);
        applyPalette(palette());
    }
}

void SqlEditor::fitLineNumberMargin()
{
    int digits = 1;
    for (int count = std::max(lines(), 1); count >= 10; count /= 10)
        ++digits;
    digits = std::max(digits, 3);
    if (digits == m_digits)
        return;
    m_digits = digits;
    setMarginWidth(0, QFontMetrics(m_font).horizontalAdvance(QString(digits + 1, QLatin1Char('9'))));
}

bool SqlEditor::findText(const QString &text, bool forward, bool caseSensitive, bool wholeWords)
{
    if (text.isEmpty())
        return false;
    int line = 0;
    int index = 0;
    if (hasSelectedText()) {
        int lineTo = 0;
        int indexTo = 0;
        getSelection(&line, &index, &lineTo, &indexTo);
        if (forward) {
            line = lineTo;
            index = indexTo;
        }
    } else {
        getCursorPosition(&line, &index);
    }
    return findFirst(text, false, caseSensitive, wholeWords, true, forward, line, index, true);
}

bool SqlEditor::replaceText(const QString &text, const QString &replacement, bool caseSensitive, bool wholeWords)
{
    const QString selected = selectedText();
    if (!selected.isEmpty() && selected.compare(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
        replaceSelectedText(replacement);
    return findText(text, true, caseSensitive, wholeWords);
}

int SqlEditor::replaceAll(const QString &text, const QString &replacement, bool caseSensitive, bool wholeWords)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    beginUndoAction();
    // From the start, never wrapping: each replacement moves on past itself.
    bool found = findFirst(text, false, caseSensitive, wholeWords, false, true, 0, 0, false);
    while (found) {
        replace(replacement);
        ++count;
        found = findNext();
    }
    endUndoAction();
    return count;
}

int SqlEditor::styleAt(int position) const
{
    return static_cast<int>(
        const_cast<SqlEditor *>(this)->SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

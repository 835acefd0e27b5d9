#include "platform/widgets/SqlEditor.h"

#include "platform/data/SqlIdentifier.h"
#include "platform/data/SqlStatementSplitter.h"
#include "platform/widgets/SqlEditorAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>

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

// How far around the cursor completion looks for the statement, in bytes each way.
constexpr int kCompletionWindow = 16 * 1024;

// Scintilla's own number of text measurements kept, and the most this editor keeps: one for
// every few characters of the longest line (a 5 MB line needs about a million, some 40 MB).
constexpr int kPositionCacheLeast = 1024;
constexpr int kPositionCacheMost = 2'000'000;
constexpr int kCharactersPerMeasurement = 4;

// An insertion this long may have made the longest line longer.
constexpr int kLongInsertion = 64 * 1024;

qsizetype LongestLine(const QString &text)
{
    qsizetype longest = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

bool IsNameCharacter(int character)
{
    const QChar c = character >= 0 && character <= 0xffff ? QChar(character) : QChar();
    return character > 0xffff || c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool IsLiteralOrComment(int style)
{
    switch (style) {
    case QsciLexerSQL::SingleQuotedString:
    case QsciLexerSQL::Comment:
    case QsciLexerSQL::CommentLine:
    case QsciLexerSQL::CommentDoc:
    case QsciLexerSQL::CommentLineHash:
    case QsciLexerSQL::CommentDocKeyword:
    case QsciLexerSQL::CommentDocKeywordError:
        return true;
    default:
        return false;
    }
}

bool IsDark(const QPalette &palette)
{
    return palette.color(QPalette::Base).lightness() < 128;
}

} // namespace

SqlEditor::SqlEditor(QWidget *parent)
    : QsciScintilla(parent)
{
    // Made here, not among the members' initialisers: adding a child sends this editor an event,
    // and its handler looks at members initialised after the lexer's.
    m_lexer = new QsciLexerSQL(this);
    SqlEditorAccessible::Install();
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
    // The lexer styles the text as far as it is shown, no further (styling the rest in idle time
    // would go through the rest of a long text again after each key).
    SendScintilla(SCI_SETIDLESTYLING, long(SC_IDLESTYLING_NONE));
    // Offsets into the text as QString counts them, without walking the text from its start.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
    // Edits are told before they happen only, and reported when done (see reportChange).
    SendScintilla(SCI_SETMODEVENTMASK, long(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int, int, int, int, int, int) {
                aboutToChange(position, type, text, length);
            });
    fitPositionCache(0);
    SendScintilla(SCI_INDICSETSTYLE, kMarkIndicator, long(INDIC_STRAIGHTBOX));
    SendScintilla(SCI_INDICSETUNDER, kMarkIndicator, 1L);
    SendScintilla(SCI_INDICSETALPHA, kMarkIndicator, 70L);
    // The completion list: items one a line (names may hold blanks), in the order given, chosen
    // ignoring case.
    SendScintilla(SCI_AUTOCSETSEPARATOR, static_cast<long>('\n'));
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, 0x1eL);
    SendScintilla(SCI_AUTOCSETORDER, static_cast<long>(SC_ORDER_CUSTOM));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    SendScintilla(SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR, static_cast<long>(SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 10L);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &SqlEditor::characterAdded);
    connect(this, qOverload<const char *, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            &SqlEditor::completionChosen);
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
    QsciScintilla::setText(text);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_largestInsert = 0;
    fitPositionCache(LongestLine(text));
    reportChange();
}

void SqlEditor::clear()
{
    setPlainText(QString());
}

void SqlEditor::replaceWholeText(const QString &text)
{
    clearMark();
    const QByteArray bytes = text.toUtf8();
    // One replacement, which Scintilla keeps as one step of undo.
    SendScintilla(SCI_SETTARGETRANGE, 0L, static_cast<long>(length()));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(SCI_GOTOPOS, 0L);
    m_largestInsert = 0;
    fitPositionCache(LongestLine(text));
    reportChange();
}

void SqlEditor::insertPlainText(const QString &text)
{
    replaceSelectedText(text);
}

void SqlEditor::appendPlainText(const QString &text)
{
    append(isEmpty() ? text : QStringLiteral("\n") + text);
}

void SqlEditor::append(const QString &text)
{
    QsciScintilla::append(text);
    reportChange();
}

void SqlEditor::cut()
{
    QsciScintilla::cut();
    reportChange();
}

void SqlEditor::insert(const QString &text)
{
    QsciScintilla::insert(text);
    reportChange();
}

void SqlEditor::insertAt(const QString &text, int line, int index)
{
    QsciScintilla::insertAt(text, line, index);
    reportChange();
}

void SqlEditor::paste()
{
    QsciScintilla::paste();
    reportChange();
}

void SqlEditor::redo()
{
    QsciScintilla::redo();
    reportChange();
}

void SqlEditor::removeSelectedText()
{
    QsciScintilla::removeSelectedText();
    reportChange();
}

void SqlEditor::replace(const QString &replaceStr)
{
    QsciScintilla::replace(replaceStr);
    reportChange();
}

void SqlEditor::replaceSelectedText(const QString &text)
{
    QsciScintilla::replaceSelectedText(text);
    reportChange();
}

void SqlEditor::setText(const QString &text)
{
    QsciScintilla::setText(text);
    m_largestInsert = 0;
    fitPositionCache(LongestLine(text));
    reportChange();
}

void SqlEditor::undo()
{
    QsciScintilla::undo();
    reportChange();
}

bool SqlEditor::event(QEvent *event)
{
    const bool handled = QsciScintilla::event(event);
    reportChange(); // a key, an input method's text
    return handled;
}

bool SqlEditor::viewportEvent(QEvent *event)
{
    const bool handled = QsciScintilla::viewportEvent(event);
    reportChange(); // a drop, a middle-button paste, the context menu's commands
    return handled;
}

void SqlEditor::aboutToChange(int position, int type, const char *text, int length)
{
    if ((type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) == 0)
        return;
    if (!m_changing) {
        m_changing = true;
        m_linesBefore = lines();
    }
    if (type & SC_MOD_BEFOREINSERT)
        m_largestInsert = std::max(m_largestInsert, length);
    if (QAccessible::isActive()) { // what assistive tools will hear
        const int offset = offsetAt(position);
        if (type & SC_MOD_BEFOREINSERT)
            m_edits.push_back({offset, {}, QString::fromUtf8(text, length)});
        else
            m_edits.push_back({offset, QsciScintilla::text(position, position + length), {}});
    }
    queueReport();
}

void SqlEditor::queueReport()
{
    // An edit made by a call that does not report it is reported once control is back in the
    // event loop.
    if (!m_reportQueued) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_reportQueued = false;
                reportChange();
            },
            Qt::QueuedConnection);
    }
}

void SqlEditor::reportChange()
{
    if (!m_changing)
        return;
    m_changing = false;
    if (m_largestInsert >= kLongInsertion) {
        qsizetype longest = 0;
        for (int line = 0, count = lines(); line < count; ++line)
            longest =
                std::max<qsizetype>(longest, SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line)));
        if (longest > m_positionCache * kCharactersPerMeasurement)
            fitPositionCache(longest);
    }
    m_largestInsert = 0;
    const std::vector<Edit> edits = std::exchange(m_edits, {});
    for (const Edit &edit : edits) {
        if (edit.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent removed(this, edit.offset, edit.removed);
            QAccessible::updateAccessibility(&removed);
        } else {
            QAccessibleTextInsertEvent inserted(this, edit.offset, edit.inserted);
            QAccessible::updateAccessibility(&inserted);
        }
    }
    const bool linesChanged = lines() != m_linesBefore;
    Q_EMIT textChanged();
    if (linesChanged)
        Q_EMIT QsciScintilla::linesChanged();
}

void SqlEditor::fitPositionCache(qsizetype longestLine)
{
    const int size = static_cast<int>(std::clamp<qsizetype>(longestLine / kCharactersPerMeasurement,
                                                            kPositionCacheLeast, kPositionCacheMost));
    if (size == m_positionCache)
        return;
    m_positionCache = size;
    SendScintilla(SCI_SETPOSITIONCACHE, static_cast<unsigned long>(size));
}

int SqlEditor::offsetAt(int position) const
{
    const auto line =
        static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    return static_cast<int>(
        SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16)) +
        SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart),
                      static_cast<long>(position)));
}

int SqlEditor::positionAt(int offset) const
{
    if (offset <= 0)
        return 0;
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                                    long(SC_LINECHARACTERINDEX_UTF16));
    const long lineOffset = SendScintilla(SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                          long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long within = offset - lineOffset;
    const long position =
        SendScintilla(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), within);
    // Past the end Scintilla answers 0; the end is what a caller means.
    return position == 0 && within > 0 ? length() : static_cast<int>(position);
}

int SqlEditor::cursorOffset() const
{
    return offsetAt(static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)));
}

std::pair<int, int> SqlEditor::selectionOffsets() const
{
    return {offsetAt(static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART))),
            offsetAt(static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)))};
}

bool SqlEditor::hasSelection() const
{
    return SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
}

void SqlEditor::setSelectionOffsets(int anchor, int cursor)
{
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(positionAt(anchor)),
                  static_cast<long>(positionAt(cursor)));
}

QString SqlEditor::textBetween(int start, int end) const
{
    return text(positionAt(start), positionAt(end));
}

void SqlEditor::markRange(int start, int end)
{
    clearMark();
    const int from = positionAt(start);
    SendScintilla(SCI_SETINDICATORCURRENT, static_cast<long>(kMarkIndicator));
    SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from),
                  static_cast<long>(positionAt(end) - from));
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

void SqlEditor::setTextFont(const QFont &given)
{
    m_font = given;
    // Scintilla sizes its styles in points: a font sized in pixels goes in at its size in points.
    QFont font = given;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / logicalDpiY());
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
    if (hasSelection()) {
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

void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        complete(true);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void SqlEditor::characterAdded(int character)
{
    if (character == '.' || IsNameCharacter(character))
        complete(false);
}

void SqlEditor::closeCompletion()
{
    m_shown.clear();
    if (isCompleting())
        SendScintilla(SCI_AUTOCCANCEL);
}

void SqlEditor::complete(bool asked)
{
    const auto hide = [this] { closeCompletion(); };
    if (!m_completion || isReadOnly()) {
        hide();
        return;
    }
    const int caret = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    // The lexer has not styled a character just typed yet, but what comes before it is styled:
    // a name character continues the literal or comment it follows.
    const int typed =
        asked ? caret : static_cast<int>(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(caret)));
    if (typed > 0 && IsLiteralOrComment(styleAt(typed - 1))) {
        hide();
        return;
    }
    // The statement around the cursor, from a stretch of text that starts and ends on whole
    // characters.
    int from = std::max(caret - kCompletionWindow, 0);
    if (from > 0)
        from = static_cast<int>(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(from + 1)));
    int to = std::min(caret + kCompletionWindow, length());
    if (to < length())
        to = static_cast<int>(SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(to + 1)));
    const QString before = text(from, caret);
    const QString stretch = before + text(caret, to);
    const qsizetype at = before.size();
    const auto statement = SqlStatementSplitter::StatementAt(stretch, at);
    const qsizetype start = statement ? std::min(statement->start, at) : at;
    const qsizetype end = statement ? std::max(statement->end, at) : at;
    m_shown = m_completion->candidateList(QStringView(stretch).mid(start, end - start), at - start, asked ? 0 : 3);
    if (m_shown.empty()) {
        hide();
        return;
    }
    const SqlCompletion::Word word = SqlCompletion::WordAt(stretch, at);
    // QScintilla places its list on the screen under the word and fails without a screen there
    // (a window partly off the screens): no list then.
    const long wordStart = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(from),
                                         static_cast<long>(word.start));
    const QPoint top(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, wordStart)),
                     static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, wordStart)));
    const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    for (const QPoint &corner : {top, top + QPoint(0, 2 * lineHeight)}) {
        if (!QGuiApplication::screenAt(viewport()->mapToGlobal(corner))) {
            hide();
            return;
        }
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(m_shown.size()));
    for (const SqlCompletion::Candidate &candidate : m_shown)
        items << candidate.text;
    const QByteArray list = items.join(QLatin1Char('\n')).toUtf8();
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(word.prefix.toUtf8().size()), list.constData());
}

bool SqlEditor::isCompleting() const
{
    return SendScintilla(SCI_AUTOCACTIVE) != 0;
}

QStringList SqlEditor::completionItems() const
{
    QStringList items;
    if (isCompleting())
        for (const SqlCompletion::Candidate &candidate : m_shown)
            items << candidate.text;
    return items;
}

void SqlEditor::completionChosen(const char *text, int position)
{
    const QString chosen = QString::fromUtf8(text);
    const auto found = std::find_if(m_shown.cbegin(), m_shown.cend(), [&chosen](const SqlCompletion::Candidate &c) {
        return c.text == chosen;
    });
    if (found == m_shown.cend() || found->keyword)
        return;
    const QString quoted = SqlIdentifier::Quoted(found->text, m_style);
    if (quoted == chosen)
        return;
    // The list would put the bare name in; the name as SQL text goes in its place.
    SendScintilla(SCI_AUTOCCANCEL);
    const QByteArray bytes = quoted.toUtf8();
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(position), caret);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position + bytes.size()));
    m_shown.clear();
}

int SqlEditor::styleAt(int position) const
{
    return static_cast<int>(
        const_cast<SqlEditor *>(this)->SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

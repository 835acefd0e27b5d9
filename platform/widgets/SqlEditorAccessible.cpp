/*
 * Answers accessibility queries about an SqlEditor by translating between QString offsets, which
 * Qt's text interface uses, and Scintilla's own document positions. Once Install has registered
 * the factory, Qt creates this object for the editor and reaches the text functions through
 * interface_cast. A text offset has to pass through positionAt before it goes to Scintilla, and a
 * position that comes back through offsetAt. The class holds no text or offsets itself, so the
 * answers follow the editor's present state. The functions for the text at, before and after an
 * offset share unitAt.
 */
#include "platform/widgets/SqlEditorAccessible.h"

#include "platform/widgets/SqlEditor.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Qt tries the class names up the hierarchy, so an object of a class derived from SqlEditor
// arrives under this name too. Null hands the question on to other factories.
QAccessibleInterface *SqlEditorFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SqlEditor") && object && object->isWidgetType())
        return new SqlEditorAccessible(static_cast<SqlEditor *>(object));
    return nullptr;
}

} // namespace

SqlEditorAccessible::SqlEditorAccessible(SqlEditor *editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
{
}

void SqlEditorAccessible::Install()
{
    // Qt asks for the most derived class's name first, so this factory answers before
    // QScintilla's own, which answers for QsciScintillaBase.
    static const bool installed = [] {
        QAccessible::installFactory(SqlEditorFactory);
        return true;
    }();
    (void)installed;
}

// The cast holds because the constructor accepts nothing but an SqlEditor.
SqlEditor *SqlEditorAccessible::editor() const
{
    return static_cast<SqlEditor *>(widget());
}

void *SqlEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The result travels as void*, so it must first be cast to the text base: that second base
    // sits at another address than the first.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State SqlEditorAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    state.editable = !editor()->isReadOnly();
    state.readOnly = editor()->isReadOnly();
    return state;
}

// Both ends are set to 0 first, so an index other than 0, or no selection, yields the empty range
// 0 to 0.
void SqlEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && editor()->hasSelection())
        std::tie(*startOffset, *endOffset) = editor()->selectionOffsets();
}

int SqlEditorAccessible::selectionCount() const
{
    return editor()->hasSelection() ? 1 : 0;
}

// One selection at most is exposed, so adding one sets selection 0.
void SqlEditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void SqlEditorAccessible::removeSelection(int selectionIndex)
{
    // Sets the cursor to the offset it already has, so the caret keeps its place.
    if (selectionIndex == 0)
        editor()->setCursorOffset(editor()->cursorOffset());
}

void SqlEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        editor()->setSelectionOffsets(startOffset, endOffset);
}

int SqlEditorAccessible::cursorPosition() const
{
    return editor()->cursorOffset();
}

void SqlEditorAccessible::setCursorPosition(int position)
{
    editor()->setCursorOffset(position);
}

QString SqlEditorAccessible::text(int startOffset, int endOffset) const
{
    return editor()->textBetween(startOffset, endOffset);
}

QString SqlEditorAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return editor()->toPlainText();
    return QAccessibleWidget::text(kind);
}

bool SqlEditorAccessible::unitAt(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                 int *endOffset) const
{
    SqlEditor *sql = editor();
    const int count = characterCount();
    if (count == 0 || (boundaryType != QAccessible::CharBoundary && boundaryType != QAccessible::LineBoundary))
        return false;
    // An offset of -1 stands for the end of the text; others are clamped. With 10 characters, -1
    // and 25 both become 10.
    offset = std::clamp(offset == -1 ? count : offset, 0, count);
    if (boundaryType == QAccessible::CharBoundary) {
        // No character starts at the text's end, so offset 10 of 10 means the last one, at 9. The
        // end comes from Scintilla's next position because one character can take several
        // positions.
        const int at = std::min(offset, count - 1);
        const long position = sql->positionAt(at);
        *startOffset = at;
        *endOffset = sql->offsetAt(static_cast<int>(
            sql->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(position))));
        return true;
    }
    const auto line = static_cast<unsigned long>(
        sql->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(sql->positionAt(offset))));
    *startOffset = sql->offsetAt(static_cast<int>(sql->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line)));
    // The range ends where the next line starts, so it includes the line break. In "ab\ncd",
    // offset 1 gives 0 to 3 and offset 4 gives 3 to 5. A negative answer means there is no such
    // line.
    const long next = sql->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
    *endOffset = next < 0 ? count : sql->offsetAt(static_cast<int>(next));
    return true;
}

QString SqlEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    if (!unitAt(offset, boundaryType, startOffset, endOffset))
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString SqlEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    // Locals keep the caller's values untouched until it is clear that Qt's default is not needed.
    int start = 0;
    int end = 0;
    if (!unitAt(offset, boundaryType, &start, &end))
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    if (start == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The offset just before this unit belongs to the previous one. For lines of "ab\ncd" and
    // offset 4, start is 3, and offset 2 leads to 0 to 3.
    unitAt(start - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString SqlEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    int start = 0;
    int end = 0;
    if (!unitAt(offset, boundaryType, &start, &end))
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    // Without this check unitAt would clamp the offset and return the last unit again as its own
    // successor.
    if (end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The end is exclusive, so it is also the first offset of the next unit.
    unitAt(end, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

int SqlEditorAccessible::characterCount() const
{
    return editor()->offsetAt(editor()->length());
}

QRect SqlEditorAccessible::characterRect(int offset) const
{
    SqlEditor *sql = editor();
    const auto position = static_cast<unsigned long>(sql->positionAt(offset));
    // Scintilla takes the position in the second argument here and answers in viewport
    // coordinates, hence the mapping to the screen below.
    const QPoint topLeft(
        static_cast<int>(sql->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)),
        static_cast<int>(sql->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)));
    const QFontMetrics metrics(sql->font());
    const QString character = sql->textBetween(offset, offset + 1);
    QRect rect(topLeft, QSize(metrics.horizontalAdvance(character), metrics.height()));
    rect.moveTo(sql->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int SqlEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    SqlEditor *sql = editor();
    const QPoint local = sql->viewport()->mapFromGlobal(point);
    const long position =
        sql->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                           static_cast<unsigned long>(local.x()), static_cast<long>(local.y()));
    // Scintilla answers -1 when no character is close to the point, and that is passed on.
    return position < 0 ? -1 : sql->offsetAt(static_cast<int>(position));
}

void SqlEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    SqlEditor *sql = editor();
    // Scintilla gives priority to the position in the last argument, so the start of the range is
    // favoured when both ends do not fit.
    sql->SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE,
                       static_cast<unsigned long>(sql->positionAt(endIndex)),
                       static_cast<long>(sql->positionAt(startIndex)));
}

QString SqlEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

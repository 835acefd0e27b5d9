#pragma once

#include <QAccessibleWidget>

class SqlEditor;

// What assistive tools see of the SQL editor: an editable text whose offsets count as QString
// does. The editor's offsets come from its line index, so neither reading the cursor nor hearing
// of an edit walks the text from its start (QScintilla's own interface does, each key, which on a
// text of tens of megabytes costs a tenth of a second per key).
class SqlEditorAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit SqlEditorAccessible(SqlEditor *editor);

    // Makes every SqlEditor answer with this interface (in place of QScintilla's); once is enough.
    static void Install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    // Characters and lines from the editor's index; other boundaries as Qt finds them.
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                       int *endOffset) const override;
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    [[nodiscard]] SqlEditor *editor() const;
    // The character or line that holds offset (the text's length: the last one), as offsets;
    // false for another boundary or an empty text.
    bool unitAt(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const;
};

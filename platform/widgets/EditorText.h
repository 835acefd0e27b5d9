#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QPlainTextEdit;
class QWidget;
class SqlEditor;

// The text of an editor as file commands see it, whether the editor is a plain QPlainTextEdit or
// the SQL editor: the text as written to a file, the modified flag, emptiness and a change signal.
// It does not own the editor; copies refer to the same one. Every call but widget() needs the
// editor to be there.
class EditorText
{
public:
    EditorText() = default;
    // Implicit, so that either editor can be given where an EditorText is asked for.
    EditorText(QPlainTextEdit *editor);
    EditorText(SqlEditor *editor);

    [[nodiscard]] QWidget *widget() const;

    // The text with its characters as typed (non-breaking spaces stay), lines ended by "\n".
    [[nodiscard]] QString text() const;
    // A new text, not modified, with no undo back past it.
    void setText(const QString &text);
    // A new text that undo can take back in one step to the text before. Modified afterwards when
    // asked, as after an edit; not modified otherwise.
    void replaceText(const QString &text, bool modified = false);
    void clear();
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool isModified() const;
    void setModified(bool modified);

    // Calls changed, in context, whenever the text changes.
    QMetaObject::Connection onTextChanged(QObject *context, std::function<void()> changed) const;

private:
    QPointer<QPlainTextEdit> m_plain;
    QPointer<SqlEditor> m_sql;
};

#include "platform/widgets/EditorText.h"

#include "platform/widgets/SqlEditor.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

EditorText::EditorText(QPlainTextEdit *editor)
    : m_plain(editor)
{
}

EditorText::EditorText(SqlEditor *editor)
    : m_sql(editor)
{
}

QWidget *EditorText::widget() const
{
    if (m_sql)
        return m_sql;
    return m_plain;
}

QString EditorText::text() const
{
    if (m_sql)
        return m_sql->toPlainText();
    // The raw text keeps non-breaking spaces (toPlainText makes them plain spaces); the paragraph
    // and line separators are where the editor shows a new line.
    QString text = m_plain->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void EditorText::setText(const QString &text)
{
    if (m_sql) {
        m_sql->setPlainText(text);
        return;
    }
    m_plain->setPlainText(text);
    m_plain->document()->setModified(false);
}

void EditorText::replaceText(const QString &text, bool modified)
{
    // The flag is cleared before the replacement when it is to be set: the replacement sets it, as
    // any edit does (the SQL editor's flag cannot be set directly).
    if (modified)
        setModified(false);
    if (m_sql) {
        m_sql->replaceWholeText(text);
    } else {
        QTextCursor cursor(m_plain->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
        m_plain->moveCursor(QTextCursor::Start);
    }
    if (!modified)
        setModified(false);
}

void EditorText::clear()
{
    if (m_sql)
        m_sql->clear();
    else
        m_plain->clear();
}

bool EditorText::isEmpty() const
{
    return m_sql ? m_sql->isEmpty() : m_plain->document()->isEmpty();
}

bool EditorText::isModified() const
{
    return m_sql ? m_sql->isModified() : m_plain->document()->isModified();
}

void EditorText::setModified(bool modified)
{
    if (m_sql)
        m_sql->setModified(modified);
    else
        m_plain->document()->setModified(modified);
}

QMetaObject::Connection EditorText::onTextChanged(QObject *context, std::function<void()> changed) const
{
    if (m_sql)
        return QObject::connect(m_sql, &SqlEditor::textChanged, context, std::move(changed));
    return QObject::connect(m_plain, &QPlainTextEdit::textChanged, context, std::move(changed));
}

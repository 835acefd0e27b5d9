/*
 * Feeds text to the entry printer one line at a time from one of three sources: a plain-text
 * editor, the SQL editor or a provider function. rewind() sets the cursor of the source in use and
 * marks the others as finished; nextEntry() advances that cursor until it returns nothing.
 */
#include "platform/printing/TextPrintReport.h"

#include "platform/widgets/SqlEditor.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextDocument>

TextPrintReport::TextPrintReport(QPlainTextEdit *editor)
    : m_editor(editor)
{
}

TextPrintReport::TextPrintReport(SqlEditor *editor)
    : m_sqlEditor(editor)
{
}

TextPrintReport::TextPrintReport(TextProvider text, const QFont &font)
    : m_provider(std::move(text))
    , m_font(font)
{
}

QFont TextPrintReport::entryFont() const
{
    if (m_editor)
        return printFont(m_editor->document()->defaultFont(), m_editor);
    if (m_sqlEditor)
        return printFont(m_sqlEditor->font(), m_sqlEditor);
    return printFont(m_font, nullptr);
}

double TextPrintReport::tabStopDistance() const
{
    if (m_sqlEditor)
        return QFontMetricsF(m_sqlEditor->font()).horizontalAdvance(QLatin1Char(' ')) * m_sqlEditor->tabWidth();
    return m_editor ? m_editor->tabStopDistance() : 0;
}

void TextPrintReport::rewind()
{
    m_block = m_editor ? m_editor->document()->firstBlock() : QTextBlock();
    m_line = m_sqlEditor ? 0 : -1;
    m_text = m_provider && !m_editor ? m_provider() : QString();
    m_position = m_provider && !m_editor ? 0 : -1;
}

std::optional<QString> TextPrintReport::nextEntry()
{
    if (m_editor) {
        if (!m_block.isValid())
            return std::nullopt;
        QString line = m_block.text();
        m_block = m_block.next();
        return line;
    }
    // A started cursor keeps the flow in this branch even if the SQL editor is destroyed between
    // two lines, and the check below then ends the text.
    if (m_sqlEditor || m_line >= 0) {
        if (!m_sqlEditor || m_line < 0 || m_line >= m_sqlEditor->lines())
            return std::nullopt;
        QString line = m_sqlEditor->text(m_line++);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }
    if (m_position < 0)
        return std::nullopt;
    // The text "a\nb\n" gives "a", "b" and an empty last entry, because the position after the
    // final break, 4, is still a valid start.
    const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_position);
    const qsizetype start = m_position;
    m_position = end < 0 ? -1 : end + 1;
    return m_text.mid(start, end < 0 ? -1 : end - start);
}

void TextPrintReport::endPages()
{
    EntryPrintReport::endPages();
    m_block = QTextBlock();
    m_line = -1;
    m_text.clear();
    m_position = -1;
}

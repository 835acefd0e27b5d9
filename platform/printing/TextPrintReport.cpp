#include "platform/printing/TextPrintReport.h"

#include <QPlainTextEdit>
#include <QTextDocument>

TextPrintReport::TextPrintReport(QPlainTextEdit *editor)
    : m_editor(editor)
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
    return printFont(m_font, nullptr);
}

double TextPrintReport::tabStopDistance() const
{
    return m_editor ? m_editor->tabStopDistance() : 0;
}

void TextPrintReport::rewind()
{
    m_block = m_editor ? m_editor->document()->firstBlock() : QTextBlock();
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
    if (m_position < 0)
        return std::nullopt;
    const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_position);
    const qsizetype start = m_position;
    m_position = end < 0 ? -1 : end + 1;
    return m_text.mid(start, end < 0 ? -1 : end - start);
}

void TextPrintReport::endPages()
{
    EntryPrintReport::endPages();
    m_block = QTextBlock();
    m_text.clear();
    m_position = -1;
}

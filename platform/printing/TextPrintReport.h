#pragma once

#include "platform/printing/EntryPrintReport.h"

#include <QPointer>
#include <QTextBlock>

#include <functional>

class QPlainTextEdit;
class SqlEditor;

// A text printed line by line, long lines wrapped: the text of a plain-text editor or of the SQL
// editor, in the editor's font and tab stops, or the text a provider gives when printing starts.
class TextPrintReport : public EntryPrintReport
{
public:
    using TextProvider = std::function<QString()>;

    // The editor's text as it is when printing starts; not owned (an editor that went prints
    // nothing).
    explicit TextPrintReport(QPlainTextEdit *editor);
    explicit TextPrintReport(SqlEditor *editor);
    TextPrintReport(TextProvider text, const QFont &font);

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }

protected:
    void rewind() override;
    [[nodiscard]] std::optional<QString> nextEntry() override;
    [[nodiscard]] QFont entryFont() const override;
    [[nodiscard]] double tabStopDistance() const override;
    void endPages() override;

private:
    QPointer<QPlainTextEdit> m_editor;
    QPointer<SqlEditor> m_sqlEditor;
    int m_line = -1; // the SQL editor's next line, -1 after the last
    TextProvider m_provider;
    QFont m_font;
    QTextBlock m_block;        // the editor's next line
    QString m_text;            // the provider's text while printing
    qsizetype m_position = -1; // where its next line starts, -1 after the last
};

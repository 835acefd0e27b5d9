#include "grid/export/TextExportWriter.h"

void TextExportWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &)
{
    m_out.emplace(out);
    m_widths.clear();
    m_right.clear();
    for (const ExportColumn &column : columns) {
        m_widths << std::max<int>(1, column.width > 0 ? column.width : static_cast<int>(column.caption.size()));
        m_right << false;
    }
    for (int i = 0; i < m_widths.size(); ++i)
        cell(i, columns[i].caption);
    endLine();
    rule();
    for (int i = 0; i < columns.size(); ++i)
        m_right[i] = bool(columns[i].alignment & Qt::AlignRight);
}

void TextExportWriter::cell(int column, QStringView text)
{
    const qsizetype width = m_widths[column];
    if (column > 0)
        m_line += QLatin1Char(' ');
    qsizetype size = std::min(text.size(), width);
    if (size > 0 && size < text.size() && text[size - 1].isHighSurrogate())
        --size;
    const qsizetype start = m_line.size();
    const qsizetype pad = width - size;
    if (m_right[column])
        m_line += QString(pad, QLatin1Char(' '));
    m_line += text.first(size);
    for (qsizetype i = m_line.size() - size; i < m_line.size(); ++i) {
        const char16_t u = m_line[i].unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            m_line[i] = QLatin1Char(' ');
    }
    if (!m_right[column])
        m_line += QString(pad, QLatin1Char(' '));
    Q_ASSERT(m_line.size() - start == width);
}

void TextExportWriter::rule()
{
    for (int i = 0; i < m_widths.size(); ++i) {
        if (i > 0)
            m_line += QLatin1Char(' ');
        m_line += QString(m_widths[i], QLatin1Char('-'));
    }
    endLine();
}

void TextExportWriter::endLine()
{
    qsizetype size = m_line.size();
    while (size > 0 && m_line[size - 1] == QLatin1Char(' '))
        --size;
    m_out->appendUtf8(QStringView(m_line).first(size));
    m_out->append('\n');
    m_line.resize(0);
}

void TextExportWriter::groupRow(int level, const QString &text)
{
    m_line += QString(std::max(0, level) * 2, QLatin1Char(' '));
    m_line += text;
    for (qsizetype i = 0; i < m_line.size(); ++i) {
        const char16_t u = m_line[i].unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            m_line[i] = QLatin1Char(' ');
    }
    endLine();
}

void TextExportWriter::row(const ExportRow &cells)
{
    for (int i = 0; i < m_widths.size(); ++i)
        cell(i, cells.isNull(i) ? QString() : cells.text(i));
    endLine();
}

void TextExportWriter::footer(const QStringList &texts)
{
    rule();
    for (int i = 0; i < m_widths.size(); ++i)
        cell(i, texts.value(i));
    endLine();
}

void TextExportWriter::end()
{
    m_out->flush();
    m_out.reset();
}

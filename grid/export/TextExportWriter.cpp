/*
 * Lays out a grid as aligned plain text in two passes. The measuring calls first widen m_measured;
 * begin() turns it into fixed widths and writes the header, after which each line is built up in
 * m_line and written by endLine(). groupRow(), row(), footer() and end() go through m_out, so they
 * need a begin() before them. end() flushes and drops the output.
 */
#include "grid/export/TextExportWriter.h"

#include "grid/export/DisplayWidth.h"

namespace {

// Line breaks and tabs would break the layout: they become spaces.
bool IsLineBreakOrTab(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == u'\t';
}

} // namespace

void TextExportWriter::measureCell(int column, QStringView text)
{
    if (m_measured.size() <= column)
        m_measured.resize(column + 1, 0);
    m_measured[column] = std::max(m_measured[column], DisplayWidth(text));
}

void TextExportWriter::measure(const ExportRow &cells)
{
    for (int i = 0; i < cells.size(); ++i)
        measureCell(i, cells.isNull(i) ? QString() : cells.text(i));
}

void TextExportWriter::measureFooter(const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        measureCell(i, texts[i]);
}

void TextExportWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &)
{
    m_out.emplace(out);
    m_widths.clear();
    m_right.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // At least 1, so a column without caption or values still gets a dash in the rule. A
        // caption 2 wide over values up to 5 wide gives 5; value(i) yields 0 for a column that was
        // not measured.
        m_widths << std::max<qsizetype>({1, DisplayWidth(columns[i].caption), m_measured.value(i)});
        m_right << false;
    }
    // Otherwise the next export would start with these widths.
    m_measured.clear();
    for (int i = 0; i < m_widths.size(); ++i)
        cell(i, columns[i].caption);
    endLine();
    rule();
    // Set only now, so the captions above were padded on the right whatever their column's
    // alignment.
    for (int i = 0; i < columns.size(); ++i)
        m_right[i] = bool(columns[i].alignment & Qt::AlignRight);
}

void TextExportWriter::cell(int column, QStringView text)
{
    if (column > 0)
        m_line += QLatin1Char(' ');
    // A value wider than its column (a writer used without measuring) is written whole all the same.
    const qsizetype pad = std::max<qsizetype>(0, m_widths[column] - DisplayWidth(text));
    if (m_right[column])
        m_line += QString(pad, QLatin1Char(' '));
    const qsizetype start = m_line.size();
    m_line += text;
    // One character replaces one, so "\r\n" becomes two spaces and positions do not shift.
    for (qsizetype i = start; i < m_line.size(); ++i)
        if (IsLineBreakOrTab(m_line[i].unicode()))
            m_line[i] = QLatin1Char(' ');
    if (!m_right[column])
        m_line += QString(pad, QLatin1Char(' '));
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
    // A negative level counts as 0; level 2 gives four spaces.
    m_line += QString(std::max(0, level) * 2, QLatin1Char(' '));
    m_line += text;
    for (qsizetype i = 0; i < m_line.size(); ++i)
        if (IsLineBreakOrTab(m_line[i].unicode()))
            m_line[i] = QLatin1Char(' ');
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
    // A text missing from the list is written as an empty cell.
    for (int i = 0; i < m_widths.size(); ++i)
        cell(i, texts.value(i));
    endLine();
}

void TextExportWriter::end()
{
    m_out->flush();
    m_out.reset();
}

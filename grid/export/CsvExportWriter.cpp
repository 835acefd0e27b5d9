/*
 * Each record goes to the output field by field, with a comma before every field but the first and
 * CRLF at the end. begin() creates the output and fixes the column count that the other methods
 * pad to, so it comes first; end() flushes and drops the output, so nothing may be written after
 * it until another begin(). The title is not used.
 */
#include "grid/export/CsvExportWriter.h"

namespace {

bool NeedsQuotes(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

} // namespace

void CsvExportWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &)
{
    m_out.emplace(out);
    m_columns = columns.size();
    for (qsizetype i = 0; i < m_columns; ++i) {
        if (i > 0)
            m_out->append(',');
        field(columns[i].caption);
    }
    endRecord();
}

void CsvExportWriter::field(QStringView text)
{
    if (!NeedsQuotes(text)) {
        m_out->appendUtf8(text);
        return;
    }
    m_out->append('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') {
            // Each run is copied up to and including its quote, then a second quote follows: a"b
            // becomes "a""b".
            m_out->appendUtf8(text.mid(from, i + 1 - from));
            m_out->append('"');
            from = i + 1;
        }
    }
    m_out->appendUtf8(text.mid(from));
    m_out->append('"');
}

void CsvExportWriter::endRecord()
{
    m_out->append(QByteArrayView("\r\n"));
}

void CsvExportWriter::groupRow(int, const QString &text)
{
    field(text);
    for (qsizetype i = 1; i < m_columns; ++i)
        m_out->append(',');
    endRecord();
}

void CsvExportWriter::row(const ExportRow &cells)
{
    for (int i = 0; i < m_columns; ++i) {
        if (i > 0)
            m_out->append(',');
        if (!cells.isNull(i))
            field(cells.text(i));
    }
    endRecord();
}

void CsvExportWriter::footer(const QStringList &texts)
{
    for (qsizetype i = 0; i < m_columns; ++i) {
        if (i > 0)
            m_out->append(',');
        // value() gives an empty string past the end of the list, so a short footer still fills
        // all columns.
        field(texts.value(i));
    }
    endRecord();
}

void CsvExportWriter::end()
{
    m_out->flush();
    m_out.reset();
}

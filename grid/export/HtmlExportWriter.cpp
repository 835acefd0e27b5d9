/*
 * Streams an HTML table through an ExportOutput that exists from begin() to end(), so rows, group
 * rows and the footer must come between the two. begin() fixes the number and alignment of the
 * columns in m_right, which then drives data rows, the footer and the span of group rows.
 * m_bodyOpen tells whether tbody still has to be closed, which falls to footer() or, without one,
 * to end().
 */
#include "grid/export/HtmlExportWriter.h"

void HtmlExportWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title)
{
    // Replaces an output left by an export that never reached end(), along with its unwritten
    // bytes.
    m_out.emplace(out);
    m_right.clear();
    for (const ExportColumn &column : columns)
        m_right << bool(column.alignment & Qt::AlignRight);
    ExportOutput &o = *m_out;
    o.append("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\n<title>");
    o.appendEscaped(title);
    o.append("</title>\n<style>\n"
             "table { border-collapse: collapse; }\n"
             "th, td { border: 1px solid #808080; padding: 2px 4px; white-space: pre-wrap; vertical-align: top; }\n"
             "th { background: #e0e0e0; text-align: left; }\n"
             "td.number { text-align: right; }\n"
             "tr.group td { background: #f0f0f0; font-weight: bold; }\n"
             "tfoot td { background: #e0e0e0; }\n"
             "</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>");
    for (const ExportColumn &column : columns) {
        o.append("<th>");
        o.appendEscaped(column.caption);
        o.append("</th>");
    }
    o.append("</tr>\n</thead>\n<tbody>\n");
    m_bodyOpen = true;
}

void HtmlExportWriter::groupRow(int level, const QString &text)
{
    ExportOutput &o = *m_out;
    o.append("<tr class=\"group\"><td colspan=\"");
    // With no columns the span is still 1, as a colspan of 0 is not valid.
    o.append(QByteArray::number(std::max<qsizetype>(1, m_right.size())));
    o.append("\" style=\"padding-left: ");
    // Level 0 gives 0.25em, level 1 gives 2.25em. QByteArray::number ignores the locale, so the
    // decimal separator is a point, as CSS requires.
    o.append(QByteArray::number(level * 2 + 0.25));
    o.append("em\">");
    o.appendEscaped(text);
    o.append("</td></tr>\n");
}

void HtmlExportWriter::cell(int column, const QString &text, const char *extraClass)
{
    ExportOutput &o = *m_out;
    const bool right = m_right.value(column);
    if (!right && !extraClass) {
        o.append("<td>");
    } else {
        o.append("<td class=\"");
        // The trailing space separates two class names: a right-aligned null gets "number null".
        if (right)
            o.append(extraClass ? "number " : "number");
        if (extraClass)
            o.append(extraClass);
        o.append("\">");
    }
    o.appendEscaped(text);
    o.append("</td>");
}

void HtmlExportWriter::row(const ExportRow &cells)
{
    m_out->append("<tr>");
    for (int i = 0; i < m_right.size(); ++i) {
        // The class keeps a null distinguishable from an empty text, whose cell looks the same
        // otherwise.
        if (cells.isNull(i))
            cell(i, QString(), "null");
        else
            cell(i, cells.text(i));
    }
    m_out->append("</tr>\n");
}

void HtmlExportWriter::footer(const QStringList &texts)
{
    m_out->append("</tbody>\n<tfoot>\n<tr>");
    m_bodyOpen = false;
    // value() gives an empty text past the end of a short list, so the footer has a cell for each
    // column.
    for (int i = 0; i < m_right.size(); ++i)
        cell(i, texts.value(i));
    m_out->append("</tr>\n</tfoot>\n");
}

void HtmlExportWriter::end()
{
    if (m_bodyOpen)
        m_out->append("</tbody>\n");
    m_out->append("</table>\n</body>\n</html>\n");
    // Must come before the reset, which would drop the bytes still buffered.
    m_out->flush();
    m_out.reset();
}

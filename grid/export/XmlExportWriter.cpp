/*
 * Streams the XML document to the output as the calls come in. m_openGroups counts the group
 * elements still open and sets both the indentation and the level attribute, while m_rowsOpen
 * tells end() whether the rows element is still to be closed. begin() has to come first, since the
 * other calls write through m_out, and end() last; footer() may be left out.
 */
#include "grid/export/XmlExportWriter.h"

namespace {

const char *TypeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return "integer";
    case FieldType::Real:
        return "real";
    case FieldType::Decimal:
        return "decimal";
    case FieldType::Text:
        return "text";
    case FieldType::Blob:
        return "blob";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
        return "datetime";
    }
    // Reached only by a value without a case above, which is then written as text.
    return "text";
}

} // namespace

void XmlExportWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title)
{
    m_out.emplace(out);
    m_columns = static_cast<int>(columns.size());
    m_openGroups = 0;
    ExportOutput &o = *m_out;
    o.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export title=\"");
    o.appendEscaped(title, true);
    o.append("\">\n  <columns>\n");
    for (const ExportColumn &column : columns) {
        o.append("    <column caption=\"");
        o.appendEscaped(column.caption, true);
        o.append("\" type=\"");
        o.append(TypeName(column.type));
        o.append("\"/>\n");
    }
    o.append("  </columns>\n  <rows>\n");
    m_rowsOpen = true;
}

void XmlExportWriter::indent(int depth)
{
    for (int i = 0; i < depth; ++i)
        m_out->append("  ");
}

void XmlExportWriter::closeGroups(int downToLevel)
{
    // The count drops before the indent, so a closing tag lines up with its opening one: the
    // outermost group opens and closes at depth 2.
    while (m_openGroups > downToLevel) {
        --m_openGroups;
        indent(m_openGroups + 2);
        m_out->append("</group>\n");
    }
}

void XmlExportWriter::groupRow(int level, const QString &text)
{
    // A new group ends the open ones at its own level and deeper. With three open, level 1 closes
    // two and the new group is written as level 1.
    closeGroups(std::max(0, level));
    ExportOutput &o = *m_out;
    indent(m_openGroups + 2);
    o.append("<group level=\"");
    o.append(QByteArray::number(m_openGroups));
    o.append("\" text=\"");
    o.appendEscaped(text, true);
    o.append("\">\n");
    ++m_openGroups;
}

void XmlExportWriter::value(const QString &text)
{
    if (text.isEmpty()) {
        m_out->append("<v/>");
        return;
    }
    m_out->append("<v>");
    m_out->appendEscaped(text);
    m_out->append("</v>");
}

void XmlExportWriter::row(const ExportRow &cells)
{
    ExportOutput &o = *m_out;
    indent(m_openGroups + 2);
    o.append("<row>");
    for (int i = 0; i < m_columns; ++i) {
        if (cells.isNull(i))
            o.append("<v null=\"true\"/>");
        else
            value(cells.text(i));
    }
    o.append("</row>\n");
}

void XmlExportWriter::footer(const QStringList &texts)
{
    // Groups sit inside rows, so they must end before it does.
    closeGroups(0);
    ExportOutput &o = *m_out;
    o.append("  </rows>\n  <footer>");
    m_rowsOpen = false;
    for (int i = 0; i < m_columns; ++i)
        value(texts.value(i));
    o.append("</footer>\n");
}

void XmlExportWriter::end()
{
    closeGroups(0);
    // footer() has already closed rows when it ran.
    if (m_rowsOpen)
        m_out->append("  </rows>\n");
    m_out->append("</export>\n");
    m_out->flush();
    m_out.reset();
}

/*
 * Feeds one small stream of rows through the CSV, text, HTML and XML writers and compares each
 * result with the exact bytes expected. Write drives any ExportWriter in the order the interface
 * needs: an optional measuring pass, begin, a group row, the data rows, the footer and end. The
 * formats are cases of one parameterised test, so a new format needs just a Case with a factory
 * and its expected output. The sample cells are picked so that each format has something to quote,
 * escape or align.
 */
#include "grid/export/CsvExportWriter.h"
#include "grid/export/HtmlExportWriter.h"
#include "grid/export/TextExportWriter.h"
#include "grid/export/XmlExportWriter.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Rows held in memory: each cell a text, or null.
class MemoryRow final : public ExportRow
{
public:
    explicit MemoryRow(QList<std::optional<QString>> cells)
        : m_cells(std::move(cells))
    {
    }
    [[nodiscard]] int size() const override { return static_cast<int>(m_cells.size()); }
    [[nodiscard]] bool isNull(int column) const override { return !m_cells[column].has_value(); }
    // A null yields an empty text, the same as an empty cell; a writer that must tell the two
    // apart has to ask isNull().
    [[nodiscard]] QString text(int column) const override { return m_cells[column].value_or(QString()); }
    [[nodiscard]] QVariant value(int column) const override
    {
        return m_cells[column] ? QVariant(*m_cells[column]) : QVariant();
    }

private:
    QList<std::optional<QString>> m_cells;
};

// The writers' exact output for one small stream, written to a buffer in memory (the tests of
// GridExport read real files back with independent readers).

// One group with two rows under it (a separator, a quote, a line break, markup, a null, a wide
// character) and a footer, streamed the way the grid streams them.
QByteArray Write(ExportWriter &writer)
{
    const QList<ExportColumn> columns = {{QStringLiteral("n"), FieldType::Decimal, Qt::AlignRight, 0},
                                         {QStringLiteral("text"), FieldType::Text, Qt::AlignLeft, 0}};
    const MemoryRow first({QStringLiteral("12.50"), QStringLiteral("a,\"b\"\nc")});
    const MemoryRow second({std::nullopt, QString::fromUtf8("<日>&")});
    // Declared before the buffer that points to it, so it outlives the buffer. QBuffer writes
    // straight into it, and nothing has to be flushed before the return.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // A writer that aligns columns must know the widths before it writes the captions, so it sees
    // the same rows and footer in advance. In the text case the footer "Sum: 12.5" sets the first
    // column to 9, and the second gets 7 from the first row, whose line break is shown as a space.
    if (writer.measuresFirst()) {
        writer.measure(first);
        writer.measure(second);
        writer.measureFooter({QStringLiteral("Sum: 12.5"), QString()});
    }
    writer.begin(out, columns, QStringLiteral("t & t"));
    writer.groupRow(0, QStringLiteral("g : 1 (2)"));
    writer.row(first);
    writer.row(second);
    writer.footer({QStringLiteral("Sum: 12.5"), QString()});
    writer.end();
    return bytes;
}

// Holds a factory and not a writer, because a writer carries state through its stream and each
// test needs a new one. The two pointers refer to string literals, which live as long as the
// program.
struct Case
{
    const char *name;
    std::function<std::unique_ptr<ExportWriter>()> make;
    const char *expected;
};

class ExportWriters : public testing::TestWithParam<Case>
{
};

TEST_P(ExportWriters, write_the_same_rows_exactly_so)
{
    const std::unique_ptr<ExportWriter> writer = GetParam().make();
    // Compares whole outputs byte for byte, so line ends count as well: CRLF between CSV records,
    // a bare line feed in the other formats.
    EXPECT_EQ(Write(*writer).toStdString(), std::string(GetParam().expected));
}

// The null in the second row differs by format: an empty field in CSV, blanks in text, the class
// "null" in HTML and null="true" in XML. The empty footer text is not a null, so XML writes a
// plain <v/> for it. In CSV only the cell with a separator, quotes and a line break is quoted, and
// the group row is filled up to two fields. The lambda at the end names each test after its case,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportWriters,
    testing::Values(
        Case{"csv", [] { return std::make_unique<CsvExportWriter>(); },
             "n,text\r\n"
             "g : 1 (2),\r\n"
             "12.50,\"a,\"\"b\"\"\nc\"\r\n"
             ",<日>&\r\n"
             "Sum: 12.5,\r\n"},
        Case{"text", [] { return std::make_unique<TextExportWriter>(); },
             "n         text\n"
             "--------- -------\n"
             "g : 1 (2)\n"
             "    12.50 a,\"b\" c\n"
             "          <日>&\n"
             "--------- -------\n"
             "Sum: 12.5\n"},
        Case{"html", [] { return std::make_unique<HtmlExportWriter>(); },
             "<!DOCTYPE html>\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
             "<head>\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\n"
             "<title>t &amp; t</title>\n"
             "<style>\n"
             "table { border-collapse: collapse; }\n"
             "th, td { border: 1px solid #808080; padding: 2px 4px; white-space: pre-wrap; vertical-align: top; }\n"
             "th { background: #e0e0e0; text-align: left; }\n"
             "td.number { text-align: right; }\n"
             "tr.group td { background: #f0f0f0; font-weight: bold; }\n"
             "tfoot td { background: #e0e0e0; }\n"
             "</style>\n"
             "</head>\n"
             "<body>\n"
             "<table>\n"
             "<thead>\n"
             "<tr><th>n</th><th>text</th></tr>\n"
             "</thead>\n"
             "<tbody>\n"
             "<tr class=\"group\"><td colspan=\"2\" style=\"padding-left: 0.25em\">g : 1 (2)</td></tr>\n"
             "<tr><td class=\"number\">12.50</td><td>a,&quot;b&quot;\nc</td></tr>\n"
             "<tr><td class=\"number null\"></td><td>&lt;日&gt;&amp;</td></tr>\n"
             "</tbody>\n"
             "<tfoot>\n"
             "<tr><td class=\"number\">Sum: 12.5</td><td></td></tr>\n"
             "</tfoot>\n"
             "</table>\n"
             "</body>\n"
             "</html>\n"},
        Case{"xml", [] { return std::make_unique<XmlExportWriter>(); },
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<export title=\"t &amp; t\">\n"
             "  <columns>\n"
             "    <column caption=\"n\" type=\"decimal\"/>\n"
             "    <column caption=\"text\" type=\"text\"/>\n"
             "  </columns>\n"
             "  <rows>\n"
             "    <group level=\"0\" text=\"g : 1 (2)\">\n"
             "      <row><v>12.50</v><v>a,&quot;b&quot;\nc</v></row>\n"
             "      <row><v null=\"true\"/><v>&lt;日&gt;&amp;</v></row>\n"
             "    </group>\n"
             "  </rows>\n"
             "  <footer><v>Sum: 12.5</v><v/></footer>\n"
             "</export>\n"}),
    [](const testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });

} // namespace

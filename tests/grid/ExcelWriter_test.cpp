/*
 * Writes workbooks with ExcelWriter and reads them back with xlrd, a separate reader, so that the
 * tests judge the file and not the writer's own idea of it. Export runs begin, the test's rows and
 * end on a file, and Read passes that file to a Python process and turns its JSON into Sheet and
 * Cell values. The tests cover cell types and bold rows, the text length limit, the spill onto
 * further sheets, and errors from the device or from too many columns. Without a Python that has
 * xlrd, the tests of the fixture are skipped.
 */
#include "grid/export/ExcelWriter.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Reads a workbook with xlrd and prints, for each sheet, its name, its row count and its rows (the
// first and last `limit` of them when there are more): each cell as [kind, value, bold], kind being
// "text", "number", "date" (value as ISO text), "bool" or "empty".
const char *const kReader = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
limit = int(sys.argv[2])
def cell(c):
    bold = book.font_list[book.xf_list[c.xf_index].font_index].weight >= 700 if c.xf_index is not None else False
    if c.ctype == xlrd.XL_CELL_TEXT: return ["text", c.value, bold]
    if c.ctype == xlrd.XL_CELL_NUMBER: return ["number", c.value, bold]
    if c.ctype == xlrd.XL_CELL_BOOLEAN: return ["bool", bool(c.value), bold]
    if c.ctype == xlrd.XL_CELL_DATE:
        t = xlrd.xldate_as_tuple(c.value, book.datemode)
        return ["date", "%04d-%02d-%02d %02d:%02d:%02d" % t, bold]
    return ["empty", None, bold]
sheets = []
for s in book.sheets():
    keep = range(s.nrows) if s.nrows <= 2 * limit else list(range(limit)) + list(range(s.nrows - limit, s.nrows))
    sheets.append({"name": s.name, "rows": s.nrows, "cells": [[cell(c) for c in s.row(r)] for r in keep]})
print(json.dumps(sheets))
)";

// A python with xlrd, or empty.
QString XlrdPython()
{
    // The system interpreter is tried first, then whichever python3 the PATH finds, since a
    // distribution package of xlrd belongs to the former.
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        // waitForFinished also returns false when the program could not be started, so a missing
        // interpreter simply leads to the next candidate.
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    return {};
}

// Filled in order from the reader's [kind, value, bold] triple. The kind stays a null string in a
// default Cell, which tells a cell outside the row from one read as "empty".
struct Cell
{
    QString kind;
    QVariant value;
    bool bold = false;
};

// The row count is that of the whole sheet, while the cells may hold just its head and tail. With
// 5003 rows and a limit of 3, rows is 5003 and cells has 6 entries.
struct Sheet
{
    QString name;
    int rows = 0;
    QList<QList<Cell>> cells;
};

// A row read cell by cell from a list of values; a null QVariant is a null cell.
class ValuesRow : public ExportRow
{
public:
    QList<QVariant> values;

    [[nodiscard]] int size() const override { return static_cast<int>(values.size()); }
    // Null means an invalid QVariant. A QVariant holding a null QString is still valid, so such a
    // cell counts as an empty text and not as a null.
    bool isNull(int column) const override { return !values.at(column).isValid(); }
    QString text(int column) const override { return values.at(column).toString(); }
    QVariant value(int column) const override { return values.at(column); }
};

// Refuses every write.
class RefusingDevice : public QIODevice
{
public:
    RefusingDevice()
    {
        open(QIODevice::WriteOnly);
        setErrorString(QStringLiteral("No space left on device"));
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // For QIODevice, -1 reports a failed write; the reason is then taken from the error string set
    // above.
    qint64 writeData(const char *, qint64) override { return -1; }
};

class ExcelWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_python = XlrdPython();
        // A skip in SetUp also keeps the test body from running, so the tests may rely on m_python
        // being set.
        if (m_python.isEmpty())
            GTEST_SKIP() << "python3-xlrd is not installed";
        ASSERT_TRUE(m_folder.isValid());
    }

    // Runs a whole export into a file and reads it back.
    std::optional<QList<Sheet>> Export(const QList<ExportColumn> &columns, const QString &title,
                                       const std::function<void(ExcelWriter &)> &body, int limit = 1000)
    {
        // Each call reuses the same name, and opening for writing empties the earlier file.
        const QString path = m_folder.filePath(QStringLiteral("export.xls"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        ExcelWriter writer;
        writer.begin(file, columns, title);
        body(writer);
        writer.end();
        // The notes are taken after end(), when the whole export has been processed.
        m_notes = writer.notes();
        // The close flushes what QFile still buffers; the reader is another process and would
        // otherwise see a truncated workbook.
        file.close();
        return Read(path, limit);
    }

    std::optional<QList<Sheet>> Read(const QString &path, int limit)
    {
        QProcess reader;
        // With -c, Python puts the path in sys.argv[1] and the limit in sys.argv[2], where the
        // script looks for them.
        reader.start(m_python,
                     {QStringLiteral("-c"), QString::fromUtf8(kReader), path, QString::number(limit)});
        if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
            // ADD_FAILURE records the failure and goes on. The fatal macros return without a value
            // and cannot be used in a function that has a result, so callers check the optional
            // with ASSERT_TRUE.
            ADD_FAILURE() << "xlrd cannot read the file: " << reader.readAllStandardError().toStdString();
            return std::nullopt;
        }
        QList<Sheet> sheets;
        for (const QJsonValue &s : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
            Sheet sheet;
            sheet.name = s[QStringLiteral("name")].toString();
            sheet.rows = s[QStringLiteral("rows")].toInt();
            for (const QJsonValue &r : s[QStringLiteral("cells")].toArray()) {
                QList<Cell> row;
                for (const QJsonValue &c : r.toArray())
                    row.append({c[0].toString(), c[1].toVariant(), c[2].toBool()});
                sheet.cells.append(row);
            }
            sheets.append(sheet);
        }
        return sheets;
    }

    QString m_python;
    QTemporaryDir m_folder;
    QStringList m_notes; // of the last Export()
};

ValuesRow Values(QList<QVariant> values)
{
    ValuesRow row;
    row.values = std::move(values);
    return row;
}

TEST_F(ExcelWriterTest, a_result_reads_back_with_typed_cells_group_rows_and_footer)
{
    // Holds a quote, a comma, markup characters and a line break, each of which could be altered
    // by a writer that escapes text.
    const QString tricky = QStringLiteral("He said \"hi\", then <left> & ran\nnext line");
    // Mixes scripts outside Latin-1 with an emoji, which takes two UTF-16 code units.
    const QString foreign = QStringLiteral("Zoë ∑ 日本語 😀");
    const QList<ExportColumn> columns = {
        {QStringLiteral("Id"), FieldType::Integer},     {QStringLiteral("Name"), FieldType::Text},
        {QStringLiteral("Price"), FieldType::Real},     {QStringLiteral("Born"), FieldType::Date},
        {QStringLiteral("Seen"), FieldType::DateTime},  {QStringLiteral("Opens"), FieldType::Time},
        {QStringLiteral("Active"), FieldType::Boolean}, {QStringLiteral("Serial"), FieldType::Integer},
    };
    const auto sheets = Export(columns, QStringLiteral("Customers"), [&](ExcelWriter &writer) {
        writer.groupRow(0, QStringLiteral("Country: Norway (2)"));
        writer.row(
            Values({qint64(1), tricky, 2.5, QDate(2024, 2, 29),
                    QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56)), QTime(8, 30), true, qint64(1) << 60}));
        // The last value is a null QString in an integer column: valid as a QVariant, but with
        // nothing to show. It must read back as an empty cell, like the three nulls before it.
        writer.row(Values(
            {qint64(-123456789012), foreign, 0.1, QVariant(), QVariant(), QVariant(), false, QString()}));
        // The footer gives three texts for eight columns, so a list shorter than the columns has
        // to be accepted.
        writer.footer({QStringLiteral("Count = 2"), QString(), QStringLiteral("Sum = 2.6")});
    });
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 1);
    const Sheet &sheet = sheets->first();
    EXPECT_EQ(sheet.name, QStringLiteral("Customers"));
    // One caption row, one group row, two data rows and the footer.
    ASSERT_EQ(sheet.rows, 5);

    const QList<Cell> &header = sheet.cells.at(0);
    ASSERT_EQ(header.size(), columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(header.at(i).value.toString(), columns.at(i).caption);
        EXPECT_TRUE(header.at(i).bold) << i;
    }

    const QList<Cell> &group = sheet.cells.at(1);
    EXPECT_EQ(group.at(0).value.toString(), QStringLiteral("Country: Norway (2)"));
    EXPECT_TRUE(group.at(0).bold);

    const QList<Cell> &first = sheet.cells.at(2);
    ASSERT_EQ(first.size(), columns.size());
    EXPECT_EQ(first.at(0).kind, QStringLiteral("number"));
    EXPECT_EQ(first.at(0).value.toDouble(), 1.0);
    EXPECT_EQ(first.at(1).kind, QStringLiteral("text"));
    EXPECT_EQ(first.at(1).value.toString(), tricky);
    EXPECT_FALSE(first.at(1).bold);
    EXPECT_EQ(first.at(2).kind, QStringLiteral("number"));
    EXPECT_EQ(first.at(2).value.toDouble(), 2.5);
    EXPECT_EQ(first.at(3).kind, QStringLiteral("date"));
    // A date without a time is stored as a whole day and so reads back as midnight.
    EXPECT_EQ(first.at(3).value.toString(), QStringLiteral("2024-02-29 00:00:00"));
    EXPECT_EQ(first.at(4).kind, QStringLiteral("date"));
    EXPECT_EQ(first.at(4).value.toString(), QStringLiteral("2024-03-01 12:34:56"));
    EXPECT_EQ(first.at(5).kind, QStringLiteral("date"));
    // A time alone is a fraction of a day below 1, here 8.5 / 24. For such values xlrd returns
    // zeros for year, month and day.
    EXPECT_EQ(first.at(5).value.toString(), QStringLiteral("0000-00-00 08:30:00"));
    EXPECT_EQ(first.at(6).kind, QStringLiteral("bool"));
    EXPECT_TRUE(first.at(6).value.toBool());
    // Beyond the digits a spreadsheet keeps, an integer stays exact as text.
    EXPECT_EQ(first.at(7).kind, QStringLiteral("text"));
    EXPECT_EQ(first.at(7).value.toString(), QStringLiteral("1152921504606846976"));

    const QList<Cell> &second = sheet.cells.at(3);
    EXPECT_EQ(second.at(0).kind, QStringLiteral("number"));
    // Twelve digits exceed 32 bits but fit a double exactly, so this integer stays a number,
    // unlike the 19-digit one above.
    EXPECT_EQ(second.at(0).value.toDouble(), -123456789012.0);
    EXPECT_EQ(second.at(1).value.toString(), foreign);
    EXPECT_EQ(second.at(2).value.toDouble(), 0.1);
    // Columns 3 to 5 were null and 7 was an empty text. A reader may also end the row before
    // column 7; value() then returns a default Cell, whose kind is the null string expected in
    // that case.
    for (int column : {3, 4, 5, 7})
        EXPECT_EQ(second.value(column).kind, column < second.size() ? QStringLiteral("empty") : QString())
            << column;
    EXPECT_EQ(second.at(6).kind, QStringLiteral("bool"));
    EXPECT_FALSE(second.at(6).value.toBool());

    const QList<Cell> &footer = sheet.cells.at(4);
    EXPECT_EQ(footer.at(0).value.toString(), QStringLiteral("Count = 2"));
    EXPECT_EQ(footer.at(1).kind, QStringLiteral("empty"));
    EXPECT_EQ(footer.at(2).value.toString(), QStringLiteral("Sum = 2.6"));
    EXPECT_TRUE(footer.at(2).bold);
}

// Long texts run over several records of the string table; the many distinct short ones after
// them make it continue many times more.
TEST_F(ExcelWriterTest, long_texts_are_kept_up_to_the_cell_limit)
{
    QString wide;
    // One piece is 9 code units, so the loop stops at 4445 pieces, or 40005 units.
    while (wide.size() < 40000)
        wide += QStringLiteral("Ωmega 😀 ");
    // Plain ASCII, long but below the limit; the different ending shows that the tail was not
    // lost.
    const QString narrow = QString(20000, QLatin1Char('x')) + QStringLiteral("end");
    QString cut = wide.left(ExcelWriter::kMaxTextLength);
    // A cut must not split a surrogate pair. 32,767 units are 3640 whole pieces and 7 units more,
    // and the seventh is the first half of the emoji. It is dropped too, which leaves 32,766.
    if (cut.back().isHighSurrogate())
        cut.chop(1);

    const auto sheets = Export(
        {{QStringLiteral("Text")}}, QString(),
        [&](ExcelWriter &writer) {
            writer.row(Values({wide}));
            writer.row(Values({narrow}));
            for (int i = 0; i < 5000; ++i)
                writer.row(Values({QStringLiteral("value %1 ✓").arg(i)}));
        },
        3);
    ASSERT_TRUE(sheets);
    const Sheet &sheet = sheets->first();
    // An empty title falls back to this sheet name.
    EXPECT_EQ(sheet.name, QStringLiteral("Sheet1"));
    // The caption row, the two long texts and the 5000 short ones. With a limit of 3, the cells
    // kept are rows 0 to 2 and the last three, so indexes 1 and 2 are the long texts.
    ASSERT_EQ(sheet.rows, 5003);
    EXPECT_EQ(sheet.cells.at(1).at(0).value.toString(), cut);
    EXPECT_EQ(sheet.cells.at(2).at(0).value.toString(), narrow);
    EXPECT_EQ(sheet.cells.last().at(0).value.toString(), QStringLiteral("value 4999 ✓"));
    // The cut is told, not silent.
    EXPECT_EQ(m_notes, QStringList({"1 text was longer than 32,767 characters, the most an Excel cell holds: "
                                    "it was cut there."}));
}

TEST_F(ExcelWriterTest, rows_beyond_a_sheet_continue_on_further_sheets_under_the_captions)
{
    // Enough for a second sheet but not a third.
    const int rows = 70000;
    const auto sheets = Export(
        {{QStringLiteral("N"), FieldType::Integer}, {QStringLiteral("Label")}}, QStringLiteral("Orders"),
        [&](ExcelWriter &writer) {
            for (int i = 1; i <= rows; ++i)
                writer.row(Values({qint64(i), QStringLiteral("row %1").arg(i)}));
            writer.footer({QStringLiteral("Count = %1").arg(rows)});
        },
        2);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 2);
    const Sheet &first = sheets->at(0);
    const Sheet &second = sheets->at(1);
    // The first sheet is numbered as well, though an export that fits on one sheet keeps the bare
    // title. The final name thus depends on whether a second sheet follows.
    EXPECT_EQ(first.name, QStringLiteral("Orders (1)"));
    EXPECT_EQ(second.name, QStringLiteral("Orders (2)"));
    EXPECT_EQ(first.rows, ExcelWriter::kMaxRowsPerSheet);
    // The captions take one row of the first sheet, which leaves 65535 for data. The second gets
    // the other 4465 plus its own captions and the footer, 4467 in all.
    EXPECT_EQ(second.rows, rows - (ExcelWriter::kMaxRowsPerSheet - 1) + 1 + 1);
    for (const Sheet *sheet : {&first, &second}) {
        EXPECT_EQ(sheet->cells.at(0).at(0).value.toString(), QStringLiteral("N"));
        EXPECT_EQ(sheet->cells.at(0).at(1).value.toString(), QStringLiteral("Label"));
    }
    EXPECT_EQ(first.cells.at(1).at(1).value.toString(), QStringLiteral("row 1"));
    EXPECT_EQ(first.cells.last().at(0).value.toDouble(), 65535.0);
    EXPECT_EQ(second.cells.at(1).at(0).value.toDouble(), 65536.0);
    EXPECT_EQ(second.cells.at(1).at(1).value.toString(), QStringLiteral("row 65536"));
    // With a limit of 2 each sheet has four rows here: captions, first data row, and the last two.
    // On the second sheet those two are the last data row and the footer.
    EXPECT_EQ(second.cells.at(second.cells.size() - 2).at(1).value.toString(), QStringLiteral("row 70000"));
    EXPECT_EQ(second.cells.last().at(0).value.toString(), QStringLiteral("Count = 70000"));
}

TEST_F(ExcelWriterTest, failures_raise_the_error_with_the_reason)
{
    RefusingDevice device;
    ExcelWriter writer;
    // begin() and row() stand outside the try block: with this device the error is expected from
    // end(), and an earlier one would fail the test.
    writer.begin(device, {{QStringLiteral("A")}}, QString());
    writer.row(Values({QStringLiteral("x")}));
    try {
        writer.end();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No space left on device")))
            << e.message().toStdString();
    }

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Parentheses make this a list of kMaxColumns + 1 equal columns. The buffer accepts writes, so
    // the device cannot be the cause of the exception.
    const QList<ExportColumn> tooMany(ExcelWriter::kMaxColumns + 1, ExportColumn{QStringLiteral("c")});
    EXPECT_THROW(ExcelWriter().begin(buffer, tooMany, QString()), Exception);
}

} // namespace

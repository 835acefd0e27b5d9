/*
 * Exports the grid through the frame's exporter in six formats and reads the files back by other
 * means: a strict CSV parser defined here, xmllint, the poppler tools, sqlite3 and Python's xlrd.
 * Show runs a query into the grid, Export writes a file that has to succeed, and tests of failing
 * or cancelled exports call WriteFile themselves over an existing file to see that it survives.
 * GridExportPostgres repeats the idea on another connection for types SQLite lacks. Dialog,
 * association and opening are reached through the exporter's replaceable callbacks, so tests can
 * play the user. Checks that depend on an external tool are skipped where the test finds it
 * missing.
 */
#include "grid/FrameQGrid.h"
#include "grid/GridExportCommand.h"
#include "platform/Exception.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DriverManager.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/DataGridView.h"
#include "system/DMSystem.h"
#include "system/SystemError.h"
#include "tests/support/GridFixture.h"
#include "tests/support/PdfText.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>

#include <cerrno>
#include <stdexcept>

#include <unistd.h>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// googletest finds PrintTo by argument-dependent lookup, which for Qt's types searches the global
// namespace. Moved into the unnamed namespace below, these overloads would no longer be found.
inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '[';
    for (const QString &text : texts)
        *out << '"' << text.toStdString() << "\" ";
    *out << ']';
}

namespace {

// With a field's index appended it names one grid column: for "SELECT x, x % 3 AS m" suffix 1 is
// m.
const QString kColumn = QStringLiteral("cxGridFrameQGridDBTableView1Column");

// Values that trip up writers: separators, quotes, both kinds of line break, markup characters,
// text beyond ASCII and Latin-1, a control character, empty text and nulls.
const char *const kTrickySql =
    "SELECT 1 AS id, 'plain' AS name, 1.5 AS amount, 'a,b' AS note "
    "UNION ALL SELECT 2, 'say \"hi\"', NULL, 'line1' || char(10) || 'line2' || char(13) || char(10) || 'end' "
    "UNION ALL SELECT 3, '<b>&amp;</b>', 2.25, '' "
    "UNION ALL SELECT 4, 'Grüße 日本 😀', -3, NULL "
    "UNION ALL SELECT 5, 'bell' || char(7), 0, ' padded '";

// The expected cells of kTrickySql as the grid shows them; nulls are empty.
const QList<QStringList> kTrickyRows = {
    {"1", "plain", "1.5", "a,b"},
    {"2", "say \"hi\"", "", "line1\nline2\r\nend"},
    {"3", "<b>&amp;</b>", "2.25", ""},
    {"4", QString::fromUtf8("Grüße 日本 😀"), "-3", ""},
    {"5", QStringLiteral("bell") + QChar(7), "0", " padded "},
};

// RFC 4180 read strictly: every record ends with CRLF, a field is either free of quotes, commas
// and line breaks, or enclosed in quotes with its quotes doubled; the bytes are valid UTF-8 without
// a byte order mark. Throws std::runtime_error on anything else.
QList<QStringList> ParseCsv(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw std::runtime_error("byte order mark");
    // The decoder replaces bad bytes and goes on, so the error flag has to be asked after
    // decoding.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw std::runtime_error("invalid UTF-8");
    QList<QStringList> records;
    QStringList record;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // One field per pass. The record is stored when its CRLF has been read, so empty input gives
    // no records at all.
    while (i < n) {
        QString field;
        if (text[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    throw std::runtime_error("unterminated quoted field");
                if (text[i] == u'"') {
                    // A doubled quote stands for one quote of the value, and a single one ends the
                    // field: "a""b" reads as a"b. Commas and line breaks inside are taken as they
                    // come.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    // Steps over the closing quote. Whatever follows has to be a comma or CRLF,
                    // which the checks after the branch enforce.
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // Stops at a comma or carriage return without consuming it. A quote or bare line feed
            // in here breaks the format.
            while (i < n && text[i] != u',' && text[i] != u'\r') {
                if (text[i] == u'"' || text[i] == u'\n')
                    throw std::runtime_error("quote or line feed in an unquoted field");
                field += text[i++];
            }
        }
        record << field;
        if (i < n && text[i] == u',') {
            ++i;
            // A comma promises another field. At the end of the text there is none, while "a,\r\n"
            // is fine and gives an empty last field.
            if (i == n)
                throw std::runtime_error("missing last field");
            continue;
        }
        // Catches a lone carriage return, a last record without a line end, and text after a
        // closing quote.
        if (i + 1 >= n || text[i] != u'\r' || text[i + 1] != u'\n')
            throw std::runtime_error("record not ended by CRLF");
        i += 2;
        records << record;
        record.clear();
    }
    return records;
}

// What an external program left behind. An exit code of -1 stands for a crash.
struct ToolResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program directly, without a shell, so spaces, quotes and brackets in paths or XPath
// expressions need no escaping. The wait is limited to 30 seconds.
ToolResult RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// An XPath expression's string value in a file, read by xmllint.
QString XPath(const QString &path, const QString &expression, bool html = false)
{
    QStringList arguments;
    // The switch selects xmllint's HTML parser; without it the file has to parse as XML.
    if (html)
        arguments << QStringLiteral("--html");
    arguments << QStringLiteral("--xpath") << expression << path;
    QString value = RunTool(QStringLiteral("xmllint"), arguments).out;
    if (value.endsWith(QLatin1Char('\n'))) // xmllint ends its output with one
        value.chop(1);
    return value;
}

// A file that cannot be opened reads as empty. Comparisons with "old contents" therefore fail too
// when the file has vanished.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed on return, so the bytes are on disk for the caller. ASSERT_TRUE needs a
// function returning void, and it leaves just this function, not the test.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives the tests a query with a known name, a frame of fixed size and a folder of their own to
// export into.
class GridExport : public GridOnSqlite<>
{
protected:
    void SetUp() override
    {
        GridOnSqlite::SetUp();
        // A skip or fatal failure in the base class returns from that function only. Without this
        // check the set-up would go on with a connection that was not opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The export dialog suggests the query's name as file name, which a later test checks.
        m_query.setName(QStringLiteral("FDQuery1"));
        m_frame.resize(900, 400);
        m_exports = home() + QStringLiteral("/exports");
        QDir().mkpath(m_exports);
    }

    // The owner's sequence for a new result, with grid mode as given.
    void Show(const QString &sql, bool gridMode = false)
    {
        // The mode has to be in place before the query runs, since it decides how many rows the
        // run fetches.
        SetGridMode(gridMode);
        Run(sql);
    }

    // Writes into the test's folder and hands back the path even if the export failed: ASSERT
    // cannot be used in a function with a result, so the failure is recorded and the checks on the
    // content follow.
    QString Export(GridExportCommand::Type type, const QString &name)
    {
        const QString path = m_exports + QLatin1Char('/') + name;
        EXPECT_TRUE(m_frame.Exporter().WriteFile(path, type));
        return path;
    }

    // Holds nothing but what a test puts there, so a listing of the folder shows whether an export
    // left a temporary file behind.
    QString m_exports;
};

TEST_F(GridExport, csv_reads_back_strictly_with_every_value_as_the_grid_shows_it)
{
    Show(QString::fromUtf8(kTrickySql));
    const QList<QStringList> records = ParseCsv(ReadAll(Export(GridExportCommand::Csv, QStringLiteral("r.csv"))));
    // One record of captions before the five rows, hence the shift by one in the loop.
    ASSERT_EQ(records.size(), 1 + kTrickyRows.size());
    EXPECT_EQ(records[0], QStringList({"id", "name", "amount", "note"}));
    // CSV has no mark for null: the null amount in row 2 and the empty note in row 3 both read
    // back as empty fields.
    for (qsizetype i = 0; i < kTrickyRows.size(); ++i)
        EXPECT_EQ(records[i + 1], kTrickyRows[i]) << i;
}

TEST_F(GridExport, csv_writes_whole_the_values_a_cell_shows_cut_or_summarised)
{
    // A first line of 600,000 characters, a BLOB and a null: the grid shows a bounded line, a
    // summary of the bytes and "(null)"; the file gets what it always got.
    Show(QStringLiteral("SELECT replace(hex(zeroblob(300000)), '00', 'ab') || char(10) || 'end' AS body, "
                        "x'00FF10' AS bytes, NULL AS absent"));
    const DataGridModel *model = Grid()->model();
    // The cell shows a bounded part of the first line, although that line alone has 600,000
    // characters.
    EXPECT_LT(model->index(0, 0).data().toString().size(), 2100);
    EXPECT_TRUE(model->index(0, 1).data().toString().startsWith(QStringLiteral("(BLOB 3 bytes)")));
    EXPECT_EQ(model->index(0, 2).data().toString(), "(null)");
    const QList<QStringList> records =
        ParseCsv(ReadAll(Export(GridExportCommand::Csv, QStringLiteral("long.csv"))));
    ASSERT_EQ(records.size(), 2);
    // hex(zeroblob(300000)) is 600,000 zeros, and replacing each "00" gives "ab" 300,000 times.
    // The file has that text with its second line, the BLOB's three bytes in hexadecimal, and
    // nothing for the null.
    EXPECT_EQ(records[1], QStringList({QStringLiteral("ab").repeated(300000) + QStringLiteral("\nend"),
                                       QStringLiteral("0x00ff10"), QString()}));
}

TEST_F(GridExport, xml_is_well_formed_and_tells_null_from_empty_text)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")))
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    Show(QString::fromUtf8(kTrickySql));
    const QString path = Export(GridExportCommand::Xml, QStringLiteral("r.xml"));
    const ToolResult check = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // Fatal, because the XPath checks below would all fail with empty values on a malformed file
    // and hide the cause.
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();

    // The title is the file's name without folder and extension.
    EXPECT_EQ(XPath(path, "string(/export/@title)"), "r");
    EXPECT_EQ(XPath(path, "string(/export/columns/column[3]/@caption)"), "amount");
    EXPECT_EQ(XPath(path, "string(/export/columns/column[1]/@type)"), "integer");
    EXPECT_EQ(XPath(path, "count(/export/rows/row)"), "5");
    for (int r = 0; r < 4; ++r) // row 5 holds a character XML cannot carry
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(XPath(path, QStringLiteral("string(/export/rows/row[%1]/v[%2])").arg(r + 1).arg(c + 1)),
                      kTrickyRows[r][c])
                << r << "," << c;
    // The control character 7 is not allowed in XML 1.0, so the replacement character U+FFFD, here
    // as its three UTF-8 bytes, takes its place.
    EXPECT_EQ(XPath(path, "string(/export/rows/row[5]/v[2])"), QString::fromUtf8("bell\xEF\xBF\xBD"));
    // Null: an attribute; empty text: none.
    EXPECT_EQ(XPath(path, "count(/export/rows/row[2]/v[3][@null='true'])"), "1");
    EXPECT_EQ(XPath(path, "count(/export/rows/row[4]/v[4][@null='true'])"), "1");
    EXPECT_EQ(XPath(path, "count(/export/rows/row[3]/v[4][@null])"), "0");
    // The amount in row 2 and the note in row 4 are the nulls of the whole result.
    EXPECT_EQ(XPath(path, "count(//v[@null])"), "2");
}

TEST_F(GridExport, html_is_one_well_formed_document_with_captions_and_escaped_values)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")))
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    Show(QString::fromUtf8(kTrickySql));
    const QString path = Export(GridExportCommand::Html, QStringLiteral("r.html"));
    // The file has to pass twice: through the HTML parser and, with the empty list, through the
    // XML parser.
    for (const QStringList &mode : {QStringList{QStringLiteral("--html")}, QStringList{}}) {
        const ToolResult check = RunTool(QStringLiteral("xmllint"), mode + QStringList{QStringLiteral("--noout"), path});
        EXPECT_EQ(check.exitCode, 0) << mode.join(' ').toStdString() << check.err.toStdString();
        // The HTML parser repairs what it can and carries on, so silence on the error stream is
        // asked for besides the exit code.
        EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();
    }
    EXPECT_EQ(XPath(path, "string(//title)", true), "r");
    EXPECT_EQ(XPath(path, "count(//table)", true), "1");
    EXPECT_EQ(XPath(path, "string(//thead/tr/th[2])", true), "name");
    EXPECT_EQ(XPath(path, "count(//tbody/tr)", true), "5");
    // As in the XML test, the fifth row with its control character is left out of the comparison.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(XPath(path, QStringLiteral("string(//tbody/tr[%1]/td[%2])").arg(r + 1).arg(c + 1), true),
                      kTrickyRows[r][c])
                << r << "," << c;
}

// Every value is written whole: a column is as wide as its widest value, whatever the grid's
// column shows (a 65-character text and a 19-digit number were once cut to the on-screen width),
// counted in display columns so that CJK text lines up.
TEST_F(GridExport, text_writes_every_value_whole_in_columns_as_wide_as_their_widest_value)
{
    const QString longText = QString(65, QLatin1Char('w'));
    Show(QStringLiteral("SELECT 7 AS n, 'short' AS word, '%1' AS long, 'x' || char(10) || 'y' AS broken "
                        "UNION ALL SELECT 1234567890123456789, NULL, 'b', '%2' "
                        "UNION ALL SELECT 3, '%3', 'c', 'ab'")
             .arg(longText, QString::fromUtf8("\u65e5\u672c\u8a9e"), QString::fromUtf8("e\u0301t\u00e9")));
    // Shrinks the number column and the long text column to their minimum, so that a writer going
    // by the on-screen width would cut their values.
    for (int column : {0, 2}) {
        GridColumn narrow = Grid()->columns()[column];
        narrow.width = narrow.minWidth;
        Grid()->setColumn(column, narrow);
    }
    const QStringList lines =
        QString::fromUtf8(ReadAll(Export(GridExportCommand::Text, QStringLiteral("r.txt")))).split('\n');
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString(); // captions, rule, 3 rows, final ""
    EXPECT_EQ(lines[5], "");
    // Builds an expected line: cells parted by one blank, with blanks at the end dropped, as the
    // export does not pad the end of a line.
    auto line = [](const QStringList &cells) {
        QString text = cells.join(QLatin1Char(' '));
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    const QString wide = QString::fromUtf8("\u65e5\u672c\u8a9e");      // three characters, six columns
    const QString combined = QString::fromUtf8("e\u0301t\u00e9"); // four code units, three columns
    // Column widths are 19 from the long number, 5 from "short", 65 from the long text and 6 from
    // the caption "broken", which the three wide characters equal. Numbers stand to the right and
    // text to the left, a null fills its place with blanks, and the line break in 'x\ny' becomes
    // one blank.
    const QStringList expected = {
        line({QStringLiteral("n").leftJustified(19), QStringLiteral("word").leftJustified(5),
              QStringLiteral("long").leftJustified(65), QStringLiteral("broken")}),
        line({QString(19, QLatin1Char('-')), QString(5, QLatin1Char('-')), QString(65, QLatin1Char('-')),
              QString(6, QLatin1Char('-'))}),
        line({QStringLiteral("7").rightJustified(19), QStringLiteral("short"), longText, QStringLiteral("x y")}),
        line({QStringLiteral("1234567890123456789"), QString(5, QLatin1Char(' ')), QStringLiteral("b").leftJustified(65),
              wide}),
        line({QStringLiteral("3").rightJustified(19), combined + QStringLiteral("  "), QStringLiteral("c").leftJustified(65),
              QStringLiteral("ab")}),
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
}

// The same exports from PostgreSQL through psqlODBC, for the types SQLite does not have: exact
// decimals of any precision, timestamps with microseconds, times with milliseconds.
class GridExportPostgres : public GridExport
{
protected:
    // Takes the place of the SQLite connection. The driver name has to be registered before open()
    // uses it, and a skip in here is noticed by SetUp, which then stops.
    void Connect() override
    {
        const PostgresServer server = PostgresServer::shared();
        if (!server.available())
            GTEST_SKIP() << PostgresServer::skipReason().toStdString();
        // The driver manager is one shared instance, so the name it had is kept for TearDown to
        // put back; otherwise the change would reach later tests.
        m_previousDriver = DriverManager::instance().odbcDriverName(QStringLiteral("ODBC"));
        DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), PostgresServer::odbcDriverName());
        m_connection.setDriverId(QStringLiteral("ODBC"));
        m_connection.params() = server.odbcParameters();
        m_connection.open();
        Query zone(&m_connection); // psqlODBC gives timestamptz values in the session's zone
        zone.setSql(QStringLiteral("SET TIME ZONE 'UTC'"));
        zone.execute();
    }
    // Also runs after a skip. The stored name is then still null, and the shared driver setting is
    // left alone.
    void TearDown() override
    {
        m_connection.close();
        if (!m_previousDriver.isNull())
            DriverManager::instance().setOdbcDriverName(QStringLiteral("ODBC"), m_previousDriver);
        GridExport::TearDown();
    }

    QString m_previousDriver;
};

const char *const kPostgresTypedSql =
    "SELECT timestamptz '2024-02-29 18:29:59.123456+00' AS ts, time '23:59:59.999' AS t, "
    "12345678901234.123456::numeric(20,6) AS n, (SELECT avg(x) FROM (VALUES (1), (2)) v(x)) AS a, "
    "123.45::numeric(20,6) AS small, 1234567890123456789::bigint AS big, repeat('w', 65) AS long, "
    "'日本語のテキスト' AS cjk, NULL::numeric AS nothing";

// The texts expected for that row. The time stamp stands in UTC as the session's zone is set to
// it, numeric(20,6) fills 123.45 up to six decimals, the average keeps its trailing zeros, and the
// null is empty.
const QStringList kPostgresTypedRow = {
    "2024-02-29 18:29:59.123456", "23:59:59.999", "12345678901234.123456", "1.5000000000000000",
    "123.450000", "1234567890123456789", QString(65, QLatin1Char('w')), QString::fromUtf8("日本語のテキスト"), ""};

TEST_F(GridExportPostgres, decimals_and_times_reach_every_format_whole_and_decimals_are_numbers)
{
    Show(QString::fromUtf8(kPostgresTypedSql));
    const ResultSet &rows = *m_query.resultSet();
    EXPECT_EQ(rows.fields().at(2).type, FieldType::Decimal);
    // An average has no declared precision and still has to arrive as a decimal, not as a
    // floating-point number or text.
    EXPECT_EQ(rows.fields().at(3).type, FieldType::Decimal);
    EXPECT_EQ(rows.fields().at(5).type, FieldType::Integer);
    const DataGridModel &model = *Grid()->model();
    // Right alignment shows that the grid treats decimals and integers alike as numbers.
    for (int column : {2, 3, 4, 5})
        EXPECT_TRUE(model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight)
            << column;

    // CSV: strictly, and through sqlite3's own CSV import.
    const QString csv = Export(GridExportCommand::Csv, QStringLiteral("p.csv"));
    const QList<QStringList> records = ParseCsv(ReadAll(csv));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1], kPostgresTypedRow);
    // The import takes the first record as column names, so the SELECT also proves that the
    // captions are usable as they stand.
    const ToolResult imported = RunTool(QStringLiteral("sqlite3"),
                                        {QStringLiteral(":memory:"), QStringLiteral(".import --csv %1 t").arg(csv),
                                         QStringLiteral("SELECT ts, t, n, a, big, length(long), cjk FROM t")});
    EXPECT_EQ(imported.out.trimmed(),
              QString::fromUtf8("2024-02-29 18:29:59.123456|23:59:59.999|12345678901234.123456|"
                                "1.5000000000000000|1234567890123456789|65|日本語のテキスト"))
        << imported.err.toStdString();

    // Text: whole values, numbers right-aligned in their columns.
    const QStringList lines =
        QString::fromUtf8(ReadAll(Export(GridExportCommand::Text, QStringLiteral("p.txt")))).split('\n');
    // Captions and rule come first, so index 2 is the one data row.
    ASSERT_GE(lines.size(), 3);
    for (const QString &value : kPostgresTypedRow)
        EXPECT_TRUE(lines[2].contains(value)) << value.toStdString() << " in " << lines[2].toStdString();

    if (QFile::exists(QStringLiteral("/usr/bin/xmllint"))) {
        const QString xml = Export(GridExportCommand::Xml, QStringLiteral("p.xml"));
        EXPECT_EQ(XPath(xml, "string(/export/columns/column[3]/@type)"), "decimal");
        // Eight of the nine columns; the ninth is the null.
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(XPath(xml, QStringLiteral("string(/export/rows/row[1]/v[%1])").arg(c + 1)), kPostgresTypedRow[c]);
        const QString html = Export(GridExportCommand::Html, QStringLiteral("p.html"));
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(XPath(html, QStringLiteral("string(//tbody/tr[1]/td[%1])").arg(c + 1), true),
                      kPostgresTypedRow[c]);
    }

    // .xls: decimals a double holds exactly are numbers; the others stay text, digit for digit,
    // and the export says how many.
    const QString xls = Export(GridExportCommand::Excel, QStringLiteral("p.xls"));
    // The two are n with 20 digits and big with 19. A double keeps about 15 to 17 significant
    // digits, so as numbers they would change.
    EXPECT_EQ(m_frame.Exporter().LastNotes(),
              QStringList{"2 numbers have more digits than an Excel number keeps: they are written as text, "
                          "digit for digit."});
    // Prints the first data row as type:value pairs. In xlrd type 1 is text, 2 a number and 3 a
    // date. None of the row's values contains the separator "|".
    const ToolResult book = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import sys, xlrd\n"
                                                    "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                    "print('|'.join('%d:%r' % (c.ctype, c.value) for c in s.row(1)))"),
                                     xls});
    // Comes last in the test, so that a machine without xlrd has still checked the other formats.
    if (book.exitCode != 0)
        GTEST_SKIP() << "xlrd is not installed: " << book.err.toStdString();
    const QStringList cells = book.out.trimmed().split(QLatin1Char('|'));
    ASSERT_EQ(cells.size(), 9) << book.out.toStdString();
    EXPECT_TRUE(cells[0].startsWith("3:")) << cells[0].toStdString(); // a date cell, as before
    EXPECT_EQ(cells[2], "1:'12345678901234.123456'");
    // As a number the average loses its trailing zeros but not its value.
    EXPECT_EQ(cells[3], "2:1.5");
    EXPECT_EQ(cells[4], "2:123.45");
    EXPECT_EQ(cells[5], "1:'1234567890123456789'");
}

TEST_F(GridExport, pdf_is_the_grid_report_titled_with_the_full_file_name)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    Show(QStringLiteral("SELECT 'Grüße' AS word, 42 AS n"));
    const QString path = Export(GridExportCommand::Pdf, QStringLiteral("my report.pdf"));
    // The exported file carries its path as title, where the report written directly has a fixed
    // one.
    EXPECT_EQ(PdfInfo(path, QStringLiteral("Title")), path);
    const QString text = PdfPages(path).join('\n');
    EXPECT_TRUE(text.contains(QString::fromUtf8("Grüße"))) << text.toStdString();
    EXPECT_TRUE(text.contains("42"));
}

// The PDF's text layer is searchable: Latin text without ligatures (a font's "fl" glyph reads back
// as U+FB02 or not at all), CJK ideographs as themselves (not as the radicals that share their
// glyphs), and dates and times with their fractions.
TEST_F(GridExport, pdf_text_reads_back_as_the_values_were)
{
    if (!HavePdfTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    Query setup(&m_connection);
    setup.setPreprocessing(false);
    // SQLite takes field types from a column's declaration, which a literal in a SELECT lacks. The
    // table gives stamp and t real DATETIME and TIME columns.
    setup.setSql(QString::fromUtf8("CREATE TABLE typed(word TEXT, cjk TEXT, stamp DATETIME, t TIME);"
                                   "INSERT INTO typed VALUES ('flag office affine', '日本語の文字 一人', "
                                   "'2018-07-31 14:05:09.123456', '23:59:59.999')"));
    setup.execute();
    Show(QStringLiteral("SELECT * FROM typed"));
    const QString text = PdfPages(Export(GridExportCommand::Pdf, QStringLiteral("t.pdf"))).join('\n');
    // Broken ligatures would show here: the words contain "fl" and "ffi".
    EXPECT_TRUE(text.contains("flag office affine")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("日本語の文字 一人"))) << text.toStdString();
    EXPECT_TRUE(text.contains("2018-07-31 14:05:09.123456")) << text.toStdString();
    EXPECT_TRUE(text.contains("23:59:59.999")) << text.toStdString();
}

TEST_F(GridExport, a_grouped_grid_exports_every_group_expanded_with_group_summaries_and_footer)
{
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) "
                        "SELECT x, x % 3 AS m FROM c"));
    ASSERT_TRUE(Grid()->groupBy(kColumn + "1"));
    Grid()->setGroupSummary(kColumn + "0", SummaryKind::Sum);
    Grid()->setFooterSummary(kColumn + "0", SummaryKind::Count);
    Grid()->setFooterVisible(true);
    // Collapsed on purpose: the rows hidden on screen have to be in the file all the same.
    Grid()->collapseAll();

    const QList<QStringList> records = ParseCsv(ReadAll(Export(GridExportCommand::Csv, QStringLiteral("g.csv"))));
    // Captions, three group records, ten rows and the footer.
    ASSERT_EQ(records.size(), 1 + 3 + 10 + 1);
    QStringList order;
    // mid(1, 13) leaves out captions and footer. Of a group record the first four words remain,
    // such as "m : 0 (3)", so the order can be compared without the summary text behind them.
    for (const QStringList &record : records.mid(1, 13))
        order << (record[0].startsWith("m : ") ? record[0].section(' ', 0, 3) : record[0]);
    EXPECT_EQ(order, QStringList({"m : 0 (3)", "3", "6", "9", "m : 1 (4)", "1", "4", "7", "10", "m : 2 (3)",
                                  "2", "5", "8"}));
    // Record 5 is the second group: captions at 0, the first group at 1 and its rows 3, 6 and 9 at
    // 2 to 4.
    EXPECT_TRUE(records[5][0].contains("22")) << records[5][0].toStdString(); // 1 + 4 + 7 + 10
    // A group record has a field for the second column too, left empty, so records keep the same
    // number of fields.
    EXPECT_EQ(records[5][1], "");
    // The footer's count covers the ten rows and leaves out the three group records.
    EXPECT_TRUE(records.back()[0].contains("10")) << records.back()[0].toStdString();

    // Returns instead of skipping, as the CSV part has already been checked and should count as
    // passed.
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")))
        return;
    const QString xml = Export(GridExportCommand::Xml, QStringLiteral("g.xml"));
    ASSERT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml}).exitCode, 0);
    EXPECT_EQ(XPath(xml, "count(/export/rows/group[@level='0'])"), "3");
    EXPECT_EQ(XPath(xml, "count(/export/rows/group/row)"), "10");
    EXPECT_EQ(XPath(xml, "string(/export/rows/group[2]/row[4]/v[1])"), "10");
    // The footer has one entry per column, including m, which has no summary.
    EXPECT_EQ(XPath(xml, "count(/export/footer/v)"), "2");
    const QString html = Export(GridExportCommand::Html, QStringLiteral("g.html"));
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), html}).exitCode, 0);
    EXPECT_EQ(XPath(html, "count(//tr[@class='group']/td[@colspan='2'])", true), "3");
    EXPECT_EQ(XPath(html, "count(//tfoot/tr)", true), "1");
}

TEST_F(GridExport, grid_mode_exports_the_rows_not_yet_fetched_too)
{
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                        "SELECT x FROM c"),
         true);
    // Without rows still to fetch the test would prove nothing about loading them.
    ASSERT_LT(m_query.resultSet()->rowCount(), 20000);
    const QList<QStringList> records = ParseCsv(ReadAll(Export(GridExportCommand::Csv, QStringLiteral("all.csv"))));
    ASSERT_EQ(records.size(), 20001);
    EXPECT_EQ(records.back(), QStringList({"20000"}));
}

TEST_F(GridExport, a_folder_without_write_permission_raises_an_error_and_keeps_the_old_file)
{
    Show(QString::fromUtf8(kTrickySql));
    const QString locked = home() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString old = locked + QStringLiteral("/old.csv");
    WriteAll(old, "old contents");
    // Read and search permission remain, so the old file can still be reached, but no entry can be
    // created or replaced in the folder.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    {
        const PermissionChecks checks;
        // One name that is new and one that exists: creating and replacing both have to fail.
        for (const QString &name : {QStringLiteral("new.csv"), QStringLiteral("old.csv")})
            EXPECT_THROW((void)m_frame.Exporter().WriteFile(locked + '/' + name, GridExportCommand::Csv), Exception)
                << name.toStdString();
    }
    // Write permission is given back so that the folder can be removed again later.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(old), "old contents");
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList({"old.csv"}));
}

// A full disk (a 64 KiB tmpfs, mounted when the tests run as root) fails every format with the
// system's own reason, and leaves the file that was there as it was and no temporary file.
TEST_F(GridExport, a_full_disk_fails_every_format_with_the_system_s_reason_and_keeps_the_old_file)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString full = home() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(full));
    if (RunTool(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", full}).exitCode != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Runs on whichever way the test ends, a failed ASSERT included, so the file system does not
    // stay mounted.
    const auto unmount = qScopeGuard([&full] { RunTool(QStringLiteral("umount"), {full}); });
    // The padded column alone comes to 3000 times 60, that is 180,000 characters, against 65,536
    // bytes of space.
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                        "SELECT x, printf('%.60d', x) AS padded FROM c"));
    const std::pair<GridExportCommand::Type, const char *> formats[] = {
        {GridExportCommand::Csv, "csv"},   {GridExportCommand::Excel, "xls"}, {GridExportCommand::Html, "html"},
        {GridExportCommand::Text, "txt"},  {GridExportCommand::Xml, "xml"},   {GridExportCommand::Pdf, "pdf"}};
    for (const auto &[type, extension] : formats) {
        const QString path = full + QStringLiteral("/old.") + QLatin1String(extension);
        // Written while there is still room; the few bytes fit easily.
        WriteAll(path, "old contents");
        try {
            (void)m_frame.Exporter().WriteFile(path, type);
            // Records the failure and lets the loop go on, so one run shows the result for each
            // format.
            ADD_FAILURE() << extension << ": no error";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device")))
                << extension << ": " << error.message().toStdString();
        }
        EXPECT_EQ(ReadAll(path), "old contents") << extension;
        EXPECT_EQ(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(path).fileName()}))
            << extension;
        // Makes room and leaves the folder empty, as the listing in the next pass expects a single
        // file.
        QFile::remove(path);
    }
}

// Rows that fail to load stop every format alike, PDF too (it once wrote the 256 rows that came
// and reported success): the error reaches the caller, no file is written, the old one stays.
TEST_F(GridExport, a_failing_load_of_the_remaining_rows_fails_every_format_and_keeps_the_old_file)
{
    for (const GridExportCommand::Type type : {GridExportCommand::Pdf, GridExportCommand::Csv}) {
        Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                            "SELECT x, CASE WHEN x > 1000 THEN json('not json') END AS j FROM c"),
             true);
        // The broken JSON starts at x = 1001. The first block has to end before that, or the query
        // itself would fail instead of the export.
        ASSERT_LT(m_query.resultSet()->rowCount(), 1000);
        const QString old = m_exports + QStringLiteral("/old.") + GridExportCommand::DefaultExtension(type);
        WriteAll(old, "old contents");
        EXPECT_THROW((void)m_frame.Exporter().WriteFile(old, type), DataError) << type;
        EXPECT_EQ(ReadAll(old), "old contents") << type;
        // The one entry is the old file; a temporary file would make it two.
        EXPECT_EQ(QDir(m_exports).entryList(QDir::Files | QDir::Hidden).size(), 1) << type;
        QFile::remove(old);
    }
}

TEST_F(GridExport, esc_half_way_cancels_and_leaves_the_old_file_as_it_was)
{
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000) "
                        "SELECT x, 'row ' || x AS label FROM c"));
    const QString old = m_exports + QStringLiteral("/old.html");
    // Written before the key event is posted, and the event waits in the queue until the export
    // lets events through.
    WriteAll(old, "old contents");
    // Delivered at the first progress report, when the export has written some rows.
    QCoreApplication::postEvent(&m_frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    qsizetype reported = 0;
    auto &exporter = m_frame.Exporter();
    // The original callback is kept and called from the wrapper. Its result is passed on because
    // it tells the writer whether to continue; a wrapper that answered by itself would lose the
    // Esc.
    auto progress = exporter.Progress;
    exporter.Progress = [&](qsizetype rows) {
        reported = rows;
        return progress(rows);
    };
    // Cancelling is an ordinary outcome, reported as false and not as an exception.
    EXPECT_FALSE(exporter.WriteFile(old, GridExportCommand::Html));
    EXPECT_GT(reported, 0);
    // Some rows were written and not all, so the export really stopped on its way.
    EXPECT_LT(reported, 50000);
    EXPECT_EQ(ReadAll(old), "old contents");
    EXPECT_EQ(QDir(m_exports).entryList(QDir::Files | QDir::Hidden), QStringList({"old.html"}));
}

// A cancelled export is said in the owner's status bar (the frame's notice), where its progress
// was, and asks nothing more.
TEST_F(GridExport, a_cancelled_export_says_so_and_offers_nothing)
{
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000) "
                        "SELECT x FROM c"));
    const QString path = m_exports + QStringLiteral("/cancelled.csv");
    int asked = 0;
    // The comma operator counts the call and answers true, so an export taken for finished would
    // go on to offer opening the file.
    m_frame.Exporter().HasAssociatedApplication = [&](const QString &) { return ++asked, true; };
    m_frame.Exporter().AskFileName = [&](const GridExportCommand::DialogRequest &) {
        return GridExportCommand::DialogAnswer{path, GridExportCommand::Csv};
    };
    QSignalSpy notices(&m_frame, &TFrameQGrid::notice);
    QCoreApplication::postEvent(&m_frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    m_frame.GridExportExecute();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_FALSE(notices.isEmpty());
    // The last notice is read, as earlier ones may report progress.
    const QString said = notices.last().at(0).toString();
    EXPECT_TRUE(said.startsWith("Export cancelled")) << said.toStdString();
    EXPECT_TRUE(said.contains(path)) << said.toStdString();
    EXPECT_EQ(asked, 0);
}

// PDF pages report progress like the other formats' rows: Esc stops the file after a page.
TEST_F(GridExport, esc_during_a_pdf_cancels_after_a_page_and_leaves_the_old_file_as_it_was)
{
    Show(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                        "SELECT x, 'row ' || x AS label FROM c"));
    const QString old = m_exports + QStringLiteral("/old.pdf");
    WriteAll(old, "old contents");
    QCoreApplication::postEvent(&m_frame, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QList<qsizetype> reported;
    auto &exporter = m_frame.Exporter();
    auto progress = exporter.Progress;
    exporter.Progress = [&](qsizetype rows) {
        reported << rows;
        return progress(rows);
    };
    // Has to exist before the export starts, to catch the message about cancelling.
    const LogCapture log;
    EXPECT_FALSE(exporter.WriteFile(old, GridExportCommand::Pdf));
    // One report means that the Esc waiting in the queue took effect at the first page.
    ASSERT_EQ(reported.size(), 1) << "stopped after the first page";
    EXPECT_GT(reported.front(), 0);
    EXPECT_LT(reported.front(), 3000);
    EXPECT_EQ(ReadAll(old), "old contents");
    EXPECT_EQ(QDir(m_exports).entryList(QDir::Files | QDir::Hidden), QStringList({"old.pdf"}));
    EXPECT_TRUE(log.contains("cancelled")) << log.all().toStdString();

    // Without Esc every page reports, the last with every row.
    reported.clear();
    // The wrapper is still installed and no key is waiting, so the same call now runs to its end.
    EXPECT_TRUE(exporter.WriteFile(old, GridExportCommand::Pdf));
    ASSERT_GT(reported.size(), 1);
    // The reports give rows done so far, not rows per page, so the last one equals the total.
    EXPECT_EQ(reported.back(), 3000);
    EXPECT_TRUE(ReadAll(old).startsWith("%PDF"));
}

TEST_F(GridExport, the_dialog_starts_on_csv_in_the_documents_folder_with_the_suggested_name)
{
    Show(QStringLiteral("SELECT 1 AS a"));
    const LogCapture log;
    QList<GridExportCommand::DialogRequest> requests;
    int asked = 0;
    // Answers false, so no question box appears that the test would have to close.
    m_frame.Exporter().HasAssociatedApplication = [&](const QString &) { return ++asked, false; };
    m_frame.Exporter().AskFileName = [&](const GridExportCommand::DialogRequest &request) {
        requests << request;
        // The first time the user picks XML; then cancels.
        return requests.size() == 1 ? GridExportCommand::DialogAnswer{m_exports + "/first.xml", GridExportCommand::Xml}
                                    : GridExportCommand::DialogAnswer{};
    };
    m_frame.GridExport->trigger();
    // A name set by the owner takes precedence over the query's name.
    m_frame.ExportFileName = QStringLiteral("chosen by owner");
    // The first export goes through the action and the second calls the method directly; both have
    // to prepare the same dialog.
    m_frame.GridExportExecute();

    ASSERT_EQ(requests.size(), 2);
    for (const GridExportCommand::DialogRequest &request : requests) {
        EXPECT_EQ(request.title, "Export");
        EXPECT_EQ(request.filters,
                  QStringList({"CSV files (*.csv)", "Excel files (*.xls)", "HTML files (*.html)", "Text files (*.txt)",
                               "XML files (*.xml)", "PDF files (*.pdf)"}));
        // Still CSV in the second request, although the user chose XML in the first: the choice is
        // not remembered.
        EXPECT_EQ(request.selectedType, 1);
        EXPECT_EQ(request.defaultSuffix, "csv");
        EXPECT_EQ(request.folder, SystemModule()->GetPersonalFolder());
    }
    EXPECT_EQ(requests[0].fileName, "FDQuery1");
    EXPECT_EQ(requests[1].fileName, "chosen by owner");
    EXPECT_TRUE(QFile::exists(m_exports + "/first.xml"));
    // The first export asked whether an application exists; the second was cancelled in the dialog
    // before it came to that.
    EXPECT_EQ(asked, 1) << "the cancelled export asks nothing";
    EXPECT_EQ(QDir(m_exports).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Export")));
}

TEST_F(GridExport, the_dialog_s_default_extension_follows_the_type_the_user_picks)
{
    GridExportCommand::DialogRequest request;
    request.title = QStringLiteral("Export");
    request.filters = GridExportCommand::QtFilters(GridExportCommand::kFilter);
    request.defaultSuffix = QStringLiteral("csv");
    request.folder = m_exports;
    request.fileName = QStringLiteral("FDQuery1");
    const std::unique_ptr<QFileDialog> dialog = GridExportCommand::CreateExportDialog(nullptr, request);
    EXPECT_EQ(dialog->windowTitle(), "Export");
    EXPECT_EQ(dialog->selectedNameFilter(), "CSV files (*.csv)");
    EXPECT_EQ(dialog->defaultSuffix(), "csv");
    // Canonical paths are compared because the folder may be reached through a symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(m_exports).canonicalPath());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));

    dialog->selectNameFilter(request.filters[1]);
    // selectNameFilter() changes the list without sending the signal a user's choice sends, so the
    // test sends it; the suffix follows that signal.
    Q_EMIT dialog->filterSelected(request.filters[1]); // as the type list does when the user picks
    EXPECT_EQ(dialog->defaultSuffix(), "xls");
    dialog->selectFile(QStringLiteral("report"));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version runs.
    static_cast<QDialog *>(dialog.get())->accept(); // QFileDialog hides it
    const GridExportCommand::DialogAnswer answer = GridExportCommand::DialogResult(*dialog);
    EXPECT_EQ(QFileInfo(answer.fileName).fileName(), "report.xls");
    EXPECT_EQ(answer.type, GridExportCommand::Excel);
}

// What the user types decides: a name ending in one of the six extensions exports that type
// whatever the type list shows (name.xls once received CSV); any other name gets the chosen type's
// extension; quotes and blanks stay in the name (the dialog once read "a "b" c" as a list of names
// and wrote the file elsewhere).
TEST_F(GridExport, a_typed_name_is_kept_as_typed_and_its_extension_picks_the_type)
{
    GridExportCommand::DialogRequest request;
    request.title = QStringLiteral("Export");
    request.filters = GridExportCommand::QtFilters(GridExportCommand::kFilter);
    request.selectedType = GridExportCommand::Csv;
    request.defaultSuffix = QStringLiteral("csv");
    request.folder = m_exports;
    // Typed name, then the expected name and type. Letter case does not matter for recognising an
    // extension and is kept, and ".data" is not among the six, so ".csv" is added after it.
    const std::pair<QString, std::pair<QString, int>> cases[] = {
        {"name.xls", {"name.xls", GridExportCommand::Excel}},
        {"name.XML", {"name.XML", GridExportCommand::Xml}},
        {"name.pdf", {"name.pdf", GridExportCommand::Pdf}},
        {"name", {"name.csv", GridExportCommand::Csv}},
        {"name.data", {"name.data.csv", GridExportCommand::Csv}},
        {"my \"quoted\" report", {"my \"quoted\" report.csv", GridExportCommand::Csv}},
        {"\"a\" \"b\".txt", {"\"a\" \"b\".txt", GridExportCommand::Text}},
    };
    // A new dialog for each case, so that a name or suffix from the case before cannot influence
    // the result.
    for (const auto &[typed, expected] : cases) {
        const std::unique_ptr<QFileDialog> dialog = GridExportCommand::CreateExportDialog(nullptr, request);
        // The name field of Qt's own dialog, found by its object name; a native dialog would have
        // no such child.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        dialog->show();
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return); // the dialog's own accept, as a user's Enter
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << typed.toStdString();
        const GridExportCommand::DialogAnswer answer = GridExportCommand::DialogResult(*dialog);
        // The folder plus the typed name, so a quoted name cannot have been split or moved
        // elsewhere.
        EXPECT_EQ(answer.fileName, QDir(m_exports).absoluteFilePath(expected.first)) << typed.toStdString();
        EXPECT_EQ(answer.type, expected.second) << typed.toStdString();

    }
}

// A name the dialog did not see (an extension added to the typed name) is not replaced without
// asking: No keeps the existing file, Yes replaces it.
TEST_F(GridExport, replacing_a_file_whose_name_got_an_extension_is_asked_first)
{
    Show(QStringLiteral("SELECT 1 AS a"));
    const QString path = m_exports + QStringLiteral("/name.data.csv");
    m_frame.Exporter().HasAssociatedApplication = [](const QString &) { return false; };
    m_frame.Exporter().AskFileName = [&](const GridExportCommand::DialogRequest &) {
        // The third value tells the exporter that the dialog has not seen this name, and so has
        // not asked about replacing the file.
        return GridExportCommand::DialogAnswer{path, GridExportCommand::Csv, true};
    };
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        WriteAll(path, "old contents");
        // Has to be in place before the trigger, because the question blocks until it is answered.
        const ModalAnswerer answers({answer});
        m_frame.GridExport->trigger();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts().at(0).contains("already exists")) << answers.texts().at(0).toStdString();
        // The two comparisons have to agree: the old contents remain after No and are gone after
        // Yes.
        EXPECT_EQ(ReadAll(path) == "old contents", answer == QMessageBox::No);
    }
}

TEST_F(GridExport, the_open_offer_comes_only_with_an_associated_application)
{
    Show(QStringLiteral("SELECT 1 AS a"));
    struct Case
    {
        bool associated;
        int answer; // the question's button, 0 when no question may come
        // What the replaced OpenFile returns: 0 for success, otherwise an errno value.
        int openError;
        QStringList texts;
        bool opened;
    };
    const QString question = QStringLiteral("Do you want to open the export file with it's associated application?");
    // No application, so no question; question declined; question accepted; and accepted with a
    // failing open, which brings a second box with the system's text for ENOENT.
    const QList<Case> cases = {
        {false, 0, 0, {}, false},
        {true, QMessageBox::No, 0, {question}, false},
        {true, QMessageBox::Yes, 0, {question}, true},
        {true, QMessageBox::Yes, ENOENT, {question, SystemErrorText(ENOENT)}, true},
    };
    // The blank shows that the path reaches OpenFile unsplit. From the second case on the file
    // already exists, and the expected texts show that this raises no further question.
    const QString path = m_exports + QStringLiteral("/with space.csv");
    for (const Case &c : cases) {
        GridExportCommand &exporter = m_frame.Exporter();
        QStringList extensions;
        QStringList opened;
        exporter.AskFileName = [&](const GridExportCommand::DialogRequest &) {
            return GridExportCommand::DialogAnswer{path, GridExportCommand::Csv};
        };
        exporter.HasAssociatedApplication = [&](const QString &extension) {
            extensions << extension;
            return c.associated;
        };
        exporter.OpenFile = [&](const QString &file) {
            opened << file;
            return c.openError;
        };
        // The extra Ok is there for the error box of the last case. With no question expected the
        // list is empty.
        const ModalAnswerer answers(c.answer ? QList<int>{c.answer, QMessageBox::Ok} : QList<int>{});
        m_frame.GridExportExecute();
        // The extension is passed without its dot, and once per export.
        EXPECT_EQ(extensions, QStringList({"csv"}));
        EXPECT_EQ(answers.texts(), c.texts);
        EXPECT_EQ(opened, c.opened ? QStringList{path} : QStringList{});
    }
}

TEST_F(GridExport, the_desktop_association_is_the_mime_database_s_default_application)
{
    // The system's MIME types, none of its applications.
    const QString empty = home() + QStringLiteral("/no-system-data");
    QDir().mkpath(empty);
    // The link keeps the system's MIME database reachable, so "csv" still resolves to text/csv.
    QFile::link(QStringLiteral("/usr/share/mime"), empty + QStringLiteral("/mime"));
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    // With the search path pointing at that folder, applications installed on the machine cannot
    // answer for the test.
    qputenv("XDG_DATA_DIRS", empty.toLocal8Bit());
    EXPECT_FALSE(GridExportCommand::DesktopHasDefaultApplication(QStringLiteral("csv")));
    QDir().mkpath(dataHome() + QStringLiteral("/applications"));
    WriteAll(dataHome() + QStringLiteral("/applications/quillon-viewer.desktop"),
             "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=text/csv;\n");
    QDir().mkpath(configHome());
    // The application's entry and its choice as default are two separate files; the check for
    // "csv" runs after both are written.
    WriteAll(configHome() + QStringLiteral("/mimeapps.list"), "[Default Applications]\ntext/csv=quillon-viewer.desktop\n");
    EXPECT_TRUE(GridExportCommand::DesktopHasDefaultApplication(QStringLiteral("csv")));
    EXPECT_FALSE(GridExportCommand::DesktopHasDefaultApplication(QStringLiteral("no-such-extension")));
    // A variable that was not set reads as null, one set to nothing as empty. They are told apart
    // so that later tests in the same process find the environment as it was.
    if (savedDirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", savedDirs);
}

} // namespace

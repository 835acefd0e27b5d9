/*
 * Writes text and list reports to real PDF files and reads them back with the poppler tools, so
 * the checks rest on what a PDF reader sees and not on the layout's own state. A report takes its
 * content from an editor, a text function or a list widget, and the files go into the test's home
 * folder. Further tests cover paths that cannot be written, a QPrinter set up by the caller, and
 * the modal preview, which is driven from a timer because exec() does not return until its dialog
 * ends.
 */
#include "platform/Exception.h"
#include "platform/printing/ListPrintReport.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/PrintPreviewDialog.h"
#include "platform/printing/TextPrintReport.h"
#include "tests/support/PdfText.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTimer>

namespace {

class PrintReportTest : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // GTEST_SKIP leaves SetUp and keeps the test body from running, so a machine without the
        // tools shows skipped tests and not failures.
        if (!HavePdfTools())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
    }

    [[nodiscard]] QString Pdf(const QString &name) const { return home() + QLatin1Char('/') + name; }
};

// Lines of 150 numbered lines with a long line of 150 words after line 75.
QString LongText()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i) {
        lines << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
        if (i == 75) {
            QStringList words;
            for (int w = 1; w <= 150; ++w)
                words << QStringLiteral("w%1").arg(w, 3, 10, QLatin1Char('0'));
            lines << words.join(QLatin1Char(' '));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The pages go to the file as they are made: every page of a long report is there, CJK text reads
// back as its ideographs (not as the Kangxi radicals that share their glyphs in some fonts), and a
// progress function that says stop leaves no file.
TEST_F(PrintReportTest, a_long_report_streams_its_pages_and_its_text_reads_back)
{
    QStringList lines;
    for (int i = 1; i <= 3000; ++i)
        lines << QString::fromUtf8("行 %1 日本語 Zoë").arg(i);
    QPlainTextEdit editor;
    editor.setPlainText(lines.join(QLatin1Char('\n')));
    TextPrintReport report(&editor);
    int pagesSeen = 0;
    // Returning true lets the report go on. The last count passed in is compared with the pages in
    // the file, so the function must be called for the final page too.
    report.setProgress([&pagesSeen](int pages) {
        pagesSeen = pages;
        return true;
    });
    ASSERT_TRUE(report.writePdf(Pdf("long.pdf")));
    const QStringList pages = PdfPages(Pdf("long.pdf"));
    ASSERT_GT(pages.size(), 40);
    EXPECT_EQ(pagesSeen, pages.size());
    EXPECT_TRUE(pages.front().contains(QString::fromUtf8("行 1 日本語 Zoë"))) << pages.front().toStdString();
    EXPECT_TRUE(pages.back().contains(QString::fromUtf8("行 3000 日本語 Zoë"))) << pages.back().toStdString();

    // The answer turns false once the count reaches 3. A stopped report makes writePdf return
    // false, whereas a path that cannot be written makes it throw.
    report.setProgress([](int painted) { return painted < 3; });
    EXPECT_FALSE(report.writePdf(Pdf("stopped.pdf")));
    EXPECT_FALSE(QFile::exists(Pdf("stopped.pdf")));
}

TEST_F(PrintReportTest, a_text_report_prints_the_editor_lines_in_order_on_a_letter_page_with_its_metadata)
{
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("SELECT id,\n       name\n\tFROM people;\n\n-- end"));
    TextPrintReport report(&editor);
    report.setTitle(QStringLiteral("script.sql"));
    report.setReportCaption(QStringLiteral("SQL Report"));
    report.setCreator(QStringLiteral("Trevanta"));
    report.setHeaderHeightMm(2.54);
    report.writePdf(Pdf("sql.pdf"));

    // 612 x 792 points are 8.5 x 11 inches at 72 points to the inch. The test sets no page size,
    // so Letter comes from the report itself.
    EXPECT_EQ(PdfInfo(Pdf("sql.pdf"), "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(PdfInfo(Pdf("sql.pdf"), "Pages"), "1");
    EXPECT_EQ(PdfInfo(Pdf("sql.pdf"), "Title"), "SQL Report");
    EXPECT_EQ(PdfInfo(Pdf("sql.pdf"), "Creator"), "Trevanta");
    const QStringList pages = PdfPages(Pdf("sql.pdf"));
    ASSERT_EQ(pages.size(), 1);
    // The title comes first and the page number last. The empty fourth line and the indentation do
    // not show in this list, which is why the indentation is checked on the raw page text
    // afterwards.
    EXPECT_EQ(PdfLines(pages[0]),
              QStringList({"script.sql", "SELECT id,", "name", "FROM people;", "-- end", "1"}));
    // Leading spaces and a tab indent their lines.
    for (const QString &line : pages[0].split(QLatin1Char('\n'))) {
        if (line.contains("name") || line.contains("FROM")) {
            EXPECT_TRUE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
        }
    }

    // A document title of its own replaces the caption.
    report.writePdf(Pdf("titled.pdf"), QStringLiteral("My Script"));
    EXPECT_EQ(PdfInfo(Pdf("titled.pdf"), "Title"), "My Script");
}

TEST_F(PrintReportTest, a_long_text_runs_over_numbered_pages_with_its_title_and_wraps_long_lines)
{
    const QString text = LongText();
    // This report gets its text from a function instead of an editor. The lambda refers to the
    // local text, which therefore has to outlive the report.
    TextPrintReport report([&text] { return text; }, QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    report.setTitle(QStringLiteral("Messages"));
    report.writePdf(Pdf("messages.pdf"));

    const QStringList pages = PdfPages(Pdf("messages.pdf"));
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(PdfInfo(Pdf("messages.pdf"), "Pages"), QString::number(pages.size()));
    QStringList body;
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        QStringList lines = PdfLines(pages[page]);
        // Three lines are the title, the page number and at least one line of text, so the two
        // takes below cannot empty the list.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.takeFirst(), "Messages");
        EXPECT_EQ(lines.takeLast(), QString::number(page + 1));
        body << lines;
    }
    // Every line once, in order; the long line wrapped over several printed lines.
    const QStringList source = text.split(QLatin1Char('\n'));
    // All source lines but the long one print as one line each, so what is left over is the number
    // of pieces of the long line. With 151 source lines and 153 body lines that would be 153 - 150
    // = 3.
    const qsizetype wrapped = body.size() - (source.size() - 1);
    ASSERT_GE(wrapped, 2);
    EXPECT_EQ(body.mid(0, 75), source.mid(0, 75));
    // Joining the pieces with blanks makes the check independent of where the line was broken,
    // provided it was between words: a break inside a word would leave an extra blank and fail.
    EXPECT_EQ(body.mid(75, wrapped).join(QLatin1Char(' ')).simplified(), source[75]);
    EXPECT_EQ(body.mid(75 + wrapped), source.mid(76));
}

TEST_F(PrintReportTest, a_list_report_prints_each_item_with_all_its_lines)
{
    QListWidget history;
    history.addItems({QStringLiteral("SELECT 1"), QStringLiteral("SELECT a,\n       b\nFROM t"),
                      QStringLiteral("DELETE FROM t")});
    ListPrintReport report(&history);
    report.setTitle(QStringLiteral("History"));
    report.writePdf(Pdf("history.pdf"));

    const QStringList pages = PdfPages(Pdf("history.pdf"));
    ASSERT_EQ(pages.size(), 1);
    // The item with three lines stays together between its neighbours, and the closing 1 is the
    // page number.
    EXPECT_EQ(PdfLines(pages[0]),
              QStringList({"History", "SELECT 1", "SELECT a,", "b", "FROM t", "DELETE FROM t", "1"}));
}

TEST_F(PrintReportTest, writing_where_no_file_can_be_created_fails_with_the_reason_and_leaves_no_file)
{
    const QString locked = home() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    // Read and execute rights remain, so the folder can be entered and listed, but no file can be
    // created in it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const struct
    {
        const char *what;
        QString path;
        const char *reason;
    } cases[] = {
        {"a folder without write permission", locked + QStringLiteral("/report.pdf"), "Permission denied"},
        {"a folder that is not there", home() + QStringLiteral("/missing/report.pdf"),
         "No such file or directory"},
    };
    QPlainTextEdit editor(QStringLiteral("SELECT 1"));
    TextPrintReport report(&editor);
    const PermissionChecks checks;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            report.writePdf(c.path);
            // ADD_FAILURE notes the failure without leaving the test, so the other case still
            // runs.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.reason, Qt::CaseInsensitive)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(c.path));
    }
    // Hidden entries are listed as well, so a temporary file left behind under a dotted name would
    // also be found.
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(PrintReportTest, printing_sets_up_the_printer_and_a_failing_printer_is_reported_in_a_message_box)
{
    QListWidget history;
    history.addItem(QStringLiteral("SELECT 1"));
    ListPrintReport report(&history);
    report.setTitle(QStringLiteral("History"));
    report.setReportCaption(QStringLiteral("History Report"));
    report.setCreator(QStringLiteral("Trevanta"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A4 is set on purpose: the finished file must be Letter, which shows that print() puts the
    // report's own page size on the printer.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(Pdf("printed.pdf"));
    report.print(printer);
    EXPECT_EQ(PdfInfo(Pdf("printed.pdf"), "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(PdfInfo(Pdf("printed.pdf"), "Title"), "History Report");
    EXPECT_EQ(PdfInfo(Pdf("printed.pdf"), "Creator"), "Trevanta");
    // value(0) gives an empty string when there are no pages, so a missing page shows up as a
    // failed comparison and not as an access out of range.
    EXPECT_EQ(PdfLines(PdfPages(Pdf("printed.pdf")).value(0)), QStringList({"History", "SELECT 1", "1"}));

    const QString missing = home() + QStringLiteral("/missing/printed.pdf");
    printer.setOutputFileName(missing);
    // The answerer has to exist before the call, because the message box is modal and waits for an
    // answer.
    const ModalAnswerer answerer({QMessageBox::Ok});
    // Here the failure does not reach the caller as an exception: it becomes one message box and a
    // false result.
    EXPECT_FALSE(PrintPreview::print(report, printer, nullptr));
    ASSERT_EQ(answerer.texts().size(), 1);
    EXPECT_TRUE(answerer.texts()[0].contains(missing)) << answerer.texts()[0].toStdString();
    EXPECT_TRUE(answerer.texts()[0].contains("No such file or directory"))
        << answerer.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(report.title(), "History");
}

// The preview paints its first page alone; the last page is there when asked for, and printing
// from the preview puts every page on the printer and leaves the preview where it was.
TEST_F(PrintReportTest, the_preview_paints_the_first_page_alone_and_prints_every_page)
{
    const QString text = LongText();
    TextPrintReport report([&text] { return text; }, QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    report.setTitle(QStringLiteral("Messages"));
    report.writePdf(Pdf("messages.pdf"));
    // The page count of the written file is the measure for the preview and for what is printed
    // from it.
    const qsizetype printed = PdfPages(Pdf("messages.pdf")).size();
    ASSERT_GE(printed, 3);

    // The timer function fills these in while exec() is running. Each starts with a value that the
    // checks at the end reject, so one that was never set cannot pass.
    QString title;
    int paintedAtOpen = -1;
    bool completeAtOpen = true;
    int last = -1;
    int known = -1;
    int afterPrinting = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *dialog = qobject_cast<PrintPreviewDialog *>(QApplication::activeModalWidget());
        // A tick that comes before the dialog is visible and has a current page does nothing; the
        // next one tries again 20 ms later.
        if (!dialog || !dialog->isVisible() || dialog->currentPage() == 0)
            return;
        // Stopped before the dialog is used: if one of the calls below processed events, another
        // tick could enter this function a second time.
        poll.stop();
        title = dialog->windowTitle();
        // Both states are read before PreviewLastPage is triggered, since going to the last page
        // completes the preview.
        paintedAtOpen = dialog->pagesPainted();
        completeAtOpen = dialog->isComplete();
        dialog->findChild<QAction *>(QStringLiteral("PreviewLastPage"))->trigger();
        last = dialog->currentPage();
        // The count is taken only from a complete preview; otherwise -1 stays and fails the check
        // against the printed pages.
        known = dialog->isComplete() ? dialog->knownPageCount() : -1;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Pdf("from-preview.pdf"));
        EXPECT_TRUE(dialog->printOn(printer));
        afterPrinting = dialog->currentPage();
        // Ends the dialog, so that exec() below returns Rejected and the test can go on.
        dialog->reject();
    });
    poll.start();
    EXPECT_EQ(PrintPreview::exec(report, nullptr), QDialog::Rejected);
    EXPECT_EQ(title, "Messages");
    EXPECT_EQ(paintedAtOpen, 1);
    EXPECT_FALSE(completeAtOpen);
    EXPECT_EQ(last, printed);
    EXPECT_EQ(known, printed);
    EXPECT_EQ(PdfPages(Pdf("from-preview.pdf")).size(), printed);
    EXPECT_EQ(afterPrinting, printed);
}

} // namespace

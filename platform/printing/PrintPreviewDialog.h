#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPrinter>

#include <memory>

class PreviewPageView;
class PrintReport;
class QLabel;
class QScrollArea;
class QSpinBox;
class ReportPages;

// The print preview of a report: one page at a time, painted when it is looked at, so that the
// first page shows at once however many pages follow. The toolbar goes through the pages (also
// Page Up, Page Down, Ctrl+Home and Ctrl+End), zooms, and prints the whole report through the
// standard print dialog. While pages are painted on the way to one far ahead, the dialog says
// how far it got and Esc stops it there; otherwise Esc closes the dialog.
class PrintPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // The report must outlive the dialog; it is in its pages while the dialog is open.
    PrintPreviewDialog(PrintReport &report, QWidget *parent = nullptr);
    ~PrintPreviewDialog() override;

    // Shows page number (from 1), painting the pages before it that were never painted; a page
    // past the last shows the last. False when stopped on the way (Esc or closing).
    bool showPage(int number);
    [[nodiscard]] int currentPage() const { return m_current; }
    // The pages known so far (see ReportPages::knownPageCount) and whether that is all of them.
    [[nodiscard]] int knownPageCount() const;
    [[nodiscard]] bool isComplete() const;
    // Pages painted since the dialog opened, each repaint counted.
    [[nodiscard]] int pagesPainted() const;
    // Whether pages are being painted on the way to one asked for.
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // Prints the whole report: the standard print dialog, then every page on the chosen printer.
    void printReport();
    // Every page of the report on the printer (a failure is said in a message box); the
    // preview then shows the same page again. False when the printer failed.
    bool printOn(QPrinter &printer);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Fit { None, Width, Page };
    bool onPagePainted(int page);
    void showCounts();
    void applyFit();
    void zoomBy(double factor);

    PrintReport &m_report;
    QPrinter m_printer;
    std::unique_ptr<ReportPages> m_pages;
    PreviewPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    int m_current = 0;
    Fit m_fit = Fit::Width;
    bool m_busy = false;
    bool m_stop = false;
    bool m_closeWhenStopped = false;
    QElapsedTimer m_sinceEvents;
};

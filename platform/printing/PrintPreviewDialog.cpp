/*
 * Shows a report page by page and prints it. Toolbar, shortcuts and page box lead to showPage(),
 * which gets the page's picture from ReportPages, hands it to the view and refreshes the counts.
 * Painting lets events run through onPagePainted(), so three flags order what may happen
 * meanwhile: m_busy refuses a second entry, m_stop ends the painting and m_closeWhenStopped closes
 * the dialog afterwards. printOn() throws the ReportPages object away and makes another, then
 * shows the current page again.
 */
#include "platform/printing/PrintPreviewDialog.h"

#include "platform/printing/PreviewPageView.h"
#include "platform/printing/PrintPreview.h"
#include "platform/printing/PrintReport.h"
#include "platform/printing/ReportPages.h"
#include "platform/widgets/InputBlocker.h"
#include "platform/widgets/NavigatorIcons.h"
#include "platform/widgets/PrintEngineLook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// How long pages are painted without a look at the user's input (Esc) and a word on progress.
constexpr int kEventsEveryMs = 100;
constexpr double kZoomStep = 1.25;

} // namespace

PrintPreviewDialog::PrintPreviewDialog(PrintReport &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("PrintPreview"));
    // The print dialogs' look, before the toolbar's arrows take their colours from it.
    PrintEngineLook::instance().applyTo(this);
    // Comes before the ReportPages is made below, which takes its layout and resolution from this
    // printer.
    m_printer.setPageLayout(PrintReport::pageLayout());
    m_printer.setDocName(report.reportCaption());
    m_printer.setCreator(report.creator());

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    const auto pageAction = [this, toolBar](const char *name, const QString &text, NavigatorIcons::Kind icon,
                                            const QKeySequence &key, auto slot) {
        QAction *action = toolBar->addAction(NavigatorIcons::icon(icon, palette()), text, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    pageAction("PreviewFirstPage", QStringLiteral("First Page"), NavigatorIcons::Kind::First,
               QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(1); });
    pageAction("PreviewPreviousPage", QStringLiteral("Previous Page"), NavigatorIcons::Kind::Previous,
               QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    m_pageBox = new QSpinBox(toolBar);
    m_pageBox->setObjectName(QStringLiteral("PreviewPageNumber"));
    // Typing 120 then shows page 120 once, not pages 1, 12 and 120 in turn.
    m_pageBox->setKeyboardTracking(false);
    // No upper limit until the number of pages is known; showCounts() sets it then.
    m_pageBox->setRange(1, INT_MAX);
    m_pageBox->setAccessibleName(QStringLiteral("Page"));
    toolBar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    m_countLabel = new QLabel(toolBar);
    m_countLabel->setObjectName(QStringLiteral("PreviewPageCount"));
    m_countLabel->setContentsMargins(4, 0, 4, 0);
    toolBar->addWidget(m_countLabel);
    pageAction("PreviewNextPage", QStringLiteral("Next Page"), NavigatorIcons::Kind::Next,
               QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    // A number past the end: showPage() falls back to the last page.
    pageAction("PreviewLastPage", QStringLiteral("Last Page"), NavigatorIcons::Kind::Last,
               QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(INT_MAX); });
    toolBar->addSeparator();
    toolBar->addAction(QStringLiteral("Fit Width"), this, [this] {
        m_fit = Fit::Width;
        applyFit();
    });
    toolBar->addAction(QStringLiteral("Fit Page"), this, [this] {
        m_fit = Fit::Page;
        applyFit();
    });
    toolBar->addAction(QStringLiteral("Zoom In"), this, [this] { zoomBy(kZoomStep); })
        ->setShortcut(QKeySequence::ZoomIn);
    toolBar->addAction(QStringLiteral("Zoom Out"), this, [this] { zoomBy(1 / kZoomStep); })
        ->setShortcut(QKeySequence::ZoomOut);
    toolBar->addSeparator();
    QAction *print = toolBar->addAction(QIcon::fromTheme(QStringLiteral("document-print")),
                                        QStringLiteral("Print..."), this, &PrintPreviewDialog::printReport);
    print->setObjectName(QStringLiteral("PreviewPrint"));
    print->setShortcut(QKeySequence::Print);
    toolBar->addAction(QStringLiteral("Close"), this, &QDialog::reject);

    m_view = new PreviewPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);
    // From here on eventFilter() can run, which uses m_scroll and, through applyFit(), m_view;
    // both must be set by now.
    m_scroll->viewport()->installEventFilter(this);
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("PreviewProgress"));
    m_progressLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_progressLabel);
    resize(760, 900);

    m_pages = std::make_unique<ReportPages>(report, m_printer.pageLayout(), m_printer.resolution());
    m_pages->setProgress([this](int page) { return onPagePainted(page); });
    showPage(1);
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

int PrintPreviewDialog::knownPageCount() const
{
    return m_pages->knownPageCount();
}

bool PrintPreviewDialog::isComplete() const
{
    return m_pages->isComplete();
}

int PrintPreviewDialog::pagesPainted() const
{
    return m_pages->pagesPainted();
}

bool PrintPreviewDialog::showPage(int number)
{
    // Events run while pages are painted and can lead back here; such a call is refused, not
    // queued.
    if (m_busy)
        return false;
    m_busy = true;
    m_stop = false;
    m_sinceEvents.start();
    const QPicture *picture = nullptr;
    {
        // While pages are painted the window repaints now and then, but takes no input: Esc
        // stops the painting (so does a termination signal), the close box stops it and closes.
        const InputBlocker blocker(
            nullptr, [this] { m_stop = true; },
            [this](QWidget *) {
                m_stop = true;
                m_closeWhenStopped = true;
            });
        // Previous on page 1 asks for 0 and so shows page 1 again.
        number = std::max(1, number);
        picture = m_pages->page(number);
        // Page 99 of a report of 12 gives no picture, and 12 is shown instead; but not when the
        // painting was stopped.
        if (!picture && !m_stop && m_pages->isComplete()) {
            number = m_pages->knownPageCount();
            picture = m_pages->page(number);
        }
    }
    // Must be cleared before the dialog closes, as done() refuses to close while it is set.
    m_busy = false;
    m_progressLabel->hide();
    if (picture) {
        m_current = number;
        m_view->setPage(*picture, m_pages->pageLayout(), m_pages->resolution());
        // Comes after setPage(), as the fit is worked out from the paper size of the page now in
        // the view.
        applyFit();
        m_scroll->verticalScrollBar()->setValue(0);
    }
    showCounts();
    if (m_closeWhenStopped) {
        m_closeWhenStopped = false;
        // Left to the event loop, so the dialog does not close inside this call. The constructor
        // paints the first page before exec() runs, when a direct reject() would have no loop to
        // end.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
    return picture != nullptr;
}

bool PrintPreviewDialog::onPagePainted(int page)
{
    if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
        m_progressLabel->setText(QStringLiteral("Painting page %1... (Esc stops)").arg(page));
        m_progressLabel->show();
        // The blocker's callbacks can run in here and set m_stop, so a stop takes effect at the
        // first page painted after the 100 ms are over.
        QApplication::processEvents();
        m_sinceEvents.restart();
    }
    return !m_stop;
}

void PrintPreviewDialog::showCounts()
{
    const int known = m_pages->knownPageCount();
    m_countLabel->setText(m_pages->isComplete() ? QStringLiteral("of %1").arg(known)
                                                : QStringLiteral("of %1 or more").arg(known));
    // Setting the box would otherwise emit valueChanged and call showPage() again. When no page
    // could be shown, the box goes back to the current one.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setMaximum(m_pages->isComplete() ? known : INT_MAX);
    m_pageBox->setValue(m_current);
}

void PrintPreviewDialog::applyFit()
{
    const QSizeF paper = m_view->paperPoints();
    if (m_fit == Fit::None || paper.isEmpty())
        return;
    // Room for the paper's gap and shadow, and for a vertical scroll bar.
    const QSize room = m_scroll->viewport()->size() - QSize(40, 30);
    // A viewport of 740 by 800 leaves 700 by 770. For paper of 600 by 800 points the width gives
    // 1.17; Fit Page takes the smaller 770 / 800 = 0.96.
    double zoom = room.width() / paper.width();
    if (m_fit == Fit::Page)
        zoom = std::min(zoom, room.height() / paper.height());
    m_view->setZoom(std::max(0.1, zoom));
}

void PrintPreviewDialog::zoomBy(double factor)
{
    // Otherwise the next resize or page would fit the zoom again and undo this one.
    m_fit = Fit::None;
    m_view->setZoom(std::clamp(m_view->zoom() * factor, 0.1, 10.0));
}

bool PrintPreviewDialog::printOn(QPrinter &printer)
{
    if (m_busy)
        return false;
    // The report goes through its pages again from the first for the printer.
    m_pages.reset();
    const bool printed = PrintPreview::print(m_report, printer, this);
    // Reads m_printer afresh, as the print dialog may have changed its layout.
    m_pages = std::make_unique<ReportPages>(m_report, m_printer.pageLayout(), m_printer.resolution());
    m_pages->setProgress([this](int page) { return onPagePainted(page); });
    const int current = m_current;
    m_current = 0;
    // current is 0 if an earlier repaint after printing was stopped; page 1 is asked for then.
    showPage(std::max(1, current));
    return printed;
}

void PrintPreviewDialog::printReport()
{
    // Works on m_printer itself, so what the user chooses stays for the next print.
    QPrintDialog dialog(&m_printer, this);
    PrintEngineLook::instance().applyTo(&dialog);
    if (dialog.exec() == QDialog::Accepted)
        printOn(m_printer);
}

void PrintPreviewDialog::done(int result)
{
    // Closing while pages are painted stops them first; the dialog closes once they stopped.
    if (m_busy) {
        // The result given is not kept: showPage() closes with reject() later.
        m_stop = true;
        m_closeWhenStopped = true;
        return;
    }
    QDialog::done(result);
}

bool PrintPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The fit follows the room the page has, once the layout has given it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        applyFit();
    return QDialog::eventFilter(watched, event);
}

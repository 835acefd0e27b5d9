#include "platform/printing/PrintReport.h"

#include "platform/Exception.h"
#include "platform/printing/PdfPageDevice.h"
#include "platform/printing/PdfPaintEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>

namespace {

constexpr double kMarginMm = 12.7;
constexpr double kBandGapMm = 1.0;    // between a band and the body
constexpr double kTitlePoints = 10.0; // at most; a lower header gets a smaller title
constexpr double kNumberPoints = 8.0; // at most, for the page number
const QColor kShade(0xd9, 0xd9, 0xd9);

QString CannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write the file \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
}

// Why a file cannot be opened for writing, as the system says it, without truncating or leaving
// behind a file: what a printer that failed to start on that file ran into.
QString WriteFailureReason(const QString &path)
{
    const bool existed = QFileInfo::exists(path);
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        return probe.errorString();
    probe.close();
    if (!existed)
        QFile::remove(path);
    return QStringLiteral("the printer could not start");
}

// A font sized to fit a band of the given height, at most maxPoints.
QFont BandFont(const QPaintDevice &device, double bandHeight, double maxPoints)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    const double pointsPerUnit = 72.0 / device.logicalDpiY();
    font.setPointSizeF(std::max(1.0, std::min(maxPoints, bandHeight * 0.7 * pointsPerUnit)));
    return font;
}

} // namespace

PrintReport::PrintReport() = default;

PrintReport::~PrintReport() = default;

QPageLayout PrintReport::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

double PrintReport::unitsPerMm(const QPaintDevice &device)
{
    return device.logicalDpiY() / 25.4;
}

QFont PrintReport::printFont(const QFont &font, const QPaintDevice *screen)
{
    QFont printed = font;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        printed.setPointSizeF(font.pixelSize() * 72.0 / (screen ? screen->logicalDpiY() : 96));
    return printed;
}

void PrintReport::paintCellText(QPainter &painter, const QFontMetricsF &metrics, const QRectF &cell, double padding,
                                const QString &text, Qt::Alignment alignment)
{
    if (text.isEmpty())
        return;
    const QRectF area = cell.adjusted(padding, 0, -padding, 0);
    // No cell of a page holds more characters than this; eliding a longer value would measure it all.
    static constexpr qsizetype kMostShown = 2000;
    QString line = text.left(kMostShown);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto xFor = [&](double width) {
        if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
            return area.right() - width;
        if (alignment & Qt::AlignHCenter)
            return area.left() + (area.width() - width) / 2;
        return area.left();
    };
    const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    // A PDF's own writer measures and writes most values without Qt's text layout.
    if (PdfPaintEngine *pdf = PdfPaintEngine::of(painter)) {
        const double width = pdf->prepareSimpleText(painter.font(), line);
        if (width >= 0 && width <= area.width()) {
            pdf->drawPrepared(painter, QPointF(xFor(width), baseline));
            return;
        }
    }
    // Most values fit: drawn at their place on the baseline, without laying out a text box.
    const double width = metrics.horizontalAdvance(line);
    if (width <= area.width()) {
        painter.drawText(QPointF(xFor(width), baseline), line);
        return;
    }
    painter.drawText(area, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(line, Qt::ElideRight, area.width()));
}

void PrintReport::shade(QPainter &painter, const QRectF &area) const
{
    if (m_shading)
        painter.fillRect(area, kShade);
}

void PrintReport::print(QPrinter &printer)
{
    printer.setPageLayout(pageLayout());
    printer.setDocName(m_caption);
    printer.setCreator(m_creator);
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString file = printer.outputFileName();
        if (!file.isEmpty())
            throw Exception(CannotWrite(file, WriteFailureReason(file)));
        throw Exception(
            QStringLiteral("The printer \"%1\" could not start printing.").arg(printer.printerName()));
    }
    if (render(painter, printer) == 0) {
        printer.abort(); // stopped by the progress function: nothing more goes to the printer
        painter.end();
        return;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw Exception(
            QStringLiteral("The printer \"%1\" could not finish printing.").arg(printer.printerName()));
}

bool PrintReport::writePdf(const QString &path, const QString &documentTitle)
{
    // Written to a temporary file beside the target and moved over it at the end, so that a
    // failure leaves nothing half-written behind. The pages go to the file as they are made.
    QSaveFile file(path);
    // Unbuffered: the document's pieces are large enough, and a write that fails (a full disk)
    // then fails with the system's reason at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception(CannotWrite(path, file.errorString()));
    PdfPageDevice device(file, pageLayout());
    device.setTitle(documentTitle.isEmpty() ? m_caption : documentTitle);
    device.setCreator(m_creator);
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(CannotWrite(path, QStringLiteral("the PDF writer could not start")));
    // A write that fails (a full disk) ends the report at the next page rather than at the last.
    const int pages = renderPages(painter, device, [&device, &path] {
        device.newPage();
        if (device.failed())
            throw Exception(CannotWrite(path, device.errorString()));
    });
    painter.end();
    if (pages == 0) {
        file.cancelWriting();
        return false;
    }
    if (!device.finish())
        throw Exception(CannotWrite(path, device.errorString()));
    if (!file.commit())
        throw Exception(CannotWrite(path, file.errorString()));
    return true;
}

int PrintReport::render(QPainter &painter, QPagedPaintDevice &device)
{
    return renderPages(painter, device, [&device] { device.newPage(); });
}

QRectF PrintReport::bodyOf(const QPaintDevice &device) const
{
    const double mm = unitsPerMm(device);
    const QRectF page(0, 0, device.width(), device.height());
    const double top = m_headerMm > 0 ? (m_headerMm + kBandGapMm) * mm : 0;
    const double bottom = m_footerMm > 0 ? (m_footerMm + kBandGapMm) * mm : 0;
    return QRectF(page.left(), page.top() + top, page.width(), std::max(mm, page.height() - top - bottom));
}

bool PrintReport::paintOnePage(QPainter &painter, const QRectF &body, int number)
{
    const QPaintDevice &device = *painter.device();
    paintBands(painter, QRectF(0, 0, device.width(), device.height()), number);
    painter.save();
    painter.setClipRect(body);
    const bool more = paintPage(painter, body);
    painter.restore();
    return more;
}

int PrintReport::renderPages(QPainter &painter, const QPaintDevice &device,
                             const std::function<void()> &newPage)
{
    const QRectF body = bodyOf(device);
    const auto end = qScopeGuard([this] { endPages(); });
    beginPages(painter, body);
    int number = 0;
    bool more = true;
    while (more) {
        if (number > 0)
            newPage();
        ++number;
        more = paintOnePage(painter, body, number);
        if (m_progress && !m_progress(number))
            return 0;
    }
    return number;
}

void PrintReport::paintBands(QPainter &painter, const QRectF &page, int number) const
{
    const QPaintDevice &device = *painter.device();
    const double mm = unitsPerMm(device);
    painter.save();
    painter.setPen(Qt::black);
    if (m_headerMm > 0) {
        const QRectF header(page.left(), page.top(), page.width(), m_headerMm * mm);
        const QFont font = BandFont(device, header.height(), kTitlePoints);
        painter.setFont(font);
        const QString title =
            QFontMetricsF(font, &device).elidedText(m_title, Qt::ElideRight, header.width());
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.setPen(QPen(Qt::black, hairline(device)));
        painter.drawLine(header.bottomLeft(), header.bottomRight());
    }
    if (m_footerMm > 0) {
        const QRectF footer(page.left(), page.bottom() - m_footerMm * mm, page.width(), m_footerMm * mm);
        painter.setPen(Qt::black);
        painter.setFont(BandFont(device, footer.height(), kNumberPoints));
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::number(number));
    }
    painter.restore();
}

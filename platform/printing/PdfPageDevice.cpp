/*
 * Presents a PDF document as a paint device: the document owns the pages and the output, and the
 * engine turns a painter's calls into page content. Painting comes first, with newPage() between
 * pages, and finish() after the painter has ended.
 */
#include "platform/printing/PdfPageDevice.h"

#include "platform/printing/PdfDocument.h"
#include "platform/printing/PdfPaintEngine.h"

#include <cmath>

// The engine takes a reference to the document, so the document is made first; the order of the
// members ensures that, and also that the engine is destroyed first.
PdfPageDevice::PdfPageDevice(QIODevice &out, const QPageLayout &layout)
    : m_document(std::make_unique<PdfDocument>(out, layout, kResolution))
    , m_engine(std::make_unique<PdfPaintEngine>(*m_document))
{
    const QSizeF size = m_document->paintSize();
    m_size = QSize(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
    const QRectF millimetres = layout.paintRect(QPageLayout::Millimeter);
    m_millimetres = QSize(static_cast<int>(std::lround(millimetres.width())),
                          static_cast<int>(std::lround(millimetres.height())));
}

PdfPageDevice::~PdfPageDevice() = default;

void PdfPageDevice::setTitle(const QString &title)
{
    m_document->setTitle(title);
}

void PdfPageDevice::setCreator(const QString &creator)
{
    m_document->setCreator(creator);
}

void PdfPageDevice::newPage()
{
    // The engine must close its operators in the old page's content before the document moves on,
    // and can only then fetch the new page's buffer.
    m_engine->endPageContent();
    m_document->newPage();
    m_engine->beginPageContent();
}

bool PdfPageDevice::finish()
{
    return m_document->finish();
}

bool PdfPageDevice::failed() const
{
    return m_document->failed();
}

QString PdfPageDevice::errorString() const
{
    return m_document->errorString();
}

QPaintEngine *PdfPageDevice::paintEngine() const
{
    return m_engine.get();
}

int PdfPageDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return m_millimetres.width();
    case PdmHeightMM:
        return m_millimetres.height();
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        // Logical and physical resolution agree, so a font of 12 points comes to 12 * 1200 / 72 =
        // 200 units.
        return kResolution;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

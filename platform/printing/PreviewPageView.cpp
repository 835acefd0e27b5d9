/*
 * Draws a recorded page on a sheet of paper at a zoom. setPage() and setZoom() drop the cached
 * image and resize the widget to sizeHint(); the next paintEvent() plays the picture into a new
 * image, which later paints reuse.
 */
#include "platform/printing/PreviewPageView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 12;   // around the paper
constexpr int kShadow = 3; // below and right of it

} // namespace

PreviewPageView::PreviewPageView(QWidget *parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void PreviewPageView::setPage(const QPicture &picture, const QPageLayout &layout, int resolution)
{
    m_picture = picture;
    m_image = QImage();
    m_layout = layout;
    m_resolution = resolution;
    resize(sizeHint());
    updateGeometry();
    update();
}

void PreviewPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    m_image = QImage();
    resize(sizeHint());
    updateGeometry();
    update();
}

QSizeF PreviewPageView::paperPoints() const
{
    return m_layout.fullRect(QPageLayout::Point).size();
}

QSize PreviewPageView::sizeHint() const
{
    const QSizeF paper = paperPoints() * m_zoom;
    // Paper of 600 by 800 points at zoom 1 asks for 627 by 827 pixels.
    return QSize(static_cast<int>(std::ceil(paper.width())) + 2 * kGap + kShadow,
                 static_cast<int>(std::ceil(paper.height())) + 2 * kGap + kShadow);
}

void PreviewPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF paperSize = paperPoints() * m_zoom;
    // Centred when the widget is wider than it asks for, with kGap as the least distance from the
    // left edge.
    const QRectF paper(QPointF(std::max<double>(kGap, (width() - paperSize.width()) / 2 - kShadow), kGap),
                       paperSize);
    painter.fillRect(paper.translated(kShadow, kShadow), palette().shadow());
    painter.fillRect(paper, Qt::white);
    if (m_picture.isNull())
        return;
    // Played onto an image of the paper, kept until the page or the zoom changes, which is drawn:
    // played straight onto the widget, the title in the page's header band did not show.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (paperSize * ratio).toSize();
    // Also catches a move to a screen with another pixel ratio, not just a dropped image.
    if (m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::white);
        QPainter page(&m_image);
        page.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
        page.translate(m_layout.paintRect(QPageLayout::Point).topLeft() * m_zoom * ratio);
        // From picture units to image pixels: 1200 units per inch at zoom 2 and ratio 1 give 2 *
        // 72 / 1200 = 0.12.
        const double scale = m_zoom * ratio * 72.0 / m_resolution;
        page.scale(scale, scale);
        page.drawPicture(0, 0, m_picture);
        page.end();
        // Set after the playing, which counts in raw pixels; the image then draws at the paper's
        // size.
        m_image.setDevicePixelRatio(ratio);
    }
    painter.drawImage(paper.topLeft(), m_image);
}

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
    m_layout = layout;
    m_resolution = resolution;
    resize(sizeHint());
    updateGeometry();
    update();
}

void PreviewPageView::setZoom(double zoom)
{
    m_zoom = zoom;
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
    return QSize(static_cast<int>(std::ceil(paper.width())) + 2 * kGap + kShadow,
                 static_cast<int>(std::ceil(paper.height())) + 2 * kGap + kShadow);
}

void PreviewPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF paperSize = paperPoints() * m_zoom;
    const QRectF paper(QPointF(std::max<double>(kGap, (width() - paperSize.width()) / 2 - kShadow), kGap),
                       paperSize);
    painter.fillRect(paper.translated(kShadow, kShadow), palette().shadow());
    painter.fillRect(paper, Qt::white);
    if (m_picture.isNull())
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setClipRect(paper);
    const QPointF margin = m_layout.paintRect(QPageLayout::Point).topLeft() * m_zoom;
    painter.translate(paper.topLeft() + margin);
    const double scale = m_zoom * 72.0 / m_resolution;
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, m_picture);
}

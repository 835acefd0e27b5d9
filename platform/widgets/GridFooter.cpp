/*
 * Paints a framed, right-aligned text under each visible column that has one, reading positions
 * and widths from the header at every paint. The header's resize, move and geometry signals
 * trigger the repaint. Texts are keyed by logical index, so they stay with their column when
 * sections move.
 */
#include "platform/widgets/GridFooter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(QHeaderView *header, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
}

void GridFooter::setTexts(const QHash<int, QString> &texts)
{
    m_texts = texts;
    update();
}

void GridFooter::setLeftMargin(int pixels)
{
    m_leftMargin = pixels;
    update();
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 10};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());
    // Sections scrolled off to the left have negative positions; the clip keeps them out of the
    // margin. The top line is drawn before it and spans the full width.
    painter.setClipRect(rect().adjusted(m_leftMargin, 0, 0, 0));
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical))
            continue;
        const QString text = m_texts.value(logical);
        if (text.isEmpty())
            continue;
        // With a margin of 20, a section at 100 that is 80 wide gives a cell at x 122, 76 wide,
        // with 68 pixels for text.
        const QRect cell(m_leftMargin + m_header->sectionViewportPosition(logical) + 2, 3,
                         m_header->sectionSize(logical) - 4, height() - 6);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().base());
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 8));
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent *event)
{
    // The header counts from the column area, so the margin comes off. Right of the last column
    // the signal carries -1.
    const int logical = m_header->logicalIndexAt(event->pos().x() - m_leftMargin);
    Q_EMIT contextMenuRequested(logical, event->globalPos());
}

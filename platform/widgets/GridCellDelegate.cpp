#include "platform/widgets/GridCellDelegate.h"

#include "platform/widgets/DataGridModel.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

void GridCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(DataGridModel::NullRole).toBool())
        option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::PlaceholderText));
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style lays out the whole text before it elides it: give it no more than the cell can
    // show. No glyph is narrower than two pixels, so the cut text still overflows and is elided.
    const qsizetype fits = std::max(0, opt.rect.width()) / 2 + 2;
    if (opt.text.size() > fits)
        opt.text = opt.text.first(fits) + QChar(0x2026);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // A null cell's "(null)" is no value: finding never matches it.
    const bool marks = !m_findText.isEmpty() && !index.data(DataGridModel::NullRole).toBool();
    const qsizetype at = marks ? opt.text.indexOf(m_findText, 0, Qt::CaseInsensitive) : -1;
    if (at < 0) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The cell without its text, then the text with the found part on a marker colour.
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(3, 0, -3, 0);
    const QString shown = opt.fontMetrics.elidedText(text, opt.textElideMode, area.width());
    QTextLayout layout(shown, opt.font);
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 230, 120));
    marked.setForeground(Qt::black);
    if (at < shown.size())
        layout.setFormats({QTextLayout::FormatRange{static_cast<int>(at),
                                                    static_cast<int>(std::min(m_findText.size(), shown.size() - at)),
                                                    marked}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    layout.endLayout();
    const qreal width = line.naturalTextWidth();
    qreal x = area.left();
    if (opt.displayAlignment & Qt::AlignRight)
        x = area.right() - width;
    else if (opt.displayAlignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    const qreal y = area.top() + (area.height() - line.height()) / 2;
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(area);
    layout.draw(painter, QPointF(x, y));
    painter->restore();
}

/*
 * Shows the grouping levels as a row of boxes and turns clicks, drags and drops on them into
 * signals. The strip never changes its own levels: it emits a request, and what it shows changes
 * when setLevels is called. Painting, hit tests and drops share the layout that boxes() works out
 * afresh from m_levels, while a press keeps its own copy of that layout until it becomes a click
 * or a drag. Columns travel in a drag as decimal text under the header view's mime type, so
 * headers and boxes are dropped the same way.
 */
#include "platform/widgets/GroupByBox.h"

#include "platform/widgets/ColorContrast.h"
#include "platform/widgets/GridHeaderView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QPainter>

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 10;
constexpr int kPadding = 8;
} // namespace

GroupByBox::GroupByBox(QWidget *parent)
    : QFrame(parent)
{
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString GroupByBox::emptyText()
{
    return QStringLiteral("Drag a column header here to group by that column");
}

void GroupByBox::setLevels(const QList<Level> &levels)
{
    m_levels = levels;
    // m_pressed points into m_pressBoxes, so both are reset together; a press under way is
    // forgotten, as its level and item may no longer exist.
    m_pressed = nullptr;
    m_pressBoxes.clear();
    update();
}

QSize GroupByBox::sizeHint() const
{
    // Leaves room for the lowest stair: with a font height of 16 the strip is 44 high and a box
    // 28, so a box at y 10 ends at 38, with the margin of 6 below it.
    return {200, fontMetrics().height() + 2 * kPadding + 2 * kMargin};
}

QSize GroupByBox::minimumSizeHint() const
{
    return sizeHint();
}

QList<GroupByBox::Box> GroupByBox::boxes() const
{
    QList<Box> result;
    int x = kMargin;
    const int height = fontMetrics().height() + 2 * kPadding - 4;
    for (int level = 0; level < m_levels.size(); ++level) {
        // Each level steps down a little, as a staircase of levels.
        const int y = kMargin + std::min(level, 2) * 2;
        for (int item = 0; item < m_levels[level].captions.size(); ++item) {
            // The extra 12 is room for the sort arrow, which paintEvent keeps the caption out of.
            const int width = fontMetrics().horizontalAdvance(m_levels[level].captions[item]) + 2 * kPadding + 12;
            result.append({QRect(x, y, width, height), level, item});
            // Columns of one level stand 1 pixel apart and levels 11, which shows what is grouped
            // together.
            x += width + 1;
        }
        x += kGap;
    }
    return result;
}

// Searches the boxes kept at the press, not a fresh layout, because the returned pointer must
// outlive the call. It is valid until the next press or setLevels.
const GroupByBox::Box *GroupByBox::boxAt(const QPoint &pos) const
{
    for (const Box &box : m_pressBoxes)
        if (box.rect.contains(pos))
            return &box;
    return nullptr;
}

int GroupByBox::insertionLevel(const QPoint &pos) const
{
    const QList<Box> all = boxes();
    int level = 0;
    // The last box whose centre lies left of the drop decides. With levels 0 and 1 centred at x 50
    // and 150, a drop at 30 gives 0, at 100 gives 1 and at 200 gives 2. In a level of several
    // columns, passing the first one's centre already means after that level.
    for (const Box &box : all)
        if (pos.x() > box.rect.center().x())
            level = box.level + 1;
    return level;
}

void GroupByBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (m_levels.isEmpty()) {
        // The light shade on the strip where it reads; in skins whose shades meet (high contrast:
        // all black) the button text.
        const QPalette &look = palette();
        painter.setPen(ReadableOn(
            look.color(backgroundRole()),
            {look.color(QPalette::Light), look.color(QPalette::ButtonText), look.color(QPalette::WindowText)},
            3.0));
        painter.drawText(rect().adjusted(kMargin + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, emptyText());
        return;
    }
    for (const Box &box : boxes()) {
        const Level &level = m_levels[box.level];
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(palette().button());
        // The outline is drawn one pixel past the given rectangle on the right and bottom, so it
        // is shrunk to stay inside the box.
        painter.drawRect(box.rect.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(box.rect.adjusted(kPadding, 0, -kPadding - 10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         level.captions[box.item]);
        // The sort direction of the column.
        const bool ascending = level.orders.value(box.item, Qt::AscendingOrder) == Qt::AscendingOrder;
        // The arrow reaches 4 pixels to each side of this point, inside the 18 pixels left free at
        // the right of the caption. It points up for ascending.
        const QPoint tip(box.rect.right() - kPadding - 3, box.rect.center().y());
        const QPolygon arrow = ascending ? QPolygon({tip + QPoint(-4, 2), tip + QPoint(4, 2), tip + QPoint(0, -3)})
                                         : QPolygon({tip + QPoint(-4, -2), tip + QPoint(4, -2), tip + QPoint(0, 3)});
        painter.setBrush(palette().color(QPalette::ButtonText));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(arrow);
    }
}

void GroupByBox::mousePressEvent(QMouseEvent *event)
{
    // Refreshed before boxAt, which looks in this list; this also replaces the boxes an older
    // m_pressed pointed to, so m_pressed is set right after.
    m_pressBoxes = boxes();
    m_pressed = event->button() == Qt::LeftButton ? boxAt(event->position().toPoint()) : nullptr;
    m_pressPos = event->position().toPoint();
}

void GroupByBox::mouseMoveEvent(QMouseEvent *event)
{
    // A small movement is still a click, which mouseReleaseEvent handles.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Copied because exec runs events until the drop, and a drop on this strip can lead to
    // setLevels, which clears the boxes. Clearing m_pressed also keeps a later release from
    // counting as a click.
    const Box box = *m_pressed;
    m_pressed = nullptr;
    const int column = m_levels[box.level].columns[box.item];
    auto *mime = new QMimeData;
    mime->setData(GridHeaderView::kColumnMimeType, QByteArray::number(column));
    QDrag drag(this);
    drag.setMimeData(mime);
    drag.setPixmap(grab(box.rect));
    // Keeps the picture under the pointer at the spot where the box was grabbed.
    drag.setHotSpot(m_pressPos - box.rect.topLeft());
    const Qt::DropAction action = drag.exec(Qt::MoveAction);
    // Dropped back onto the strip: it handled the move itself. Anywhere else: ungroup, unless the
    // drop landed on the headers, which ungroup through their own drop handling.
    if (action == Qt::IgnoreAction)
        Q_EMIT ungroupRequested(column);
}

void GroupByBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && m_pressed->rect.contains(event->position().toPoint())) {
        // Copied and cleared before the signal, since a receiver may call setLevels while it runs.
        const Box box = *m_pressed;
        m_pressed = nullptr;
        Q_EMIT sortToggleRequested(m_levels[box.level].columns[box.item]);
    }
    m_pressed = nullptr;
}

void GroupByBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(GridHeaderView::kColumnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(GridHeaderView::kColumnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dropEvent(QDropEvent *event)
{
    bool ok = false;
    const int column = event->mimeData()->data(GridHeaderView::kColumnMimeType).toInt(&ok);
    // Missing or malformed column data ends here, as an empty or non-numeric text does not
    // convert.
    if (!ok) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    const bool merge = event->modifiers() & Qt::ControlModifier;
    // Ctrl merges only when the drop hits a box; elsewhere it falls through and becomes a new
    // level as without Ctrl.
    if (merge) {
        for (const Box &box : boxes())
            if (box.rect.contains(pos)) {
                Q_EMIT groupRequested(column, box.level, true);
                return;
            }
    }
    Q_EMIT groupRequested(column, insertionLevel(pos), false);
}

void GroupByBox::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT contextMenuRequested(event->globalPos());
}

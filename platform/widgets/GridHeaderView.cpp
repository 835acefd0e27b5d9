/*
 * Draws captions with sort arrows, keeps a row of filter editors under them and turns a dragged
 * caption into a drag-and-drop of its column. syncFilterCells makes or deletes the editors to
 * match the sections, showCondition fills them and placeFilterCells positions them; user edits
 * leave as filterEdited. The cached caption height divides captions from filter row in layout,
 * painting and mouse handling alike. A press arms a drag, a far enough move runs it, and a drop
 * only emits columnDropped: the section order is left to the listener.
 */
#include "platform/widgets/GridHeaderView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QToolButton>

const QString GridHeaderView::kColumnMimeType = QStringLiteral("application/x-quillon-grid-column");

namespace {
constexpr int kEdgeGrip = 5; // pixels at a section's edge that resize rather than drag
}

GridHeaderView::GridHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(false); // moving is done by our own drag, which can also leave the header
    setHighlightSections(false);
    setAcceptDrops(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setStretchLastSection(false);
    // Sections resized one after the other (a new result's columns) place the editors once.
    m_placeTimer.setSingleShot(true);
    m_placeTimer.setInterval(0);
    connect(&m_placeTimer, &QTimer::timeout, this, [this] { placeFilterCells(); });
    const auto schedulePlacing = [this] {
        // No cells means the filter row is hidden or there are no sections, so there is nothing to
        // place.
        if (!m_cells.isEmpty())
            m_placeTimer.start();
    };
    connect(this, &QHeaderView::sectionResized, this, schedulePlacing);
    connect(this, &QHeaderView::sectionMoved, this, schedulePlacing);
    // Runs at once, not through the timer, because showFilter counts on one cell per section. The
    // height is forgotten first, since syncing ends in placeFilterCells, which measures it again.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] {
        forgetCaptionHeight();
        syncFilterCells();
    });
    connect(this, &QHeaderView::geometriesChanged, this, schedulePlacing);
}

void GridHeaderView::setSortMarks(const QHash<int, Qt::SortOrder> &marks)
{
    m_sortMarks = marks;
    viewport()->update();
}

// The base sizeHint() is called by its qualified name: the override calls this method, so a
// virtual call would recurse without end.
int GridHeaderView::captionHeight() const
{
    // QHeaderView measures up to 200 captions for its size hint, again after every section
    // resize: kept here until the captions, the font or the style change.
    if (m_captionHeight < 0)
        m_captionHeight = QHeaderView::sizeHint().height();
    return m_captionHeight;
}

void GridHeaderView::forgetCaptionHeight()
{
    m_captionHeight = -1;
}

QSize GridHeaderView::sizeHint() const
{
    // Only the height is of use: the view places the header across its own width.
    int height = captionHeight();
    // The filter row takes one text line plus 10 pixels: captions of 24 and a font height of 16
    // make a header 50 high.
    if (m_filterRowVisible)
        height += fontMetrics().height() + 10;
    return {length(), height};
}

void GridHeaderView::setModel(QAbstractItemModel *model)
{
    // The old model is let go first, so that its caption changes no longer reach this header and
    // setting the same model again does not connect twice.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::headerDataChanged, this, &GridHeaderView::forgetCaptionHeight);
    QHeaderView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, &GridHeaderView::forgetCaptionHeight);
    forgetCaptionHeight();
}

void GridHeaderView::reset()
{
    // Forgotten before the base class runs, so that whatever it measures during the reset is
    // fresh.
    forgetCaptionHeight();
    QHeaderView::reset();
}

void GridHeaderView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetCaptionHeight();
    QHeaderView::changeEvent(event);
}

void GridHeaderView::setFilterRowVisible(bool visible)
{
    if (m_filterRowVisible == visible)
        return;
    // Set before syncing, which reads the flag: when it is false, syncFilterCells deletes every
    // cell.
    m_filterRowVisible = visible;
    syncFilterCells();
    updateGeometry();
    Q_EMIT geometriesChanged(); // the view lays out its header again
    viewport()->update();
}

void GridHeaderView::setFilterOperatorsEnabled(bool enabled)
{
    // Remembered for the cells syncFilterCells makes later; the loop covers those that exist now.
    m_operatorsEnabled = enabled;
    for (const FilterCell &cell : m_cells)
        if (cell.operatorButton)
            cell.operatorButton->setEnabled(enabled);
}

QLineEdit *GridHeaderView::filterEditor(int logical) const
{
    return logical >= 0 && logical < m_cells.size() ? m_cells[logical].editor : nullptr;
}

void GridHeaderView::showFilter(const GridFilter &filter, const QList<QString> &columnNames)
{
    // Both are kept because cells made later, when the row is shown or columns are added, take
    // their condition from them.
    m_filter = filter;
    m_columnNames = columnNames;
    // The cells follow the sections already (sectionCountChanged); syncing here would read
    // count(), which lays the view out, and a tree view fetches another block at each layout.
    for (int logical = 0; logical < m_cells.size(); ++logical)
        showCondition(logical);
}

// Brings one cell in line with m_filter. A column without a condition gets an empty editor but
// keeps its operator, so a comparison picked before anything is typed survives a refresh.
void GridHeaderView::showCondition(int logical)
{
    FilterCell &cell = m_cells[logical];
    const GridFilter::Condition *condition =
        logical < m_columnNames.size() ? m_filter.condition(m_columnNames[logical]) : nullptr;
    // Untouched when it already shows the value: the user may be typing in it.
    const QString value = condition ? condition->value : QString();
    if (cell.editor->text() != value) {
        const QSignalBlocker block(cell.editor);
        cell.editor->setText(value);
    }
    if (condition)
        cell.op = condition->op;
    cell.operatorButton->setText(GridFilter::operatorSymbol(cell.op));
    cell.operatorButton->setToolTip(GridFilter::operatorName(cell.op));
}

void GridHeaderView::syncFilterCells()
{
    // The editors exist only while the row shows: a result of a thousand columns would otherwise
    // make two thousand widgets nobody sees. count() may run a pending layout that comes back
    // here: read it before looking at m_cells.
    const int sections = m_filterRowVisible ? count() : 0;
    // Cells go from the end, so the others keep the logical index that their connected lambdas
    // captured.
    while (m_cells.size() > sections) {
        FilterCell cell = m_cells.takeLast();
        delete cell.editor;
        delete cell.operatorButton;
    }
    while (m_cells.size() < sections) {
        const int logical = static_cast<int>(m_cells.size());
        FilterCell cell;
        cell.editor = new QLineEdit(viewport());
        cell.editor->setObjectName(QStringLiteral("FilterRowEditor%1").arg(logical));
        cell.editor->setFrame(false);
        cell.editor->setPlaceholderText(QStringLiteral("Filter"));
        cell.editor->setClearButtonEnabled(true);
        cell.operatorButton = new QToolButton(viewport());
        cell.operatorButton->setAutoRaise(true);
        cell.operatorButton->setEnabled(m_operatorsEnabled);
        // textEdited reports only the user's edits, not setText(). The operator is read from
        // m_cells at that moment, so one picked after this connection counts.
        connect(cell.editor, &QLineEdit::textEdited, this, [this, logical](const QString &text) {
            Q_EMIT filterEdited(logical, m_cells[logical].op, text);
        });
        connect(cell.operatorButton, &QToolButton::clicked, this, [this, logical] { chooseOperator(logical); });
        // Appended before showCondition(), which finds the cell in m_cells by its index.
        m_cells.append(cell);
        showCondition(logical);
    }
    placeFilterCells();
}

void GridHeaderView::placeFilterCells()
{
    const int top = captionHeight();
    // Zero while the header is still only as high as its captions, as it can be just after the row
    // is switched on; resizeEvent places the cells again once the height has grown.
    const int height = std::max(0, viewport()->height() - top);
    for (int logical = 0; logical < m_cells.size(); ++logical) {
        const FilterCell &cell = m_cells[logical];
        const bool shown = m_filterRowVisible && !isSectionHidden(logical) && sectionSize(logical) > 0;
        cell.editor->setVisible(shown);
        cell.operatorButton->setVisible(shown);
        if (!shown)
            continue;
        const int x = sectionViewportPosition(logical);
        const int width = sectionSize(logical);
        // The button is at most a third of the column. In a row 26 high, a column of 120 gets a
        // button of 32 and an editor of 85; a column of 60 gets 20 and 37.
        const int button = std::min(height + 6, width / 3);
        cell.operatorButton->setGeometry(x + 1, top + 1, button, height - 2);
        cell.editor->setGeometry(x + 1 + button, top + 1, std::max(0, width - button - 3), height - 2);
    }
}

void GridHeaderView::chooseOperator(int logical)
{
    QMenu menu(this);
    for (const FilterOperator op : GridFilter::allOperators()) {
        QAction *action = menu.addAction(GridFilter::operatorName(op));
        action->setCheckable(true);
        action->setChecked(op == m_cells[logical].op);
        action->setData(static_cast<int>(op));
    }
    QToolButton *button = m_cells[logical].operatorButton;
    // exec() blocks until the menu closes and returns null when it is dismissed; the cell then
    // keeps its operator.
    const QAction *chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    if (!chosen)
        return;
    FilterCell &cell = m_cells[logical];
    cell.op = static_cast<FilterOperator>(chosen->data().toInt());
    cell.operatorButton->setText(GridFilter::operatorSymbol(cell.op));
    cell.operatorButton->setToolTip(GridFilter::operatorName(cell.op));
    // With an empty editor, an operator that needs a value is only stored and goes out with the
    // first typed text. One that needs none is signalled at once.
    if (!cell.editor->text().isEmpty() || !GridFilter::needsValue(cell.op))
        Q_EMIT filterEdited(logical, cell.op, cell.editor->text());
}

void GridHeaderView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that the cells are placed against the sections as it leaves
    // them.
    QHeaderView::resizeEvent(event);
    placeFilterCells();
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect caption = rect;
    // The given rect covers the filter row too. At a height of 50 with captions of 24, the caption
    // gets rows 0 to 23 and the remaining 26 are filled as the background behind the editors.
    if (m_filterRowVisible) {
        caption.setHeight(captionHeight());
        painter->fillRect(QRect(rect.left(), caption.bottom() + 1, rect.width(), rect.height() - caption.height()),
                          palette().base());
    }
    // The style's header leaves the painter clipped to nothing: the arrow is drawn with the state
    // the section began with.
    painter->save();
    QHeaderView::paintSection(painter, caption, logicalIndex);
    painter->restore();
    const auto mark = m_sortMarks.constFind(logicalIndex);
    if (mark == m_sortMarks.constEnd())
        return;
    // A small triangle at the right end of the caption: up for ascending, down for descending.
    const int size = 7;
    // With the caption's right edge at 199 the centre lies at x 190 and the triangle runs from
    // 186.5 to 193.5. As y grows downwards, subtracting from it makes the ascending tip point up.
    const QPointF centre(caption.right() - size - 2, caption.center().y() + 0.5);
    QPainterPath triangle;
    if (*mark == Qt::AscendingOrder) {
        triangle.moveTo(centre.x() - size / 2.0, centre.y() + size / 4.0);
        triangle.lineTo(centre.x() + size / 2.0, centre.y() + size / 4.0);
        triangle.lineTo(centre.x(), centre.y() - size / 2.0);
    } else {
        triangle.moveTo(centre.x() - size / 2.0, centre.y() - size / 4.0);
        triangle.lineTo(centre.x() + size / 2.0, centre.y() - size / 4.0);
        triangle.lineTo(centre.x(), centre.y() + size / 2.0);
    }
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, palette().color(QPalette::ButtonText));
    painter->restore();
}

// For a section from 100 to 200, x 100 to 104 and 196 to 199 count as its edge. A position outside
// the sections is no edge.
bool GridHeaderView::nearSectionEdge(const QPoint &pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return false;
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    return pos.x() - left < kEdgeGrip || right - pos.x() < kEdgeGrip;
}

void GridHeaderView::mousePressEvent(QMouseEvent *event)
{
    m_pressedSection = -1;
    m_dragging = false;
    // Only a left press on a caption, away from the edges, arms a drag. Beyond the last section
    // logicalIndexAt gives -1, which leaves it unarmed.
    if (event->button() == Qt::LeftButton && event->position().y() < captionHeight()
        && !nearSectionEdge(event->position().toPoint())) {
        m_pressedSection = logicalIndexAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
    }
    // The base class gets every press, armed or not, since it does the clicking and the resizing.
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedSection >= 0 && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int section = m_pressedSection;
        // Disarmed before exec(), which blocks until the drop, so that later moves do not start a
        // second drag from the same press.
        m_pressedSection = -1;
        m_dragging = true;
        auto *mime = new QMimeData;
        // The logical index travels as text, which dropEvent parses. The caption goes along as
        // plain text for targets that take text.
        mime->setData(kColumnMimeType, QByteArray::number(section));
        mime->setText(model() ? model()->headerData(section, Qt::Horizontal).toString() : QString());
        QDrag drag(this);
        drag.setMimeData(mime);
        const QRect area(sectionViewportPosition(section), 0, sectionSize(section), captionHeight());
        drag.setPixmap(viewport()->grab(area));
        // The picture stays where it was grabbed: a press at x 130 in a section starting at 100
        // gives a hot spot at 30.
        drag.setHotSpot(m_pressPos - area.topLeft());
        drag.exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedSection = -1;
    // A release that ends a drag is swallowed, because the base class could take it for a click on
    // the header. The flag is also cleared at the next press, in case the drag consumed the
    // release.
    if (m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kColumnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The same test as on entering; the base class is not asked, so its own item dropping plays no
// part.
void GridHeaderView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(kColumnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeaderView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(kColumnMimeType)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int logical = event->mimeData()->data(kColumnMimeType).toInt(&ok);
    // The format is shared by all headers of this class, so an index can come from one with more
    // columns: 12 is ignored where there are 8.
    if (!ok || logical < 0 || logical >= count()) {
        event->ignore();
        return;
    }
    // The drop goes before the section under the pointer, or after it past its middle.
    const QPoint pos = event->position().toPoint();
    // In a section at 100 that is 80 wide, a drop at 130 keeps its visual index and one at 150
    // takes the next. Past the last section the index is -1 and becomes count(), the end.
    int visual = visualIndexAt(pos.x());
    if (visual < 0) {
        visual = count();
    } else {
        const int target = logicalIndex(visual);
        if (pos.x() > sectionViewportPosition(target) + sectionSize(target) / 2)
            ++visual;
    }
    event->acceptProposedAction();
    // The position runs from 0 to count() and is counted with the dragged column still in its old
    // place.
    Q_EMIT columnDropped(logical, visual);
}

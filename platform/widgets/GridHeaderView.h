#pragma once

#include "platform/widgets/GridFilter.h"

#include <QHash>
#include <QHeaderView>
#include <QPoint>
#include <QTimer>

class QLineEdit;
class QToolButton;

// The column headers of a data grid. A click sorts (the grid decides how); a header dragged away
// carries its column to a group-by box, and one dropped between headers moves there. Several
// sort arrows show at once for multi-column sorting. Below the captions it can show a filter row:
// one editor per column with a button that picks the comparison.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    // The drag-and-drop format of a column: its logical index as text.
    static const QString kColumnMimeType;

    explicit GridHeaderView(QWidget *parent = nullptr);

    void setSortMarks(const QHash<int, Qt::SortOrder> &marks);

    void setFilterRowVisible(bool visible);
    [[nodiscard]] bool isFilterRowVisible() const { return m_filterRowVisible; }
    // Whether the comparison of each filter editor can be picked (else the column's default).
    void setFilterOperatorsEnabled(bool enabled);
    // Shows the conditions in the editors (without signalling).
    void showFilter(const GridFilter &filter, const QList<QString> &columnNames);
    // The editor of a column, while the filter row shows (else null).
    [[nodiscard]] QLineEdit *filterEditor(int logical) const;

    // The captions' height (and the filter row's) by the length of the sections.
    [[nodiscard]] QSize sizeHint() const override;
    void setModel(QAbstractItemModel *model) override;
    void reset() override;

Q_SIGNALS:
    // The user changed the filter of a column.
    void filterEdited(int logical, FilterOperator op, const QString &text);
    // A column was dropped between headers at a visual position.
    void columnDropped(int logical, int visualIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct FilterCell
    {
        QLineEdit *editor = nullptr;
        QToolButton *operatorButton = nullptr;
        FilterOperator op = FilterOperator::Contains;
    };
    void syncFilterCells();
    void showCondition(int logical);
    void placeFilterCells();
    void chooseOperator(int logical);
    [[nodiscard]] int captionHeight() const;
    void forgetCaptionHeight();
    [[nodiscard]] bool nearSectionEdge(const QPoint &pos) const;

    QHash<int, Qt::SortOrder> m_sortMarks;
    bool m_filterRowVisible = false;
    bool m_operatorsEnabled = false;
    QList<FilterCell> m_cells; // by logical index, while the filter row shows
    GridFilter m_filter;       // the conditions the editors show
    QList<QString> m_columnNames;
    QTimer m_placeTimer;
    mutable int m_captionHeight = -1; // -1 until measured
    int m_pressedSection = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

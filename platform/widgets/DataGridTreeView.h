#pragma once

#include <QAbstractItemView>
#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QTimer>

#include <vector>

class QHeaderView;

// The rows of a data grid under its column headers: data rows in the header's columns, group rows
// drawn across the whole width with their expand button, caption, value and row count. All rows
// have one height. Ctrl+C copies the selected rows.
//
// The rows shown are kept as runs of siblings (a run ends after each expanded row, whose own rows
// follow it), so the view holds a few bytes per expanded group and nothing per row: a flat grid
// of any size is one run. Rows to come from a model that fetches more (canFetchMore on the root)
// are asked for as the shown rows near the end of what came.
class DataGridTreeView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit DataGridTreeView(QWidget *parent = nullptr);
    ~DataGridTreeView() override;

    void setModel(QAbstractItemModel *model) override;
    // The column headers, shown above the rows; the view takes them over as its child.
    void setHeader(QHeaderView *header);
    [[nodiscard]] QHeaderView *header() const { return m_header; }

    // Whether rows with children show an expand button and can be expanded at all (off for a
    // flat grid, where every row is a data row).
    void setItemsExpandable(bool expandable);
    [[nodiscard]] bool itemsExpandable() const { return m_itemsExpandable; }
    [[nodiscard]] int indentation() const;

    [[nodiscard]] bool isExpanded(const QModelIndex &index) const;
    void setExpanded(const QModelIndex &index, bool expanded);
    void expandAll();
    void collapseAll();

    [[nodiscard]] int rowHeight() const;
    // Rows shown: group rows and the rows of expanded groups.
    [[nodiscard]] qsizetype shownRowCount() const { return m_shownRows; }
    // The row at a position among the shown rows (from 0), in the given column (column 0 for a
    // group row); invalid outside them.
    [[nodiscard]] QModelIndex indexAtPosition(qsizetype position, int column = 0) const;
    // The position of a row among the shown rows, -1 while it is not shown.
    [[nodiscard]] qsizetype positionOf(const QModelIndex &index) const;
    // The position of the top row in the viewport.
    [[nodiscard]] qsizetype topPosition() const;

    // The selected rows in the grid's order as tab-separated text, one line per row: data rows
    // with the whole text of the cells of the visible columns in their shown order (a null cell
    // as nothing), group rows with their text. A cell with a tab, a line break or a leading
    // double quote is quoted as spreadsheets read it (TabSeparatedField).
    [[nodiscard]] QString selectionText() const;
    void copySelection() const;
    enum class Step { First, Prior, Next, Last };
    // Makes the row the step reaches current and its only selected row.
    void moveCurrent(Step step);

    [[nodiscard]] QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;
    void doItemsLayout() override;
    void selectAll() override;

Q_SIGNALS:
    void currentRowChanged();
    void expanded(const QModelIndex &index);
    void collapsed(const QModelIndex &index);
    // Ctrl+End while the result has rows still to fetch: the last record is wanted, not the last
    // row fetched so far.
    void lastRecordRequested();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override;
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    // Rows [first, first + count) of parent, shown from position start on, depth levels deep.
    struct Run
    {
        QModelIndex parent;
        int first = 0;
        int count = 0;
        int depth = 0;
        qsizetype start = 0;
    };
    void relayout();
    void addRuns(const QModelIndex &parent, int depth, const QHash<QModelIndex, std::vector<int>> &open);
    [[nodiscard]] const Run *runAt(qsizetype position) const;
    [[nodiscard]] int depthOf(const QModelIndex &index) const;
    [[nodiscard]] bool isGroupRow(const QModelIndex &index) const;
    [[nodiscard]] bool canExpand(const QModelIndex &index) const;
    [[nodiscard]] QRect branchRect(const QModelIndex &index, int y) const;
    [[nodiscard]] QItemSelection selectionForPositions(qsizetype from, qsizetype to) const;
    [[nodiscard]] int visibleRowsInViewport() const;
    void drawGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, int depth) const;
    void drawDataRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, int depth) const;
    void requestMoreRows();
    void fetchMoreRows();

    QHeaderView *m_header = nullptr;
    QSet<QPersistentModelIndex> m_expanded;
    std::vector<Run> m_runs;                          // in position order
    QHash<QModelIndex, std::vector<std::size_t>> m_runsOf; // by parent, in row order
    qsizetype m_shownRows = 0;
    mutable int m_rowHeight = 0; // 0 until measured
    bool m_itemsExpandable = false;
    bool m_inGeometries = false;
    QTimer m_fetchTimer;
};

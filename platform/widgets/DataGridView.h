#pragma once

#include "platform/widgets/DataGridModel.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridSummary.h"

#include <QWidget>

#include <memory>

class DataGridTreeView;
class GridCellDelegate;
class GridFilterBox;
class GridFindPanel;
class GridFooter;
class GridHeaderView;
class GridNavigator;
class GridRowLoader;
class GroupByBox;
class QMenu;
class QTimer;
class ResultSet;

// A data grid over one result set: a group-by box, an optional find panel, column headers with an
// optional filter row, the rows (grouped into expandable group rows when the user groups), a
// footer with summaries, an optional filter box and a record navigator. Columns, summaries and
// arrangement (sorting, grouping, filter, find text) are the grid's; the rows stay in the result
// set and are read through a DataGridModel.
//
// Rows come from the result as the view needs them (its moving window). Whatever needs every row
// (sorting, grouping, filtering, finding, summaries, going to the last record) loads the rest
// first: the rows come in blocks while the window keeps repainting, the navigator and notice()
// say what is happening, and Esc cancels (the change then does not happen). Fetch failures are
// logged and reported through fetchFailed().
class DataGridView : public QWidget
{
    Q_OBJECT
public:
    explicit DataGridView(QWidget *parent = nullptr);
    ~DataGridView() override;

    [[nodiscard]] DataGridModel *model() const { return m_model; }
    [[nodiscard]] DataGridTreeView *tree() const { return m_tree; }
    [[nodiscard]] GridHeaderView *header() const { return m_header; }
    [[nodiscard]] GroupByBox *groupByBox() const { return m_groupByBox; }
    [[nodiscard]] GridFooter *footer() const { return m_footer; }
    [[nodiscard]] GridNavigator *navigator() const { return m_navigator; }
    [[nodiscard]] GridFindPanel *findPanel() const { return m_findPanel; }
    [[nodiscard]] GridFilterBox *filterBox() const { return m_filterBox; }

    // Changes between the outermost beginUpdate and its endUpdate reach the view at once, with
    // one repaint.
    void beginUpdate();
    void endUpdate();
    [[nodiscard]] bool isUpdating() const { return m_updateDepth > 0; }

    // The rows to show, shared with whoever gave them (see DataGridModel): the grid keeps them
    // until it is given others or goes.
    void setResultSet(std::shared_ptr<ResultSet> rows);
    [[nodiscard]] const std::shared_ptr<ResultSet> &resultSet() const;

    // Columns in their creation order, with the widths, visibility and shown order the user gave.
    [[nodiscard]] QList<GridColumn> columns() const;
    [[nodiscard]] int columnCount() const { return static_cast<int>(m_columns.size()); }
    [[nodiscard]] int columnIndex(const QString &name) const;
    // Adds a column; its name must be new to the grid.
    void addColumn(const GridColumn &column);
    void setColumn(int index, const GridColumn &column);
    // Removes every column with its sorting, grouping, filter conditions and summaries, and the
    // find text; reports groupingChanged() when the grid was grouped.
    void removeAllColumns();
    // The column names in the order they are shown, hidden ones included.
    [[nodiscard]] QStringList shownOrder() const;
    void setShownOrder(const QStringList &names);
    // Widens or narrows a column to its content (the first kBestFitRows rows loaded, of each what
    // its cell shows) and caption.
    void bestFit(int column);
    // The same for every shown column, on fewer rows each when there are many columns (about
    // kBestFitCells values in all).
    void bestFitAll();
    static constexpr qsizetype kBestFitRows = 5000;
    static constexpr qsizetype kBestFitCells = 100'000;
    // Opens a viewer of a data cell's whole value (CellViewerDialog), not modal.
    void viewCell(const QModelIndex &index);

    [[nodiscard]] const QList<GridSummaryItem> &footerSummaries() const { return m_footerSummaries; }
    void addFooterSummary(const GridSummaryItem &item);
    void setFooterSummary(const QString &columnName, SummaryKind kind);
    void clearFooterSummaries();
    [[nodiscard]] const QList<GridSummaryItem> &groupSummaries() const { return m_groupSummaries; }
    void addGroupSummary(const GridSummaryItem &item);
    // The one group summary under a column (SummaryKind::None removes it).
    void setGroupSummary(const QString &columnName, SummaryKind kind);
    void clearGroupSummaries();
    // The footer's text under a column ("" when it has no summary).
    [[nodiscard]] QString footerText(const QString &columnName) const;

    void setFooterVisible(bool visible);
    [[nodiscard]] bool isFooterVisible() const;
    void setNavigatorVisible(bool visible, bool infoPanel = true);
    void setGroupByBoxVisible(bool visible);
    [[nodiscard]] bool isGroupByBoxVisible() const;

    // Sorting by a column: alone, or added to the sort keys with add.
    bool sortBy(const QString &columnName, Qt::SortOrder order, bool add = false);
    bool removeSort(const QString &columnName);
    bool clearSorting();
    // Grouping: a new level at position level (-1 = innermost), or merged into an existing level.
    bool groupBy(const QString &columnName, int level = -1, bool merge = false);
    bool ungroup(const QString &columnName);
    bool clearGrouping();
    [[nodiscard]] bool isGrouped() const;
    void expandAll();
    void collapseAll();

    // The find panel: only when available may it show.
    void setFindPanelAvailable(bool available);
    [[nodiscard]] bool isFindPanelAvailable() const { return m_findAvailable; }
    void setFindPanelVisible(bool visible);
    [[nodiscard]] bool isFindPanelVisible() const;
    bool setFindText(const QString &text);

    // The filter box and the filter row, with or without the choice of comparisons.
    void setFilterBoxVisible(bool visible);
    [[nodiscard]] bool isFilterBoxVisible() const;
    void setFilterRowVisible(bool visible);
    void setFilterOperatorsEnabled(bool enabled);
    bool setFilterCondition(const QString &columnName, FilterOperator op, const QString &value);
    bool clearFilter();

    // Loads every remaining row of the result (see the class comment); false when cancelled.
    bool loadAllRows(const QString &reason);

    // The menus of the header, group-by box and footer, built for a column (-1: none).
    [[nodiscard]] QMenu *headerMenu(int logical, QWidget *parent);
    [[nodiscard]] QMenu *groupByBoxMenu(QWidget *parent);
    [[nodiscard]] QMenu *footerMenu(int logical, QWidget *parent);
    // On the rows: on a group row the expand commands and the group summaries, on a data row Copy
    // and View Cell.
    [[nodiscard]] QMenu *rowsMenu(const QModelIndex &index, QWidget *parent);
    void showCustomizationForm();

Q_SIGNALS:
    // The grouping levels changed: by the user, or because grouped columns were removed.
    void groupingChanged();
    // A passing message about the grid ("Loading all rows to sort..."); empty when it is over.
    void notice(const QString &text);
    // Rows loaded so far during a load of all rows.
    void loadProgress(qsizetype rows);
    void fetchFailed(const QString &message);

private:
    void applyColumns();
    void onHeaderClicked(int logical);
    void onColumnDropped(int logical, int visual);
    void onGroupRequested(int column, int level, bool merge);
    void onFilterEdited(int logical, FilterOperator op, const QString &text);
    void refreshArrangementViews();
    void refreshNavigator();
    void scheduleFooter();
    void updateFooter();
    void updateGroupRowsDecoration();
    bool arrange(const std::function<bool()> &change);
    [[nodiscard]] QString captionOf(int column) const;
    [[nodiscard]] int fittedWidth(int column, qsizetype sampleRows) const;

    DataGridModel *m_model;
    GroupByBox *m_groupByBox;
    GridFindPanel *m_findPanel;
    DataGridTreeView *m_tree;
    GridHeaderView *m_header;
    GridFooter *m_footer;
    GridFilterBox *m_filterBox;
    GridNavigator *m_navigator;
    QTimer *m_footerTimer;
    GridCellDelegate *m_cellDelegate;
    GridRowLoader *m_rowLoader;

    QList<GridColumn> m_columns;
    QList<GridSummaryItem> m_footerSummaries;
    QList<GridSummaryItem> m_groupSummaries;
    QHash<QString, QString> m_footerTexts; // by column name
    int m_updateDepth = 0;
    bool m_columnsDirty = false;
    bool m_findAvailable = true;
};

#pragma once

#include "platform/data/DataError.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridFilter.h"
#include "platform/widgets/GridSummary.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ResultSet;

// The rows of a result set as a data grid shows them: its columns, filtered by the grid's filter
// and find text, sorted, and grouped into expandable group rows (a tree: group rows hold further
// group rows or the data rows). Without any of these the model is a flat list that costs nothing
// per row, and while the result still has rows to fetch, the view fetches them in blocks as it
// scrolls (canFetchMore/fetchMore): the grid's moving window. Sorting, grouping, filtering and
// finding need every row: the model loads the rest first through the row loader (which may show
// progress and let the user cancel) and reports why through loadingAllRows().
//
// Dates and times show in the process's display formats (DisplayFormats), formatted only for the
// cells a view asks for; when those formats change the model reports all its cells changed.
//
// What a cell shows (DisplayRole) is bounded whatever the value: a text up to its first line break
// and at most kShownChars characters, with a mark where it was cut; a BLOB as its size and first
// bytes ("(BLOB 5,242,880 bytes) 89 50 4E 47 ..."); a null cell as "(null)" in the placeholder
// colour (ForegroundRole). Nothing that paints, measures or sizes a cell reads more than that.
// The whole value stays for copying (WholeTextRole, cellText), files (wholeText) and viewing
// (wholeValue); finding and filtering look at whole values.
//
// The model shares the result set with whoever gave it (a query, as a rule), so it never reads a
// freed one, whatever goes first. It holds it mutable because scrolling and rearranging fetch
// further rows into it. A result whose cursor ended (its query closed) simply has no more rows;
// one whose connection closed fails its next fetch, reported like any fetch failure. Read-only.
class DataGridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        GroupRowRole = Qt::UserRole + 1, // bool: the index is a group row
        GroupLevelRole,                  // int: its grouping level, from 0
        GroupCountRole,                  // qint64: data rows under the group row
        ResultRowRole,                   // qint64: the data row's row in the result set, -1 for groups
        NullRole,                        // bool: the cell is null
        GroupSummaryRole,                // QString: the group summaries of a group row
        WholeTextRole,                   // QString: a data cell's whole text, as cellText() gives it
    };
    // The most characters of a value that a cell shows.
    static constexpr qsizetype kShownChars = 2000;
    // The first bytes of a BLOB that a cell shows.
    static constexpr qsizetype kShownBlobBytes = 16;
    struct SortKey
    {
        QString columnName;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const SortKey &) const = default;
    };
    // Loads every remaining row of the result; reason says why ("to sort", ...). Returns false
    // when the user cancelled. May throw what ResultSet::fetchAll throws.
    using RowLoader = std::function<bool(const QString &reason)>;

    explicit DataGridModel(QObject *parent = nullptr);
    ~DataGridModel() override;

    void setResultSet(std::shared_ptr<ResultSet> rows);
    [[nodiscard]] const std::shared_ptr<ResultSet> &resultSet() const { return m_rows; }

    void setColumns(const QList<GridColumn> &columns);
    [[nodiscard]] const QList<GridColumn> &columns() const { return m_columns; }
    [[nodiscard]] int columnIndex(const QString &columnName) const;
    // The result field a column shows, -1 when the result has no such field (or no result).
    [[nodiscard]] int fieldOf(int column) const;

    void setRowLoader(RowLoader loader) { m_loader = std::move(loader); }
    // Decides whether fetchMore really fetches (given the rows the model has): a view lays out
    // its rows again and again and asks for more each time, while only it knows whether it shows
    // the end of what it has. Without a gate every fetchMore fetches a block.
    using FetchGate = std::function<bool(qsizetype loadedRows)>;
    void setFetchGate(FetchGate gate) { m_fetchGate = std::move(gate); }
    // Fetches a block of the moving window (a view runs it on a worker while the window waits);
    // without one the block is fetched here. Throws what ResultSet::fetchMore throws.
    using BlockFetcher = std::function<void(ResultSet &rows, qsizetype maxRows)>;
    void setBlockFetcher(BlockFetcher fetcher) { m_blockFetcher = std::move(fetcher); }
    // While rows are being fetched (possibly on another thread) the model does not touch the
    // result set: cells read as nothing and no further fetch starts.
    [[nodiscard]] bool isFetching() const { return m_fetching; }

    // Each of these rearranges the rows; they return false (and change nothing) when the rows they
    // need could not all be loaded because the user cancelled.
    bool setSortKeys(const QList<SortKey> &keys);
    [[nodiscard]] const QList<SortKey> &sortKeys() const { return m_sortKeys; }
    // Levels from the outermost; a level of several columns groups by their values together.
    bool setGrouping(const QList<QStringList> &levels);
    [[nodiscard]] const QList<QStringList> &grouping() const { return m_grouping; }
    bool setFilter(const GridFilter &filter);
    [[nodiscard]] const GridFilter &filter() const { return m_filter; }
    // Rows with the text in any visible column, without regard to letter case; empty for all.
    bool setFindText(const QString &text);
    [[nodiscard]] const QString &findText() const { return m_findText; }
    // The summaries each group row shows over its rows (items on columns the grid does not have,
    // or fields the result lacks, show nothing). Computed when a group row is first shown.
    void setGroupSummaries(const QList<GridSummaryItem> &items);
    [[nodiscard]] const QList<GridSummaryItem> &groupSummaries() const { return m_groupSummaries; }

    // Drops sorting, grouping, filter and find text at once.
    void clearArrangement();

    // Loads every row now (reason as for the loader); false when cancelled. This and the
    // rearranging functions above throw DataError when fetching fails: the rows that came stay,
    // the cursor is not tried again, and later arrangements work on those rows.
    bool loadAllRows(const QString &reason);
    // Whether rows are still to come from the result set.
    [[nodiscard]] bool hasMoreRows() const;
    // The error that stopped fetching from the current result set (null while none did): the
    // model then shows the rows that came and fetches no more.
    [[nodiscard]] const DataError *fetchError() const { return m_fetchError ? &*m_fetchError : nullptr; }

    [[nodiscard]] bool isGroupRow(const QModelIndex &index) const;
    [[nodiscard]] qsizetype resultRow(const QModelIndex &index) const;
    // A data row's position among the shown rows (0-based), -1 for a group row.
    [[nodiscard]] qsizetype shownPosition(const QModelIndex &index) const;
    // The data rows the grid shows (filtered), in the grid's order, whatever the grouping.
    [[nodiscard]] qsizetype shownRowCount() const;
    void forEachShownRow(const std::function<void(qsizetype)> &visit) const;
    // The data rows under a group row (or all shown rows for an invalid index).
    void forEachRowUnder(const QModelIndex &index, const std::function<void(qsizetype)> &visit) const;
    // A cell as text, whole, as copying takes it (null as empty): dates and times in the process's
    // display formats (DisplayFormats), everything else as the result set's text (BLOBs as "0x"
    // and hex digits).
    [[nodiscard]] QString cellText(qsizetype resultRow, int column) const;
    // A cell as text, whole, for files: as cellText() except that dates and times are the stored
    // ISO text, with the fraction and the zone offset the value has ("2024-02-29 18:29:59.123456",
    // "23:59:59.999", "2024-02-29 18:29:59+02:00").
    [[nodiscard]] QString wholeText(qsizetype resultRow, int column) const;
    // A cell's whole value for a viewer: a null QVariant for null (or a column without a field),
    // the bytes (QByteArray) of a BLOB, else wholeText(). Copies the value.
    [[nodiscard]] QVariant wholeValue(qsizetype resultRow, int column) const;
    // What a non-null cell shows (see the class comment): at most kShownChars characters.
    [[nodiscard]] QString shownText(qsizetype resultRow, int column) const;
    // A text as a cell shows it: up to its first line break, at most kShownChars characters, and
    // " …" after it where anything was cut. Reads at most kShownChars characters.
    [[nodiscard]] static QString shownLine(QStringView text);
    [[nodiscard]] static QString shownLineOf(QAnyStringView text);

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex &child) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Rows per fetch of the moving window.
    static constexpr qsizetype kFetchBlock = 1024;

Q_SIGNALS:
    // Fetching more rows for the view failed; the view shows what came so far.
    void fetchFailed(const QString &message);
    // The rows were rearranged, filtered or extended; summaries need computing again.
    void rowsChanged();
    // The model is about to load every remaining row, and why.
    void loadingAllRows(const QString &reason);

private:
    struct Node;
    [[nodiscard]] bool needsAllRows(const QList<SortKey> &keys, const QList<QStringList> &grouping,
                                    const GridFilter &filter, const QString &findText) const;
    bool ensureAllRows(const QString &reason);
    void rebuild();
    void bindFields();
    void buildGroups(Node &node, int level);
    [[nodiscard]] bool sameGroup(int level, qsizetype a, qsizetype b) const;
    [[nodiscard]] bool matchesFind(qsizetype row) const;
    [[nodiscard]] Node *container(const QModelIndex &index) const;
    [[nodiscard]] Node *groupNode(const QModelIndex &index) const;
    [[nodiscard]] qsizetype orderAt(qsizetype position) const;
    [[nodiscard]] QString groupText(const Node &node) const;
    [[nodiscard]] QString groupSummaryText(const Node &node) const;
    [[nodiscard]] int fieldNamed(const QString &fieldName) const;
    // A non-null cell's display text, whole.
    [[nodiscard]] QString displayText(qsizetype row, int field) const;
    // A non-null cell's display text, bounded (shownText).
    [[nodiscard]] QString boundedText(qsizetype row, int field) const;
    [[nodiscard]] bool isBlobCell(qsizetype row, int field) const;
    [[nodiscard]] QString blobText(qsizetype row, int field) const;
    void displayFormatsChanged();

    std::shared_ptr<ResultSet> m_rows;
    QList<GridColumn> m_columns;
    QList<int> m_fields; // per column
    QList<SortKey> m_sortKeys;
    QList<QStringList> m_grouping;
    QList<QList<int>> m_groupFields; // per level, the fields
    GridFilter m_filter;
    QString m_findText;
    QList<GridSummaryItem> m_groupSummaries;
    RowLoader m_loader;
    FetchGate m_fetchGate;
    BlockFetcher m_blockFetcher;

    std::unique_ptr<Node> m_root;
    bool m_identity = true;          // no filter, sort or groups: row i is result row i
    std::vector<qint32> m_order;     // otherwise the result rows in the grid's order
    qsizetype m_loadedRows = 0;      // result rows the model has announced
    std::optional<DataError> m_fetchError; // what stopped fetching from m_rows
    bool m_loading = false;
    bool m_fetching = false;
    // The shown texts of large BLOBs, by result row and field: making one copies the value.
    mutable QHash<quint64, QString> m_blobTexts;
};

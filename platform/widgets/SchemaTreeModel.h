#pragma once

#include "platform/data/Catalogue.h"

#include <QAbstractItemModel>
#include <QHash>

#include <vector>

// The tree of a data source's catalogue: schemas (when the source has any), their tables and views,
// and each table's columns once they came. Columns: name, type, nullability, primary key.
//
// A table's columns are loaded on demand: the view asks through fetchMore() when the table is
// expanded, and the model passes the wish on as columnsWanted(); whoever reads the catalogue
// answers with setColumns() or, when that failed, forgetColumns().
class SchemaTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Kind { None, Schema, Table, Column };
    enum Section { NameSection, TypeSection, NullSection, KeySection, SectionCount };

    explicit SchemaTreeModel(QObject *parent = nullptr);

    // Replaces the tree; the tables come sorted by schema and name.
    void setTables(std::vector<CatalogueTable> tables);
    void clear();
    [[nodiscard]] bool isEmpty() const { return m_tables.empty(); }
    [[nodiscard]] qsizetype tableCount() const { return static_cast<qsizetype>(m_tables.size()); }
    // Whether the tree shows schema rows (some table has a schema).
    [[nodiscard]] bool showsSchemas() const { return !m_schemas.empty(); }

    // The columns of a table of the tree (found by its names); nothing when it is no longer there.
    void setColumns(const CatalogueTable &table, std::vector<CatalogueColumn> columns);
    // The columns could not be read: the table may ask again.
    void forgetColumns(const CatalogueTable &table);

    [[nodiscard]] Kind kind(const QModelIndex &index) const;
    // The table of a table row, or of a column row; null for other rows.
    [[nodiscard]] const CatalogueTable *table(const QModelIndex &index) const;
    // The column of a column row; null for other rows.
    [[nodiscard]] const CatalogueColumn *column(const QModelIndex &index) const;
    // The schema's name of a schema row; empty otherwise.
    [[nodiscard]] QString schemaName(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex indexOf(const CatalogueTable &table) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    // A table was expanded whose columns have not come yet.
    void columnsWanted(const CatalogueTable &table);

private:
    enum class Columns { NotLoaded, Wanted, Loaded };
    struct TableNode
    {
        CatalogueTable table;
        std::vector<CatalogueColumn> columns;
        Columns state = Columns::NotLoaded;
        bool compositeKey = false;
        int schema = -1; // index into m_schemas, -1 without schemas
        int row = 0;     // row under its parent
    };
    struct SchemaNode
    {
        QString name;
        std::vector<int> tables; // indexes into m_tables
    };

    // internalId: 0 for top-level rows; schema index + 1 for a schema's tables; table index + 1
    // with kColumnRow for a table's columns.
    static constexpr quintptr kColumnRow = quintptr(1) << (sizeof(quintptr) * 8 - 1);

    [[nodiscard]] int tableIndex(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex tableRow(int table) const;
    [[nodiscard]] QString key(const CatalogueTable &table) const;

    std::vector<TableNode> m_tables;
    std::vector<SchemaNode> m_schemas;
    QHash<QString, int> m_byKey; // schema + name -> table index
};

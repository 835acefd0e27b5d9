#pragma once

#include "platform/data/Catalogue.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QTreeView;
class SchemaFilterModel;
class SchemaTreeModel;

// The schema browser: a filter box over the tree of the data source's tables, views and columns.
// It shows and forwards: whoever reads the catalogue fills its model and answers its wishes.
// - Double-click or Enter on a row asks to insert its name (insertRequested), quoted as the source
//   needs (setIdentifierStyle); a table under a schema is qualified with it.
// - The context menu: "Select Rows" (a table or view, or a column's table), "Copy Name" (Ctrl+C),
//   "Refresh" (F5).
// - Typing in the filter narrows the tree at once; Down moves into the tree, Esc empties the filter.
class SchemaBrowser final : public QWidget
{
    Q_OBJECT
public:
    explicit SchemaBrowser(QWidget *parent = nullptr);

    [[nodiscard]] SchemaTreeModel *model() const { return m_model; }
    [[nodiscard]] QTreeView *treeView() const { return m_tree; }
    [[nodiscard]] QLineEdit *filterEdit() const { return m_filter; }

    void setIdentifierStyle(const IdentifierStyle &style) { m_style = style; }
    // Replaces the tree (tables sorted by schema and name) and opens the schemas that hold tables
    // or views of their own.
    void setTables(std::vector<CatalogueTable> tables);
    void clear();

    // The name of a row (of the tree view's model) as SQL text; empty for no row.
    [[nodiscard]] QString nameText(const QModelIndex &index) const;
    // The reader could not read the table's columns: the table closes and asks again when opened.
    void columnsFailed(const CatalogueTable &table);
    // The table of the current row (a column's table for a column), null for none.
    [[nodiscard]] const CatalogueTable *currentTable() const;

    QAction *SelectRows = nullptr;
    QAction *CopyName = nullptr;
    QAction *Refresh = nullptr;

Q_SIGNALS:
    void insertRequested(const QString &text);
    void selectRowsRequested(const CatalogueTable &table, const QString &name);
    void refreshRequested();
    // A table was expanded whose columns have not come yet.
    void columnsWanted(const CatalogueTable &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterChanged(const QString &text);
    void insertCurrent();
    void showMenu(const QPoint &position);
    void updateActions();
    void expandSchemasWithTables();
    // A table as SQL text: quoted as needed, qualified with its schema where the tree shows schemas.
    [[nodiscard]] QString tableName(const CatalogueTable &table) const;

    SchemaTreeModel *m_model = nullptr;
    SchemaFilterModel *m_proxy = nullptr;
    QLineEdit *m_filter = nullptr;
    QTreeView *m_tree = nullptr;
    IdentifierStyle m_style;
};

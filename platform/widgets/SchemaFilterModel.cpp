/*
 * Decides row by row what the tree shows by comparing table and column names with the filter text;
 * setText() stores the text and has the rows tested again.
 */
#include "platform/widgets/SchemaFilterModel.h"

#include "platform/widgets/SchemaTreeModel.h"

SchemaFilterModel::SchemaFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The first setting keeps the ancestors of a matching row, the second the descendants of one,
    // so filterAcceptsRow() need only judge a row by its own name.
    setRecursiveFilteringEnabled(true);
    setAutoAcceptChildRows(true);
}

void SchemaFilterModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

bool SchemaFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty())
        return true;
    const auto *tree = qobject_cast<const SchemaTreeModel *>(sourceModel());
    if (!tree)
        return true;
    const QModelIndex row = tree->index(sourceRow, SchemaTreeModel::NameSection, sourceParent);
    switch (tree->kind(row)) {
    case SchemaTreeModel::Kind::Table:
        return tree->table(row)->name.contains(m_text, Qt::CaseInsensitive);
    case SchemaTreeModel::Kind::Column:
        return tree->column(row)->name.contains(m_text, Qt::CaseInsensitive);
    case SchemaTreeModel::Kind::Schema:
    case SchemaTreeModel::Kind::None:
        break;
    }
    return false; // a schema shows through its tables
}

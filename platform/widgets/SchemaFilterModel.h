#pragma once

#include <QSortFilterProxyModel>

// Narrows a SchemaTreeModel to the tables and columns whose names hold the filter text, ignoring
// case. A table that matches keeps all of its columns; a table with a matching column shows with
// those columns; schemas show while any of their tables does. An empty filter shows everything.
class SchemaFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SchemaFilterModel(QObject *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
};

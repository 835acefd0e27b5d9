/*
 * Presents a shared result set as a read-only table. bindColumns() works out once, in m_shown,
 * which field stands behind each table column, and data() and headerData() then go through that
 * mapping. The setters and refresh() rebuild it inside a model reset, so views never see a new
 * result set with an old mapping. Cell texts are formatted when asked for, which is why a change
 * of the display formats needs no rebinding.
 */
#include "platform/widgets/ResultSetTableModel.h"

#include "platform/data/ResultSet.h"
#include "platform/widgets/DisplayFormats.h"

ResultSetTableModel::ResultSetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    connect(&DisplayFormats::instance(), &DisplayFormats::changed, this, [this] {
        // An empty table has no last cell to name, so nothing is announced for it.
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    });
}

void ResultSetTableModel::setResultSet(std::shared_ptr<const ResultSet> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    bindColumns();
    endResetModel();
}

void ResultSetTableModel::setColumns(QList<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    bindColumns();
    endResetModel();
}

void ResultSetTableModel::refresh()
{
    // A reset makes views drop their selection and current cell, and invalidates persistent
    // indexes.
    beginResetModel();
    bindColumns();
    endResetModel();
}

void ResultSetTableModel::bindColumns()
{
    m_shown.clear();
    const QList<Field> noFields;
    const QList<Field> &fields = m_rows ? m_rows->fields() : noFields;
    if (m_columns.isEmpty()) {
        // Hidden fields leave gaps between column and field numbers: with fields ID, a hidden Name
        // and City, column 1 maps to field 2.
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].visible)
                m_shown.append(
                    {fields[i].displayLabel.isEmpty() ? fields[i].name : fields[i].displayLabel, i});
        return;
    }
    for (const Column &column : m_columns) {
        Shown shown{column.caption.isEmpty() ? column.field : column.caption, -1, column.dateTimeText};
        // The search stops at the first field that matches; without a match, or without a result
        // set, field stays -1 and the column remains with empty cells.
        for (int i = 0; i < fields.size() && shown.field < 0; ++i)
            if (fields[i].name.compare(column.field, Qt::CaseInsensitive) == 0)
                shown.field = i;
        m_shown.append(shown);
    }
}

int ResultSetTableModel::rowCount(const QModelIndex &parent) const
{
    // The count comes live from the shared result set, so views learn of rows fetched into it only
    // through refresh().
    return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->rowCount());
}

int ResultSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ResultSetTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() rejects indexes that are invalid, out of range or from another model, so the
    // lookups below stay within bounds.
    if (!m_rows || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int field = m_shown[index.column()].field;
    if (field < 0 || m_rows->isNull(index.row(), field))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // The flag changes only how the text is formatted; alignment below still goes by the
        // field's own type.
        const FieldType type =
            m_shown[index.column()].dateTimeText ? FieldType::DateTime : m_rows->fields()[field].type;
        return DisplayFormats::instance().displayText(type, m_rows->text(index.row(), field));
    }
    case Qt::EditRole:
        return m_rows->value(index.row(), field);
    case Qt::TextAlignmentRole: {
        const FieldType type = m_rows->fields()[field].type;
        if (IsNumberType(type))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    default:
        return {};
    }
}

QVariant ResultSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_shown.size())
        return m_shown[section].caption;
    // Rows are numbered from 1 for the reader, while model rows count from 0.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags ResultSetTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

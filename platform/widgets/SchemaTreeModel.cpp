/*
 * Presents a flat list of tables as a tree of up to three levels and draws the icons for it.
 * setTables() fills m_tables and, if a table has a schema, groups indexes into that list under
 * m_schemas; internalId carries enough to find a row's parent again without node pointers. Columns
 * arrive later: fetchMore() moves a table from NotLoaded to Wanted and emits columnsWanted(),
 * setColumns() makes it Loaded, and forgetColumns() takes it back to NotLoaded. kind() and
 * tableIndex() decode an index for the other methods.
 */
#include "platform/widgets/SchemaTreeModel.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

enum class Picture { Schema, Table, View, SystemTable, Column, KeyColumn };

// Small drawn pictures, so that tables, views and key columns tell apart at a glance in every skin.
QIcon Icon(Picture picture)
{
    // Each picture is drawn on first use and kept from then on. Neither this unguarded cache nor
    // QPixmap is meant for use outside the GUI thread.
    static QHash<int, QIcon> cache;
    const auto found = cache.constFind(static_cast<int>(picture));
    if (found != cache.constEnd())
        return *found;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x3b, 0x6e, 0xb4);
    const QColor green(0x3f, 0x8f, 0x4a);
    const QColor grey(0x80, 0x80, 0x80);
    const QColor gold(0xc8, 0x9b, 0x1e);
    switch (picture) {
    case Picture::Schema:
        painter.setPen(QPen(grey, 1));
        painter.setBrush(QColor(0xe8, 0xc8, 0x6a));
        // The half-pixel offsets centre the one-pixel pen on whole pixels: a line at 1.5 covers
        // pixel 1 exactly, where one at 2 would blur over pixels 1 and 2.
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 6, 2));
        break;
    case Picture::Table:
    case Picture::View:
    case Picture::SystemTable: {
        const QColor colour = picture == Picture::Table ? blue : picture == Picture::View ? green : grey;
        painter.setPen(QPen(colour, 1, picture == Picture::View ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5, 2.5, 13, 11));
        painter.fillRect(QRectF(2, 3, 12, 3), colour);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(2, 9.5), QPointF(14, 9.5));
        painter.drawLine(QPointF(8, 6), QPointF(8, 13));
        break;
    }
    case Picture::Column:
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawRoundedRect(QRectF(5, 3, 6, 10), 1.5, 1.5);
        break;
    case Picture::KeyColumn:
        painter.setPen(QPen(gold, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(2, 4, 6, 6));
        painter.drawLine(QPointF(8, 7), QPointF(14, 7));
        painter.drawLine(QPointF(12, 7), QPointF(12, 11));
        break;
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return *cache.insert(static_cast<int>(picture), QIcon(pixmap));
}

Picture TablePicture(CatalogueTable::Type type)
{
    switch (type) {
    case CatalogueTable::Type::View:
        return Picture::View;
    case CatalogueTable::Type::SystemTable:
    case CatalogueTable::Type::Other:
        return Picture::SystemTable;
    case CatalogueTable::Type::Table:
        break;
    }
    return Picture::Table;
}

// Types outside the three known ones show the source's own type name in lower case.
QString TypeCaption(const CatalogueTable &table)
{
    switch (table.type) {
    case CatalogueTable::Type::Table:
        return QStringLiteral("table");
    case CatalogueTable::Type::View:
        return QStringLiteral("view");
    case CatalogueTable::Type::SystemTable:
        return QStringLiteral("system table");
    case CatalogueTable::Type::Other:
        break;
    }
    return table.typeName.toLower();
}

} // namespace

SchemaTreeModel::SchemaTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// The separator keeps names from running together: without it, schema "a" with table "bc" and
// schema "ab" with table "c" would give the same key.
QString SchemaTreeModel::key(const CatalogueTable &table) const
{
    return table.catalog + QChar(0x1f) + table.schema + QChar(0x1f) + table.name;
}

// The order of the input matters, because a table is compared only with the schema added last;
// unsorted tables would give the same schema several rows. For A.x, A.y and B.z the tables get
// indexes 0, 1 and 2, A holds {0, 1}, B holds {2}, and z has schema 1 and row 0.
void SchemaTreeModel::setTables(std::vector<CatalogueTable> tables)
{
    beginResetModel();
    m_tables.clear();
    m_schemas.clear();
    m_byKey.clear();
    m_tables.reserve(tables.size());
    // One table with a schema is enough for schema rows; tables without one then go under a row
    // with an empty name. This has to be known before the loop, which moves the tables out.
    const bool schemas = std::any_of(tables.begin(), tables.end(),
                                     [](const CatalogueTable &table) { return !table.schema.isEmpty(); });
    for (CatalogueTable &table : tables) {
        TableNode node;
        node.table = std::move(table);
        const int index = static_cast<int>(m_tables.size());
        if (schemas) {
            if (m_schemas.empty() || m_schemas.back().name != node.table.schema)
                m_schemas.push_back(SchemaNode{node.table.schema, {}});
            node.schema = static_cast<int>(m_schemas.size()) - 1;
            node.row = static_cast<int>(m_schemas.back().tables.size());
            m_schemas.back().tables.push_back(index);
        } else {
            node.row = index;
        }
        // The key is made from node.table, as table has been moved from. Of two tables with equal
        // names the later one is found by key, though both have rows.
        m_byKey.insert(key(node.table), index);
        m_tables.push_back(std::move(node));
    }
    endResetModel();
}

void SchemaTreeModel::clear()
{
    setTables({});
}

// An answer for a table that has since left the tree is ignored. Old columns are removed as a step
// of their own, since views must be told of removals and insertions separately.
void SchemaTreeModel::setColumns(const CatalogueTable &table, std::vector<CatalogueColumn> columns)
{
    const int at = m_byKey.value(key(table), -1);
    if (at < 0)
        return;
    TableNode &node = m_tables[static_cast<std::size_t>(at)];
    const QModelIndex parent = tableRow(at);
    if (!node.columns.empty()) {
        beginRemoveRows(parent, 0, static_cast<int>(node.columns.size()) - 1);
        node.columns.clear();
        endRemoveRows();
    }
    // Set before the rows are announced, so that a view that asks during the insertion gets no
    // second request from canFetchMore().
    node.state = Columns::Loaded;
    if (columns.empty()) {
        // No arrow any more: the table has nothing to show.
        Q_EMIT dataChanged(parent, parent);
        return;
    }
    // The last row is inclusive: three columns give 0 to 2. An empty list would give -1, which is
    // why it has returned above.
    beginInsertRows(parent, 0, static_cast<int>(columns.size()) - 1);
    node.compositeKey = std::any_of(columns.begin(), columns.end(),
                                    [](const CatalogueColumn &column) { return column.keySequence > 1; });
    node.columns = std::move(columns);
    endInsertRows();
}

// Only a pending request is undone; columns already loaded stay in place.
void SchemaTreeModel::forgetColumns(const CatalogueTable &table)
{
    const int at = m_byKey.value(key(table), -1);
    if (at >= 0 && m_tables[static_cast<std::size_t>(at)].state == Columns::Wanted)
        m_tables[static_cast<std::size_t>(at)].state = Columns::NotLoaded;
}

// An index of another model, such as the filter proxy, counts as None, so callers map it first.
// The column bit is tested first; an id of 0 is a schema row if there are schemas and a table row
// if not.
SchemaTreeModel::Kind SchemaTreeModel::kind(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return Kind::None;
    const quintptr id = index.internalId();
    if (id & kColumnRow)
        return Kind::Column;
    if (id == 0 && !m_schemas.empty())
        return Kind::Schema;
    return Kind::Table;
}

int SchemaTreeModel::tableIndex(const QModelIndex &index) const
{
    switch (kind(index)) {
    case Kind::Column:
        // Undoes the encoding of index(): a column of table 2 has id 3 plus the column bit, which
        // gives 2 again.
        return static_cast<int>((index.internalId() & ~kColumnRow) - 1);
    case Kind::Table:
        if (index.internalId() == 0)
            return index.row();
        // Under a schema the id names the schema and the row picks the table from its list: id 2,
        // row 0 is the first table of m_schemas[1].
        return m_schemas[index.internalId() - 1].tables[static_cast<std::size_t>(index.row())];
    case Kind::Schema:
    case Kind::None:
        break;
    }
    return -1;
}

// Gives the column 0 index, since children hang only from the first section.
QModelIndex SchemaTreeModel::tableRow(int table) const
{
    const TableNode &node = m_tables[static_cast<std::size_t>(table)];
    return createIndex(node.row, 0, node.schema < 0 ? quintptr(0) : quintptr(node.schema) + 1);
}

QModelIndex SchemaTreeModel::indexOf(const CatalogueTable &table) const
{
    const int at = m_byKey.value(key(table), -1);
    return at < 0 ? QModelIndex() : tableRow(at);
}

// The pointer leads into m_tables and is good until the next setTables() or clear().
const CatalogueTable *SchemaTreeModel::table(const QModelIndex &index) const
{
    const int at = tableIndex(index);
    return at < 0 ? nullptr : &m_tables[static_cast<std::size_t>(at)].table;
}

const CatalogueColumn *SchemaTreeModel::column(const QModelIndex &index) const
{
    if (kind(index) != Kind::Column)
        return nullptr;
    return &m_tables[static_cast<std::size_t>(tableIndex(index))].columns[static_cast<std::size_t>(index.row())];
}

QString SchemaTreeModel::schemaName(const QModelIndex &index) const
{
    return kind(index) == Kind::Schema ? m_schemas[static_cast<std::size_t>(index.row())].name : QString();
}

QModelIndex SchemaTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Column rows have a row count of 0, so a request for a child of one ends here.
    if (row < 0 || column < 0 || column >= SectionCount || row >= rowCount(parent))
        return {};
    switch (kind(parent)) {
    case Kind::None:
        return createIndex(row, column, quintptr(0));
    case Kind::Schema:
        return createIndex(row, column, quintptr(parent.row()) + 1);
    case Kind::Table:
        return createIndex(row, column, (quintptr(tableIndex(parent)) + 1) | kColumnRow);
    case Kind::Column:
        break;
    }
    return {};
}

QModelIndex SchemaTreeModel::parent(const QModelIndex &child) const
{
    switch (kind(child)) {
    case Kind::Column:
        return tableRow(tableIndex(child));
    case Kind::Table:
        // A table's id is its schema's row plus 1, so id 1 leads to the schema in row 0. Id 0
        // means a top-level table, which has no parent.
        if (child.internalId() != 0)
            return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
        break;
    case Kind::Schema:
    case Kind::None:
        break;
    }
    return {};
}

int SchemaTreeModel::rowCount(const QModelIndex &parent) const
{
    // The other sections of a row must report no children, or the same subtree would appear more
    // than once.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    switch (kind(parent)) {
    case Kind::None:
        return static_cast<int>(m_schemas.empty() ? m_tables.size() : m_schemas.size());
    case Kind::Schema:
        return static_cast<int>(m_schemas[static_cast<std::size_t>(parent.row())].tables.size());
    case Kind::Table:
        return static_cast<int>(m_tables[static_cast<std::size_t>(tableIndex(parent))].columns.size());
    case Kind::Column:
        break;
    }
    return 0;
}

int SchemaTreeModel::columnCount(const QModelIndex &) const
{
    return SectionCount;
}

// Until its columns are loaded a table claims children although rowCount() is 0; this gives it the
// arrow whose opening leads to fetchMore(). Once loaded, the real count decides.
bool SchemaTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (kind(parent) == Kind::Table && parent.column() == 0) {
        const TableNode &node = m_tables[static_cast<std::size_t>(tableIndex(parent))];
        return node.state != Columns::Loaded || !node.columns.empty();
    }
    return rowCount(parent) > 0;
}

bool SchemaTreeModel::canFetchMore(const QModelIndex &parent) const
{
    return kind(parent) == Kind::Table && parent.column() == 0 &&
           m_tables[static_cast<std::size_t>(tableIndex(parent))].state == Columns::NotLoaded;
}

void SchemaTreeModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    TableNode &node = m_tables[static_cast<std::size_t>(tableIndex(parent))];
    // Set before the signal: a receiver may call setColumns() at once, and its Loaded state must
    // not be overwritten afterwards. It also keeps further calls from asking again while the
    // answer is pending.
    node.state = Columns::Wanted;
    Q_EMIT columnsWanted(node.table);
}

QVariant SchemaTreeModel::data(const QModelIndex &index, int role) const
{
    const Kind what = kind(index);
    if (what == Kind::Schema) {
        if (index.column() != NameSection)
            return {};
        if (role == Qt::DisplayRole)
            return m_schemas[static_cast<std::size_t>(index.row())].name;
        if (role == Qt::DecorationRole)
            return Icon(Picture::Schema);
        return {};
    }
    if (what == Kind::Table) {
        const CatalogueTable &entry = *table(index);
        if (role == Qt::DisplayRole) {
            if (index.column() == NameSection)
                return entry.name;
            if (index.column() == TypeSection)
                return TypeCaption(entry);
            return {};
        }
        if (role == Qt::DecorationRole && index.column() == NameSection)
            return Icon(TablePicture(entry.type));
        // The tool tip is the same in all sections and joins the names without quoting; it is for
        // reading, not SQL.
        if (role == Qt::ToolTipRole)
            return entry.schema.isEmpty() ? entry.name : entry.schema + QLatin1Char('.') + entry.name;
        return {};
    }
    if (what == Kind::Column) {
        const CatalogueColumn &entry = *column(index);
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case NameSection:
                return entry.name;
            case TypeSection:
                return entry.typeText();
            case NullSection:
                // Where the source gives neither answer, the cell stays empty.
                return entry.nullable == CatalogueColumn::Nullable::No    ? QStringLiteral("not null")
                       : entry.nullable == CatalogueColumn::Nullable::Yes ? QStringLiteral("null")
                                                                          : QString();
            case KeySection:
                // A sequence of 0 means the column is not in the primary key. Sequences 1 and 2
                // show as "PK 1" and "PK 2", a lone 1 as "PK".
                if (entry.keySequence == 0)
                    return {};
                // The place in the key only where the key has more than one column.
                return m_tables[static_cast<std::size_t>(tableIndex(index))].compositeKey
                           ? QStringLiteral("PK %1").arg(entry.keySequence)
                           : QStringLiteral("PK");
            default:
                return {};
            }
        }
        if (role == Qt::DecorationRole && index.column() == NameSection)
            return Icon(entry.keySequence > 0 ? Picture::KeyColumn : Picture::Column);
        return {};
    }
    return {};
}

QVariant SchemaTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameSection:
        return QStringLiteral("Name");
    case TypeSection:
        return QStringLiteral("Type");
    case NullSection:
        return QStringLiteral("Null");
    case KeySection:
        return QStringLiteral("Key");
    default:
        return {};
    }
}

Qt::ItemFlags SchemaTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Spares the view from asking column rows for children.
    if (kind(index) == Kind::Column)
        result |= Qt::ItemNeverHasChildren;
    return result;
}

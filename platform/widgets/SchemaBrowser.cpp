/*
 * Wires a filter box, a proxy and a tree view over one source model and turns clicks and keys into
 * signals. Tables enter through setTables(), which resets the model; expanding a table sends
 * columnsWanted() out, and the answer comes back to the model itself or through columnsFailed().
 * The view deals in proxy indexes while m_model understands only its own, so indexes are mapped
 * when they pass between the two. Inserting, copying and selecting rows act on the tree's current
 * row.
 */
#include "platform/widgets/SchemaBrowser.h"

#include "platform/data/SqlIdentifier.h"
#include "platform/widgets/SchemaFilterModel.h"
#include "platform/widgets/SchemaTreeModel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

SchemaBrowser::SchemaBrowser(QWidget *parent)
    : QWidget(parent)
    , m_model(new SchemaTreeModel(this))
    , m_proxy(new SchemaFilterModel(this))
    , m_filter(new QLineEdit(this))
    , m_tree(new QTreeView(this))
{
    setObjectName(QStringLiteral("SchemaBrowser"));
    m_filter->setObjectName(QStringLiteral("SchemaFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter tables and columns"));
    m_filter->setClearButtonEnabled(true);
    // eventFilter() sees the keys of the box, and of the tree below, before the widgets handle
    // them.
    m_filter->installEventFilter(this);

    m_proxy->setSourceModel(m_model);
    m_tree->setObjectName(QStringLiteral("SchemaTree"));
    m_tree->setModel(m_proxy);
    // Lets the view measure one row instead of every row, which matters for a large catalogue.
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(false); // a double-click inserts the name
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The name takes the spare width, not the last section. The modes are set per section, so the
    // model has to be attached first: without it the header has no sections.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(SchemaTreeModel::NameSection, QHeaderView::Stretch);
    for (int section : {SchemaTreeModel::TypeSection, SchemaTreeModel::NullSection, SchemaTreeModel::KeySection})
        m_tree->header()->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    m_tree->installEventFilter(this);

    // As small as the list beside it may get: the panel must not make the window taller.
    setMinimumHeight(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_filter);
    layout->addWidget(m_tree, 1);

    SelectRows = new QAction(QStringLiteral("Select Rows"), this);
    SelectRows->setObjectName(QStringLiteral("SchemaSelectRows"));
    CopyName = new QAction(QStringLiteral("Copy Name"), this);
    CopyName->setObjectName(QStringLiteral("SchemaCopyName"));
    CopyName->setShortcut(QKeySequence::Copy);
    // Works only while the tree itself has the focus, so Ctrl+C in the filter box still copies the
    // filter's text.
    CopyName->setShortcutContext(Qt::WidgetShortcut);
    Refresh = new QAction(QStringLiteral("Refresh"), this);
    Refresh->setObjectName(QStringLiteral("SchemaRefresh"));
    Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Added to the whole browser, F5 works with the focus in the filter box as well as in the
    // tree.
    Refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_tree->addAction(CopyName);
    addAction(Refresh);

    connect(SelectRows, &QAction::triggered, this, [this] {
        if (const CatalogueTable *table = currentTable())
            Q_EMIT selectRowsRequested(*table, tableName(*table));
    });
    connect(CopyName, &QAction::triggered, this, [this] {
        const QString text = nameText(m_tree->currentIndex());
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
    connect(Refresh, &QAction::triggered, this, &SchemaBrowser::refreshRequested);
    connect(m_filter, &QLineEdit::textChanged, this, &SchemaBrowser::filterChanged);
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            insertCurrent();
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &SchemaBrowser::showMenu);
    connect(m_model, &SchemaTreeModel::columnsWanted, this, &SchemaBrowser::columnsWanted);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &SchemaBrowser::updateActions);
    // A reset drops the current row without a currentChanged signal, so the actions are updated
    // here too. The proxy was connected to the model earlier and has already been reset by then.
    connect(m_model, &QAbstractItemModel::modelReset, this, &SchemaBrowser::updateActions);
    updateActions();
}

void SchemaBrowser::setTables(std::vector<CatalogueTable> tables)
{
    // The reset closes the whole tree, so schemas can only be opened after it.
    m_model->setTables(std::move(tables));
    expandSchemasWithTables();
}

void SchemaBrowser::clear()
{
    m_model->clear();
}

// Walks the source model and stops at the first table or view of each schema. A schema that holds
// nothing but system tables or other types stays closed.
void SchemaBrowser::expandSchemasWithTables()
{
    if (!m_model->showsSchemas())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex schema = m_model->index(row, 0);
        for (int table = 0; table < m_model->rowCount(schema); ++table) {
            const CatalogueTable::Type type = m_model->table(m_model->index(table, 0, schema))->type;
            if (type == CatalogueTable::Type::Table || type == CatalogueTable::Type::View) {
                m_tree->expand(m_proxy->mapFromSource(schema));
                break;
            }
        }
    }
}

// Surrounding blanks don't count: text of blanks only is an empty filter, which shows all rows and
// leaves open rows open.
void SchemaBrowser::filterChanged(const QString &text)
{
    m_proxy->setText(text.trimmed());
    if (m_proxy->text().isEmpty())
        return;
    // Schemas open, and so do tables that show only for a matching column.
    const auto openForColumns = [this](const QModelIndex &table) {
        // With the filter "id", a table "orders" opens when its loaded column "customer_id"
        // matches, while a table "ids" is left as it is because its own name matches. A table
        // whose columns have not been loaded has no rows here and is not opened.
        if (m_proxy->rowCount(table) > 0 &&
            !m_model->table(m_proxy->mapToSource(table))->name.contains(m_proxy->text(), Qt::CaseInsensitive))
            m_tree->expand(table);
    };
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex top = m_proxy->index(row, 0);
        if (m_model->kind(m_proxy->mapToSource(top)) != SchemaTreeModel::Kind::Schema) {
            openForColumns(top);
            continue;
        }
        m_tree->expand(top);
        for (int table = 0; table < m_proxy->rowCount(top); ++table)
            openForColumns(m_proxy->index(table, 0, top));
    }
    // With a current row in place, Enter in the tree has a name to insert right after the focus
    // moves there.
    if (!m_tree->currentIndex().isValid() && m_proxy->rowCount() > 0)
        m_tree->setCurrentIndex(m_proxy->index(0, 0));
}

QString SchemaBrowser::tableName(const CatalogueTable &table) const
{
    return SqlIdentifier::Qualified(m_model->showsSchemas() ? table.schema : QString(), table.name, m_style);
}

// If the table has left the tree in the meantime, indexOf() is invalid and nothing closes.
void SchemaBrowser::columnsFailed(const CatalogueTable &table)
{
    m_model->forgetColumns(table);
    // The row opened without children; it closes so that opening it again asks again.
    const QModelIndex row = m_model->indexOf(table);
    if (row.isValid())
        m_tree->collapse(m_proxy->mapFromSource(row));
}

QString SchemaBrowser::nameText(const QModelIndex &index) const
{
    // Takes indexes of the proxy and of the source model alike. An invalid index has no model,
    // passes through unchanged and ends as Kind::None with an empty text.
    const QModelIndex source = index.model() == m_proxy ? m_proxy->mapToSource(index) : index;
    switch (m_model->kind(source)) {
    case SchemaTreeModel::Kind::Schema:
        return SqlIdentifier::Quoted(m_model->schemaName(source), m_style);
    case SchemaTreeModel::Kind::Table:
        return tableName(*m_model->table(source));
    case SchemaTreeModel::Kind::Column:
        return SqlIdentifier::Quoted(m_model->column(source)->name, m_style);
    case SchemaTreeModel::Kind::None:
        break;
    }
    return {};
}

// The pointer leads into the model's own storage and holds only until the tables are next replaced
// or cleared.
const CatalogueTable *SchemaBrowser::currentTable() const
{
    return m_model->table(m_proxy->mapToSource(m_tree->currentIndex()));
}

void SchemaBrowser::insertCurrent()
{
    const QString text = nameText(m_tree->currentIndex());
    if (!text.isEmpty())
        Q_EMIT insertRequested(text);
}

// A schema row can be copied but has no table, so it leaves Select Rows disabled; a column row
// enables both through its table.
void SchemaBrowser::updateActions()
{
    const QModelIndex current = m_proxy->mapToSource(m_tree->currentIndex());
    SelectRows->setEnabled(m_model->table(current) != nullptr);
    CopyName->setEnabled(current.isValid());
}

void SchemaBrowser::showMenu(const QPoint &position)
{
    const QModelIndex index = m_tree->indexAt(position);
    // The actions work on the current row, so the row under the pointer becomes current before the
    // menu opens. Over empty space the earlier current row stays.
    if (index.isValid())
        m_tree->setCurrentIndex(index);
    updateActions();
    QMenu menu(this);
    menu.addAction(SelectRows);
    menu.addAction(CopyName);
    menu.addSeparator();
    menu.addAction(Refresh);
    // The position is in viewport coordinates, as both indexAt() and visualRect() use them. exec()
    // returns once the menu closes; the actions belong to the browser and outlive the menu.
    menu.exec(m_tree->viewport()->mapToGlobal(position));
}

bool SchemaBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_filter) {
        // Down and Page Down move the focus even when no row is left; Enter does so only when
        // there is one, and otherwise goes on to the line edit.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown ||
            ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_proxy->rowCount() > 0)) {
            m_tree->setFocus();
            if (!m_tree->currentIndex().isValid() && m_proxy->rowCount() > 0)
                m_tree->setCurrentIndex(m_proxy->index(0, 0));
            return true;
        }
        // Escape is consumed only while there is text to clear; in an empty box it passes on, so a
        // surrounding widget can still react to it.
        if (key->key() == Qt::Key_Escape && !m_filter->text().isEmpty()) {
            m_filter->clear();
            return true;
        }
    } else if (watched == m_tree) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            insertCurrent();
            return true;
        }
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            showMenu(m_tree->visualRect(m_tree->currentIndex()).center());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

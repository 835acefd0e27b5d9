/*
 * Lists a grid's columns with check boxes and writes each change straight to the grid, so there is
 * nothing to confirm or undo on closing. The grid holds the state: fill() rebuilds the list from
 * its order and hidden sections, a ticked box changes the header, and move() sets a new order and
 * then fills again. The dialog keeps a reference to the grid, which must outlive it.
 */
#include "platform/widgets/GridCustomizationDialog.h"

#include "platform/widgets/DataGridView.h"
#include "platform/widgets/GridHeaderView.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

GridCustomizationDialog::GridCustomizationDialog(DataGridView &grid, QWidget *parent)
    : QDialog(parent)
    , m_grid(grid)
    , m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Customization"));
    setObjectName(QStringLiteral("GridCustomization"));
    m_list->setObjectName(QStringLiteral("CustomizationColumns"));
    auto *up = new QPushButton(QStringLiteral("Move &Up"), this);
    auto *down = new QPushButton(QStringLiteral("Move &Down"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto *side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    // The header wants a logical index while rows follow the shown order, so the column is looked
    // up by the name stored in the item.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int logical = m_grid.columnIndex(item->data(Qt::UserRole).toString());
        if (logical >= 0)
            m_grid.header()->setSectionHidden(logical, item->checkState() != Qt::Checked);
    });
    fill();
    resize(300, 360);
}

void GridCustomizationDialog::fill()
{
    // Without the block, setData() on a new item would send itemChanged before its check state is
    // set, and the handler would hide the column.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QList<GridColumn> columns = m_grid.columns();
    for (const QString &name : m_grid.shownOrder()) {
        const int logical = m_grid.columnIndex(name);
        if (logical < 0)
            continue;
        const GridColumn &column = columns[logical];
        auto *item = new QListWidgetItem(column.caption.isEmpty() ? column.fieldName : column.caption, m_list);
        item->setData(Qt::UserRole, column.name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_grid.header()->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
}

void GridCustomizationDialog::move(int step)
{
    const int row = m_list->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_list->count())
        return;
    // The row number serves as the position in the shown order. With A, B, C and row 2 moved by
    // -1, the target is 1 and the order becomes A, C, B.
    QStringList order = m_grid.shownOrder();
    order.move(row, target);
    m_grid.setShownOrder(order);
    fill();
    // Refilling dropped the selection; restoring it lets repeated clicks carry the same column
    // further.
    m_list->setCurrentRow(target);
}

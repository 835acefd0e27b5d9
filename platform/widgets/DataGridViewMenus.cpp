/*
 * Fills each menu afresh from the grid's state at the time of the call, so check marks and enabled
 * states are a snapshot, while a triggered action calls back into the grid and works on the state
 * it finds then. Most column actions hold the column's name, which still finds the column if
 * indexes shift; hiding and Best Fit hold the logical index. The menus are only built here, under
 * the parent passed in, and the caller shows them. A data row's menu leads on to viewCell(), which
 * checks its index again because the model may have changed in between.
 */
#include "platform/widgets/DataGridView.h"

#include "platform/data/ResultSet.h"
#include "platform/widgets/CellComparison.h"
#include "platform/widgets/CellViewerDialog.h"
#include "platform/widgets/DataGridTreeView.h"
#include "platform/widgets/GridCustomizationDialog.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/GroupByBox.h"

#include <QLocale>
#include <QMenu>

// The context menus of the data grid view: of a column header, of the group-by box, of the footer
// and of the rows, and the cell viewer the rows' menu opens.

QMenu *DataGridView::headerMenu(int logical, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridHeaderMenu"));
    // Also false for -1, the header area beside the columns. The menu then still opens, with its
    // column entries disabled further down.
    const bool onColumn = logical >= 0 && logical < m_columns.size();
    const QString name = onColumn ? m_columns[logical].name : QString();
    QAction *ascending = menu->addAction(QStringLiteral("Sort Ascending"), this,
                                         [this, name] { sortBy(name, Qt::AscendingOrder); });
    QAction *descending = menu->addAction(QStringLiteral("Sort Descending"), this,
                                          [this, name] { sortBy(name, Qt::DescendingOrder); });
    // Drops this column from the sort keys and leaves the others, unlike clearSorting().
    QAction *clearSort = menu->addAction(QStringLiteral("Clear Sorting"), this, [this, name] { removeSort(name); });
    menu->addSeparator();
    bool grouped = false;
    // A level is a list because merged columns share one, so the name is looked for in every
    // level.
    for (const QStringList &level : m_model->grouping())
        grouped = grouped || level.contains(name);
    QAction *group = grouped ? menu->addAction(QStringLiteral("Ungroup"), this, [this, name] { ungroup(name); })
                             : menu->addAction(QStringLiteral("Group By This Field"), this, [this, name] { groupBy(name); });
    // The action passes its new check state to the lambda. The setChecked() below emits toggled()
    // and not triggered(), so setting the initial mark does not run it.
    QAction *box = menu->addAction(QStringLiteral("Group By Box"), this,
                                   [this](bool checked) { setGroupByBoxVisible(checked); });
    box->setCheckable(true);
    box->setChecked(isGroupByBoxVisible());
    menu->addSeparator();
    QAction *footer = menu->addAction(QStringLiteral("Footer"), this, [this](bool checked) { setFooterVisible(checked); });
    footer->setCheckable(true);
    footer->setChecked(isFooterVisible());
    menu->addSeparator();
    // Hides the header section and leaves the entry in m_columns, so the logical indexes of the
    // other columns stay the same.
    QAction *remove = menu->addAction(QStringLiteral("Remove This Column"), this, [this, logical] {
        m_header->setSectionHidden(logical, true);
    });
    menu->addAction(QStringLiteral("Field Chooser"), this, [this] { showCustomizationForm(); });
    menu->addSeparator();
    QAction *fit = menu->addAction(QStringLiteral("Best Fit"), this, [this, logical] { bestFit(logical); });
    menu->addAction(QStringLiteral("Best Fit (all columns)"), this, [this] { bestFitAll(); });
    bool sorted = false;
    for (const DataGridModel::SortKey &key : m_model->sortKeys())
        sorted = sorted || key.columnName == name;
    for (QAction *action : {ascending, descending, group, remove, fit})
        action->setEnabled(onColumn);
    // Needs a sorted column, not just a column, so it is set apart from the loop above.
    clearSort->setEnabled(onColumn && sorted);
    return menu;
}

QMenu *DataGridView::groupByBoxMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GroupByBoxMenu"));
    const bool grouped = isGrouped();
    // The entries that act on groups need a grouping; hiding the box is possible without one.
    menu->addAction(QStringLiteral("Full Expand"), this, [this] { expandAll(); })->setEnabled(grouped);
    menu->addAction(QStringLiteral("Full Collapse"), this, [this] { collapseAll(); })->setEnabled(grouped);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear Grouping"), this, [this] { clearGrouping(); })->setEnabled(grouped);
    menu->addAction(QStringLiteral("Hide Group By Box"), this, [this] { setGroupByBoxVisible(false); });
    return menu;
}

QMenu *DataGridView::footerMenu(int logical, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridFooterMenu"));
    // Off the columns the caller gets an empty menu, not nullptr.
    if (logical < 0 || logical >= m_columns.size())
        return menu;
    const QString name = m_columns[logical].name;
    // None is the start value, so the None entry is the checked one when the column has no
    // summary. With several items on one column the last decides: Sum followed by Max checks Max.
    SummaryKind current = SummaryKind::None;
    for (const GridSummaryItem &item : m_footerSummaries)
        if (item.columnName == name)
            current = item.kind;
    const ResultSet *rows = m_model->resultSet().get();
    const int field = m_model->fieldOf(logical);
    // Without a result set, or for a column with no field in it, the column counts as not numeric.
    // The order of the tests keeps the null pointer and a negative field from being used.
    const bool numeric = rows && field >= 0 && IsNumericField(*rows, field);
    for (const SummaryKind kind : {SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Count,
                                   SummaryKind::Average, SummaryKind::None}) {
        QAction *action = menu->addAction(SummaryKindName(kind), this,
                                          [this, name, kind] { setFooterSummary(name, kind); });
        action->setCheckable(true);
        action->setChecked(kind == current);
        // Sum and Average need numbers, while Min, Max and Count stay available for other types.
        if ((kind == SummaryKind::Sum || kind == SummaryKind::Average) && !numeric)
            action->setEnabled(false);
    }
    return menu;
}

QMenu *DataGridView::rowsMenu(const QModelIndex &index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridRowsMenu"));
    if (!m_model->isGroupRow(index)) {
        QAction *copy = menu->addAction(QStringLiteral("Copy"), this, [this] { m_tree->copySelection(); });
        copy->setShortcut(QKeySequence::Copy);
        // A plain QModelIndex may go stale if the model changes while the menu is open. The
        // persistent one follows its cell, or turns invalid when the row goes, and viewCell() then
        // does nothing.
        const QPersistentModelIndex cell(index);
        QAction *view =
            menu->addAction(QStringLiteral("View Cell..."), this, [this, cell] { viewCell(cell); });
        view->setObjectName(QStringLiteral("ViewCellAction"));
        return menu;
    }
    menu->addAction(QStringLiteral("Full Expand"), this, [this] { expandAll(); });
    menu->addAction(QStringLiteral("Full Collapse"), this, [this] { collapseAll(); });
    menu->addSeparator();
    QMenu *summaries = menu->addMenu(QStringLiteral("Group Summaries"));
    summaries->setObjectName(QStringLiteral("GroupSummariesMenu"));
    const ResultSet *rows = m_model->resultSet().get();
    // Goes by visual position so that the submenus follow the order on screen. If the user drags
    // column 2 to the front, visual 0 gives logical 2, and that is the index m_columns needs.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical >= m_columns.size() || m_header->isSectionHidden(logical))
            continue;
        const QString name = m_columns[logical].name;
        SummaryKind current = SummaryKind::None;
        for (const GridSummaryItem &item : m_groupSummaries)
            if (item.columnName == name)
                current = item.kind;
        const int field = m_model->fieldOf(logical);
        const bool numeric = rows && field >= 0 && IsNumericField(*rows, field);
        QMenu *column = summaries->addMenu(captionOf(logical));
        for (const SummaryKind kind : {SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Count,
                                       SummaryKind::Average, SummaryKind::None}) {
            QAction *action = column->addAction(SummaryKindName(kind), this,
                                                [this, name, kind] { setGroupSummary(name, kind); });
            action->setCheckable(true);
            action->setChecked(kind == current);
            if ((kind == SummaryKind::Sum || kind == SummaryKind::Average) && !numeric)
                action->setEnabled(false);
        }
    }
    // With every column hidden there is nothing to choose from, so the entry is disabled instead
    // of opening an empty submenu.
    summaries->setEnabled(!summaries->isEmpty());
    return menu;
}

void DataGridView::showCustomizationForm()
{
    // The dialog works on this grid directly and is modal: exec() returns once it is closed, so it
    // can live on the stack.
    GridCustomizationDialog dialog(*this, this);
    dialog.exec();
}

void DataGridView::viewCell(const QModelIndex &index)
{
    // The model is compared before the index is handed to it, since an index of another model
    // would mean nothing to m_model.
    if (!index.isValid() || index.model() != m_model || m_model->isGroupRow(index))
        return;
    const qsizetype row = m_model->resultRow(index);
    const int column = index.column();
    if (row < 0 || column < 0 || column >= m_columns.size())
        return;
    // The title counts from the position shown, starting at 1, while the value is read by result
    // row; sorting can make the two differ. Both texts go into one arg() call so that a caption
    // containing "%2" is not itself replaced.
    const QString title =
        QStringLiteral("%1, record %2")
            .arg(captionOf(column),
                 QLocale().toString(static_cast<qlonglong>(m_model->shownPosition(index) + 1)));
    const QVariant value = m_model->wholeValue(row, column);
    // Binary values keep their bytes; anything else is shown as text, a null value as empty text.
    CellViewerDialog *dialog = value.typeId() == QMetaType::QByteArray
                                   ? new CellViewerDialog(title, value.toByteArray(), this)
                                   : new CellViewerDialog(title, value.toString(), this);
    // show() returns at once, so the dialog deletes itself when closed; as a child of the grid it
    // also goes when the grid does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

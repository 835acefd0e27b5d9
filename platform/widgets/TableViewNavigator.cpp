/*
 * Steps through the rows of an item view and shows where its current row stands. A button asks for
 * a row, moveTo makes it the view's current index, and the selection model's currentChanged then
 * brings control back to updatePosition, which refreshes the panel and buttons. The position is
 * read from the view each time, so a click in the view has the same effect. Without a view, or
 * after it is destroyed, there are no rows and no current one.
 */
#include "platform/widgets/TableViewNavigator.h"

#include "platform/widgets/GridNavigator.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace {
QToolButton *ExtraButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // An explicit hide keeps the button hidden when its parent is shown.
    button->hide();
    return button;
}
} // namespace

TableViewNavigator::TableViewNavigator(QWidget *parent)
    : QWidget(parent)
{
    m_records = new GridNavigator(this);
    // These are the same button objects that m_records holds, not copies.
    First = m_records->First;
    Prior = m_records->Prior;
    Next = m_records->Next;
    Last = m_records->Last;
    Delete =
        ExtraButton(this, "NavigatorDelete", QStyle::SP_DialogDiscardButton, QStringLiteral("Delete record"));
    PrintPreview = ExtraButton(this, "NavigatorPrintPreview", QStyle::SP_FileDialogContentsView,
                               QStringLiteral("Print preview"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_records);
    layout->addWidget(Delete);
    layout->addWidget(PrintPreview);
    layout->addStretch(1);

    // Targets need no check here, as moveTo ignores rows out of range: Prior on row 0 asks for -1.
    // Without a current row, Next asks for -1 + 1, the first row.
    connect(m_records, &GridNavigator::firstRequested, this, [this] { moveTo(0); });
    connect(m_records, &GridNavigator::priorRequested, this, [this] { moveTo(currentRow() - 1); });
    connect(m_records, &GridNavigator::nextRequested, this, [this] { moveTo(currentRow() + 1); });
    connect(m_records, &GridNavigator::lastRequested, this, [this] { moveTo(rowCount() - 1); });
    connect(Delete, &QToolButton::clicked, this, [this] {
        if (const int row = currentRow(); row >= 0)
            Q_EMIT deleteRequested(row);
    });
    connect(PrintPreview, &QToolButton::clicked, this, &TableViewNavigator::printPreviewRequested);
    updatePosition();
}

void TableViewNavigator::setView(QAbstractItemView *view)
{
    m_view = view;
    QAbstractItemModel *model = view->model();
    // A reset or a new layout can change the current row or the count without any row being
    // reported as inserted or removed.
    connect(model, &QAbstractItemModel::modelReset, this, &TableViewNavigator::updatePosition);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TableViewNavigator::updatePosition);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TableViewNavigator::updatePosition);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TableViewNavigator::updatePosition);
    // Setting a model gives a view a new selection model, so this connection holds for the one in
    // place now.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TableViewNavigator::updatePosition);
    updatePosition();
}

QString TableViewNavigator::infoText() const
{
    return m_records->infoText();
}

void TableViewNavigator::setInfoPanelVisible(bool visible)
{
    m_records->setInfoPanelVisible(visible);
}

// An invalid index has row -1, so no view and no current cell look the same to callers.
int TableViewNavigator::currentRow() const
{
    return m_view ? m_view->currentIndex().row() : -1;
}

int TableViewNavigator::rowCount() const
{
    return m_view && m_view->model() ? m_view->model()->rowCount() : 0;
}

void TableViewNavigator::moveTo(int row)
{
    if (!m_view || row < 0 || row >= rowCount())
        return;
    // Keep the column of the current cell; without one take the first column the user can see.
    int column = m_view->currentIndex().column();
    if (column < 0) {
        const auto *table = qobject_cast<QTableView *>(m_view);
        const int columns = m_view->model()->columnCount();
        column = 0;
        // The search stops at the last column even if that is hidden too. With columns 0 and 1 of
        // 4 hidden it yields 2; a view that is not a QTableView gets column 0.
        while (table && column < columns - 1 && table->isColumnHidden(column))
            ++column;
    }
    const QModelIndex target = m_view->model()->index(row, column);
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target);
}

void TableViewNavigator::updatePosition()
{
    const int rows = rowCount();
    const int current = currentRow();
    // The panel counts from 1 and takes 0 for no current row: row 1 of 5 is passed as 2 and 5.
    m_records->setPosition(current >= 0 ? current + 1 : 0, rows, false);
    // Without a current row but with rows, the first step is to the first or the last one.
    if (current < 0 && rows > 0) {
        // Comes after setPosition so that these states are the ones that remain.
        First->setEnabled(true);
        Prior->setEnabled(false);
    }
    Delete->setEnabled(current >= 0);
}

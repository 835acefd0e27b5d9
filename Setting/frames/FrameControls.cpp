/*
 * Supplies small builders for named edits, check boxes, grids and rows, and a spin box with its
 * own page size. Each widget is created under the given parent, which owns it. Row() then moves
 * the widgets it is given into its own container.
 */
#include "Setting/frames/FrameControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

namespace FrameControls {

// The page is kept as a whole number of steps: 5000 / 1000 gives 5. The step must not be 0, and a
// page that is no multiple of it is rounded down.
PagedSpinBox::PagedSpinBox(int minimum, int maximum, int step, int page, int initial, QWidget *parent)
    : QSpinBox(parent)
    , m_pageSteps(page / step)
{
    // The range precedes the value: with a spin box's default maximum of 99, an initial 60000
    // would be cut to 99.
    setRange(minimum, maximum);
    setSingleStep(step);
    setValue(initial);
}

void PagedSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // stepBy() stops at the range's ends.
        stepBy(event->key() == Qt::Key_PageUp ? m_pageSteps : -m_pageSteps);
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QLineEdit *NewEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox *NewCheckBox(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QTableView *NewRowGrid(const char *name, QAbstractItemModel *model, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets, std::initializer_list<QWidget *> stretching)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget,
                          std::find(stretching.begin(), stretching.end(), widget) != stretching.end() ? 1 : 0);
    if (stretching.size() == 0)
        layout->addStretch(1);
    return row;
}

} // namespace FrameControls

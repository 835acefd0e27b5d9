#pragma once

#include <QDialog>

class DataGridView;
class QListWidget;

// The column customisation form of a data grid: every column with a check box for whether it is
// shown, in the order the grid shows them; Move Up and Move Down reorder. Changes apply at once.
class GridCustomizationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridCustomizationDialog(DataGridView &grid, QWidget *parent = nullptr);

    [[nodiscard]] QListWidget *list() const { return m_list; }

private:
    void fill();
    void move(int step);

    DataGridView &m_grid;
    QListWidget *m_list;
};

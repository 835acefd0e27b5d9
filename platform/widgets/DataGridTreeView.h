#pragma once

#include <QTreeView>

// The rows of a data grid: data rows in columns, group rows drawn across the whole width with
// their expand button, caption, value and row count. Ctrl+C copies the selected rows.
class DataGridTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit DataGridTreeView(QWidget *parent = nullptr);

    // The selected rows in the grid's order as tab-separated text, one line per row: data rows
    // with the cells of the visible columns in their shown order, group rows with their text.
    [[nodiscard]] QString selectionText() const;
    void copySelection() const;
    enum class Step { First, Prior, Next, Last };
    // Makes the row the step reaches current and its only selected row.
    void moveCurrent(Step step);

Q_SIGNALS:
    void currentRowChanged();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

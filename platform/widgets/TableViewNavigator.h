#pragma once

#include <QPointer>
#include <QWidget>

class GridNavigator;
class QAbstractItemView;
class QToolButton;

// The record navigator under a read-only table view: first, previous, next and last record, the
// position panel ("Record 2 of 5"), and optionally a delete button and a print-preview button.
// It moves the view's current row itself; deleting and printing are left to the owner through
// signals.
class TableViewNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TableViewNavigator(QWidget *parent = nullptr);

    // Follows the view's model and current row from now on. Call after the view has its model.
    void setView(QAbstractItemView *view);
    [[nodiscard]] QString infoText() const;
    void setInfoPanelVisible(bool visible);

    QToolButton *First = nullptr;
    QToolButton *Prior = nullptr;
    QToolButton *Next = nullptr;
    QToolButton *Last = nullptr;
    // Hidden until the owner shows them.
    QToolButton *Delete = nullptr;
    QToolButton *PrintPreview = nullptr;

Q_SIGNALS:
    // row is the view's current row.
    void deleteRequested(int row);
    void printPreviewRequested();

private:
    void moveTo(int row);
    void updatePosition();
    [[nodiscard]] int currentRow() const;
    [[nodiscard]] int rowCount() const;

    GridNavigator *m_records = nullptr;
    QPointer<QAbstractItemView> m_view;
};

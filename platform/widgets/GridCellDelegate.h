#pragma once

#include <QStyledItemDelegate>

// Draws the cells of a data grid, marking where the find panel's text occurs in them. A null cell
// shows its "(null)" in the view's placeholder colour, readable on dark palettes too. Only as much
// of a cell's text as its width can show is laid out, however long the text.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text to mark, without regard to letter case; empty for none.
    void setFindText(const QString &text) { m_findText = text; }
    [[nodiscard]] const QString &findText() const { return m_findText; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString m_findText;
};

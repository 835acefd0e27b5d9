#pragma once

#include <QStyledItemDelegate>

// Draws the cells of a data grid, marking where the find panel's text occurs in them.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text to mark, without regard to letter case; empty for none.
    void setFindText(const QString &text) { m_findText = text; }
    [[nodiscard]] const QString &findText() const { return m_findText; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_findText;
};

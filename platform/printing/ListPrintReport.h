#pragma once

#include "platform/printing/EntryPrintReport.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QPointer>

// The items of a list view, one entry each (its display text) in the list's order and font, a thin
// line between items; an item of several lines keeps its lines.
class ListPrintReport : public EntryPrintReport
{
public:
    // Not owned: a list that went prints nothing. rows, when given, are the rows printed in the
    // list's font instead of those the list shows (all of them where the list shows a filter).
    explicit ListPrintReport(QAbstractItemView *list, const QAbstractItemModel *rows = nullptr);

    [[nodiscard]] QAbstractItemView *list() const { return m_list; }

protected:
    void rewind() override { m_next = 0; }
    [[nodiscard]] std::optional<QString> nextEntry() override;
    [[nodiscard]] QFont entryFont() const override;

private:
    QPointer<QAbstractItemView> m_list;
    QPointer<const QAbstractItemModel> m_rows;
    int m_next = 0;
};

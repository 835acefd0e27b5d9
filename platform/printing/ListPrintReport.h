#pragma once

#include "platform/printing/EntryPrintReport.h"

#include <QPointer>

class QListWidget;

// The items of a list widget, one entry each in the list's order and font, a thin line between
// items; an item of several lines keeps its lines.
class ListPrintReport : public EntryPrintReport
{
public:
    // Not owned: a list that went prints nothing.
    explicit ListPrintReport(QListWidget *list);

    [[nodiscard]] QListWidget *list() const { return m_list; }

protected:
    void rewind() override { m_next = 0; }
    [[nodiscard]] std::optional<QString> nextEntry() override;
    [[nodiscard]] QFont entryFont() const override;

private:
    QPointer<QListWidget> m_list;
    int m_next = 0;
};

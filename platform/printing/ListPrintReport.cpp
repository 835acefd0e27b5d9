#include "platform/printing/ListPrintReport.h"

#include <QListWidget>

ListPrintReport::ListPrintReport(QListWidget *list)
    : m_list(list)
{
    setSeparated(true);
}

std::optional<QString> ListPrintReport::nextEntry()
{
    if (!m_list || m_next >= m_list->count())
        return std::nullopt;
    return m_list->item(m_next++)->text();
}

QFont ListPrintReport::entryFont() const
{
    return m_list ? printFont(m_list->font(), m_list) : QFont();
}

/*
 * Hands out the display text of column 0, one row per call, from the given model or else the
 * list's own.
 */
#include "platform/printing/ListPrintReport.h"

#include <QAbstractItemView>

ListPrintReport::ListPrintReport(QAbstractItemView *list, const QAbstractItemModel *rows)
    : m_list(list)
    , m_rows(rows)
{
    setSeparated(true);
}

std::optional<QString> ListPrintReport::nextEntry()
{
    // Both the list and the rows must still exist.
    const QAbstractItemModel *rows = m_rows ? m_rows.data() : m_list ? m_list->model() : nullptr;
    if (!m_list || !rows || m_next >= rows->rowCount())
        return std::nullopt;
    return rows->index(m_next++, 0).data().toString();
}

QFont ListPrintReport::entryFont() const
{
    return m_list ? printFont(m_list->font(), m_list) : QFont();
}

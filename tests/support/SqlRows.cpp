/*
 * Runs SQL through a Query that lives for one call, so QueryRows() copies the cells into strings
 * before its query goes away.
 */
#include "tests/support/SqlRows.h"

#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"

void ExecuteSql(Connection &connection, const QString &sql)
{
    Query query(&connection);
    query.setSql(sql);
    query.execute();
}

QStringList QueryRows(Connection &connection, const QString &sql)
{
    Query query(&connection);
    query.setSql(sql);
    ResultSet &rows = query.open();
    // Fetches everything first, so that the row count bounding the loop covers the whole result.
    rows.fetchAll();
    QStringList result;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c)
            cells << (rows.isNull(r, c) ? QStringLiteral("<null>") : rows.text(r, c));
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

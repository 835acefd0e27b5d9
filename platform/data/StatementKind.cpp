#include "platform/data/StatementKind.h"

#include <QStringList>

namespace {

// Skips blanks, "-- line" and "/* block */" comments; returns the index of the first other char.
qsizetype skipBlanksAndComments(const QString &sql, qsizetype i)
{
    while (i < sql.size()) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

QString wordAt(const QString &sql, qsizetype &i)
{
    i = skipBlanksAndComments(sql, i);
    const qsizetype start = i;
    while (i < sql.size() && (sql.at(i).isLetter() || sql.at(i) == QLatin1Char('_')))
        ++i;
    return sql.mid(start, i - start).toUpper();
}

} // namespace

StatementKind ClassifyStatement(const QString &sql)
{
    qsizetype i = 0;
    const QString first = wordAt(sql, i);
    static const QStringList reads = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                      QStringLiteral("SHOW"), QStringLiteral("EXPLAIN"), QStringLiteral("PRAGMA"),
                                      QStringLiteral("DESCRIBE"), QStringLiteral("")};
    if (first == QLatin1String("COMMIT") || first == QLatin1String("END"))
        return StatementKind::Commit;
    if (first == QLatin1String("BEGIN"))
        return StatementKind::Begin;
    if (first == QLatin1String("START")) {
        qsizetype j = i;
        if (wordAt(sql, j) == QLatin1String("TRANSACTION"))
            return StatementKind::Begin;
    }
    if (first == QLatin1String("ROLLBACK")) {
        qsizetype j = i;
        QString next = wordAt(sql, j);
        if (next == QLatin1String("WORK") || next == QLatin1String("TRANSACTION") || next == QLatin1String("TRAN"))
            next = wordAt(sql, j);
        return next == QLatin1String("TO") ? StatementKind::Change : StatementKind::Rollback;
    }
    return reads.contains(first) ? StatementKind::Read : StatementKind::Change;
}

/*
 * Sorts a SQL text into Begin, Commit, Rollback, Read or Change by its words, without parsing it.
 * ClassifyStatement() takes the first word after blanks and comments, which settles transaction
 * words and makes unknown words a Change. After most read words HasWritingWord() scans the rest
 * from the position where wordAt() stopped.
 */
#include "platform/data/StatementKind.h"

#include <QStringList>

namespace {

// Skips blanks, "-- line" and "/* block */" comments; returns the index of the first other char.
qsizetype skipBlanksAndComments(const QString &sql, qsizetype i)
{
    // Loops because blanks and comments can alternate. An unclosed comment moves i to the end of
    // the text, which ends the loop.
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

// Returns the next word in capitals and moves i just past it. For " -- x\nselect 1" it returns
// "SELECT" and leaves i at 12. The result is "" at the end of the text or before a digit or sign.
QString wordAt(const QString &sql, qsizetype &i)
{
    i = skipBlanksAndComments(sql, i);
    const qsizetype start = i;
    while (i < sql.size() && (sql.at(i).isLetter() || sql.at(i) == QLatin1Char('_')))
        ++i;
    return sql.mid(start, i - start).toUpper();
}

// Whether a word that writes (or may write) occurs after index i outside quotes and comments:
// "WITH x AS (...) DELETE ...", "SELECT ... INTO new_table", "EXPLAIN ANALYZE UPDATE ...". A read
// keyword at the start proves nothing by itself; this errs towards "writes".
bool HasWritingWord(const QString &sql, qsizetype i)
{
    // Compared in capitals and without context, so a call such as replace(a, 'x', 'y') in a SELECT
    // also counts as writing.
    static const QStringList writing = {
        QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),  QStringLiteral("MERGE"),
        QStringLiteral("REPLACE"), QStringLiteral("UPSERT"),   QStringLiteral("CREATE"),  QStringLiteral("DROP"),
        QStringLiteral("ALTER"),   QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),   QStringLiteral("REVOKE"),
        QStringLiteral("CALL"),    QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"), QStringLiteral("INTO"),
        QStringLiteral("LOCK"),    QStringLiteral("COPY"),     QStringLiteral("NEXTVAL"), QStringLiteral("SETVAL")};
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        // Quoted text and quoted names are skipped whole, so a column called "delete" does not
        // count. An unclosed quote ends the scan.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            i = end < 0 ? sql.size() : end + 1; // a doubled quote is two quoted stretches in a row
        } else if (sql.mid(i, 2) == QLatin1String("--") || sql.mid(i, 2) == QLatin1String("/*")) {
            i = skipBlanksAndComments(sql, i);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            // Digits and "$" belong to the word, so update2 is compared whole and does not match
            // UPDATE.
            while (i < sql.size() && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_') ||
                                      sql.at(i) == QLatin1Char('$')))
                ++i;
            // A qualified name (t.delete) or a parameter (:insert) is not a keyword.
            const bool qualified = start > 0 && (sql.at(start - 1) == QLatin1Char('.') ||
                                                 sql.at(start - 1) == QLatin1Char(':') ||
                                                 sql.at(start - 1) == QLatin1Char('@'));
            if (!qualified && writing.contains(sql.mid(start, i - start).toUpper()))
                return true;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

StatementKind ClassifyStatement(const QString &sql)
{
    qsizetype i = 0;
    const QString first = wordAt(sql, i);
    // The empty entry covers a text without a first word. "(SELECT 1)" yields "" with i still at
    // the bracket, is scanned from there and comes out as Read; an empty text is Read too.
    static const QStringList reads = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                      QStringLiteral("SHOW"), QStringLiteral("EXPLAIN"), QStringLiteral("PRAGMA"),
                                      QStringLiteral("DESCRIBE"), QStringLiteral("")};
    if (first == QLatin1String("COMMIT") || first == QLatin1String("END"))
        return StatementKind::Commit;
    if (first == QLatin1String("BEGIN"))
        return StatementKind::Begin;
    if (first == QLatin1String("START")) {
        // A copy is moved, so i stays behind the first word. START with any other word falls
        // through and ends as Change.
        qsizetype j = i;
        if (wordAt(sql, j) == QLatin1String("TRANSACTION"))
            return StatementKind::Begin;
    }
    if (first == QLatin1String("ROLLBACK")) {
        qsizetype j = i;
        QString next = wordAt(sql, j);
        if (next == QLatin1String("WORK") || next == QLatin1String("TRANSACTION") || next == QLatin1String("TRAN"))
            next = wordAt(sql, j);
        // ROLLBACK TO goes back to a savepoint and leaves the transaction open, so it must not
        // count as its end. "ROLLBACK TRANSACTION TO a" skips the optional word, finds TO and
        // gives Change; a plain ROLLBACK finds "" and gives Rollback.
        return next == QLatin1String("TO") ? StatementKind::Change : StatementKind::Rollback;
    }
    if (!reads.contains(first))
        return StatementKind::Change;
    if (first == QLatin1String("PRAGMA"))
        return sql.contains(QLatin1Char('=')) ? StatementKind::Change : StatementKind::Read;
    // The first word proves only a possible read: "WITH x AS (SELECT 1) DELETE FROM t" reaches
    // DELETE and becomes Change.
    return HasWritingWord(sql, i) ? StatementKind::Change : StatementKind::Read;
}

/*
 * Decides whether a name can stand bare in SQL text, and otherwise wraps it in the source's quote
 * character. Quoted() combines three tests: IsPlain() for the characters, IsReservedWord() for the
 * word list and KeepsItsCase() for the folding. A style with a null quote character skips them
 * all. Qualified() treats schema and name apart, so that the dot between them stays outside the
 * quotes.
 */
#include "platform/data/SqlIdentifier.h"

#include <QSet>

#include <algorithm>

namespace {

// Words that SQL-92 and the common dialects reserve, so that a table or column of that name must be
// quoted in every source this program speaks to.
const QSet<QString> &ReservedWords()
{
    // Built once, at first use. Entries must be in upper case, since IsReservedWord() converts the
    // word to upper case before looking it up.
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
            "BREAK", "BY", "CALL", "CASCADE", "CASE", "CAST", "CHECK", "CHECKPOINT", "CLOSE", "COLLATE",
            "COLUMN", "COMMIT", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT",
            "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE",
            "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DO", "DROP", "ELSE", "END", "ESCAPE",
            "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FETCH", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
            "GRANT", "GROUP", "HAVING", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
            "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "NATURAL", "NOT", "NULL", "OF", "OFF", "OFFSET", "ON",
            "OPEN", "OPTION", "OR", "ORDER", "OUTER", "PRIMARY", "PROCEDURE", "REFERENCES",
            "RETURN", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROWS", "SELECT", "SESSION_USER", "SET", "SOME",
            "TABLE", "THEN", "TO", "TOP", "TRANSACTION", "TRIGGER", "UNION", "UNIQUE", "UPDATE", "USER",
            "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WHILE", "WITH",
        };
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

bool IsPlain(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    // The letter test alone would pass letters of other scripts and accented ones; the limit of
    // 127 makes a name such as Ärger count as not plain.
    if (!(first.isLetter() || first == QLatin1Char('_')) || first.unicode() > 127)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
    });
}

bool KeepsItsCase(const QString &name, IdentifierStyle::Folding folding)
{
    // Under Lower, a bare Orders would be read back as orders, so it fails here and gets quoted,
    // while orders passes. None and Exact put no demand on the case.
    switch (folding) {
    case IdentifierStyle::Folding::Lower:
        return name == name.toLower();
    case IdentifierStyle::Folding::Upper:
        return name == name.toUpper();
    case IdentifierStyle::Folding::None:
    case IdentifierStyle::Folding::Exact:
        break;
    }
    return true;
}

} // namespace

QString SqlIdentifier::Quoted(const QString &name, const IdentifierStyle &style)
{
    if (style.quote.isNull() || (IsPlain(name) && !IsReservedWord(name) && KeepsItsCase(name, style.folding)))
        return name;
    QString quoted = name;
    // Doubling comes before the outer quotes are added, as those must stay single: with " as the
    // quote character, a"b becomes "a""b".
    quoted.replace(style.quote, QString(2, style.quote));
    return style.quote + quoted + style.quote;
}

QString SqlIdentifier::Qualified(const QString &schema, const QString &name, const IdentifierStyle &style)
{
    if (schema.isEmpty())
        return Quoted(name, style);
    return Quoted(schema, style) + QLatin1Char('.') + Quoted(name, style);
}

bool SqlIdentifier::IsReservedWord(const QString &word)
{
    return ReservedWords().contains(word.toUpper());
}

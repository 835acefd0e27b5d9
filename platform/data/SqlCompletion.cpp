/*
 * Offers names and keywords for the word at a cursor, finding tables by pattern and not by parsing
 * the statement. candidateList() reads the word and its qualifier, maps aliases to tables through
 * TablesNamed(), and filters the stored names by the typed prefix. Columns are stored under the
 * case-folded table name without its schema, and a new table list empties them, so they are
 * supplied after the tables. tablesWithoutColumns() tells which are still to be supplied.
 */
#include "platform/data/SqlCompletion.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QString Unquoted(QString name)
{
    // The length test keeps a lone quote from passing as both ends of a pair. A doubled quote
    // inside the name stays doubled.
    if (name.size() >= 2 && ((name.front() == u'"' && name.back() == u'"') ||
                             (name.front() == u'[' && name.back() == u']') ||
                             (name.front() == u'`' && name.back() == u'`')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// The names matching the prefix, sorted ignoring case, each once.
QStringList Matching(const QStringList &names, const QString &prefix, QSet<QString> &seen)
{
    QStringList found;
    for (const QString &name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // The set belongs to the caller and lasts over several calls, so a name found in an
        // earlier group is left out of the later ones.
        const QString key = name.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        found << name;
    }
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return found;
}

} // namespace

const QStringList &SqlCompletion::Keywords()
{
    // TablesNamed() reads this list too, to tell an alias from the start of the next clause. A
    // word added here is no longer taken as a table name or alias there.
    static const QStringList words = {
        "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CALL", "CASE", "CAST", "COMMIT", "COUNT", "CREATE",
        "CROSS", "DATABASE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "EXCEPT",
        "EXISTS", "FROM", "FULL", "FUNCTION", "GRANT", "GROUP", "HAVING", "INDEX", "INNER", "INSERT", "INTERSECT",
        "INTO", "IS", "JOIN", "LEFT", "LIKE", "LIMIT", "NOT", "NULL", "OFFSET", "ON", "OR", "ORDER", "OUTER",
        "PRIMARY", "PROCEDURE", "REFERENCES", "RIGHT", "ROLLBACK", "SELECT", "SET", "TABLE", "THEN", "TOP",
        "TRIGGER", "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "VALUES", "VIEW", "WHEN", "WHERE", "WITH",
    };
    return words;
}

void SqlCompletion::setTables(std::vector<CatalogueTable> tables)
{
    m_tables = std::move(tables);
    m_byName.clear();
    m_columns.clear();
    for (int i = 0; i < static_cast<int>(m_tables.size()); ++i) {
        const QString key = m_tables[static_cast<std::size_t>(i)].name.toCaseFolded();
        // Of tables with one name in several schemas, the first in the list is the one find()
        // returns.
        if (!m_byName.contains(key))
            m_byName.insert(key, i);
    }
}

void SqlCompletion::setColumns(const CatalogueTable &table, const QStringList &columns)
{
    m_columns.insert(table.name.toCaseFolded(), columns);
}

void SqlCompletion::clear()
{
    setTables({});
}

void SqlCompletion::addColumns(const CatalogueTable &table, const QStringList &columns)
{
    // Looking up with [] creates the entry, so a table given an empty list counts as known from
    // then on and tablesWithoutColumns() does not ask for it again.
    QStringList &known = m_columns[table.name.toCaseFolded()];
    if (known.isEmpty()) {
        known = columns;
        return;
    }
    for (const QString &column : columns)
        if (!known.contains(column))
            known.append(column);
}

bool SqlCompletion::hasColumns(const CatalogueTable &table) const
{
    return m_columns.contains(table.name.toCaseFolded());
}

const CatalogueTable *SqlCompletion::find(const QString &name) const
{
    const int at = m_byName.value(name.toCaseFolded(), -1);
    // The pointer leads into m_tables and holds only until the next setTables() or clear().
    return at < 0 ? nullptr : &m_tables[static_cast<std::size_t>(at)];
}

SqlCompletion::Word SqlCompletion::WordAt(QStringView text, qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    Word word;
    qsizetype start = position;
    while (start > 0 && IsNameCharacter(text.at(start - 1)))
        --start;
    word.start = start;
    word.prefix = text.mid(start, position - start).toString();
    // Only the one name before the dot is read: s.t.na with the cursor at its end gives the prefix
    // na and the qualifier t.
    if (start > 0 && text.at(start - 1) == u'.') {
        qsizetype end = start - 1;
        qsizetype begin = end;
        if (begin > 0 && (text.at(begin - 1) == u'"' || text.at(begin - 1) == u']')) {
            const QChar close = text.at(begin - 1);
            const QChar open = close == u']' ? QChar(u'[') : close;
            --begin;
            // Goes back to just after the opening quote; the step below takes that in as well, so
            // that Unquoted() sees a pair: [a b].c gives [a b] and then a b. Without an opening
            // quote it stops at the start of the text.
            while (begin > 0 && text.at(begin - 1) != open)
                --begin;
            if (begin > 0)
                --begin;
        } else {
            while (begin > 0 && IsNameCharacter(text.at(begin - 1)))
                --begin;
        }
        word.qualifier = Unquoted(text.mid(begin, end - begin).toString());
    }
    return word;
}

QHash<QString, QString> SqlCompletion::TablesNamed(QStringView statement)
{
    // A name after FROM, JOIN, UPDATE or INTO, perhaps schema-qualified and quoted, with an
    // optional alias (AS alias, or a bare word that is not a keyword); FROM's comma lists too.
    static const QRegularExpression reference(
        QStringLiteral(R"((?:\bFROM|\bJOIN|\bUPDATE|\bINTO|,)\s+(?:(?:"[^"]+"|\[[^\]]+\]|[\w$]+)\.)?)"
                       R"(("[^"]+"|\[[^\]]+\]|[\w$]+)(?:\s+(?:AS\s+)?([\w$]+))?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, QString> tables;
    const QString text = statement.toString();
    auto matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = Unquoted(match.captured(1));
        if (name.isEmpty() || Keywords().contains(name, Qt::CaseInsensitive))
            continue;
        tables.insert(name.toCaseFolded(), name);
        const QString alias = match.captured(2);
        // FROM sales.Orders AS o stores both orders and o, each leading to Orders. In FROM orders
        // WHERE, the second word is a keyword and no alias.
        if (!alias.isEmpty() && !Keywords().contains(alias, Qt::CaseInsensitive))
            tables.insert(alias.toCaseFolded(), name);
    }
    return tables;
}

QStringList SqlCompletion::candidates(QStringView statement, qsizetype position, int minimumPrefix) const
{
    QStringList texts;
    for (const Candidate &candidate : candidateList(statement, position, minimumPrefix))
        texts << candidate.text;
    return texts;
}

std::vector<SqlCompletion::Candidate> SqlCompletion::candidateList(QStringView statement, qsizetype position,
                                                                   int minimumPrefix) const
{
    std::vector<Candidate> list;
    const auto add = [&list](const QStringList &texts, bool keyword) {
        for (const QString &text : texts)
            list.push_back({text, keyword});
    };
    const Word word = WordAt(statement, position);
    // The whole statement is read, also past the cursor, so a select list can draw on the tables
    // of a FROM that comes after it.
    const QHash<QString, QString> named = TablesNamed(statement);
    QSet<QString> seen;
    if (!word.qualifier.isEmpty()) {
        // A qualifier that the statement does not explain stands for itself, so a known table's
        // name works before any FROM is typed.
        const QString table = named.value(word.qualifier.toCaseFolded(), word.qualifier);
        const auto columns = m_columns.constFind(table.toCaseFolded());
        if (columns != m_columns.cend()) {
            add(Matching(*columns, word.prefix, seen), false);
            return list;
        }
        // Not a table with known columns: perhaps a schema, whose tables are offered.
        QStringList tables;
        for (const CatalogueTable &known : m_tables)
            if (known.schema.compare(word.qualifier, Qt::CaseInsensitive) == 0)
                tables << known.name;
        add(Matching(tables, word.prefix, seen), false);
        return list;
    }
    // The qualifier branch has returned by now, so the minimum does not apply after a dot.
    if (word.prefix.size() < minimumPrefix)
        return list;
    QStringList columns;
    // A table with an alias comes up twice here; the repeated columns fall out in Matching().
    for (const QString &table : named)
        columns += m_columns.value(table.toCaseFolded());
    QStringList tables;
    for (const CatalogueTable &table : m_tables)
        tables << table.name;
    // The order of these calls decides which group keeps a shared name: a column called count
    // hides the keyword COUNT, and is listed as a name.
    add(Matching(columns, word.prefix, seen), false);
    add(Matching(tables, word.prefix, seen), false);
    add(Matching(Keywords(), word.prefix, seen), true);
    return list;
}

std::vector<CatalogueTable> SqlCompletion::tablesWithoutColumns(QStringView statement) const
{
    std::vector<CatalogueTable> wanted;
    QSet<QString> listed;
    for (const QString &name : TablesNamed(statement)) {
        const CatalogueTable *table = find(name);
        if (table && !hasColumns(*table) && !listed.contains(table->name)) {
            listed.insert(table->name);
            wanted.push_back(*table);
        }
    }
    return wanted;
}

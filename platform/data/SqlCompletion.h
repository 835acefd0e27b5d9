#pragma once

#include "platform/data/Catalogue.h"

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <vector>

// What to offer while SQL is typed: SQL keywords and the connected source's table, view and column
// names. It knows the names it was given (the catalogue is read elsewhere, on the worker) and reads
// the statement around the cursor:
// - after "name." only the columns of that table, or of the table that "name" is an alias of, or
//   when "name" is no table but a schema, the tables of that schema;
// - else the columns of the tables the statement names (FROM, JOIN, UPDATE, INTO) first, then
//   tables and views, then keywords, each group sorted, matching the typed prefix ignoring case.
class SqlCompletion
{
public:
    // The word at a cursor: where it starts, what of it is typed, and the name before a "." when
    // there is one ("o" for "o.na|").
    struct Word
    {
        qsizetype start = 0;
        QString prefix;
        QString qualifier;
    };

    // One candidate: a name of the source, or a keyword (which is never quoted).
    struct Candidate
    {
        QString text;
        bool keyword = false;
        bool operator==(const Candidate &) const = default;
    };

    // A new table list; the columns known so far are forgotten.
    void setTables(std::vector<CatalogueTable> tables);
    void setColumns(const CatalogueTable &table, const QStringList &columns);
    // Adds columns to those known of the name (tables of one name in several schemas share them).
    void addColumns(const CatalogueTable &table, const QStringList &columns);
    void clear();
    [[nodiscard]] bool hasColumns(const CatalogueTable &table) const;

    [[nodiscard]] static Word WordAt(QStringView text, qsizetype position);
    // The tables a statement names, by the name or alias each is known by in it (case-folded), to
    // the table's name as written (without schema or quotes).
    [[nodiscard]] static QHash<QString, QString> TablesNamed(QStringView statement);

    // The candidates at the cursor in the statement; none while fewer than minimumPrefix
    // characters are typed, unless after a "." or when asked (minimumPrefix 0).
    [[nodiscard]] QStringList candidates(QStringView statement, qsizetype position, int minimumPrefix = 3) const;
    // The same, telling keywords from names.
    [[nodiscard]] std::vector<Candidate> candidateList(QStringView statement, qsizetype position,
                                                       int minimumPrefix = 3) const;
    // Tables the statement names whose columns are not known yet: the reader may fetch them.
    [[nodiscard]] std::vector<CatalogueTable> tablesWithoutColumns(QStringView statement) const;

    [[nodiscard]] static const QStringList &Keywords();

private:
    [[nodiscard]] const CatalogueTable *find(const QString &name) const;

    std::vector<CatalogueTable> m_tables;
    QHash<QString, int> m_byName;         // case-folded table name -> index (the first of a name)
    QHash<QString, QStringList> m_columns; // case-folded table name -> its columns
};

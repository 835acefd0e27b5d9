#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

class ResultSet;

// How a filter condition compares a cell with the value the user typed.
enum class FilterOperator {
    Contains,
    DoesNotContain,
    BeginsWith,
    EndsWith,
    Like, // '%' any run of characters, '_' one character
    NotLike,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    IsBlank,  // null or empty
    IsNotBlank,
};

// The conditions of a grid's filter row, one per column at most, all of which a row must meet.
// Texts compare without letter case; numbers as numbers when the typed value is one.
class GridFilter
{
public:
    struct Condition
    {
        QString columnName;
        QString caption; // for the filter's text
        int field = -1;  // the bound field of the result
        FilterOperator op = FilterOperator::Contains;
        QString value;
    };

    [[nodiscard]] bool isEmpty() const { return m_conditions.isEmpty(); }
    [[nodiscard]] const QList<Condition> &conditions() const { return m_conditions; }
    // Sets, replaces or (with an empty value and an operator that needs one) removes the
    // condition of a column.
    void setCondition(const Condition &condition);
    void removeCondition(const QString &columnName);
    [[nodiscard]] const Condition *condition(const QString &columnName) const;
    void clear() { m_conditions.clear(); m_patterns.clear(); }

    // Whether the row meets every condition; conditions on fields the result lacks are ignored.
    [[nodiscard]] bool matches(const ResultSet &rows, qsizetype row) const;

    // The filter as the filter box shows it: [Name] Contains 'abc' And [Id] > '5'.
    [[nodiscard]] QString text() const;

    [[nodiscard]] static QString operatorName(FilterOperator op);
    [[nodiscard]] static QString operatorSymbol(FilterOperator op);
    [[nodiscard]] static bool needsValue(FilterOperator op);
    [[nodiscard]] static QList<FilterOperator> allOperators();

private:
    [[nodiscard]] static bool meets(const ResultSet &rows, qsizetype row, const Condition &condition,
                                    const QRegularExpression &pattern);

    QList<Condition> m_conditions;
    QList<QRegularExpression> m_patterns; // the Like patterns, one per condition
};

/*
 * Decides which rows of a result pass a set of column conditions, and describes that set as text.
 * A column name has at most one condition, and a row must meet all that apply to it.
 * setCondition() stores each condition together with a ready-made pattern, in two lists that share
 * their indexes, so matches() can test many rows without building an expression again. The static
 * helpers supply the operators' names, symbols and need for a value.
 */
#include "platform/widgets/GridFilter.h"

#include "platform/data/ResultSet.h"
#include "platform/widgets/CellComparison.h"

namespace {

// Turns a Like value into an expression for the whole text: "a_c%" becomes "a.c.*", which matches
// "abc" and "ABCDE" but not "xabc". Other characters are escaped, so a dot in the value matches
// only a dot. The dot option lets the wildcards cross line breaks within a cell.
QRegularExpression LikePattern(const QString &value)
{
    QString expression;
    for (const QChar c : value) {
        if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

// The old condition goes first, so an empty value for an operator that needs one amounts to
// removing the column's filter. A replaced condition moves to the end, and text() then names it
// last.
void GridFilter::setCondition(const Condition &condition)
{
    removeCondition(condition.columnName);
    if (needsValue(condition.op) && condition.value.isEmpty())
        return;
    m_conditions.append(condition);
    // Built for every operator, not just Like and NotLike, to keep both lists aligned.
    m_patterns.append(LikePattern(condition.value));
}

void GridFilter::removeCondition(const QString &columnName)
{
    // Running backwards keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = m_conditions.size() - 1; i >= 0; --i)
        if (m_conditions[i].columnName == columnName) {
            m_conditions.removeAt(i);
            m_patterns.removeAt(i);
        }
}

// The pointer leads into the stored list, so it must not be kept across setCondition() or
// removeCondition().
const GridFilter::Condition *GridFilter::condition(const QString &columnName) const
{
    for (const Condition &c : m_conditions)
        if (c.columnName == columnName)
            return &c;
    return nullptr;
}

bool GridFilter::matches(const ResultSet &rows, qsizetype row) const
{
    for (qsizetype i = 0; i < m_conditions.size(); ++i) {
        const Condition &c = m_conditions[i];
        // A condition whose field is not in this result is passed over and hides no rows; with no
        // conditions at all, every row matches.
        if (c.field < 0 || c.field >= rows.columnCount())
            continue;
        if (!meets(rows, row, c, m_patterns[i]))
            return false;
    }
    return true;
}

// The blank operators are settled first, as they alone treat null and empty text alike. The others
// then split on null before the cell's text is read.
bool GridFilter::meets(const ResultSet &rows, qsizetype row, const Condition &c, const QRegularExpression &pattern)
{
    const bool null = rows.isNull(row, c.field);
    switch (c.op) {
    case FilterOperator::IsBlank:
        return null || rows.text(row, c.field).isEmpty();
    case FilterOperator::IsNotBlank:
        return !null && !rows.text(row, c.field).isEmpty();
    default:
        break;
    }
    // A null cell has no value to compare, so it meets just the negative operators: "<> 5" keeps
    // the row, while "= 5" and "< 5" drop it.
    if (null)
        return c.op == FilterOperator::NotEqual || c.op == FilterOperator::DoesNotContain
               || c.op == FilterOperator::NotLike;
    const QString text = rows.text(row, c.field);
    switch (c.op) {
    case FilterOperator::Contains:
        return text.contains(c.value, Qt::CaseInsensitive);
    case FilterOperator::DoesNotContain:
        return !text.contains(c.value, Qt::CaseInsensitive);
    case FilterOperator::BeginsWith:
        return text.startsWith(c.value, Qt::CaseInsensitive);
    case FilterOperator::EndsWith:
        return text.endsWith(c.value, Qt::CaseInsensitive);
    case FilterOperator::Like:
        return pattern.match(text).hasMatch();
    case FilterOperator::NotLike:
        return !pattern.match(text).hasMatch();
    case FilterOperator::Equal:
        // This and the comparisons below use only the sign of the result: below zero means the
        // cell sorts before the value.
        return CompareCellToText(rows, c.field, row, c.value) == 0;
    case FilterOperator::NotEqual:
        return CompareCellToText(rows, c.field, row, c.value) != 0;
    case FilterOperator::Less:
        return CompareCellToText(rows, c.field, row, c.value) < 0;
    case FilterOperator::LessOrEqual:
        return CompareCellToText(rows, c.field, row, c.value) <= 0;
    case FilterOperator::Greater:
        return CompareCellToText(rows, c.field, row, c.value) > 0;
    case FilterOperator::GreaterOrEqual:
        return CompareCellToText(rows, c.field, row, c.value) >= 0;
    case FilterOperator::IsBlank:
    case FilterOperator::IsNotBlank:
        break;
    }
    return true;
}

// Gives, for example, "[Name] Contains 'O''Brien' And [Age] Is blank": quotes inside a value are
// doubled, and operators without a value end after their name. No conditions give an empty text.
QString GridFilter::text() const
{
    QStringList parts;
    for (const Condition &c : m_conditions) {
        QString part = QLatin1Char('[') + (c.caption.isEmpty() ? c.columnName : c.caption) + QStringLiteral("] ")
                       + operatorName(c.op);
        if (needsValue(c.op)) {
            QString value = c.value;
            value.replace(QLatin1Char('\''), QStringLiteral("''"));
            part += QStringLiteral(" '") + value + QLatin1Char('\'');
        }
        parts << part;
    }
    return parts.join(QStringLiteral(" And "));
}

QString GridFilter::operatorName(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Contains:
        return QStringLiteral("Contains");
    case FilterOperator::DoesNotContain:
        return QStringLiteral("Does not contain");
    case FilterOperator::BeginsWith:
        return QStringLiteral("Begins with");
    case FilterOperator::EndsWith:
        return QStringLiteral("Ends with");
    case FilterOperator::Like:
        return QStringLiteral("Like");
    case FilterOperator::NotLike:
        return QStringLiteral("Not like");
    case FilterOperator::Equal:
        return QStringLiteral("=");
    case FilterOperator::NotEqual:
        return QStringLiteral("<>");
    case FilterOperator::Less:
        return QStringLiteral("<");
    case FilterOperator::LessOrEqual:
        return QStringLiteral("<=");
    case FilterOperator::Greater:
        return QStringLiteral(">");
    case FilterOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    case FilterOperator::IsBlank:
        return QStringLiteral("Is blank");
    case FilterOperator::IsNotBlank:
        return QStringLiteral("Is not blank");
    }
    return {};
}

// Short marks for the operators. The six comparisons fall through to operatorName(), whose answers
// for them are symbols already.
QString GridFilter::operatorSymbol(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Contains:
        return QStringLiteral("*a*");
    case FilterOperator::DoesNotContain:
        return QStringLiteral("!*");
    case FilterOperator::BeginsWith:
        return QStringLiteral("a*");
    case FilterOperator::EndsWith:
        return QStringLiteral("*a");
    case FilterOperator::Like:
        return QStringLiteral("%");
    case FilterOperator::NotLike:
        return QStringLiteral("!%");
    case FilterOperator::IsBlank:
        return QStringLiteral("\u2205");
    case FilterOperator::IsNotBlank:
        return QStringLiteral("!\u2205");
    default:
        return operatorName(op);
    }
}

// setCondition() relies on this to turn down empty values, and text() to leave the value out.
bool GridFilter::needsValue(FilterOperator op)
{
    return op != FilterOperator::IsBlank && op != FilterOperator::IsNotBlank;
}

// The list is kept by hand, so an operator added to the enum has to be added here as well as in
// operatorName() and meets().
QList<FilterOperator> GridFilter::allOperators()
{
    return {FilterOperator::Contains, FilterOperator::DoesNotContain, FilterOperator::BeginsWith,
            FilterOperator::EndsWith,  FilterOperator::Like,           FilterOperator::NotLike,
            FilterOperator::Equal,     FilterOperator::NotEqual,       FilterOperator::Less,
            FilterOperator::LessOrEqual, FilterOperator::Greater,      FilterOperator::GreaterOrEqual,
            FilterOperator::IsBlank,   FilterOperator::IsNotBlank};
}

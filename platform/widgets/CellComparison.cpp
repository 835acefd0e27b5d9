/*
 * Three-way comparison of result-set cells, either two rows of one field or one cell against typed
 * text. Both comparisons settle nulls first and then pick a rule by the field's declared type. A
 * number cell may hold text instead, which shows as a non-null utf16View, so that check comes
 * before the number is read. No state is kept between calls.
 */
#include "platform/widgets/CellComparison.h"

#include "platform/data/DecimalText.h"
#include "platform/data/ResultSet.h"

namespace {

template<typename T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Whatever each side's storage (a byte a character or UTF-16): the order is that of their
// characters.
int CompareTexts(QAnyStringView a, QAnyStringView b)
{
    // Case only breaks ties: "abd", "abc", "ABC" sort as "ABC", "abc", "abd".
    const int folded = QAnyStringView::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded : QAnyStringView::compare(a, b, Qt::CaseSensitive);
}

} // namespace

bool IsNumericField(const ResultSet &rows, int field)
{
    const FieldType type = rows.fields().at(field).type;
    return IsNumberType(type) || type == FieldType::Boolean;
}

int CompareCells(const ResultSet &rows, int field, qsizetype a, qsizetype b)
{
    const bool nullA = rows.isNull(a, field);
    const bool nullB = rows.isNull(b, field);
    // The flags are negated so that null sorts low: null against a value is Order(false, true),
    // which is -1, and two nulls give 0.
    if (nullA || nullB)
        return Order(!nullA, !nullB);
    switch (rows.fields().at(field).type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        // A cell kept as text (see ResultSet) reads as text; it sorts after the numbers.
        const QStringView textA = rows.utf16View(a, field);
        const QStringView textB = rows.utf16View(b, field);
        if (textA.isNull() && textB.isNull())
            return Order(rows.integer(a, field), rows.integer(b, field));
        if (!textA.isNull() && !textB.isNull())
            return CompareTexts(textA, textB);
        // Ranking every number below every text keeps the order consistent across a column that
        // mixes both.
        return textA.isNull() ? -1 : 1;
    }
    case FieldType::Real: {
        const QStringView textA = rows.utf16View(a, field);
        const QStringView textB = rows.utf16View(b, field);
        if (textA.isNull() && textB.isNull())
            return Order(rows.real(a, field), rows.real(b, field));
        if (!textA.isNull() && !textB.isNull())
            return CompareTexts(textA, textB);
        return textA.isNull() ? -1 : 1;
    }
    case FieldType::Decimal:
        return DecimalText::compare(rows.utf16View(a, field), rows.utf16View(b, field));
    case FieldType::Blob: {
        const QByteArray blobA = rows.blob(a, field);
        const QByteArray blobB = rows.blob(b, field);
        return Order(blobA.compare(blobB), 0);
    }
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return CompareTexts(rows.textView(a, field), rows.textView(b, field));
    }
    return 0;
}

int CompareCellToText(const ResultSet &rows, int field, qsizetype row, const QString &value)
{
    if (rows.isNull(row, field))
        return -1;
    // A typed value that is not a plain decimal falls through to the tests below.
    if (rows.fields().at(field).type == FieldType::Decimal && DecimalText::isPlain(value.trimmed()))
        return DecimalText::compare(rows.utf16View(row, field), value.trimmed());
    if (IsNumericField(rows, field) && rows.utf16View(row, field).isNull()) {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (ok)
            return Order(rows.real(row, field), number);
    }
    // There is no case-sensitive tie-break here, unlike CompareCells: a cell "ABC" equals the
    // typed "abc".
    return rows.text(row, field).compare(value, Qt::CaseInsensitive);
}

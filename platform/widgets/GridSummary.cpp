/*
 * Computes a column's summary from the rows a caller's visitor supplies, and writes the result
 * into a format with a number placeholder. The type of the QVariant links the two steps:
 * ComputeSummary gives integers, reals or text, and FormatSummary applies decimals to reals only,
 * writing integers and text as they are. An invalid QVariant stands for nothing to summarise and
 * leaves the number's place empty. The default formats are written for the placeholder rules of
 * FormatSummary, so the two must change together.
 */
#include "platform/widgets/GridSummary.h"

#include "platform/data/ResultSet.h"
#include "platform/widgets/CellComparison.h"

#include <QLocale>
#include <QRegularExpression>

QVariant ComputeSummary(const ResultSet &rows, int field, SummaryKind kind,
                        const std::function<void(const std::function<void(qsizetype)> &)> &each)
{
    switch (kind) {
    case SummaryKind::None:
        return {};
    case SummaryKind::Count: {
        qint64 count = 0;
        each([&](qsizetype row) {
            if (!rows.isNull(row, field))
                ++count;
        });
        return count;
    }
    case SummaryKind::Sum:
    case SummaryKind::Average: {
        // Integers add up exactly as long as they fit; the real sum is kept beside for when one
        // does not, or when a cell holds text.
        const FieldType type = rows.fields().at(field).type;
        // Stays true while integerSum is the whole truth; the first text cell or overflow turns it
        // off for good.
        bool exact = type == FieldType::Integer || type == FieldType::Boolean;
        qint64 integerSum = 0;
        double realSum = 0;
        qint64 count = 0;
        each([&](qsizetype row) {
            if (rows.isNull(row, field))
                return;
            ++count;
            // A null view means the cell holds a plain number. A text "2.5" in an integer column
            // adds 2.5 to realSum and makes the whole result real; a text that spells no number
            // adds 0 but still counts for the average.
            const QStringView text = rows.utf16View(row, field); // what a number column keeps as text
            if (!text.isNull()) {
                exact = false;
                realSum += text.toDouble();
                return;
            }
            const bool integral = type == FieldType::Integer || type == FieldType::Boolean;
            realSum += integral ? static_cast<double>(rows.integer(row, field)) : rows.real(row, field);
            // realSum has already taken this cell and all before it, so after an overflow the
            // total goes on from there with only precision lost. Testing exact first skips further
            // integer additions.
            if (exact && qAddOverflow(integerSum, rows.integer(row, field), &integerSum))
                exact = false;
        });
        if (kind == SummaryKind::Average) {
            // Avoids dividing by zero when no cell had a value. A sum over no values is 0 instead,
            // as the code below returns it.
            if (count == 0)
                return {};
            return (exact ? static_cast<double>(integerSum) : realSum) / static_cast<double>(count);
        }
        return exact ? QVariant(integerSum) : QVariant(realSum);
    }
    case SummaryKind::Min:
    case SummaryKind::Max: {
        // The row of the best cell so far, -1 until a cell that is not null turns up.
        qsizetype best = -1;
        each([&](qsizetype row) {
            if (rows.isNull(row, field))
                return;
            if (best < 0) {
                best = row;
                return;
            }
            // Strict comparisons keep the first visited row among equals, which matters where
            // equal cells are written differently.
            const int order = CompareCells(rows, field, row, best);
            if ((kind == SummaryKind::Min && order < 0) || (kind == SummaryKind::Max && order > 0))
                best = row;
        });
        if (best < 0)
            return {};
        // Numbers stay numbers for the format; anything else reads as the grid shows it (a
        // date-time's QVariant would print as "2024-02-29T13:14:15.000", a boolean as "true").
        const FieldType type = rows.fields().at(field).type;
        if (type == FieldType::Integer || type == FieldType::Real)
            return rows.value(best, field);
        // A null text view means the boolean is stored as a number; one stored as text falls
        // through to the text below.
        if (type == FieldType::Boolean && rows.textView(best, field).isNull())
            return rows.integer(best, field);
        return rows.text(best, field);
    }
    }
    return {};
}

QString FormatSummary(const QString &format, SummaryKind kind, const QVariant &value)
{
    QString number;
    // Finds the first run that starts with '0' or '#'. In "Sum: #,0.0#" it matches "#,0.0#" and
    // captures ".0#", the point included.
    static const QRegularExpression placeholder(QStringLiteral("[0#][0#,]*(\\.[0#]+)?"));
    const QRegularExpressionMatch match = placeholder.match(format);
    const bool numeric = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double
                         || value.typeId() == QMetaType::Int;
    if (!value.isValid()) {
        number = QString();
    } else if (numeric && match.hasMatch()) {
        const QString fraction = match.captured(1);
        // The captured point is not a decimal place, hence the - 1: ".0#" gives one fixed place
        // and at most two.
        const int fixedDecimals = static_cast<int>(fraction.count(QLatin1Char('0')));
        const int maxDecimals = fraction.isEmpty() ? 0 : static_cast<int>(fraction.size() - 1);
        // An average gets two places even if the format asks for none, as it is seldom whole:
        // under "Avg: 0" 2.5 shows as "2.5" and 3 as "3".
        if (value.typeId() == QMetaType::Double && (maxDecimals > 0 || kind == SummaryKind::Average)) {
            number = QLocale::c().toString(value.toDouble(), 'f', maxDecimals > 0 ? maxDecimals : 2);
            // '#' places are optional: trailing zeros beyond the fixed ones go.
            if (number.contains(QLatin1Char('.'))) {
                int keep = static_cast<int>(number.size());
                const int point = static_cast<int>(number.indexOf(QLatin1Char('.')));
                // The value 2 under "0.0#" starts as "2.00" and stops at "2.0", the fixed place.
                // Under "0.##" both zeros go, and the check below then drops the bare point,
                // leaving "2".
                while (keep > point + 1 + fixedDecimals && number.at(keep - 1) == QLatin1Char('0'))
                    --keep;
                if (keep == point + 1)
                    --keep;
                number.truncate(keep);
            }
        } else if (value.typeId() == QMetaType::Double) {
            // Without decimal places in the format a real sum is not rounded to a whole number:
            // 2.75 under "Sum: 0" shows "2.75".
            number = QString::number(value.toDouble(), 'g', 15);
        } else {
            number = QString::number(value.toLongLong());
        }
    } else {
        // Text values, and numbers under a format without a placeholder, are written without any
        // decimal rules.
        number = value.toString();
    }
    if (!match.hasMatch())
        return format.isEmpty() ? number : format + number;
    QString text = format;
    // The match positions were taken in format and still hold here because text is an unchanged
    // copy.
    text.replace(match.capturedStart(), match.capturedLength(), number);
    return text;
}

QString SummaryKindName(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::None:
        return QStringLiteral("None");
    case SummaryKind::Count:
        return QStringLiteral("Count");
    case SummaryKind::Sum:
        return QStringLiteral("Sum");
    case SummaryKind::Min:
        return QStringLiteral("Min");
    case SummaryKind::Max:
        return QStringLiteral("Max");
    case SummaryKind::Average:
        return QStringLiteral("Average");
    }
    // Reached only by a value that is none of the enumerators, since the switch returns for each
    // of them.
    return {};
}

QString DefaultSummaryFormat(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::None:
        return {};
    case SummaryKind::Count:
        return QStringLiteral("Count: 0");
    case SummaryKind::Sum:
        return QStringLiteral("Sum: 0.##");
    case SummaryKind::Average:
        return QStringLiteral("Avg: 0.##");
    case SummaryKind::Min:
        // No placeholder here or for Max, so FormatSummary appends the value: dates and texts read
        // naturally and a real number is not cut to a set number of decimals.
        return QStringLiteral("Min: ");
    case SummaryKind::Max:
        return QStringLiteral("Max: ");
    }
    return {};
}

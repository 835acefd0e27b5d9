#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class ResultSet;

// The kinds of summary a footer or a group row shows for a column.
enum class SummaryKind { None, Count, Sum, Min, Max, Average };

// A summary shown in a grid's footer (or in its group rows) under one column. The format holds
// one number placeholder, a run of '0' and '#' with an optional '.' and fraction digits, replaced
// by the value ("Count: 0" shows "Count: 1234", "Sum: 0.00" two decimals). A format without a
// placeholder gets the value appended.
struct GridSummaryItem
{
    QString columnName; // the grid column it sits under
    QString fieldName;  // the field it summarises
    SummaryKind kind = SummaryKind::Count;
    QString format;
};

// Computes a summary of one field over rows: each(visit) calls visit for every row to include.
// Count counts rows whose cell is not null; Sum and Average take numbers (texts as the numbers they
// spell); Min and Max compare by the field's type and give numbers as numbers, other cells as the
// text the grid shows. Null when there is nothing to summarise (no row for Min, Max and Average).
[[nodiscard]] QVariant ComputeSummary(const ResultSet &rows, int field, SummaryKind kind,
                                      const std::function<void(const std::function<void(qsizetype)> &)> &each);

// The summary value written with the item's format.
[[nodiscard]] QString FormatSummary(const QString &format, SummaryKind kind, const QVariant &value);

// "Count", "Sum", ... for menus and the default formats.
[[nodiscard]] QString SummaryKindName(SummaryKind kind);
// "Count: 0", "Sum: 0.##" ...: the format a summary gets when the user picks its kind.
[[nodiscard]] QString DefaultSummaryFormat(SummaryKind kind);

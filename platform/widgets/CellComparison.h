#pragma once

#include <QString>
#include <QtGlobal>

class ResultSet;

// Orders the cells of one field the way a grid sorts and groups them: nulls first; numbers by
// value; texts (dates and times, which are ISO texts, too) without regard to letter case, then
// with it, so that texts equal without case still form one run each; blobs by their bytes.
// Returns <0, 0 or >0. Rows and field must be in range.
[[nodiscard]] int CompareCells(const ResultSet &rows, int field, qsizetype a, qsizetype b);

// Orders a cell against a value typed by the user, read as the field's type: a number for number
// fields (a text that is not a number compares as text), otherwise a text compared without letter
// case. A null cell is less than every value.
[[nodiscard]] int CompareCellToText(const ResultSet &rows, int field, qsizetype row, const QString &value);

// Whether the field holds numbers (integers, reals or booleans).
[[nodiscard]] bool IsNumericField(const ResultSet &rows, int field);

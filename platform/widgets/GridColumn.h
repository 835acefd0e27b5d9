#pragma once

#include <QString>

// A column of a data grid: which field of the result it shows and how. Columns bind to fields by
// name (compared without letter case); a column whose field the result lacks shows empty cells.
struct GridColumn
{
    QString name;      // the column's own name, unique within its grid
    QString fieldName; // the bound field
    QString caption;   // the header text; the field name when empty
    int width = 100;   // pixels
    int minWidth = 20; // pixels; the user cannot make the column narrower
    bool visible = true;
};

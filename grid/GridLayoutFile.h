#pragma once

#include "grid/GridLayout.h"

#include <QString>

// Grid layouts in INI files (QSettings, IniFormat, UTF-8). The shape:
//
//   [View]
//   Version=1                  the only version there is; a file of another version is refused
//   ColumnCount=N
//   FooterSummaryCount=F       present when the layout holds summary items (0 for none)
//   GroupSummaryCount=G        the same, for the summaries of group rows
//   FilterConditionCount=C     present when the layout holds filter conditions
//
//   [Column0] ... [Column<N-1>]      the columns in the view's creation order
//   Name, FieldName, Caption, Width, MinWidth, Visible (true/false),
//   Position (place among the shown columns), SortIndex (-1: not sorted),
//   SortOrder (Ascending/Descending), GroupIndex (grouping level, -1: not grouped),
//   GroupPosition (place within a level of merged columns)
//
//   [FooterSummary0] ... and [GroupSummary0] ...
//   Column, FieldName, Kind (Count/Sum/Min/Max/Average), Format
//
//   [FilterCondition0] ...
//   Column, Operator (Contains, DoesNotContain, BeginsWith, EndsWith, Like, NotLike, Equal,
//   NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, IsBlank, IsNotBlank), Value
//
// Only Name is required of a column; the other keys default to a visible, unsorted, ungrouped
// column of width 100 in its creation place. A key that is there must hold a value of its kind.
class GridLayoutFile
{
public:
    // Reads the whole file before returning. Throws Exception when the file cannot be read, is not
    // a grid layout of this version, or holds a key whose value is not of its kind.
    [[nodiscard]] static GridLayout Read(const QString &path);

    // Writes the file afresh (whatever it held before goes), through a temporary file renamed over
    // it. Throws Exception when path is empty or the file cannot be written; the old file then stays.
    static void Write(const QString &path, const GridLayout &layout);
};

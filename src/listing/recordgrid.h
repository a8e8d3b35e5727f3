// The layout of the record grids: the summary table (SummaryTableWindow), the sortable table
// (SortableTableWindow) and the query window (QueryWindow) list the records of 科研成果 in the same way.
//
// Use: bind the grid to its DataControl, call ApplyRecordGridDesign once when the window is built,
// and RecordGridLayout each time the grid has been filled with n records.
#pragma once

class GridControl;

enum class RecordGridKind {
    Table,  // a click selects a whole row; a colour given to the selection paints every selected cell
    Sort,   // a click selects a whole column (the sort key)
    Query,  // as Table, with a light orange selection
};

// Design settings of the record grids: colours (normal, header, selection, the area beyond the last
// cell, grid lines), font 宋体 9.75 pt, both scroll bars, columns the user may resize, and the
// selection behaviour of the kind. One fixed row and one fixed column.
void ApplyRecordGridDesign(GridControl* grid, RecordGridKind kind);

// Applies the layout to a grid filled with n records:
//  1. row 0, column 0 = "序号";
//  2. when setRowCount, the row count becomes n + 1;
//  3. column 0 of rows 1..n = 1..n, and (only when n > 0) the column widths, as fractions of the
//     grid's width W to the nearest twip, halves to even: column 0 0.06 W, column 1 0.3 W,
//     columns 2..11 0.1 W, column 12 0.5 W; later columns keep their width;
//  4. every column centred (alignment code 3).
void RecordGridLayout(GridControl* grid, int n, bool setRowCount);

// Column 0 once more: "序号" in row 0 and 1..rows-1 below, whatever the order of the rows.
void NumberRecordRows(GridControl* grid, int n);

// The width of column col for a grid W twips wide (exposed for the tests).
int RecordGridColumnWidth(int col, int gridWidthTwips);

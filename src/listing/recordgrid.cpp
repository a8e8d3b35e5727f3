/*
 * Sets up the record grids of the listing windows. One call fixes colours, font, scrolling and
 * selection; the layout call, run after each fill, numbers column 0 and sizes columns from a table
 * of hundredths of the grid's width.
 */
#include "recordgrid.h"

#include "gridcontrol.h"
#include "vb.h"

#include <algorithm>

namespace {
// Column widths in hundredths of the grid's width; columns past the table keep theirs.
constexpr int kWidthHundredths[] = {6, 30, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 50};
constexpr int kWidthColumns = int(std::size(kWidthHundredths));
}  // namespace

void ApplyRecordGridDesign(GridControl* grid, RecordGridKind kind) {
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    grid->SetBackColor(0x80000018);
    grid->SetForeColor(0x00008000);
    grid->SetBackColorFixed(0x00FFC0C0);
    grid->SetForeColorFixed(0x000000FF);
    grid->SetBackColorSel(kind == RecordGridKind::Query ? 0x0080C0FF : 0x00FF0000);
    grid->SetForeColorSel(0x00FF00FF);
    grid->SetBackColorBkg(0x80000018);
    grid->SetGridColor(0x00C0C0C0);
    grid->setFont(Vb::Font(QStringLiteral("宋体"), 9.75));
    grid->SetScrollBars(GridControl::ScrollBoth);
    grid->SetAllowUserResizing(true);
    if (kind == RecordGridKind::Sort) {
        grid->SetSelectionMode(GridControl::SelByColumn);
    } else {
        grid->SetSelectionMode(GridControl::SelByRow);
        grid->SetFillStyle(GridControl::FillRepeat);
    }
}

int RecordGridColumnWidth(int col, int gridWidthTwips) {
    if (col < 0 || col >= kWidthColumns) return -1;
    // Exact in binary: an integer over 100 is rounded once, so halves stay halves.
    return Vb::RoundHalfEven(double(gridWidthTwips) * kWidthHundredths[col] / 100.0);
}

void NumberRecordRows(GridControl* grid, int n) {
    grid->SetTextMatrix(0, 0, QStringLiteral("序号"));
    // Clamped to the grid's data rows, so when the row count is not set, a grid with fewer rows
    // numbers only those it has.
    const int last = std::min(n, grid->Rows() - 1);
    for (int i = 1; i <= last; ++i) grid->SetTextMatrix(i, 0, QString::number(i));
}

void RecordGridLayout(GridControl* grid, int n, bool setRowCount) {
    if (setRowCount) grid->SetRows(n + 1);
    NumberRecordRows(grid, n);
    // An empty fill keeps the widths already set.
    if (n > 0) {
        const int w = grid->Width();
        // Clamped to the table too, since columns past it get -1 from RecordGridColumnWidth.
        const int cols = std::min(grid->Cols(), kWidthColumns);
        for (int c = 0; c < cols; ++c) grid->SetColWidth(c, RecordGridColumnWidth(c, w));
    }
    for (int c = 0; c < grid->Cols(); ++c) grid->SetColAlignment(c, 3);
}

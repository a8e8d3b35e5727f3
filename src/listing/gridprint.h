// Print preview of the listing windows' grids, and the ways to reach it: Ctrl+P on the window and
// 打印预览 in the context menu of the window's output button.
#pragma once

#include "printout.h"

#include <functional>

class AppContext;
class GridControl;
class QPushButton;
class QWidget;

namespace GridPrint {
// The grid as a printed table: the title and information line of the spreadsheet report, then the
// grid's rows as shown, without the summary and photo columns (which the grid cannot show).
PrintOut::Table TableOf(AppContext& ctx, GridControl* grid);
// Paints the grid's table, showing progress for long tables (the window stays responsive; the
// progress dialog can cancel).
bool Paint(QPagedPaintDevice* device, AppContext& ctx, GridControl* grid, QWidget* owner);
// The print preview of the grid; a grid without data rows says "没有可输出的记录！".
void Preview(AppContext& ctx, GridControl* grid, QWidget* owner);
// Ctrl+P on window and 打印预览(Ctrl+P) in button's context menu run preview.
void AddPreviewAction(QWidget* window, QPushButton* button, const std::function<void()>& preview);
}  // namespace GridPrint

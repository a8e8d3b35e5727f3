// The spreadsheet report of a record grid: the grid exactly as shown (its order included) with a
// title and an information line, written as a new .xlsx workbook in the user's temporary folder
// and opened with the desktop's default spreadsheet application.
//
// Sheet layout (rows and columns counted from 1; grid column c goes to sheet column c + 1, grid
// row i to sheet row i + 4):
//   row 2, column 3   title: AppTitle without its last two characters, then "表" (黑体 24 pt)
//   row 3, column 2   "获奖单位：<unit>", 30 blanks, "制表日期：YYYY年MM月DD日", 10 blanks, "制表人：<user>"
//   row 4             "序号" and the grid's header texts (黑体, bold)
//   rows 5..n + 4     the row number 1..n, then the grid's cell texts top to bottom
// The column headed with the memo column's name (成果简介) stays empty in every row. Rows 4..n + 4,
// columns 1..F − 1 (F = the data source's field count) carry thin borders and are centred. Every cell is size
// 8 unless said otherwise, and each column is as wide as its longest text (title and information line not
// counted). Amounts go in as numbers and dates as dates, each with a format that shows the grid's text
// exactly (1500, 12.5, 2004-05-07); every other value is text, never a formula. The page is A4 landscape,
// fitted to one page wide, rows 1..4 repeat on every page, and the footer numbers the pages
// (第 N 页 共 M 页).
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class AppContext;
class GridControl;
class DataControl;
class QWidget;
class Recordset;

// Runs the report over a window's grid and its data source; the title and the information line are
// made from ctx (title, unit and user names). Nothing is created when the source has
// no current record (an empty table or result). Failures (the temporary folder cannot be written,
// no application opens the file, the records cannot be read) are shown in a message box titled with
// the owner's caption; no partial file is left behind. Leaves the grid's current cell on its last
// row and last column. Returns the path of the workbook written, or "" when none was.
//
// rowRecords (optional) is for a bound grid that shows the source's fields from column 1 on and
// whose bound cells the program never writes: element i is the record (0-based, in the source's
// order) that grid row i shows, for i = 1..n (rows reordered on screen, or i - 1 throughout). The
// bound cells are then read from the source in batches instead of through the grid's page cache;
// the texts are the same.
QString ExportGridToSpreadsheet(AppContext& ctx, GridControl* grid, DataControl* data, QWidget* owner,
                                const std::vector<int>* rowRecords = nullptr);

namespace Spreadsheet {
// The pieces of the report, exposed for the query window and the tests.
QString ReportTitle(const QString& appTitle);
QString InfoLine(const QString& unitName, const QDate& today, const QString& userName);
// Column width (in the spreadsheet's character units) that fits a text at font size 8, as the
// spreadsheet's auto-fit measures it: East Asian wide characters count twice. 0 for an empty text.
double FitWidth(const QString& text);

// How a column's texts go into cells.
enum class CellKind { Text, Number, Date };

// What the sheet is made from.
struct Sheet {
    int rows = 0;        // n: data rows (grid rows 1..n)
    int cols = 0;        // grid columns, the row-number column 0 included
    int fieldCount = 0;  // F: the bordered block covers sheet columns 1..F-1
    // The texts of grid row 0..n, column 1..cols-1 (column 0 is numbered by the writer).
    std::function<QString(int row, int col)> text;
    // The kind of grid column c's data cells (index c); a missing entry is Text. A text that does
    // not read wholly as a number or a yyyy-MM-dd date stays text.
    std::vector<CellKind> kinds;
    QString title;
    QString infoLine;
    // Called every few hundred rows with the rows written so far; returning false cancels.
    std::function<bool(int done)> progress;
    // Optional: the data cells of columns 1..F come from a record source instead of text(), read
    // in batches: row i (1..n) shows record recordOfRow[i] (0-based, in the source's order;
    // without recordOfRow, record i - 1) and column c its field c - 1, as the display texts that
    // text() would give. text() still gives row 0 and any later column.
    Recordset* records = nullptr;
    const std::vector<int>* recordOfRow = nullptr;
};

// Writes the sheet into a new file under folder. Returns the file's path, or "" with *error set.
// The workbook is streamed row by row to a temporary name and renamed into place only when
// complete; an existing file is never overwritten.
QString WriteWorkbook(const Sheet& sheet, const QString& folder, const QDateTime& stamp, QString* error);
}  // namespace Spreadsheet

// The hand-outs of 信息统计: the figures as a table (the window's grid, a spreadsheet, a PDF, CSV)
// and the chart as a picture. Every file is written under a temporary name in its folder and
// renamed into place only when complete; a failure leaves no file behind and returns its message.
#pragma once

#include "statistics.h"
#include "statschart.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

class QPagedPaintDevice;

namespace Stats {

// An amount as the tables show it: two decimals ("15000.00").
QString AmountText(double v);

// The figures laid out as a table of texts and numbers.
//   Flat:  the group value(s), 数量, 奖金总额, 平均奖金; one row per group that has records, then 合计.
//   Cross: the first item's values down, the second item's across, one measure in the cells, with a
//          合计 column and a 合计 row.
struct Sheet {
    enum Layout { Flat, Cross } layout = Flat;
    QStringList header;
    // Each row's cells: QString for texts, double or qint64 for numbers, an invalid QVariant for an
    // empty cell. The last row is the 合计 row.
    QList<QVariantList> rows;
    int keyCols = 1;       // the leading text columns
    int chartColumn = -1;  // Flat: the column the chart shows
    QString title;         // "信息统计表"-style title
    QString infoLine;      // what was counted, and the date
};
Sheet FlatSheet(const Statistics::Table& t, Statistics::Measure chartMeasure);
Sheet CrossSheet(const Statistics::Table& t, Statistics::Measure m);
// The display text of a cell (numbers: counts whole, amounts with two decimals).
QString CellText(const QVariant& v);

// "统计项目：获奖年份 × 奖励等级　年份：2001—2003　范围：当前查询结果　制表日期：2004年05月07日"
QString InfoLine(const Statistics::Request& r, bool currentQuery, const QDate& today);

// CSV (UTF-8, no byte order mark): the header (item names, 数量, 奖金总额), then one line per
// group. Values with a comma, a quote or a line break are quoted.
void WriteCsv(const Statistics::Table& t, QTextStream& out);

// Writes a file; returns "" on success, else the message to show.
QString WriteCsvFile(const Statistics::Table& t, const QString& path);
// A workbook: the sheet, and a native chart of it (columns, stacked columns or a pie).
QString WriteXlsx(const Sheet& sheet, const Statistics::Table& t, Statistics::Measure m, ChartKind kind,
                  const QString& path);
// Paints the report (A4 landscape): the title, the information line, the table (continued over
// pages) and the chart, onto a printer, a print preview or a PDF writer. False when painting failed.
bool PaintReport(QPagedPaintDevice* device, const Sheet& sheet, const Statistics::Table& t,
                 Statistics::Measure m, ChartKind kind);
// A PDF (A4 landscape): the title, the information line, the table (continued over pages) and the
// chart; the text stays text (searchable), with its Chinese fonts embedded.
QString WritePdf(const Sheet& sheet, const Statistics::Table& t, Statistics::Measure m, ChartKind kind,
                 const QString& path);
// The chart alone as a PNG picture.
QString WritePng(const Statistics::Table& t, Statistics::Measure m, ChartKind kind, const QSize& size,
                 const QString& path);

// A new file name in a folder: "<base>_yyyyMMdd_HHmmss.<ext>", with "(2)", "(3)"… when taken.
QString NewFilePath(const QString& folder, const QString& base, const QDateTime& stamp, const QString& ext);

}  // namespace Stats

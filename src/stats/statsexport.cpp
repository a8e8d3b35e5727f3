/*
 * Turns a Statistics::Table into hand-outs. FlatSheet and CrossSheet lay its figures out as a
 * Sheet of header texts and typed cells ending in a 合计 row, which the spreadsheet, PDF and print
 * writers consume; WriteCsv reads the table directly and WritePng draws only the chart. The cell
 * types decide the output: a QString stays text, a qint64 is a whole count, a double is an amount
 * with two decimals and an invalid QVariant is a blank. Each file writer creates a PartFile,
 * writes to its path and commits only after every step has succeeded; any early return lets the
 * destructor delete the part. Writers return an empty string on success, or the WriteFailed
 * message.
 */
#include "statsexport.h"

#include "csvtext.h"

#include "vb.h"

#include <QChart>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <memory>

using Statistics::Cell;
using Statistics::Measure;
using Statistics::Table;

namespace Stats {
namespace {

const QString kTotal = QStringLiteral("合计");

// Counts come out as qint64 and amounts as double because CellText and WriteXlsx choose the whole
// or two-decimal form by that type. When c.average() has no value the result is an invalid
// QVariant, shown as a blank.
QVariant MeasureValue(const Cell& c, Measure m) {
    switch (m) {
        case Measure::Count:
            return QVariant(qint64(c.count));
        case Measure::BonusTotal:
            return QVariant(c.bonus);
        case Measure::BonusAverage: {
            const std::optional<double> a = c.average();
            return a ? QVariant(*a) : QVariant();
        }
    }
    return QVariant();
}

// The three values in the order of the Flat header: count, total, average.
QVariantList FlatCells(const Cell& c) {
    return {MeasureValue(c, Measure::Count), MeasureValue(c, Measure::BonusTotal),
            MeasureValue(c, Measure::BonusAverage)};
}

QString WriteFailed(const QString& path) {
    return QStringLiteral("无法写入文件“%1”，请检查该文件夹是否存在、可写且有足够的空间。")
        .arg(QDir::toNativeSeparators(path));
}

// A part file beside the target: written first, renamed over the target when complete, removed on
// every other way out.
class PartFile {
  public:
    explicit PartFile(const QString& target) : target_(target) {
        const QFileInfo fi(target);
        // The pattern gives a hidden name beside the target: "report.xlsx" becomes
        // ".report.xlsx-XXXXXX.part" with the Xs replaced. Auto-remove is off so the file outlives
        // the QTemporaryFile object, and a failed open leaves path_ empty, which ok() reports.
        QTemporaryFile f(fi.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(fi.fileName())));
        f.setAutoRemove(false);
        if (f.open()) path_ = f.fileName();
    }
    ~PartFile() {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    bool ok() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    // Renames the part over the target (one step: a reader sees the old file or the new one).
    bool commit() {
        if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
            return false;
        // path_ is cleared so the destructor does not remove the renamed file. A failed rename
        // keeps path_, so the part is still removed.
        path_.clear();
        return true;
    }

  private:
    QString target_, path_;
};

// Width in the spreadsheet's character units: East Asian characters count two.
double TextWidth(const QString& text) {
    double w = 0;
    // Code points from U+2E80 up count as East Asian, so "合计" is 4 units and "Total" 5.
    for (char32_t u : text.toUcs4()) w += u >= 0x2E80 ? 2.0 : 1.0;
    return w;
}

}  // namespace

QString AmountText(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    // Rounds to cents first, then replaces a zero result with 0.0 so that -0.004 is shown as
    // "0.00", not "-0.00".
    return QString::number(r == 0 ? 0.0 : r, 'f', 2);
}

QString CellText(const QVariant& v) {
    // Missing averages and blank key cells come out as empty text.
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return AmountText(v.toDouble());
        default:
            return v.toString();
    }
}

Sheet FlatSheet(const Table& t, Measure chartMeasure) {
    Sheet s;
    s.layout = Sheet::Flat;
    for (Statistics::Item i : t.by) s.header << Statistics::ItemName(i);
    s.keyCols = int(t.by.size());
    s.header << Statistics::MeasureName(Measure::Count) << Statistics::MeasureName(Measure::BonusTotal)
             << Statistics::MeasureName(Measure::BonusAverage);
    // The measure's enum value is added to the first measure column, so this relies on the enum's
    // order matching the three columns written just above. With two items the chart column is 2
    // plus that value.
    s.chartColumn = s.keyCols + int(chartMeasure);
    for (const Table::Group& g : t.groups()) {
        QVariantList row;
        for (const QString& k : g.keys) row << k;
        row << FlatCells(g.cell);
        s.rows << row;
    }
    QVariantList total{kTotal};
    // 合计 goes in the first key column and the other key columns stay blank, so the numbers of the
    // total row line up under those of the group rows.
    for (int k = 1; k < s.keyCols; ++k) total << QVariant();
    total << FlatCells(t.total);
    s.rows << total;
    s.title = QStringLiteral("科研成果信息统计表");
    return s;
}

Sheet CrossSheet(const Table& t, Measure m) {
    Sheet s;
    s.layout = Sheet::Cross;
    s.keyCols = 1;
    // The corner cell names the row item and the column item. by.value() gives a
    // default-constructed item when the table has fewer than two.
    s.header << QStringLiteral("%1＼%2").arg(Statistics::ItemName(t.by.value(0)),
                                             Statistics::ItemName(t.by.value(1)));
    s.header << t.cols << kTotal;
    for (int r = 0; r < t.rows.size(); ++r) {
        QVariantList row{t.rows[r]};
        for (int c = 0; c < t.cols.size(); ++c) row << MeasureValue(t.cells[size_t(r)][size_t(c)], m);
        row << MeasureValue(t.rowTotals[size_t(r)], m);
        s.rows << row;
    }
    QVariantList total{kTotal};
    // The bottom row holds the column totals, and in its last cell the grand total under the 合计
    // column.
    for (int c = 0; c < t.cols.size(); ++c) total << MeasureValue(t.colTotals[size_t(c)], m);
    total << MeasureValue(t.total, m);
    s.rows << total;
    s.title = QStringLiteral("科研成果信息统计表（%1）").arg(Statistics::MeasureName(m));
    return s;
}

QString InfoLine(const Statistics::Request& r, bool currentQuery, const QDate& today) {
    QStringList names;
    for (Statistics::Item i : r.by) names << Statistics::ItemName(i);
    QStringList parts;
    parts << QStringLiteral("统计项目：%1").arg(names.join(QStringLiteral(" × ")));
    // The year range is shown when either bound is set, and a missing bound is left empty:
    // fromYear 2001 alone gives "…：2001—".
    if (r.fromYear || r.toYear)
        parts << QStringLiteral("%1：%2—%3")
                     .arg(Statistics::ItemName(r.yearOf),
                          r.fromYear ? QString::number(*r.fromYear) : QString(),
                          r.toYear ? QString::number(*r.toYear) : QString());
    parts << QStringLiteral("范围：%1")
                 .arg(currentQuery ? QStringLiteral("当前查询结果") : QStringLiteral("全部记录"));
    parts << QStringLiteral("制表日期：%1").arg(today.toString(QStringLiteral("yyyy年MM月dd日")));
    // The parts are joined by an ideographic space, as in the header's example.
    return parts.join(QStringLiteral("　"));
}

void WriteCsv(const Table& t, QTextStream& out) {
    QStringList header;
    for (Statistics::Item i : t.by) header << Statistics::ItemName(i);
    // Only the count and the bonus are written; the average is left out of the CSV.
    header << Statistics::MeasureName(Measure::Count) << Statistics::MeasureName(Measure::BonusTotal);
    out << header.join(u',') << '\n';
    for (const Table::Group& g : t.groups()) {
        QStringList line;
        // Group names are users' texts (unit names, code names): a leading = + - @ must not make a
        // spreadsheet program compute them.
        for (const QString& k : g.keys) line << Csv::Field(k, true);
        // Amounts go through AmountText, so the CSV carries the tables' two decimals.
        line << QString::number(g.cell.count) << AmountText(g.cell.bonus);
        out << line.join(u',') << '\n';
    }
}

QString WriteCsvFile(const Table& t, const QString& path) {
    PartFile part(path);
    if (!part.ok()) return WriteFailed(path);
    {
        QFile f(part.path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return WriteFailed(path);
        QTextStream out(&f);
        out.setEncoding(QStringConverter::Utf8);
        WriteCsv(t, out);
        out.flush();
        // Stream status, flush and close are each checked, since a full disk can show up at any of
        // them. Every early return leaves the part to the destructor.
        if (out.status() != QTextStream::Ok || !f.flush()) return WriteFailed(path);
        f.close();
        if (f.error() != QFile::NoError) return WriteFailed(path);
    }
    return part.commit() ? QString() : WriteFailed(path);
}

QString WriteXlsx(const Sheet& sheet, const Table& t, Measure m, ChartKind kind, const QString& path) {
    PartFile part(path);
    if (!part.ok()) return WriteFailed(path);
    const QByteArray partName = QFile::encodeName(part.path());
    // The workbook is written under the part's name, encoded for the file system as in commit.
    lxw_workbook* wb = workbook_new(partName.constData());
    if (!wb) return WriteFailed(path);
    const QByteArray sheetName = QStringLiteral("信息统计").toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());

    // Each call adds a new format to the workbook. Bordered formats are also centred both ways,
    // and numFormat, when given, fixes how numbers are shown ("0" whole, "0.00" cents).
    auto format = [wb](bool heiti, double size, bool bold, bool border, const char* numFormat) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, heiti ? "黑体" : "宋体");
        format_set_font_size(f, size);
        if (bold) format_set_bold(f);
        if (border) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (numFormat) format_set_num_format(f, numFormat);
        return f;
    };
    lxw_format* title = format(true, 16, true, false, nullptr);
    lxw_format* info = format(false, 10, false, false, nullptr);
    lxw_format* header = format(true, 10, true, true, nullptr);
    lxw_format* text = format(false, 10, false, true, nullptr);
    lxw_format* count = format(false, 10, false, true, "0");
    lxw_format* amount = format(false, 10, false, true, "0.00");
    lxw_format* totalText = format(true, 10, true, true, nullptr);
    lxw_format* totalCount = format(true, 10, true, true, "0");
    lxw_format* totalAmount = format(true, 10, true, true, "0.00");

    worksheet_set_paper(ws, 9);  // A4
    worksheet_set_landscape(ws);
    // One page wide, and as many pages tall as the rows need.
    worksheet_fit_to_pages(ws, 1, 0);

    // err keeps the first failure: str writes only while it is clear, the row loop stops on it and
    // the chart is skipped. workbook_close still runs, so the workbook is released.
    lxw_error err = LXW_NO_ERROR;
    auto str = [&](int r, int c, const QString& s, lxw_format* f) {
        if (err == LXW_NO_ERROR)
            err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s.toUtf8().constData(), f);
    };
    str(0, 0, sheet.title, title);
    str(1, 0, sheet.infoLine, info);
    // Row 3 (zero-based) leaves row 2 blank between the information line and the table.
    constexpr int kHeaderRow = 3;
    const int cols = int(sheet.header.size());
    // Widths start at 8 units and grow to the widest text plus 2; they are capped at 60 when set.
    std::vector<double> widths(size_t(cols), 8.0);
    for (int c = 0; c < cols; ++c) {
        str(kHeaderRow, c, sheet.header[c], header);
        widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(sheet.header[c]) + 2);
    }
    for (int r = 0; r < sheet.rows.size(); ++r) {
        // The last row is the 合计 row and gets the bold formats.
        const bool isTotal = r == sheet.rows.size() - 1;
        const QVariantList& row = sheet.rows[r];
        for (int c = 0; c < cols && err == LXW_NO_ERROR; ++c) {
            const QVariant v = row.value(c);
            const int sr = kHeaderRow + 1 + r;
            // Empty cells still get a bordered blank, so the table's grid has no gaps.
            if (!v.isValid() || v.isNull()) {
                err = worksheet_write_blank(ws, lxw_row_t(sr), lxw_col_t(c), isTotal ? totalText : text);
            } else if (v.metaType().id() == QMetaType::QString) {
                // Texts stay texts: a value such as "=1+1" is written as a string, never a formula.
                str(sr, c, v.toString(), isTotal ? totalText : text);
                widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(v.toString()) + 2);
            } else if (v.metaType().id() == QMetaType::Double) {
                // Amounts are rounded to cents before writing so the stored value is the one
                // shown: 33.333… is stored as 33.33.
                const double d = std::round(v.toDouble() * 100.0) / 100.0;
                err = worksheet_write_number(ws, lxw_row_t(sr), lxw_col_t(c), d,
                                             isTotal ? totalAmount : amount);
                widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(AmountText(d)) + 2);
            } else {
                // Anything else is a count, written as a number with the whole-number format.
                err = worksheet_write_number(ws, lxw_row_t(sr), lxw_col_t(c), double(v.toLongLong()),
                                             isTotal ? totalCount : count);
            }
        }
    }
    for (int c = 0; c < cols; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(widths[size_t(c)], 60.0), nullptr);

    // The chart reads its numbers from the sheet's cells (the 合计 row and column left out).
    const int dataRows = int(sheet.rows.size()) - 1;
    if (dataRows > 0 && err == LXW_NO_ERROR) {
        // This is the same choice MakeChart makes: averages never become a pie, and stacking needs
        // a cross table.
        const bool pie = kind == ChartKind::Pie && m != Measure::BonusAverage;
        const bool stacked =
            kind == ChartKind::StackedBars && sheet.layout == Sheet::Cross && m != Measure::BonusAverage;
        lxw_chart* chart = workbook_add_chart(wb, pie       ? LXW_CHART_PIE
                                                  : stacked ? LXW_CHART_COLUMN_STACKED
                                                            : LXW_CHART_COLUMN);
        // The data rows run from sheet row 4 to the last group row. With 3 groups, first is 4 and
        // last is 6, just above the 合计 row at 7.
        const lxw_row_t first = kHeaderRow + 1, last = lxw_row_t(kHeaderRow + dataRows);
        const QByteArray chartTitle = ChartTitle(t, m).toUtf8();
        lxw_chart_font titleFont{};
        titleFont.name = const_cast<char*>("黑体");
        titleFont.size = 12;
        chart_title_set_name(chart, chartTitle.constData());
        chart_title_set_name_font(chart, &titleFont);
        auto addSeries = [&](int col, bool named) {
            lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
            // Categories come from the last key column, so a flat sheet of two items labels its
            // points with the second item's values.
            chart_series_set_categories(s, sheetName.constData(), first, 0, last,
                                        lxw_col_t(sheet.keyCols - 1));
            chart_series_set_values(s, sheetName.constData(), first, lxw_col_t(col), last, lxw_col_t(col));
            // The series name is the header cell above its column.
            if (named) chart_series_set_name_range(s, sheetName.constData(), kHeaderRow, lxw_col_t(col));
            chart_series_set_labels(s);
            if (pie) chart_series_set_labels_percentage(s);
        };
        if (sheet.layout == Sheet::Flat) {
            addSeries(sheet.chartColumn, true);
            if (!pie) chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
        } else if (pie) {
            addSeries(cols - 1, true);  // the 合计 column: each row's share
        } else {
            // Columns 1 to cols - 2 are every column value, without the key column and the 合计
            // column.
            for (int c = 1; c < cols - 1; ++c) addSeries(c, true);
            chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        }
        // Counts are whole numbers: where every bar is short, the steps of the value axis are ones,
        // not the halves a spreadsheet picks by itself ("0.5 1 1.5").
        if (!pie && m == Measure::Count) {
            double top = 0;
            for (int r = 0; r < dataRows; ++r) {
                const QVariantList& row = sheet.rows[r];
                // Finds the highest value the chart will draw: the chosen column for a list, the
                // row totals for stacked columns, otherwise every cell.
                if (sheet.layout == Sheet::Flat)
                    top = std::max(top, row.value(sheet.chartColumn).toDouble());
                else if (stacked)
                    top = std::max(top, row.value(cols - 1).toDouble());
                else
                    for (int c = 1; c < cols - 1; ++c) top = std::max(top, row.value(c).toDouble());
            }
            // Below 10, a unit of 1 gives at most ten steps; higher counts are left to the
            // spreadsheet's own steps.
            if (top < 10) chart_axis_set_major_unit(chart->y_axis, 1);
        }
        lxw_chart_options opt{};
        opt.x_scale = 1.6;
        opt.y_scale = 1.6;
        // With 4 sheet rows (3 groups and 合计) the 合计 row is row 7 and the chart starts at row 9,
        // one empty row below.
        const int chartRow = kHeaderRow + int(sheet.rows.size()) + 2;
        err = worksheet_insert_chart_opt(ws, lxw_row_t(chartRow), 0, chart, &opt);
    }
    // The workbook is closed even after an error, since this releases it; either failure discards
    // the part.
    const lxw_error closed = workbook_close(wb);
    if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR) return WriteFailed(path);
    return part.commit() ? QString() : WriteFailed(path);
}

namespace {
// Draws the sheet's table from the top of the page, over as many pages as it needs; returns the
// y where the table ends on its last page.
double DrawTable(const Sheet& sheet, QPagedPaintDevice& writer, QPainter& p, double top, const QRectF& page) {
    const QFont body = TextFont(QStringLiteral("宋体"), 10, false, Target::Print);
    const QFont bold = TextFont(QStringLiteral("宋体"), 10, true, Target::Print);
    const QFont head = TextFont(QStringLiteral("黑体"), 10, true, Target::Print);
    const int cols = int(sheet.header.size());
    // Columns as wide as their widest text, then scaled to the page when together too wide.
    std::vector<double> widths(size_t(cols), 0);
    {
        // Widths are in the device's units. Every body cell is measured in the bold font so that
        // the bold 合计 row fits too.
        QFontMetricsF fm(head, &writer), fb(bold, &writer);
        for (int c = 0; c < cols; ++c) widths[size_t(c)] = fm.horizontalAdvance(sheet.header[c]);
        for (const QVariantList& row : sheet.rows)
            for (int c = 0; c < cols; ++c)
                widths[size_t(c)] = std::max(widths[size_t(c)], fb.horizontalAdvance(CellText(row.value(c))));
    }
    double sum = 0;
    // Each column gets 16 units of padding. Columns of 100, 200 and 300 sum to 648, and on a
    // 500-wide page they are scaled by 500 / 648.
    for (double& w : widths) sum += (w += 16);
    const double scale = sum > page.width() ? page.width() / sum : 1.0;
    for (double& w : widths) w *= scale;
    sum *= scale;
    // A table narrower than the page is centred; a scaled one starts at the page's left edge.
    const double left = page.left() + (page.width() - sum) / 2;
    const double rowH = QFontMetricsF(body, &writer).height() * 1.7;

    auto drawRow = [&](double y, const QStringList& texts, const QFont& f, bool numbersRight) {
        p.setFont(f);
        double x = left;
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, y, widths[size_t(c)], rowH);
            p.drawRect(cell);
            // Key columns and the header stay centred, while numbers align right so their decimals
            // line up.
            const bool right = numbersRight && c >= sheet.keyCols;
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignHCenter), texts.value(c));
            x += widths[size_t(c)];
        }
    };
    double y = top;
    drawRow(y, sheet.header, head, false);
    y += rowH;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        // A row that would cross the bottom edge starts a new page instead.
        if (y + rowH > page.bottom()) {
            writer.newPage();
            y = page.top();
            drawRow(y, sheet.header, head, false);  // the header again on each page
            y += rowH;
        }
        QStringList texts;
        for (int c = 0; c < cols; ++c) texts << CellText(sheet.rows[r].value(c));
        drawRow(y, texts, r == sheet.rows.size() - 1 ? bold : body, true);
        y += rowH;
    }
    // y is just below the last row, on whichever page the table ended.
    return y;
}
}  // namespace

bool PaintReport(QPagedPaintDevice* device, const Sheet& sheet, const Table& t, Measure m, ChartKind kind) {
    // 96 dots an inch: the chart is laid out in the same units it is drawn in.
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setResolution(96);
    else if (auto* pdf = dynamic_cast<QPdfWriter*>(device))
        pdf->setResolution(96);
    // writer.width() and height() then measure the area inside the margins, which is why page
    // starts at 0,0.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QPagedPaintDevice& writer = *device;
    QPainter p;
    // Returns false when the painter cannot start on the device.
    if (!p.begin(device)) return false;
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    p.setPen(QPen(Qt::black, 0.8));

    double y = page.top();
    p.setFont(TextFont(QStringLiteral("黑体"), 16, true, Target::Print));
    const double titleH = QFontMetricsF(p.font(), &writer).height() * 1.4;
    p.drawText(QRectF(page.left(), y, page.width(), titleH), Qt::AlignCenter, sheet.title);
    y += titleH;
    p.setFont(TextFont(QStringLiteral("宋体"), 10, false, Target::Print));
    const double infoH = QFontMetricsF(p.font(), &writer).height() * 1.6;
    p.drawText(QRectF(page.left(), y, page.width(), infoH), Qt::AlignLeft | Qt::AlignVCenter, sheet.infoLine);
    y += infoH;
    // Leaves 16 units of space between the table and the chart.
    y = DrawTable(sheet, writer, p, y, page) + 16;

    // An empty table gets no chart, only the title, the information line and the table.
    if (!t.isEmpty()) {
        // The chart below the table, or on a page of its own when too little room is left.
        if (page.bottom() - y < page.height() * 0.5) {
            writer.newPage();
            y = page.top();
        }
        std::unique_ptr<QChart> chart(MakeChart(t, m, kind, Target::Print));
        // The chart takes the rest of the page below y.
        RenderChart(chart.get(), &p, QRectF(page.left(), y, page.width(), page.bottom() - y));
    }
    return p.end();
}

QString WritePdf(const Sheet& sheet, const Table& t, Measure m, ChartKind kind, const QString& path) {
    PartFile part(path);
    if (!part.ok()) return WriteFailed(path);
    {
        // The writer is scoped so that it is destroyed, and the PDF finished, before its size is
        // checked and the part renamed.
        QPdfWriter writer(part.path());
        writer.setTitle(sheet.title);
        writer.setCreator(QStringLiteral("Quelvar"));
        if (!PaintReport(&writer, sheet, t, m, kind)) return WriteFailed(path);
    }
    // An empty file means nothing was written even though painting reported success.
    if (QFileInfo(part.path()).size() == 0) return WriteFailed(path);
    return part.commit() ? QString() : WriteFailed(path);
}

QString WritePng(const Table& t, Measure m, ChartKind kind, const QSize& size, const QString& path) {
    PartFile part(path);
    if (!part.ok()) return WriteFailed(path);
    // The image is drawn in memory first; only save touches the part file.
    const QImage image = ChartImage(t, m, kind, size);
    if (!image.save(part.path(), "PNG")) return WriteFailed(path);
    return part.commit() ? QString() : WriteFailed(path);
}

QString NewFilePath(const QString& folder, const QString& base, const QDateTime& stamp, const QString& ext) {
    const QDir dir(folder);
    const QString stem = base + u'_' + stamp.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // The first free name is taken: k = 1 adds no number, then "<stem>(2).<ext>",
    // "<stem>(3).<ext>" and so on.
    for (int k = 1;; ++k) {
        const QString name = k == 1 ? QStringLiteral("%1.%2").arg(stem, ext)
                                    : QStringLiteral("%1(%2).%3").arg(stem).arg(k).arg(ext);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path)) return path;
    }
}

}  // namespace Stats

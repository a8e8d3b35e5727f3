#include "spreadsheet.h"

#include "appcontext.h"
#include "catalog.h"
#include "datacontrol.h"
#include "engine.h"
#include "gridprint.h"
#include "listing_common.h"
#include "gridcontrol.h"
#include "platform.h"
#include "useraction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QWidget>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace Spreadsheet {
namespace {

// The memo column's text is not sent: its header is the column's name.
const QString& kSummaryHeader = Catalog::MemoColumn;
constexpr int kMaxCellChars = 32767;  // the most a spreadsheet cell holds
constexpr double kMaxColWidth = 255;
constexpr int kProgressStep = 500;

bool isWide(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE10 && u <= 0xFE19) ||
           (u >= 0xFE30 && u <= 0xFE6F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) ||
           (u >= 0x20000 && u <= 0x3FFFD);
}

// The text as the cell stores it: at most a cell's length, and without the control characters an
// XML file cannot carry (tabs and line breaks stay).
QByteArray cellBytes(const QString& text) {
    QString t = text.size() > kMaxCellChars ? text.left(kMaxCellChars) : text;
    if (t.size() == kMaxCellChars && t.back().isHighSurrogate()) t.chop(1);
    for (QChar& ch : t) {
        const ushort u = ch.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) ch = QChar(' ');
    }
    return t.toUtf8();
}

// Owns the workbook while it is written; closing it writes the file.
struct Book {
    lxw_workbook* wb = nullptr;
    ~Book() {
        if (wb) workbook_close(wb);  // only on a way out after an error: the part file goes afterwards
    }
    lxw_error close() {
        lxw_error e = workbook_close(wb);
        wb = nullptr;
        return e;
    }
};

QString writeFailedText(const QString& folder) {
    return QStringLiteral(
               "无法在临时文件夹“%1”中写入电子表格文件，请检查该文件夹是否存在、可写且有足够的空间。")
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

QString ReportTitle(const QString& appTitle) {
    // Drop the last two characters (code points, not UTF-16 units).
    QList<uint> cps = appTitle.toUcs4();
    cps.resize(std::max<qsizetype>(0, cps.size() - 2));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size()) +
           QStringLiteral("表");
}

QString InfoLine(const QString& unitName, const QDate& today, const QString& userName) {
    return QStringLiteral("获奖单位：") + unitName + QString(30, QChar(' ')) + QStringLiteral("制表日期：") +
           today.toString(QStringLiteral("yyyy年MM月dd日")) + QString(10, QChar(' ')) +
           QStringLiteral("制表人：") + userName;
}

double FitWidth(const QString& text) {
    // The longest line, counted in half-width units.
    int best = 0, units = 0;
    for (char32_t u : QStringView(text).toUcs4()) {
        if (u == '\n' || u == '\r') {
            best = std::max(best, units);
            units = 0;
            continue;
        }
        units += isWide(u) ? 2 : 1;
    }
    best = std::max(best, units);
    if (best == 0) return 0;
    // At 8 pt a half-width character is about 5.5 pixels, and the fit leaves a few pixels to spare;
    // one width unit is the default font's digit, 7 pixels (the file adds the cell's own padding).
    // Widths go in steps of 1/256.
    const double w = (best * 5.5 + 3.0) / 7.0;
    return std::min(kMaxColWidth, std::ceil(w * 256.0) / 256.0);
}

// True when the finished workbook's sheet reads to its end: the package opens, and the sheet's XML
// inflates completely and closes with </worksheet>.
bool SheetIsComplete(const QString& path) {
    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!za) return false;
    bool ok = false;
    if (zip_file_t* f = zip_fopen(za, "xl/worksheets/sheet1.xml", 0)) {
        QByteArray tail;
        char buf[65536];
        zip_int64_t n = 0;
        bool readError = false;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
            tail.append(buf, int(n));
            if (tail.size() > 64) tail.remove(0, tail.size() - 64);
        }
        if (n < 0) readError = true;
        zip_fclose(f);
        ok = !readError && tail.trimmed().endsWith("</worksheet>");
    }
    zip_close(za);
    return ok;
}

QString WriteWorkbook(const Sheet& sheet, const QString& folder, const QDateTime& stamp, QString* error) {
    const QString base =
        Catalog::RecordTable + QStringLiteral("表_") + stamp.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QDir dir(folder);
    if (!QFileInfo(folder).isDir()) {
        *error = writeFailedText(folder);
        return {};
    }

    // The part file: a name of our own in the same folder, so the final rename stays in one file system.
    QString partPath;
    {
        QTemporaryFile part(dir.filePath(QStringLiteral(".%1-XXXXXX.xlsx.part").arg(base)));
        part.setAutoRemove(false);
        if (!part.open()) {
            *error = writeFailedText(folder);
            return {};
        }
        partPath = part.fileName();
    }
    // Removes the part file on every way out but the successful rename (an exception from the
    // cell source included). Declared before the workbook, so the workbook is closed first.
    struct PartGuard {
        QString path;
        ~PartGuard() {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } guard{partPath};
    auto fail = [&](const QString& text) {
        *error = text;
        return QString();
    };

    const QByteArray partName = QFile::encodeName(partPath);
    const QByteArray tmpDir = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    Book book;
    book.wb = workbook_new_opt(partName.constData(), &options);
    if (!book.wb) return fail(writeFailedText(folder));
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, nullptr);
    if (!ws) return fail(writeFailedText(folder));

    auto addFormat = [&](bool heiti, double size, bool bold, bool block) {
        lxw_format* f = workbook_add_format(book.wb);
        if (heiti) format_set_font_name(f, "黑体");
        format_set_font_size(f, size);
        if (bold) format_set_bold(f);
        if (block) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_align(f, LXW_ALIGN_CENTER);
        }
        return f;
    };
    lxw_format* plain = addFormat(false, 8, false, false);
    lxw_format* title = addFormat(true, 24, false, false);
    lxw_format* header = addFormat(true, 8, true, false);
    lxw_format* headerBlock = addFormat(true, 8, true, true);
    lxw_format* cellBlock = addFormat(false, 8, false, true);

    worksheet_set_paper(ws, 9);  // A4
    worksheet_set_landscape(ws);
    // One page wide, as many pages down as needed; the title, information and header rows on
    // every page; page numbers in the footer.
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_set_footer(ws, "&C第 &P 页 共 &N 页");

    // Number formats by decimals, made when first needed: "0", "0.0", "0.00", …
    std::map<std::pair<int, bool>, lxw_format*> numberFormats;
    auto numberFormat = [&](int decimals, bool block) {
        lxw_format*& f = numberFormats[{decimals, block}];
        if (!f) {
            f = addFormat(false, 8, false, block);
            const QByteArray code = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
            format_set_num_format(f, code.constData());
        }
        return f;
    };
    lxw_format* dateFormats[2] = {nullptr, nullptr};
    auto dateFormat = [&](bool block) {
        lxw_format*& f = dateFormats[block ? 1 : 0];
        if (!f) {
            f = addFormat(false, 8, false, block);
            format_set_num_format(f, "yyyy-mm-dd");
        }
        return f;
    };

    const int n = sheet.rows, cols = sheet.cols;
    const int lastBlockCol = sheet.fieldCount - 2;  // 0-based sheet column index
    std::vector<double> widths(size_t(std::max(cols, 1)), 0.0);
    lxw_error err = LXW_NO_ERROR;
    auto put = [&](int r, int c, const QString& text, lxw_format* f) {
        if (err != LXW_NO_ERROR) return;
        if (text.isEmpty()) {
            if (f != plain) err = worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f);
            return;
        }
        if (c < int(widths.size())) widths[size_t(c)] = std::max(widths[size_t(c)], FitWidth(text));
        const QByteArray bytes = cellBytes(text);
        err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), bytes.constData(), f);
    };

    // Rows go out strictly in order: title, information line, header, records.
    if (!sheet.title.isEmpty())
        err = worksheet_write_string(ws, 1, 2, cellBytes(sheet.title).constData(), title);
    if (err == LXW_NO_ERROR && !sheet.infoLine.isEmpty())
        err = worksheet_write_string(ws, 2, 1, cellBytes(sheet.infoLine).constData(), plain);

    // A data cell of a number or date column: written as such when its text reads wholly as one.
    static const QRegularExpression numberText(QStringLiteral("^-?(\\d{1,15})(?:\\.(\\d{1,15}))?$"));
    static const QRegularExpression dateText(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    auto putData = [&](int r, int c, const QString& text, bool block) {
        const CellKind kind = c < int(sheet.kinds.size()) ? sheet.kinds[size_t(c)] : CellKind::Text;
        if (err != LXW_NO_ERROR || text.isEmpty() || kind == CellKind::Text)
            return put(r, c, text, block ? cellBlock : plain);
        if (kind == CellKind::Number) {
            const QRegularExpressionMatch m = numberText.match(text);
            if (m.hasMatch() && m.captured(1).size() + m.captured(2).size() <= 15) {
                widths[size_t(c)] = std::max(widths[size_t(c)], FitWidth(text));
                err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), text.toDouble(),
                                             numberFormat(int(m.captured(2).size()), block));
                return;
            }
        } else {
            const QRegularExpressionMatch m = dateText.match(text);
            const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            // Spreadsheets count dates from 1900.
            if (m.hasMatch() && d.isValid() && d.year() >= 1900) {
                widths[size_t(c)] = std::max(widths[size_t(c)], FitWidth(text));
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                err = worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat(block));
                return;
            }
        }
        put(r, c, text, block ? cellBlock : plain);
    };

    std::vector<bool> emptied(size_t(std::max(cols, 1)), false);
    for (int c = 0; c < cols; ++c) {
        const QString text = c == 0 ? QStringLiteral("序号") : sheet.text(0, c);
        emptied[size_t(c)] = c > 0 && text.trimmed() == kSummaryHeader;
        put(3, c, emptied[size_t(c)] ? QString() : text, c <= lastBlockCol ? headerBlock : header);
    }
    for (int i = 1; i <= n && err == LXW_NO_ERROR; ++i) {
        for (int c = 0; c < cols; ++c) {
            lxw_format* f = c <= lastBlockCol ? cellBlock : plain;
            if (c == 0)
                put(i + 3, 0, QString::number(i), f);
            else
                putData(i + 3, c, emptied[size_t(c)] ? QString() : sheet.text(i, c), c <= lastBlockCol);
        }
        if (sheet.progress && i % kProgressStep == 0 && !sheet.progress(i)) return fail(QString());
    }
    // Block cells beyond the grid's columns still carry their borders.
    for (int c = cols; c <= lastBlockCol && err == LXW_NO_ERROR; ++c)
        for (int i = 0; i <= n; ++i) put(i + 3, c, QString(), i == 0 ? headerBlock : cellBlock);
    if (err != LXW_NO_ERROR) return fail(writeFailedText(folder));

    // Every column carries the sheet's size 8; written columns are fitted to their texts, empty
    // ones keep the default width.
    for (int c = 0; c < int(widths.size()); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                             widths[size_t(c)] > 0 ? widths[size_t(c)] : LXW_DEF_COL_WIDTH, plain);
    worksheet_set_column(ws, lxw_col_t(widths.size()), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, plain);

    if (worksheet_repeat_rows(ws, 0, 3) != LXW_NO_ERROR) return fail(writeFailedText(folder));

    if (book.close() != LXW_NO_ERROR) return fail(writeFailedText(folder));
    // The library streams the rows through a temporary file and does not notice when writing it
    // fails (a full disk): the sheet would then be cut off mid-XML. Only a complete sheet is kept.
    if (!SheetIsComplete(partPath)) return fail(writeFailedText(folder));

    // Into place under a name that no file has yet.
    for (int k = 1; k < 1000; ++k) {
        const QString name =
            k == 1 ? base + QStringLiteral(".xlsx") : QStringLiteral("%1(%2).xlsx").arg(base).arg(k);
        const QString target = dir.filePath(name);
        if (QFileInfo::exists(target)) continue;
        if (QFile::rename(partPath, target)) {
            guard.path.clear();
            return target;
        }
        if (!QFileInfo::exists(target)) break;  // the rename failed for another reason
    }
    return fail(writeFailedText(folder));
}

}  // namespace Spreadsheet

namespace {
// Texts of a bound grid whose rows show the records in another order. Reading the rows in grid
// order would jump about the file, so the records' texts are read once in the source's order into
// one compact buffer (all but the columns the report leaves empty), then served in grid order.
class ReorderedReader {
  public:
    ReorderedReader(GridControl* grid, Recordset* rs, const std::vector<int>& rowRecords, int fieldCount)
        : grid_(grid), rs_(rs), map_(rowRecords), fields_(fieldCount) {}

    // Whether the grid shows the source's fields from column 1 on, one row per mapped record.
    bool fits(int n) const {
        if (int(map_.size()) < n + 1 || grid_->FixedCols() != 1) return false;
        const QList<FieldDef> defs = rs_->FieldDefs();
        for (int f = 0; f < fields_; ++f)
            if (grid_->TextMatrix(0, f + 1) != defs.value(f).name) return false;
        const int count = rs_->RecordCount();
        for (int i = 1; i <= n; ++i)
            if (map_[size_t(i)] < 0 || map_[size_t(i)] >= count) return false;
        return true;
    }

    // Reads every record's texts; skip[f] marks fields the report does not need.
    void load(const std::vector<bool>& skip) {
        const int count = rs_->RecordCount();
        const QList<FieldDef> defs = rs_->FieldDefs();
        offsets_.reserve(size_t(count) * size_t(fields_) + 1);
        offsets_.push_back(0);
        constexpr int Chunk = 2048;
        for (int first = 0; first < count; first += Chunk) {
            const std::vector<QStringList> rows = rs_->ReadRowTexts(first, std::min(Chunk, count - first));
            for (const QStringList& row : rows) {
                for (int f = 0; f < fields_; ++f) {
                    if (!skip[size_t(f)] && defs.value(f).type != FieldType::Image) text_ += row.value(f);
                    offsets_.push_back(quint32(text_.size()));
                }
            }
        }
    }

    QString text(int row, int col) const {
        const int f = col - 1;
        if (row == 0 || f < 0 || f >= fields_) return grid_->TextMatrix(row, col);
        const size_t at = size_t(map_[size_t(row)]) * size_t(fields_) + size_t(f);
        if (at + 1 >= offsets_.size()) return QString();
        return text_.mid(offsets_[at], offsets_[at + 1] - offsets_[at]);
    }

  private:
    GridControl* grid_;
    Recordset* rs_;
    const std::vector<int>& map_;
    int fields_;
    QString text_;
    std::vector<quint32> offsets_;
};
}  // namespace

QString ExportGridToSpreadsheet(AppContext& ctx, GridControl* grid, DataControl* data, QWidget* owner,
                                const std::vector<int>* rowRecords) {
    const QString caption = owner ? owner->windowTitle() : QString();
    Recordset* rs = data ? data->recordset() : nullptr;
    if (!grid) return {};
    if (!rs) {
        MsgBox(QStringLiteral("记录没有打开，无法输出到电子表格。"), MsgIcon::Critical, caption, owner);
        return {};
    }
    int n = 0, fieldCount = 0;
    try {
        if (rs->Bof() || rs->Eof()) return {};  // no current record: nothing to send
        n = rs->RecordCount();
        fieldCount = rs->FieldCount();
    } catch (const EngineError& e) {
        ShowEngineError(e, caption, owner);
        return {};
    }
    n = std::min(n, grid->Rows() - 1);
    const int cols = grid->Cols();

    Spreadsheet::Sheet sheet;
    sheet.rows = n;
    sheet.cols = cols;
    sheet.fieldCount = fieldCount;
    std::optional<ReorderedReader> reordered;
    if (rowRecords && grid->DataSource() == data) {
        try {
            reordered.emplace(grid, rs, *rowRecords, fieldCount);
            if (reordered->fits(n)) {
                std::vector<bool> skip(size_t(std::max(fieldCount, 0)), false);
                for (int f = 0; f < fieldCount; ++f)
                    skip[size_t(f)] = grid->TextMatrix(0, f + 1).trimmed() == Catalog::MemoColumn;
                reordered->load(skip);
            } else {
                reordered.reset();
            }
        } catch (const EngineError& e) {
            ShowEngineError(e, caption, owner);
            return {};
        }
    }
    if (reordered)
        sheet.text = [&reordered](int r, int c) { return reordered->text(r, c); };
    else
        sheet.text = [grid](int r, int c) { return grid->TextMatrix(r, c); };
    // Amount and date columns, found by their header: the source's field of that name.
    try {
        const QList<FieldDef> defs = rs->FieldDefs();
        sheet.kinds.assign(size_t(std::max(cols, 0)), Spreadsheet::CellKind::Text);
        for (int c = 1; c < cols; ++c) {
            const QString header = grid->TextMatrix(0, c);
            for (const FieldDef& def : defs) {
                if (def.name != header) continue;
                if (def.type == FieldType::Single) sheet.kinds[size_t(c)] = Spreadsheet::CellKind::Number;
                if (def.type == FieldType::Date) sheet.kinds[size_t(c)] = Spreadsheet::CellKind::Date;
            }
        }
    } catch (const EngineError&) {
        sheet.kinds.clear();  // skipped on purpose: every cell then goes in as text
    }
    sheet.title = Spreadsheet::ReportTitle(ctx.appTitle());
    sheet.infoLine = Spreadsheet::InfoLine(ctx.unitName(), platform().Now().date(), ctx.userName());

    // Long reports show their progress and can be cancelled; the dialog is modal, so nothing else
    // in the program changes the grid meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    if (n > 2000) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在输出到电子表格……"),
                                                     QStringLiteral("取消"), 0, n, owner);
        progress->setWindowTitle(caption);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(500);
        sheet.progress = [&progress](int done) {
            progress->setValue(done);
            return !progress->wasCanceled();
        };
    }

    QString error, path;
    try {
        path = Spreadsheet::WriteWorkbook(sheet, QDir::tempPath(), platform().Now(), &error);
    } catch (const EngineError& e) {
        error = EngineErrorMessage(e);
    }
    progress.reset();

    // The procedure leaves the grid's current cell on the last row and column.
    if (grid->Rows() > 0 && cols > 0) {
        grid->SetRow(grid->Rows() - 1);
        grid->SetCol(cols - 1);
    }

    if (path.isEmpty()) {
        if (!error.isEmpty()) MsgBox(error, MsgIcon::Critical, caption, owner);
        return {};
    }
    if (!platform().OpenDocument(path)) {
        // No spreadsheet application: say where the file is and offer the program's own preview.
        const MsgAnswer a = platform().MsgBox(
            QStringLiteral("没有找到打开电子表格文件的程序。\n报表已保存为：%1\n\n是否在本程序中打印预览？"
                           "（预览中可以打印，或打印到PDF文件）")
                .arg(QDir::toNativeSeparators(path)),
            MsgButtons::YesNo, MsgIcon::Critical, caption, owner);
        if (a == MsgAnswer::Yes) GridPrint::Preview(ctx, grid, owner);
    }
    return path;
}

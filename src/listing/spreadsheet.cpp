#include "spreadsheet.h"

#include "appcontext.h"
#include "catalog.h"
#include "datacontrol.h"
#include "engine.h"
#include "gridprint.h"
#include "listing_common.h"
#include "gridcontrol.h"
#include "platform.h"
#include "tempfilewatch.h"
#include "useraction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QWidget>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// A cell's text on its way out: the bytes to write (UTF-8, followed by a NUL) and the width of the
// whole text in half-width units (its longest line).
struct CellText {
    std::string_view bytes;
    int units = 0;
};

// Prepares UTF-8 text for a cell: at most a cell's length, and without the control characters an
// XML file cannot carry (tabs and line breaks stay). The bytes are the text's own when nothing has
// to change (the text must then be followed by a NUL), else a cleaned copy in scratch.
CellText PrepareUtf8(std::string_view text, std::string& scratch) {
    const auto* u = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    int best = 0, units = 0;
    size_t cut = n;  // the bytes of the first kMaxCellChars UTF-16 units
    int utf16 = 0;
    bool replace = false;
    auto decode = [&](size_t i, size_t* len) -> char32_t {
        const unsigned c0 = u[i];
        *len = c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
        if (i + *len > n) {  // cut off: counted as one replacement character
            *len = n - i;
            return 0xFFFD;
        }
        switch (*len) {
            case 1:
                return c0;
            case 2:
                return ((c0 & 0x1Fu) << 6) | (u[i + 1] & 0x3Fu);
            case 3:
                return ((c0 & 0x0Fu) << 12) | ((u[i + 1] & 0x3Fu) << 6) | (u[i + 2] & 0x3Fu);
            default:
                return ((c0 & 0x07u) << 18) | ((u[i + 1] & 0x3Fu) << 12) | ((u[i + 2] & 0x3Fu) << 6) |
                       (u[i + 3] & 0x3Fu);
        }
    };
    auto unsafe = [](char32_t cp) {
        return (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF;
    };
    for (size_t i = 0, len = 0; i < n; i += len) {
        const char32_t cp = decode(i, &len);
        if (cut == n) {
            utf16 += len == 4 ? 2 : 1;
            if (utf16 > kMaxCellChars)
                cut = i;
            else if (unsafe(cp))
                replace = true;
        }
        if (cp == '\n' || cp == '\r') {
            best = std::max(best, units);
            units = 0;
        } else {
            units += isWide(cp) ? 2 : 1;
        }
    }
    best = std::max(best, units);
    if (!replace && cut == n) return {text, best};
    scratch.clear();
    for (size_t i = 0, len = 0; i < cut; i += len) {
        if (unsafe(decode(i, &len)))
            scratch.push_back(' ');
        else
            scratch.append(text.data() + i, len);
    }
    return {scratch, best};
}

// The same for a text of the program's own: cut to a cell's length as UTF-16 (a pair is never
// split), the width measured on the whole text.
CellText PrepareText(const QString& text, QByteArray& utf8, std::string& scratch) {
    if (text.size() <= kMaxCellChars) {
        utf8 = text.toUtf8();
        return PrepareUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), scratch);
    }
    QString t = text.left(kMaxCellChars);
    if (t.back().isHighSurrogate()) t.chop(1);
    utf8 = t.toUtf8();
    CellText c = PrepareUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), scratch);
    QByteArray whole = text.toUtf8();
    std::string ignored;
    c.units = PrepareUtf8(std::string_view(whole.constData(), size_t(whole.size())), ignored).units;
    return c;
}

// Column width (in the spreadsheet's units) of a text whose longest line is `units` half-width
// characters wide; 0 for none.
double WidthOfUnits(int units) {
    if (units == 0) return 0;
    // At 8 pt a half-width character is about 5.5 pixels, and the fit leaves a few pixels to spare;
    // one width unit is the default font's digit, 7 pixels (the file adds the cell's own padding).
    // Widths go in steps of 1/256.
    const double w = (units * 5.5 + 3.0) / 7.0;
    return std::min(kMaxColWidth, std::ceil(w * 256.0) / 256.0);
}

// A text that reads wholly as a number: an optional minus, 1..15 digits, optionally a point and
// 1..15 more, at most 15 digits in all (a single line break may follow). Gives its value and its
// number of decimals.
bool ReadNumberText(std::string_view t, double* value, int* decimals) {
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const size_t intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const size_t intDigits = i - intStart;
    size_t fracDigits = 0;
    if (i < t.size() && t[i] == '.') {
        const size_t fracStart = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        fracDigits = i - fracStart;
        if (fracDigits == 0) return false;
    }
    if (i != t.size() || intDigits == 0 || intDigits > 15 || fracDigits > 15 || intDigits + fracDigits > 15)
        return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), *value);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    *decimals = int(fracDigits);
    return true;
}

// A text that reads wholly as a date yyyy-MM-dd from 1900 on (a single line break may follow).
bool ReadDateText(std::string_view t, lxw_datetime* dt) {
    if (t.size() == 11 && t.back() == '\n') t.remove_suffix(1);
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[size_t(i)] < '0' || t[size_t(i)] > '9') return false;
    const int y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const int m = (t[5] - '0') * 10 + (t[6] - '0');
    const int d = (t[8] - '0') * 10 + (t[9] - '0');
    // Spreadsheets count dates from 1900.
    if (y < 1900 || !QDate::isValid(y, m, d)) return false;
    *dt = lxw_datetime{y, m, d, 0, 0, 0};
    return true;
}

// The data rows' texts from a record source. Rows that show the records in the source's order are
// read a batch at a time as they are written; rows in another order would jump about the file, so
// then every record is read once, in the source's order, and served in the rows' order.
class RecordTexts {
  public:
    RecordTexts(Recordset* rs, const std::vector<int>* recordOfRow, int rows, std::vector<bool> skip)
        : rs_(rs), map_(recordOfRow), skip_(std::move(skip)) {
        count_ = rs_->RecordCount();
        if (map_) {
            inOrder_ = int(map_->size()) > rows;
            for (int i = 1; i <= rows && inOrder_; ++i) inOrder_ = (*map_)[size_t(i)] == i - 1;
        }
        if (!map_ || inOrder_) return;
        for (int first = 0; first < count_; first += kBatch) {
            rs_->AppendRowTextsUtf8(first, kBatch, skip_, &texts_);
            if (first == 0 && count_ > texts_.rows()) {  // room for the rest, estimated from the first batch
                const int rest = count_ - texts_.rows();
                const double perRow = double(texts_.byteCount()) / std::max(texts_.rows(), 1);
                texts_.reserve(rest, rs_->FieldCount(), size_t(perRow * rest * 1.1));
            }
        }
    }

    // Grid row i's (1..n) text of field f.
    std::string_view text(int row, int f) {
        int rec = row - 1;
        if (map_ && !inOrder_) rec = size_t(row) < map_->size() ? (*map_)[size_t(row)] : -1;
        if (rec < 0 || rec >= count_) return {};
        if (map_ && !inOrder_) return texts_.text(rec, f);
        if (rec < first_ || rec >= first_ + texts_.rows()) {
            texts_.clear();
            first_ = rec;
            rs_->AppendRowTextsUtf8(rec, kBatch, skip_, &texts_);
        }
        return texts_.text(rec - first_, f);
    }

  private:
    static constexpr int kBatch = 2048;
    Recordset* rs_;
    const std::vector<int>* map_;
    std::vector<bool> skip_;
    int count_ = 0;
    bool inOrder_ = false;
    int first_ = 0;
    RowTextsUtf8 texts_;
};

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
    QByteArray utf8;
    std::string scratch;
    return WidthOfUnits(PrepareText(text, utf8, scratch).units);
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
    TempFileWatch watch;  // outlives the workbook, which may be closed on a way out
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
    // The longest line of each column, in half-width units (title and information line not counted).
    std::vector<int> units(size_t(std::max(cols, 1)), 0);
    lxw_error err = LXW_NO_ERROR;
    QByteArray utf8;
    std::string scratch;
    auto put = [&](int r, int c, const CellText& text, lxw_format* f) {
        if (err != LXW_NO_ERROR) return;
        if (text.bytes.empty()) {
            if (f != plain) err = worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), f);
            return;
        }
        if (c < int(units.size())) units[size_t(c)] = std::max(units[size_t(c)], text.units);
        err = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.bytes.data(), f);
    };
    auto putText = [&](int r, int c, const QString& text, lxw_format* f) {
        put(r, c, PrepareText(text, utf8, scratch), f);
    };

    // Rows go out strictly in order: title, information line, header, records.
    if (!sheet.title.isEmpty())
        err = worksheet_write_string(ws, 1, 2, PrepareText(sheet.title, utf8, scratch).bytes.data(), title);
    if (err == LXW_NO_ERROR && !sheet.infoLine.isEmpty())
        err =
            worksheet_write_string(ws, 2, 1, PrepareText(sheet.infoLine, utf8, scratch).bytes.data(), plain);

    // A data cell of a number or date column: written as such when its text reads wholly as one.
    auto putData = [&](int r, int c, const CellText& text, bool block) {
        const CellKind kind = c < int(sheet.kinds.size()) ? sheet.kinds[size_t(c)] : CellKind::Text;
        if (err == LXW_NO_ERROR && !text.bytes.empty() && kind != CellKind::Text) {
            double value = 0;
            int decimals = 0;
            lxw_datetime dt{};
            if (kind == CellKind::Number && ReadNumberText(text.bytes, &value, &decimals)) {
                units[size_t(c)] = std::max(units[size_t(c)], text.units);
                err = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), value,
                                             numberFormat(decimals, block));
                return;
            }
            if (kind == CellKind::Date && ReadDateText(text.bytes, &dt)) {
                units[size_t(c)] = std::max(units[size_t(c)], text.units);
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
        putText(3, c, emptied[size_t(c)] ? QString() : text, c <= lastBlockCol ? headerBlock : header);
    }

    // Columns 1..boundCols come from the record source, when there is one.
    std::optional<RecordTexts> records;
    int boundCols = 0;
    if (sheet.records) {
        boundCols = std::min(cols - 1, sheet.records->FieldCount());
        std::vector<bool> skip(size_t(std::max(boundCols, 0)), false);
        for (int f = 0; f < boundCols; ++f) skip[size_t(f)] = emptied[size_t(f) + 1];
        records.emplace(sheet.records, sheet.recordOfRow, n, std::move(skip));
    }
    const CellText none;
    char number[16];
    for (int i = 1; i <= n && err == LXW_NO_ERROR; ++i) {
        for (int c = 0; c < cols; ++c) {
            const bool block = c <= lastBlockCol;
            if (c == 0) {
                const auto r = std::to_chars(number, number + sizeof number - 1, i);
                *r.ptr = '\0';
                const int digits = int(r.ptr - number);
                put(i + 3, 0, CellText{std::string_view(number, size_t(digits)), digits},
                    block ? cellBlock : plain);
            } else if (emptied[size_t(c)]) {
                putData(i + 3, c, none, block);
            } else if (c <= boundCols) {
                putData(i + 3, c, PrepareUtf8(records->text(i, c - 1), scratch), block);
            } else {
                putData(i + 3, c, PrepareText(sheet.text(i, c), utf8, scratch), block);
            }
        }
        if (sheet.progress && i % kProgressStep == 0 && !sheet.progress(i)) return fail(QString());
    }
    // Block cells beyond the grid's columns still carry their borders.
    for (int c = cols; c <= lastBlockCol && err == LXW_NO_ERROR; ++c)
        for (int i = 0; i <= n; ++i) put(i + 3, c, none, i == 0 ? headerBlock : cellBlock);
    if (err != LXW_NO_ERROR) return fail(writeFailedText(folder));

    // Every column carries the sheet's size 8; written columns are fitted to their texts, empty
    // ones keep the default width.
    for (int c = 0; c < int(units.size()); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                             units[size_t(c)] > 0 ? WidthOfUnits(units[size_t(c)]) : LXW_DEF_COL_WIDTH,
                             plain);
    worksheet_set_column(ws, lxw_col_t(units.size()), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, plain);

    if (worksheet_repeat_rows(ws, 0, 3) != LXW_NO_ERROR) return fail(writeFailedText(folder));

    if (book.close() != LXW_NO_ERROR) return fail(writeFailedText(folder));
    // The library does not notice when writing its temporary files fails (a full disk): a part
    // would then go into the package cut short. The watch saw every write; without it, the sheet
    // is read back to its end instead.
    if (watch.failed() || (watch.files() == 0 && !SheetIsComplete(partPath)))
        return fail(writeFailedText(folder));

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
// Whether a bound grid shows the source's fields from column 1 on, one row per mapped record, so
// that its bound cells can be read from the source.
bool ShowsRecords(GridControl* grid, Recordset* rs, const std::vector<int>& rowRecords, int n) {
    const int fields = rs->FieldCount();
    if (int(rowRecords.size()) < n + 1 || grid->FixedCols() != 1 || grid->Cols() < fields + 1) return false;
    const QList<FieldDef> defs = rs->FieldDefs();
    for (int f = 0; f < fields; ++f)
        if (grid->TextMatrix(0, f + 1) != defs.value(f).name) return false;
    const int count = rs->RecordCount();
    for (int i = 1; i <= n; ++i)
        if (rowRecords[size_t(i)] < 0 || rowRecords[size_t(i)] >= count) return false;
    return true;
}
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
    sheet.text = [grid](int r, int c) { return grid->TextMatrix(r, c); };
    if (rowRecords && grid->DataSource() == data) {
        try {
            if (ShowsRecords(grid, rs, *rowRecords, n)) {
                sheet.records = rs;
                sheet.recordOfRow = rowRecords;
            }
        } catch (const EngineError& e) {
            ShowEngineError(e, caption, owner);
            return {};
        }
    }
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

// The listing windows on a large table: opening 信息显示 until its first screen is painted, one
// sort of the whole sortable table, and the spreadsheet report (time and peak memory) beside its
// floor: plain SQLite reading the same rows and libxlsxwriter writing the same cells.
//
//   bench_listing [--records N] [--dir DATADIR] [--share S] [--only sortquery|export] [--where CLAUSE]
//                 [--keep FOLDER]
// --only sortquery measures just the sortable table over a query's result (open, two sorts) beside
// the plain SQLite floor of reading the same rows; --where gives the query's clause.
// --only export measures just the report from the summary table and its floor.
// --keep copies the reports into FOLDER (summary.xlsx, sorted.xlsx) before they are removed.
// Without --dir a temporary folder is filled (and removed afterwards). With --dir, a folder that
// already holds VURN.MDB is used as it is. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "appcontext.h"
#include "catalog.h"
#include "sortabletablewindow.h"
#include "measure.h"
#include "summarytablewindow.h"
#include "generate.h"
#include "gridcontrol.h"
#include "platform.h"
#include "schema.h"
#include "spreadsheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// Opens nothing, shows nothing: records the report's path.
class QuietPlatform : public Platform {
  public:
    QString opened;
    QStringList messages;
    MsgAnswer MsgBox(const QString& text, MsgButtons, MsgIcon, const QString&, QWidget*) override {
        messages << text;
        return MsgAnswer::Ok;
    }
    QString OpenFileDialog(const QString&, const QString&, int, QWidget*) override { return {}; }
    bool OpenDocument(const QString& path) override {
        opened = path;
        return true;
    }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
    QString FindProgram(const QString&) override { return {}; }
    int ScreenWidth() override { return 1024; }
    QDateTime Now() override { return QDateTime::currentDateTime(); }
};

// Wall-clock and process CPU time together: on a busy machine the CPU time is the steadier figure.
struct Timer {
    QElapsedTimer wall;
    double cpu0 = 0;
    static double Cpu() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    Timer() { restart(); }
    void restart() {
        wall.start();
        cpu0 = Cpu();
    }
    double ms() const { return wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return Cpu() - cpu0; }
};

// Peak resident memory since the last reset, in MB (Linux: VmHWM, reset through clear_refs).
// The context the windows are opened with.
AppContext& Ctx() {
    static AppContext ctx;
    return ctx;
}

double PeakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
double CurrentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Figure {
    double ms = 0, cpuMs = 0;
};

Figure OpenTable(int* rows) {
    Timer t;
    SummaryTableWindow* f = SummaryTableWindow::Instance(Ctx());
    PaintWatch watch;
    f->grid->viewport()->installEventFilter(&watch);
    f->show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const Figure x{t.ms(), t.cpuMs()};
    f->grid->viewport()->removeEventFilter(&watch);
    *rows = f->grid->Rows() - 1;
    return x;
}

int ColumnOf(GridControl* g, const QString& header) {
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == header) return c;
    return -1;
}

struct ExportFigures {
    Figure time;
    double peakMb = 0, rssBeforeMb = 0;
    qint64 bytes = 0;
};

QString KeepFolder;  // --keep: where the reports are copied

template <class Form>
ExportFigures Export(Form* f, QuietPlatform& quiet, const QString& keepAs) {
    ExportFigures x;
    QApplication::processEvents();
    x.rssBeforeMb = CurrentMb();
    ResetPeak();
    quiet.opened.clear();
    Timer t;
    f->exportToSpreadsheet();
    x.time = {t.ms(), t.cpuMs()};
    x.peakMb = PeakMb();
    x.bytes = QFileInfo(quiet.opened).size();
    if (!KeepFolder.isEmpty()) {
        QFile::remove(QDir(KeepFolder).filePath(keepAs));
        QFile::copy(quiet.opened, QDir(KeepFolder).filePath(keepAs));
    }
    QFile::remove(quiet.opened);
    return x;
}

// The floor of the report: a minimal program that reads the shown columns of every record with
// plain SQLite, in stored order, and streams the same cells through libxlsxwriter in constant
// memory mode: the title, information and header rows, the row number as text, texts as strings,
// amounts as numbers and dates as dates with the same formats, the bordered and centred block, the
// same page setup. It skips the memo column (the report leaves it empty) and the photo, fits no
// column widths, removes no control characters and does not check the finished file.
ExportFigures FloorExport(const QString& dbPath, const QString& folder) {
    ExportFigures x;
    QApplication::processEvents();
    x.rssBeforeMb = CurrentMb();
    ResetPeak();
    Timer t;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QList<Catalog::ColumnDef>& columns = Catalog::RecordColumns();
    QByteArray sql = "SELECT ";
    std::vector<int> sheetCol;  // sheet column of each selected field
    std::vector<FieldType> kind;
    for (int f = 0; f < columns.size(); ++f) {
        const Catalog::ColumnDef& c = columns[f];
        if (c.type == FieldType::Image || c.name == Catalog::MemoColumn) continue;
        if (!sheetCol.empty()) sql += ',';
        sql += '"' + c.name.toUtf8() + '"';
        sheetCol.push_back(f + 1);
        kind.push_back(c.type);
    }
    sql += " FROM \"" + Catalog::RecordTable.toUtf8() + "\" ORDER BY rowid";
    const QString path = QDir(folder).filePath(QStringLiteral("floor.xlsx"));
    const QByteArray name = QFile::encodeName(path), tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(name.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    auto format = [&](bool heiti, double size, bool bold, bool block) {
        lxw_format* f = workbook_add_format(wb);
        if (heiti) format_set_font_name(f, "黑体");
        format_set_font_size(f, size);
        if (bold) format_set_bold(f);
        if (block) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_align(f, LXW_ALIGN_CENTER);
        }
        return f;
    };
    lxw_format* plain = format(false, 8, false, false);
    lxw_format* title = format(true, 24, false, false);
    lxw_format* header = format(true, 8, true, true);
    lxw_format* cell = format(false, 8, false, true);
    lxw_format* date = format(false, 8, false, true);
    format_set_num_format(date, "yyyy-mm-dd");
    std::map<int, lxw_format*> numbers;
    worksheet_set_paper(ws, 9);
    worksheet_set_landscape(ws);
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_set_footer(ws, "&C第 &P 页 共 &N 页");
    const QByteArray titleText = Spreadsheet::ReportTitle(Ctx().appTitle()).toUtf8();
    const QByteArray info =
        Spreadsheet::InfoLine(Ctx().unitName(), QDate::currentDate(), Ctx().userName()).toUtf8();
    worksheet_write_string(ws, 1, 2, titleText.constData(), title);
    worksheet_write_string(ws, 2, 1, info.constData(), plain);
    // The header row: every field's name, the memo's cell left empty; the bordered block ends
    // before the last field.
    lxw_format* headerPlain = format(true, 8, true, false);
    worksheet_write_string(ws, 3, 0, "序号", header);
    for (int f = 0; f < columns.size(); ++f) {
        lxw_format* hf = f + 1 <= columns.size() - 2 ? header : headerPlain;
        if (columns[f].name == Catalog::MemoColumn)
            worksheet_write_blank(ws, 3, lxw_col_t(f + 1), hf);
        else
            worksheet_write_string(ws, 3, lxw_col_t(f + 1), columns[f].name.toUtf8().constData(), hf);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    lxw_row_t row = 4;
    char buf[64];
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::snprintf(buf, sizeof buf, "%u", unsigned(row - 3));
        worksheet_write_string(ws, row, 0, buf, cell);
        for (size_t k = 0; k < sheetCol.size(); ++k) {
            const int i = int(k);
            const lxw_col_t c = lxw_col_t(sheetCol[k]);
            const int type = sqlite3_column_type(st, i);
            if (type == SQLITE_NULL) {
                worksheet_write_blank(ws, row, c, cell);
            } else if (kind[k] == FieldType::Date) {
                const char* d = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                lxw_datetime dt{std::atoi(d), std::atoi(d + 5), std::atoi(d + 8), 0, 0, 0};
                worksheet_write_datetime(ws, row, c, &dt, date);
            } else if (kind[k] == FieldType::Single) {
                const double v = sqlite3_column_double(st, i);
                std::snprintf(buf, sizeof buf, "%.7g", v);
                const char* point = std::strchr(buf, '.');
                const int decimals = point ? int(std::strlen(point + 1)) : 0;
                lxw_format*& f = numbers[decimals];
                if (!f) {
                    f = format(false, 8, false, true);
                    format_set_num_format(f, decimals ? ("0." + QByteArray(decimals, '0')).constData() : "0");
                }
                worksheet_write_number(ws, row, c, v, f);
            } else {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                if (*text)
                    worksheet_write_string(ws, row, c, text, cell);
                else
                    worksheet_write_blank(ws, row, c, cell);
            }
        }
        ++row;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (int c = 0; c <= int(sheetCol.size()) + 2; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 10, plain);
    worksheet_repeat_rows(ws, 0, 3);
    const lxw_error err = workbook_close(wb);
    x.time = {t.ms(), t.cpuMs()};
    x.peakMb = PeakMb();
    x.bytes = err == LXW_NO_ERROR ? QFileInfo(path).size() : -1;
    if (!KeepFolder.isEmpty()) {
        QFile::remove(QDir(KeepFolder).filePath(QStringLiteral("floor.xlsx")));
        QFile::copy(path, QDir(KeepFolder).filePath(QStringLiteral("floor.xlsx")));
    }
    QFile::remove(path);
    return x;
}

// The workbook writer alone, on texts held in memory (what the report costs beyond reading).
ExportFigures WriterOnly(int rows, const QString& folder) {
    const QStringList header = {"序号",     "成果名称", "项目分类", "成果分类", "奖励等级",
                                "奖励部门", "获奖时间", "起始时间", "终止时间", "奖金总额",
                                "鉴定时间", "鉴定单位", "项目人员", "成果简介", "成果照片"};
    const QString sample[] = {"",
                              "高含水油田注水井综合治理技术研究",
                              "省部级",
                              "科技进步",
                              "一等奖",
                              "管理局",
                              "2003-12-01",
                              "2001-03-01",
                              "2002-06-30",
                              "15000",
                              "2002-09-10",
                              "省科学技术委员会",
                              "王建国、李志强、张海燕",
                              "",
                              ""};
    Spreadsheet::Sheet sheet;
    sheet.rows = rows;
    sheet.cols = header.size();
    sheet.fieldCount = 14;
    sheet.text = [&](int r, int c) { return r == 0 ? header[c] : sample[c]; };
    sheet.title = Spreadsheet::ReportTitle(Ctx().appTitle());
    sheet.infoLine = Spreadsheet::InfoLine(Ctx().unitName(), QDate::currentDate(), Ctx().userName());
    ExportFigures x;
    x.rssBeforeMb = CurrentMb();
    ResetPeak();
    Timer t;
    QString error;
    const QString path = Spreadsheet::WriteWorkbook(sheet, folder, QDateTime::currentDateTime(), &error);
    x.time = {t.ms(), t.cpuMs()};
    x.peakMb = PeakMb();
    x.bytes = QFileInfo(path).size();
    QFile::remove(path);
    return x;
}

void PrintExport(const char* what, const ExportFigures& x) {
    std::printf(
        "%-34s %8.1f ms (CPU %8.1f ms), peak %6.1f MB (RSS before %.1f MB), file %.1f MB"
        "  [< 10 s, < 200 MB]\n",
        what, x.time.ms, x.time.cpuMs, x.peakMb, x.rssBeforeMb, x.bytes / 1048576.0);
}

// Steps through the rows of sql, reading every text column (a picture's bytes stay on disk);
// returns how many rows there were.
int ReadEveryRow(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int n = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT) (void)sqlite3_column_text(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// Reads every shown column of every record once with plain SQLite.
void PlainTableRead(const QString& dbPath, int* rows) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = "SELECT * FROM \"" + Catalog::RecordTable.toUtf8() + "\" ORDER BY rowid";
    *rows = ReadEveryRow(db, sql.constData());
    sqlite3_close(db);
}

// The report from the summary table, then its floor in the same state of the file cache, and how
// far apart they are. A plain read of the table first, so that neither pays for a cold cache.
void ExportBesideFloor(const QString& dbPath, const QString& folder, QuietPlatform& quiet) {
    int warm = 0;
    PlainTableRead(dbPath, &warm);
    const ExportFigures report =
        Export(SummaryTableWindow::Instance(Ctx()), quiet, QStringLiteral("summary.xlsx"));
    PrintExport("export from SummaryTableWindow:", report);
    const ExportFigures floor = FloorExport(dbPath, folder);
    PrintExport("floor: SQLite + libxlsxwriter:", floor);
    std::printf("export / floor: wall %.2f, CPU %.2f, peak growth %.1f / %.1f MB  [<= 1.2]\n",
                report.time.ms / floor.time.ms, report.time.cpuMs / floor.time.cpuMs,
                report.peakMb - report.rssBeforeMb, floor.peakMb - floor.rssBeforeMb);
}

}  // namespace

// The floor of the sortable table over a query: plain SQLite collecting the matching rows and
// reading every column but the photo, as the table shows them.
double PlainQueryRowsMs(const QString& dbPath, int* found) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    Timer t;
    const char* sql =
        "SELECT * FROM \"科研成果\" WHERE \"成果名称\" LIKE '%注水%' AND \"鉴定时间\" >= '2000-01-01' AND "
        "\"鉴定时间\" < '2001-01-01' ORDER BY rowid";
    *found = ReadEveryRow(db, sql);
    const double ms = t.ms();
    sqlite3_close(db);
    return ms;
}

// The sortable table over a query's result: open and shown, then a sort by name and by amount.
void SortOverQuery(const QString& where, const QString& path) {
    Ctx().setQueryWhere(where);
    Timer t;
    SortableTableWindow* s = SortableTableWindow::Instance(Ctx());
    s->show();
    QApplication::processEvents();
    const double openMs = t.ms(), openCpu = t.cpuMs();
    GridControl* g = s->grid;
    const int rows = g->Rows() - 1;
    g->SetCol(ColumnOf(g, QStringLiteral("成果名称")));
    t.restart();
    s->sortBySelectedColumn(1, 0, 0, 0);
    QApplication::processEvents();
    const double sortMs = t.ms(), sortCpu = t.cpuMs();
    SortableTableWindow::Unload();
    Ctx().setQueryWhere(QString());
    int plain = 0;
    const double floor = PlainQueryRowsMs(path, &plain);
    std::printf(
        "FrmSort over a query (%d rows): open %8.1f ms (CPU %8.1f ms), sort %8.1f ms (CPU %8.1f ms) | "
        "floor: plain SQL rows %8.1f ms (%d)  [< 50 ms]\n",
        rows, openMs, openCpu, sortMs, sortCpu, floor, plain);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int records = 100000;
    double share = 1.0;
    QString dir, only;
    QString where =
        QStringLiteral(" 成果名称 Like '*注水*' And 鉴定时间 >= #2000-01-01# And 鉴定时间 < #2001-01-01# ");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--records")
            records = args[++i].toInt();
        else if (args[i] == u"--dir")
            dir = args[++i];
        else if (args[i] == u"--share")
            share = args[++i].toDouble();
        else if (args[i] == u"--only")
            only = args[++i];
        else if (args[i] == u"--where")
            where = args[++i];
        else if (args[i] == u"--keep")
            KeepFolder = args[++i];
    }
    QTemporaryDir tmp, reports;
    qputenv("TMPDIR", QFile::encodeName(reports.path()));  // the reports go here
    if (dir.isEmpty()) dir = tmp.path();
    const QString path = Schema::DatabasePath(dir);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer g;
        g.start();
        GenerateRecords(dir, records, share);
        std::printf("generated %d records (photo share %.2f) in %.1f s, file %.1f MB\n", records, share,
                    g.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    QuietPlatform quiet;
    setPlatform(&quiet);
    Ctx().setDataDir(QDir::cleanPath(dir));
    Ctx().setUserInfo(AppContext::DefaultUnitName, AppContext::DefaultUserName);
    std::printf("file: %s (%.1f MB)\n", qPrintable(QDir::toNativeSeparators(path)),
                QFileInfo(path).size() / 1048576.0);
    if (only == u"sortquery") {
        SortOverQuery(where, path);
        setPlatform(nullptr);
        return 0;
    }
    if (only == u"export") {
        int rows = 0;
        OpenTable(&rows);
        ExportBesideFloor(path, reports.path(), quiet);
        SummaryTableWindow::Unload();
        setPlatform(nullptr);
        return 0;
    }

    // 信息显示: the first opening reads a cold file; the later ones show the steady figure.
    for (int round = 1; round <= 3; ++round) {
        int rows = 0;
        const Figure x = OpenTable(&rows);
        std::printf("FrmTable open to first paint #%d:   %8.1f ms (CPU %8.1f ms), %d rows  [< 300 ms]\n",
                    round, x.ms, x.cpuMs, rows);
        if (round < 3) SummaryTableWindow::Unload();
    }
    // The report from the summary table: every row read through the grid's pages.
    ExportBesideFloor(path, reports.path(), quiet);
    SummaryTableWindow::Unload();

    // 信息排序: open, then sorts of the whole grid by 成果名称 (text, pinyin collation) and by
    // 奖金总额 (numbers). Each release of the mouse button sorts and renumbers.
    Timer t;
    SortableTableWindow* s = SortableTableWindow::Instance(Ctx());
    s->show();
    QApplication::processEvents();
    std::printf("FrmSort open and shown:             %8.1f ms (CPU %8.1f ms)\n", t.ms(), t.cpuMs());
    GridControl* g = s->grid;
    for (const QString& field :
         {QStringLiteral("成果名称"), QStringLiteral("奖金总额"), QStringLiteral("成果名称")}) {
        g->SetCol(ColumnOf(g, field));
        t.restart();
        s->sortBySelectedColumn(1, 0, 0, 0);
        QApplication::processEvents();
        std::printf("sort by %s, %s:       %8.1f ms (CPU %8.1f ms)  [< 1 s]\n", qPrintable(field),
                    s->sortOrder == 1 ? "ascending " : "descending", t.ms(), t.cpuMs());
    }
    PrintExport("export from SortableTableWindow (sorted):", Export(s, quiet, QStringLiteral("sorted.xlsx")));
    SortableTableWindow::Unload();
    SortOverQuery(where, path);
    PrintExport("workbook writer alone:", WriterOnly(records, reports.path()));
    if (!quiet.messages.isEmpty()) std::printf("messages: %s\n", qPrintable(quiet.messages.join(" | ")));
    setPlatform(nullptr);
    return 0;
}

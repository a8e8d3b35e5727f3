// The listing windows on a large table: opening 信息显示 until its first screen is painted, one
// sort of the whole sortable table, and the spreadsheet report (time and peak memory).
//
//   bench_listing [--records N] [--dir DATADIR] [--share S] [--only sortquery] [--where CLAUSE]
// --only sortquery measures just the sortable table over a query's result (open, two sorts) beside
// the plain SQLite floor of reading the same rows; --where gives the query's clause.
// Without --dir a temporary folder is filled (and removed afterwards). With --dir, a folder that
// already holds VURN.MDB is used as it is. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "appcontext.h"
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

#include <cstdio>
#include <ctime>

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

template <class Form>
ExportFigures Export(Form* f, QuietPlatform& quiet) {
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
    QFile::remove(quiet.opened);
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
    const double ms = t.ms();
    sqlite3_close(db);
    *found = n;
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
    std::printf("FrmSort over a query (%d rows): open %8.1f ms (CPU %8.1f ms), sort %8.1f ms (CPU %8.1f ms) | "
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
    QString where = QStringLiteral(" 成果名称 Like '*注水*' And 鉴定时间 >= #2000-01-01# And 鉴定时间 < #2001-01-01# ");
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

    // 信息显示: the first opening reads a cold file; the later ones show the steady figure.
    for (int round = 1; round <= 3; ++round) {
        int rows = 0;
        const Figure x = OpenTable(&rows);
        std::printf("FrmTable open to first paint #%d:   %8.1f ms (CPU %8.1f ms), %d rows  [< 300 ms]\n",
                    round, x.ms, x.cpuMs, rows);
        if (round < 3) SummaryTableWindow::Unload();
    }
    // The report from the summary table: every row read through the grid's pages.
    PrintExport("export from SummaryTableWindow:", Export(SummaryTableWindow::Instance(Ctx()), quiet));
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
    PrintExport("export from SortableTableWindow (sorted):", Export(s, quiet));
    SortableTableWindow::Unload();
    SortOverQuery(where, path);
    PrintExport("workbook writer alone:", WriterOnly(records, reports.path()));
    if (!quiet.messages.isEmpty()) std::printf("messages: %s\n", qPrintable(quiet.messages.join(" | ")));
    setPlatform(nullptr);
    return 0;
}

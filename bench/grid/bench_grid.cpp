// A bound grid over a large 科研成果 table: the time from binding and opening the data source until
// the grid has painted its first screen, the same with the row numbers a record list writes into
// column 0, the time of sorting all rows, and the process's peak memory.
//
//   bench_grid [--records N] [--dir DATADIR] [--share S]
// Without --dir a temporary folder is filled by a child process (so the generator's memory does not
// count) and removed afterwards. With --dir, a folder that already holds VURN.MDB is used as it is.
#include "datacontrol.h"
#include "measure.h"
#include "generate.h"
#include "gridcontrol.h"
#include "schema.h"
#include "vb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// The design settings of the record lists.
void StyleAsRecordList(GridControl& g) {
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.setFont(Vb::Font(QStringLiteral("宋体"), 9.75));
    g.SetBackColor(0x80000018);
    g.SetForeColor(0x00008000);
    g.SetBackColorFixed(0x00FFC0C0);
    g.SetForeColorFixed(0x000000FF);
    g.SetBackColorSel(0x00FF0000);
    g.SetForeColorSel(0x00FF00FF);
    g.SetBackColorBkg(0x80000018);
    g.SetGridColor(0x00C0C0C0);
    g.SetSelectionMode(GridControl::SelByRow);
    g.SetFillStyle(GridControl::FillRepeat);
    g.SetAllowUserResizing(true);
    g.resize(1000, 700);
}

// Binds a new grid to a new source, opens it and waits for the first paint; with numbering, first
// writes the record list's layout (序号, 1..n in column 0, widths, alignment). Returns ms.
double FirstScreen(const QString& path, bool numbering, int* rows, double* gridPart = nullptr) {
    QElapsedTimer t;
    t.start();
    DataControl dc;
    GridControl g;
    StyleAsRecordList(g);
    PaintWatch watch;
    g.viewport()->installEventFilter(&watch);
    dc.SetDatabaseName(path);
    dc.SetRecordSource(QStringLiteral("科研成果"));
    g.SetDataSource(&dc);
    dc.Refresh();
    const qint64 opened = t.nsecsElapsed();
    if (numbering) {
        const int n = g.Rows() - 1;
        g.SetTextMatrix(0, 0, QStringLiteral("序号"));
        const int w = g.Width();
        for (int i = 1; i <= n; ++i) g.SetTextMatrix(i, 0, QString::number(i));
        g.SetColWidth(0, Vb::RoundHalfEven(0.06 * w));
        g.SetColWidth(1, Vb::RoundHalfEven(0.3 * w));
        for (int c = 2; c <= 11; ++c) g.SetColWidth(c, Vb::RoundHalfEven(0.1 * w));
        g.SetColWidth(12, Vb::RoundHalfEven(0.5 * w));
        for (int c = 0; c < g.Cols(); ++c) g.SetColAlignment(c, 3);
    }
    g.show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    if (gridPart) *gridPart = (t.nsecsElapsed() - opened) / 1e6;
    *rows = g.Rows();
    return ms;
}

double SortAll(const QString& path, int col, int order) {
    DataControl dc;
    GridControl g;
    StyleAsRecordList(g);
    g.SetSelectionMode(GridControl::SelByColumn);
    dc.SetDatabaseName(path);
    dc.SetRecordSource(QStringLiteral("科研成果"));
    g.SetDataSource(&dc);
    dc.Refresh();
    g.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    g.SetCol(col);
    g.SetSort(order);
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// The store's share: opening the source (every record's row id) and reading one field of every
// record, which a sort needs.
void StoreShare(const QString& path, double* open, double* field) {
    QElapsedTimer t;
    t.start();
    DataControl dc;
    dc.SetDatabaseName(path);
    dc.SetRecordSource(QStringLiteral("科研成果"));
    dc.Refresh();
    *open = t.nsecsElapsed() / 1e6;
    t.restart();
    const auto texts = dc.recordset()->ReadFieldTexts(0);
    *field = t.nsecsElapsed() / 1e6 + (texts.empty() ? 1e-9 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    int records = 100000;
    double share = 1.0;
    QString dir;
    for (int i = 1; i + 1 < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--records")
            records = atoi(argv[++i]);
        else if (a == u"--dir")
            dir = QString::fromLocal8Bit(argv[++i]);
        else if (a == u"--share")
            share = atof(argv[++i]);
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    const QString path = Schema::DatabasePath(dir);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer gen;
        gen.start();
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            GenerateRecords(dir, records, share);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::printf("generated %d records (photo share %.2f) in %.1f s, file %.1f MB\n", records, share,
                    gen.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Vb::RegisterFontSubstitutions();

    int rows = 0;
    // A first, unmeasured opening warms the file cache and the fonts, as a program that has started.
    FirstScreen(path, false, &rows);
    const long warm = PeakKb();
    double plain = 1e18, numbered = 1e18, gridOnly = 1e18;
    for (int round = 0; round < 3; ++round) {
        double part = 0;
        plain = std::min(plain, FirstScreen(path, false, &rows, &part));
        gridOnly = std::min(gridOnly, part);
        numbered = std::min(numbered, FirstScreen(path, true, &rows));
    }
    const long afterScreens = PeakKb();
    double open = 1e18, field = 1e18;
    for (int round = 0; round < 3; ++round) {
        double o, f;
        StoreShare(path, &o, &f);
        open = std::min(open, o);
        field = std::min(field, f);
    }
    const double sortText = SortAll(path, 1, GridControl::SortAscending);
    const double sortNumber = SortAll(path, 9, GridControl::SortDescending);

    std::printf("file: %s (%.1f MB), grid rows %d, window 1000x700\n", qPrintable(path),
                QFileInfo(path).size() / 1048576.0, rows);
    std::printf("bind + Refresh -> first screen painted:       %8.1f ms  (target < 100)\n", plain);
    std::printf("  the same with 序号 1..n written in column 0: %8.1f ms\n", numbered);
    std::printf("  the store opening the source alone:         %8.1f ms\n", open);
    std::printf("  the grid alone, from the open source:       %8.1f ms\n", gridOnly);
    std::printf("sort all rows by 成果名称 (text, pinyin):      %8.1f ms\n", sortText);
    std::printf("  the store reading 成果名称 of every record:  %8.1f ms\n", field);
    std::printf("sort all rows by 奖金总额 (numbers):           %8.1f ms\n", sortNumber);
    std::printf(
        "peak memory (ru_maxrss) after the first screens: %6.1f MB  (target < 150; after the warm-up %.1f "
        "MB)\n",
        afterScreens / 1024.0, warm / 1024.0);
    std::printf("peak memory (ru_maxrss) after the sorts:         %6.1f MB\n", PeakKb() / 1024.0);
    return 0;
}

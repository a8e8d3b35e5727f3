// The query window on a large table: the time from 查  询 in the condition editor to the first
// painted screen of the result, next to the same filter run as plain SQL with SQLite's built-in
// LIKE on its own connection, in the same run. The first row is cold: the page cache is dropped
// before each of the two (only as root; otherwise the row is skipped with a note). Processor time
// stands beside wall time, which other busy processes disturb.
//
//   bench_query [--records N] [--photo-bytes B] [--dir DATADIR] [--rounds R] [--check]
// Without --dir a temporary folder is filled with N records, each with a photo of about B bytes
// (and removed afterwards). With --dir, a folder that already holds VURN.MDB is used as it is.
// --check runs the program's start-up check of the file first (cold when root) and shows its time;
// it completes the file as the program's start would. --check-warm does the same without dropping
// the page cache.
#include "appcontext.h"
#include "conditioneditor.h"
#include "generate.h"
#include "measure.h"
#include "querywindow.h"
#include "gridcontrol.h"
#include "platform.h"
#include "schema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class QuietPlatform : public Platform {
  public:
    QStringList messages;
    MsgAnswer MsgBox(const QString& text, MsgButtons, MsgIcon, const QString&, QWidget*) override {
        messages << text;
        return MsgAnswer::Ok;
    }
    QString OpenFileDialog(const QString&, const QString&, int, QWidget*) override { return {}; }
    bool OpenDocument(const QString&) override { return true; }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
    QString FindProgram(const QString&) override { return {}; }
    int ScreenWidth() override { return 1024; }
    QDateTime Now() override { return QDateTime::currentDateTime(); }
};

// Writes the page cache back and drops it, so that the next reads come from the disk. Needs root.
bool DropPageCache() {
    if (::geteuid() != 0) return false;
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

// The conditions: 成果名称 包含 注水, and 鉴定时间 from 2000-01-01 up to 2000-12-31.
const QString kContains = QStringLiteral("注水");
const QString kFrom = QStringLiteral("2000-01-01"), kTo = QStringLiteral("2001-01-01");

void AddCondition(ConditionEditor* m, const QString& item, const QString& op, const QString& value) {
    m->itemList_->setCurrentText(item);
    m->itemChosen();
    m->operatorList_->setCurrentText(op);
    m->valueBox_->setText(value);
    m->addCondition();
}

// 综合查询 with the conditions already in the editor; the clock runs from the click on 查  询
// until the grid has painted the result.
double QueryToPaintMs(AppContext& ctx, QueryWindow* f, int* found) {
    ConditionEditor* m = ConditionEditor::Instance(ctx);
    QElapsedTimer t;
    QTimer::singleShot(0, m, [&] {
        t.start();
        m->queryButton_->click();
    });
    PaintWatch watch;
    f->grid_->viewport()->installEventFilter(&watch);
    f->editConditions();
    f->grid_->viewport()->update();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    f->grid_->viewport()->removeEventFilter(&watch);
    *found = f->grid_->Rows() - 1;
    return ms;
}

// The same filter in plain SQL with SQLite's LIKE: the ordered row ids and the first screen's rows.
double PlainSqlMs(const QString& dbPath, int* found) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    const char* sql =
        "SELECT rowid FROM \"科研成果\" WHERE \"成果名称\" LIKE ?1 AND \"鉴定时间\" >= ?2 AND \"鉴定时间\" < "
        "?3 "
        "ORDER BY rowid";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const QByteArray like = ('%' + kContains + '%').toUtf8(), from = kFrom.toUtf8(), to = kTo.toUtf8();
    sqlite3_bind_text(st, 1, like.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, from.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, to.constData(), -1, SQLITE_TRANSIENT);
    std::vector<sqlite3_int64> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    // The first screen: the texts of the first rows, pictures left out.
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT \"成果名称\",\"项目分类\",\"成果分类\",\"奖励等级\",\"奖励部门\",\"获奖时间\","
        "\"起始时间\",\"终止时间\",\"奖金总额\",\"鉴定时间\",\"鉴定单位\",\"项目人员\",\"成果简介\" "
        "FROM \"科研成果\" WHERE rowid = ?1",
        -1, &row, nullptr);
    for (size_t i = 0; i < std::min<size_t>(ids.size(), 20); ++i) {
        sqlite3_bind_int64(row, 1, ids[i]);
        if (sqlite3_step(row) == SQLITE_ROW)
            for (int c = 0; c < 13; ++c) (void)sqlite3_column_text(row, c);
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    *found = int(ids.size());
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int records = 100000, photoBytes = 8 * 1024, rounds = 3;
    bool check = false, warmCheck = false;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--check")
            check = true;
        else if (args[i] == u"--check-warm")
            check = warmCheck = true;
        else if (i + 1 >= args.size())
            break;
        else if (args[i] == u"--records")
            records = args[++i].toInt();
        else if (args[i] == u"--photo-bytes")
            photoBytes = args[++i].toInt();
        else if (args[i] == u"--dir")
            dir = args[++i];
        else if (args[i] == u"--rounds")
            rounds = args[++i].toInt();
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    const QString path = Schema::DatabasePath(dir);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer g;
        g.start();
        GenerateRecords(dir, records, 1.0, photoBytes);
        std::printf("generated %d records, each with a photo of about %d bytes, in %.1f s\n", records,
                    photoBytes, g.elapsed() / 1000.0);
    }
    std::printf("file: %s (%.1f MB)\n", qPrintable(path), QFileInfo(path).size() / 1048576.0);

    if (check) {
        const bool cold = !warmCheck && DropPageCache();
        const double cpu = CpuMs();
        QElapsedTimer c;
        c.start();
        const bool opened = Schema::CheckDatabase(dir) != nullptr;
        std::printf("start-up check (%s): %8.1f ms, cpu %8.1f ms%s\n", cold ? "cold" : "warm",
                    c.nsecsElapsed() / 1e6, CpuMs() - cpu, opened ? "" : "  (FAILED to open)");
    }

    QuietPlatform quiet;
    setPlatform(&quiet);
    AppContext ctx;
    ctx.setDataDir(QDir::cleanPath(dir));
    ctx.setUserInfo(AppContext::DefaultUnitName, AppContext::DefaultUserName);

    QElapsedTimer t;
    t.start();
    QueryWindow::Open(ctx);
    QueryWindow* f = QueryWindow::Instance(ctx);
    QApplication::processEvents();
    std::printf("FrmQuery open (all records):       %8.1f ms  (%d rows)\n", t.nsecsElapsed() / 1e6,
                f->grid_->Rows() - 1);

    ConditionEditor* m = ConditionEditor::Instance(ctx);
    AddCondition(m, QStringLiteral("成果名称"), QStringLiteral("Like 包含"), kContains);
    AddCondition(m, QStringLiteral("鉴定时间"), QStringLiteral(">=   大于等于"), kFrom);
    AddCondition(m, QStringLiteral("鉴定时间"), QStringLiteral("<    小于"), kTo);

    // One run of the query to its first paint and one of its floor, each with its processor time;
    // betweenRuns goes between the two (a cold run drops the page cache there).
    struct Run {
        double query, queryCpu, sql, sqlCpu;
        int shown, plain;
    };
    auto measure = [&](const std::function<void()>& betweenRuns) {
        Run r{};
        double cpu = CpuMs();
        r.query = QueryToPaintMs(ctx, f, &r.shown);
        r.queryCpu = CpuMs() - cpu;
        betweenRuns();
        cpu = CpuMs();
        r.sql = PlainSqlMs(path, &r.plain);
        r.sqlCpu = CpuMs() - cpu;
        return r;
    };

    // Cold: the query with nothing of the file in memory, then its floor, cold too.
    if (DropPageCache()) {
        const Run r = measure([f] {
            f->clearConditions();
            QApplication::processEvents();
            DropPageCache();
        });
        std::printf(
            "cold:    查询 to first paint %8.1f ms, cpu %6.1f (%d records) | plain SQL LIKE %8.1f ms, cpu "
            "%6.1f "
            "(%d)  (goal: < 1000 ms)\n",
            r.query, r.queryCpu, r.shown, r.sql, r.sqlCpu, r.plain);
    } else {
        std::printf("cold:    skipped (dropping the page cache needs root)\n");
    }

    for (int round = 1; round <= rounds; ++round) {
        const Run r = measure([] {});
        std::printf(
            "round %d: 查询 to first paint %8.1f ms, cpu %6.1f (%d records) | plain SQL LIKE %8.1f ms, cpu "
            "%6.1f "
            "(%d) | ratio %.2f  (targets: < 3x, < 500 ms)\n",
            round, r.query, r.queryCpu, r.shown, r.sql, r.sqlCpu, r.plain, r.sql > 0 ? r.query / r.sql : 0.0);
        if (round == 1) std::printf("clause: %s\n", qPrintable(ctx.queryWhere()));
        f->clearConditions();  // back to all records for the next round
        QApplication::processEvents();
    }
    if (!quiet.messages.isEmpty()) std::printf("messages: %s\n", qPrintable(quiet.messages.join(" | ")));
    QueryWindow::Unload();
    ConditionEditor::Unload();
    setPlatform(nullptr);
    return 0;
}

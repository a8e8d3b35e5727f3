// 信息统计 on a large table: each grouping (one item, two items, a year range, a query clause)
// computed warm, next to a bare `SELECT … GROUP BY` over the same column in the same run, and the
// bytes each one reads (a grouping must never read the photos).
//
//   bench_stats [--records N] [--share S] [--dir DATADIR] [--rounds R]
// Without --dir a temporary folder is filled with N records (a share S of them with a photo of
// about 50 KB) and removed afterwards. With --dir, a folder that already holds VURN.MDB is used as
// it is (and filled first when it does not).
#include "engine.h"
#include "generate.h"
#include "schema.h"
#include "statistics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Bytes this process has read through read() and pread() so far (the page cache included).
qint64 BytesRead() {
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

struct Figure {
    double ms = 0, cpuMs = 0, mb = 0;
};

// The median of `rounds` runs (wall time, processor time, megabytes read).
Figure Measure(int rounds, const std::function<void()>& run) {
    std::vector<double> wall, cpu, mb;
    for (int i = 0; i < rounds; ++i) {
        const qint64 before = BytesRead();
        QElapsedTimer t;
        t.start();
        const double c0 = CpuMs();
        run();
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(CpuMs() - c0);
        mb.push_back((BytesRead() - before) / 1048576.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(wall), median(cpu), median(mb)};
}

// A plain statement stepped to its end; the number of rows it gave.
int RunBare(sqlite3* h, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::printf("bare statement refused: %s\n", sqlite3_errmsg(h));
        return -1;
    }
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rows;
}

// The photo column is never named to SQLite by a grouping (checked while each is prepared).
bool g_photoRead = false;
int WatchReads(void*, int action, const char*, const char* column, const char*, const char*) {
    if (action == SQLITE_READ && column && QString::fromUtf8(column) == QStringLiteral("成果照片"))
        g_photoRead = true;
    return SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int records = 100000, rounds = 7;
    double share = 1.0;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--records")
            records = args[++i].toInt();
        else if (args[i] == u"--dir")
            dir = args[++i];
        else if (args[i] == u"--share")
            share = args[++i].toDouble();
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[++i].toInt());
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    const QString path = Schema::DatabasePath(dir);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer g;
        g.start();
        GenerateRecords(dir, records, share);
        std::printf("generated %d records (photo share %.2f) in %.1f s\n", records, share,
                    g.elapsed() / 1000.0);
    }
    std::shared_ptr<Database> db = Database::OpenDatabase(path);
    sqlite3* h = db->handle();
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT count(*), count(\"成果照片\") FROM \"科研成果\"", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            std::printf("file: %s (%.1f MB), %lld records, %lld with a photo\n", qPrintable(path),
                        QFileInfo(path).size() / 1048576.0, sqlite3_column_int64(st, 0),
                        sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    }

    using Statistics::Item;
    struct Case {
        const char* what;
        Statistics::Request request;
        const char* bare;  // the plain GROUP BY it is set beside
    };
    auto req = [](QList<Item> by) {
        Statistics::Request r;
        r.by = by;
        return r;
    };
    std::vector<Case> cases;
    for (Item i : Statistics::Items()) {
        const QString col = Statistics::ItemColumn(i);
        static std::vector<QByteArray> keep;
        keep.push_back(
            (Statistics::IsYearItem(i)
                 ? QStringLiteral(
                       "SELECT substr(\"%1\",1,4), count(*), sum(\"奖金总额\") FROM \"科研成果\" GROUP BY 1")
                 : QStringLiteral("SELECT \"%1\", count(*), sum(\"奖金总额\") FROM \"科研成果\" GROUP BY 1"))
                .arg(col)
                .toUtf8());
        cases.push_back({nullptr, req({i}), keep.back().constData()});
    }
    cases.push_back({"获奖年份 × 奖励等级", req({Item::AwardYear, Item::AwardLevel}),
                     "SELECT substr(\"获奖时间\",1,4), \"奖励等级\", count(*), sum(\"奖金总额\") FROM "
                     "\"科研成果\" GROUP BY 1, 2"});
    cases.push_back(
        {"奖励部门 × 鉴定单位", req({Item::AwardDepartment, Item::AppraisalUnit}),
         "SELECT \"奖励部门\", \"鉴定单位\", count(*), sum(\"奖金总额\") FROM \"科研成果\" GROUP BY 1, 2"});
    {
        Statistics::Request r = req({Item::AwardLevel});
        r.fromYear = 1995;
        r.toYear = 2000;
        cases.push_back({"奖励等级, 获奖 1995-2000", r,
                         "SELECT \"奖励等级\", count(*), sum(\"奖金总额\") FROM \"科研成果\" WHERE "
                         "substr(\"获奖时间\",1,4) "
                         "BETWEEN '1995' AND '2000' GROUP BY 1"});
    }
    {
        Statistics::Request r = req({Item::AwardYear, Item::ProjectCategory});
        r.where = QStringLiteral(" 成果分类 = '科技进步' AND 成果名称 Like '*注水*'");
        cases.push_back(
            {"获奖年份 × 项目分类, query clause", r,
             "SELECT substr(\"获奖时间\",1,4), \"项目分类\", count(*), sum(\"奖金总额\") FROM \"科研成果\" "
             "WHERE \"成果分类\" = '科技进步' AND \"成果名称\" LIKE '%注水%' GROUP BY 1, 2"});
    }

    // The first grouping on a file without the statistics' index makes it (once).
    if (!Statistics::HasIndex(*db)) {
        QElapsedTimer t;
        t.start();
        Statistics::EnsureIndex(*db);
        std::printf("statistics index made in %.1f ms (once per file): %s\n", t.nsecsElapsed() / 1e6,
                    Statistics::HasIndex(*db) ? "done" : "FAILED");
    }
    {
        // How the grouping statement is run.
        const Statistics::Statement s = Statistics::BuildStatement(*db, cases[7].request);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + s.sql).toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            std::printf("plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
    // The first grouping after opening the file.
    {
        QElapsedTimer t;
        t.start();
        const qint64 before = BytesRead();
        const Statistics::Table first = Statistics::Compute(*db, cases[0].request);
        std::printf("first grouping (%s), file just opened: %.1f ms, %.1f MB read, %lld records\n",
                    qPrintable(Statistics::ItemName(cases[0].request.by[0])), t.nsecsElapsed() / 1e6,
                    (BytesRead() - before) / 1048576.0, qlonglong(first.total.count));
    }
    std::printf("%-30s %30s %30s %30s\n", "grouping (median of warm runs)", "Statistics::Compute",
                "bare SELECT … GROUP BY", "bare, table scan (NOT INDEXED)");
    double worst = 0;
    for (const Case& c : cases) {
        const QString what = c.what ? QString::fromUtf8(c.what) : Statistics::ItemName(c.request.by[0]);
        Statistics::Table t;
        sqlite3_set_authorizer(h, WatchReads, nullptr);
        Statistics::Compute(*db, c.request);  // warms the cache, and checks the columns named
        sqlite3_set_authorizer(h, nullptr, nullptr);
        const Figure f = Measure(rounds, [&] { t = Statistics::Compute(*db, c.request); });
        int groups = 0;
        const Figure b = Measure(rounds, [&] { groups = RunBare(h, c.bare); });
        // The same bare statement made to read the table itself: what a grouping costs without the index.
        QByteArray scan(c.bare);
        scan.replace("FROM \"科研成果\"", "FROM \"科研成果\" NOT INDEXED");
        const Figure n = Measure(std::min(rounds, 3), [&] { RunBare(h, scan); });
        worst = std::max(worst, f.ms);
        std::printf(
            "%-30s %7.1f ms (CPU %6.1f) %6.1f MB  %7.1f ms (CPU %6.1f) %6.1f MB  %7.1f ms (CPU %6.1f) %6.1f "
            "MB"
            "  %lld records, %d/%d groups  [< 300 ms]\n",
            qPrintable(what), f.ms, f.cpuMs, f.mb, b.ms, b.cpuMs, b.mb, n.ms, n.cpuMs, n.mb,
            qlonglong(t.total.count), int(t.groups().size()), groups);
    }
    std::printf("slowest grouping: %.1f ms  [< 300 ms]; photo column named to SQLite: %s\n", worst,
                g_photoRead ? "YES" : "never");
    return g_photoRead ? 1 : 0;
}

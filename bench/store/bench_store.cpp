// Opening a recordset over 科研成果 and walking it to its end, reading every field but the photo,
// next to bare selects over the same file, and the process's peak memory.
//
//   bench_store [--records N] [--dir DATADIR] [--share S] [--upgrade]
// Without --dir a temporary folder is filled (and removed afterwards). With --dir, a folder that
// already holds VURN.MDB is used as it is, so a second run measures without the generator's memory.
// --upgrade first runs the start-up check on the file (an older file gains the row id index).
#include "engine.h"
#include "measure.h"
#include "generate.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// A bare select over the file: "SELECT rowid FROM 科研成果" (which SQLite may answer from the row id
// index), the same reading the table's own pages, or every column but the photo from the table.
double BareWalk(const QString& path, const char* sql, qint64* rows) {
    QElapsedTimer t;
    t.start();
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    qint64 n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    *rows = n + (sum == -1 ? 1 : 0);
    return t.nsecsElapsed() / 1e6;
}

QString QueryPlan(const QString& path, const char* sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, (QByteArray("EXPLAIN QUERY PLAN ") + sql).constData(), -1, &st, nullptr);
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out.join(u"; ");
}

// Opening a recordset over the whole table until its first record's values are read: what a window
// or a bound grid waits for before it can show anything.
double RecordsetOpen(const QString& path, qint64* rows) {
    QElapsedTimer t;
    t.start();
    auto db = Database::OpenDatabase(path);
    auto rs = db->OpenRecordset(QStringLiteral("科研成果"));
    *rows = rs->RecordCount();
    if (!rs->Eof()) (void)rs->Fields(0).Value();
    return t.nsecsElapsed() / 1e6;
}

double RecordsetWalk(const QString& path, qint64* rows, qint64* chars) {
    QElapsedTimer t;
    t.start();
    auto db = Database::OpenDatabase(path);
    auto rs = db->OpenRecordset(QStringLiteral("科研成果"));
    const QList<FieldDef> defs = rs->FieldDefs();
    qint64 n = 0, c = 0;
    while (!rs->Eof()) {
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].type == FieldType::Image) continue;
            const QVariant v = rs->Fields(i).Value();
            c += v.isValid() ? 1 : 0;
        }
        ++n;
        rs->MoveNext();
    }
    *rows = n;
    *chars = c;
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int records = 100000;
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
    }
    const bool upgrade = args.contains(QStringLiteral("--upgrade"));
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    const QString path = Schema::DatabasePath(dir);
    if (!QFileInfo::exists(path)) {
        QElapsedTimer g;
        g.start();
        GenerateRecords(dir, records, share);
        std::printf("generated %d records (photo share %.2f) in %.1f s, file %.1f MB, peak so far %.1f MB\n",
                    records, share, g.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0,
                    PeakKb() / 1024.0);
    }
    if (upgrade) {
        // An older file gains what the program adds on start-up (the row id index), timed once.
        const double c = CpuMs();
        QElapsedTimer u;
        u.start();
        Schema::CheckDatabase(dir);
        std::printf("CheckDatabase (upgrade of an older file): %.1f ms, processor %.1f ms\n",
                    u.nsecsElapsed() / 1e6, CpuMs() - c);
    }
    const long before = PeakKb();
    const char* const bareSql = "SELECT rowid FROM 科研成果";
    const char* const tableSql = "SELECT rowid FROM 科研成果 NOT INDEXED";
    const char* const columnsSql =
        "SELECT rowid, 成果名称, 项目分类, 成果分类, 奖励等级, 奖励部门, 获奖时间, 起始时间, 终止时间, "
        "奖金总额, 鉴定时间, 鉴定单位, 项目人员, 成果简介, length(成果照片) FROM 科研成果";
    struct Figure {
        double wall = 1e18, cpu = 1e18;
        void take(double w, double c) {
            wall = std::min(wall, w);
            cpu = std::min(cpu, c);
        }
    } bare, table, columns, open, walk;
    qint64 bareRows = 0, tableRows = 0, columnRows = 0, openRows = 0, walkRows = 0, values = 0;
    for (int round = 0; round < 5; ++round) {
        double c = CpuMs();
        double w = BareWalk(path, bareSql, &bareRows);
        bare.take(w, CpuMs() - c);
        c = CpuMs();
        w = BareWalk(path, tableSql, &tableRows);
        table.take(w, CpuMs() - c);
        c = CpuMs();
        w = BareWalk(path, columnsSql, &columnRows);
        columns.take(w, CpuMs() - c);
        c = CpuMs();
        w = RecordsetOpen(path, &openRows);
        open.take(w, CpuMs() - c);
        c = CpuMs();
        w = RecordsetWalk(path, &walkRows, &values);
        walk.take(w, CpuMs() - c);
    }
    std::printf("file: %s\n", qPrintable(QDir::toNativeSeparators(path)));
    std::printf("plan of %s: %s\n", bareSql, qPrintable(QueryPlan(path, bareSql)));
    std::printf("best of 5 rounds each; wall ms / processor ms\n");
    std::printf("bare SELECT rowid:                  %9.1f / %7.1f  (%lld rows)\n", bare.wall, bare.cpu,
                bareRows);
    std::printf("bare SELECT rowid, table pages:     %9.1f / %7.1f  (%lld rows)\n", table.wall, table.cpu,
                tableRows);
    std::printf("bare select of every column:        %9.1f / %7.1f  (%lld rows; photo as its length)\n",
                columns.wall, columns.cpu, columnRows);
    std::printf("recordset open to its first record: %9.1f / %7.1f  (RecordCount %lld)\n", open.wall,
                open.cpu, openRows);
    std::printf("recordset walk to EOF:              %9.1f / %7.1f  (%lld rows, %lld non-null values read)\n",
                walk.wall, walk.cpu, walkRows, values);
    std::printf("ratio walk / bare SELECT rowid:        %6.2f / %6.2f  (target <= 3)\n",
                walk.wall / bare.wall, walk.cpu / bare.cpu);
    std::printf("ratio walk / bare table SELECT rowid:  %6.2f / %6.2f\n", walk.wall / table.wall,
                walk.cpu / table.cpu);
    std::printf("ratio walk / bare select of columns:   %6.2f / %6.2f\n", walk.wall / columns.wall,
                walk.cpu / columns.cpu);
    std::printf("peak memory (ru_maxrss):  %9.1f MB  (before the walks %.1f MB)\n", PeakKb() / 1024.0,
                before / 1024.0);
    return 0;
}

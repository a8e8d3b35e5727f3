// Walking a recordset over 科研成果 to its end, reading every field but the photo, next to a bare
// "SELECT rowid" over the same file, and the process's peak memory.
//
//   bench_store [--records N] [--dir DATADIR] [--share S]
// Without --dir a temporary folder is filled (and removed afterwards). With --dir, a folder that
// already holds VURN.MDB is used as it is, so a second run measures without the generator's memory.
#include "engine.h"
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

double BareWalk(const QString& path, qint64* rows) {
    QElapsedTimer t;
    t.start();
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT rowid FROM 科研成果", -1, &st, nullptr);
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

// Processor time of this process (user + system), in ms: less disturbed by other busy processes.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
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
    const long before = PeakKb();
    double bare = 1e18, walk = 1e18, bareCpu = 1e18, walkCpu = 1e18;
    qint64 bareRows = 0, walkRows = 0, values = 0;
    for (int round = 0; round < 5; ++round) {
        double c = CpuMs();
        bare = std::min(bare, BareWalk(path, &bareRows));
        bareCpu = std::min(bareCpu, CpuMs() - c);
        c = CpuMs();
        walk = std::min(walk, RecordsetWalk(path, &walkRows, &values));
        walkCpu = std::min(walkCpu, CpuMs() - c);
    }
    std::printf("file: %s\n", qPrintable(QDir::toNativeSeparators(path)));
    std::printf("bare SELECT rowid walk:   %9.1f ms  (%lld rows)\n", bare, bareRows);
    std::printf("recordset walk to EOF:    %9.1f ms  (%lld rows, %lld non-null values read)\n", walk,
                walkRows, values);
    std::printf("ratio recordset / bare:   %9.2f  (target <= 3; best of 5 rounds each)\n", walk / bare);
    std::printf("processor time: bare %.1f ms, recordset %.1f ms, ratio %.2f\n", bareCpu, walkCpu,
                walkCpu / bareCpu);
    std::printf("peak memory (ru_maxrss):  %9.1f MB  (before the walks %.1f MB)\n", PeakKb() / 1024.0,
                before / 1024.0);
    return 0;
}

// Backup and restore, long runs with figures.
//   bench_backup kills [N=200]
//       backup and restore, each killed N times at random moments (and the unsafe copy the check
//       must catch); prints the table and exits 1 on any fault.
//   bench_backup size DIR [RECORDS=100000] [PHOTO_BYTES=51200] [PHOTO_SHARE=1]
//       makes DIR/VURN.MDB when it is missing (every record with a photo by default: about
//       RECORDS x PHOTO_BYTES), then, in a fresh process, backs it up while the main thread runs an
//       event loop, and restores the backup; prints time, peak memory, the longest pause of the
//       event loop and the number of progress reports.
#include "backup.h"
#include "generate.h"
#include "killharness.h"
#include "measure.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

int Kills(int n) {
    std::printf("%-34s %6s %6s %8s %8s %9s %8s %9s %7s\n", "operation", "kills", "done", "partial", "broken",
                "lost kept", "cycle ms", "file KB", "time s");
    bool ok = true;
    int unsafePartial = 0;
    const struct {
        BackupKill::Op op;
        const char* name;
        int kills;
    } rows[] = {{BackupKill::Op::Backup, "backup", n},
                {BackupKill::Op::Restore, "restore", n},
                {BackupKill::Op::UnsafeBackup, "copy under the final name (unsafe)", std::min(n, 50)}};
    unsigned seed = 20261213;
    for (const auto& row : rows) {
        const BackupKill::Result r = BackupKill::Run(row.op, row.kills, seed++, 60, 30000);
        std::printf("%-34s %6d %6d %8d %8d %9d %8.1f %9lld %7.1f\n", row.name, r.kills, r.completed, r.partialBackups,
                    r.brokenRegisters, r.lostKeptAside, r.cycleUs / 1000.0, r.registerBytes / 1024, r.seconds);
        if (row.op == BackupKill::Op::Restore)
            std::printf("    kills after the rename, before the report: %d; copies kept aside by an interrupted restore: %d\n",
                        r.swappedUnreported, r.keptUnreported);
        for (const QString& p : r.problems) std::printf("    %s\n", p.toUtf8().constData());
        std::fflush(stdout);
        if (row.op == BackupKill::Op::UnsafeBackup)
            unsafePartial = r.partialBackups;
        else
            ok &= r.ok();
    }
    std::printf("%s; the check %s an unsafe copy (%d incomplete files named like a backup)\n",
                ok ? "backup and restore whole after every kill" : "FAULTS FOUND",
                unsafePartial > 0 ? "catches" : "DOES NOT catch", unsafePartial);
    return ok && unsafePartial > 0 ? 0 : 1;
}

// Runs work in a thread while this thread's event loop ticks every 10 ms; returns the longest gap.
template <typename F>
qint64 WhileResponsive(F work, int* reports, std::atomic<int>& progressCount) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QElapsedTimer tick;
    tick.start();
    qint64 worst = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worst = std::max(worst, tick.restart());
        if (done) loop.quit();
    });
    timer.start();
    loop.exec();
    t.join();
    *reports = progressCount.load();
    return worst;
}

int Measure(const QString& dir) {
    const QString db = Schema::DatabasePath(dir);
    const qint64 bytes = QFileInfo(db).size();
    const long kbBefore = PeakKb();
    const QString target = QDir(dir).filePath(QStringLiteral("bench-backup.MDB"));
    QFile::remove(target);
    std::atomic<int> reports{0};
    Backup::Result r;
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    const qint64 worstBackup = WhileResponsive(
        [&] { r = Backup::BackupTo(db, target, [&](qint64, qint64) { ++reports; }); }, &n, reports);
    const double backupS = clock.elapsed() / 1000.0;
    const long kbAfterBackup = PeakKb();
    std::printf("register %.2f GB (%lld records)\n", bytes / 1e9, (long long)r.counts.records);
    std::printf("backup (online copy + integrity check + counts): %s in %.1f s (%.0f MB/s), %d progress reports,\n"
                "  longest pause of the event loop %lld ms, peak memory %ld MB (%ld MB before)\n",
                r.ok ? "ok" : qPrintable(r.message), backupS, bytes / 1e6 / backupS, n, worstBackup,
                kbAfterBackup / 1024, kbBefore / 1024);
    std::fflush(stdout);
    if (!r.ok) return 1;

    reports = 0;
    clock.restart();
    Backup::Result rr;
    const qint64 worstRestore = WhileResponsive(
        [&] {
            rr = Backup::Restore(dir, target, QDateTime::currentDateTime(), [&](qint64, qint64) { ++reports; });
        },
        &n, reports);
    const double restoreS = clock.elapsed() / 1000.0;
    std::printf("restore (check, staged copy + schema check + integrity check, copy kept aside, rename): %s in %.1f s,\n"
                "  %d progress reports, longest pause %lld ms, peak memory %ld MB\n",
                rr.ok ? "ok" : qPrintable(rr.message), restoreS, n, worstRestore, PeakKb() / 1024);
    QElapsedTimer a;
    a.start();
    const Backup::AutoResult ar = Backup::AutomaticCopy(dir, QDateTime::currentDateTime());
    std::printf("automatic copy (in its own thread at start-up): %s in %.1f s\n",
                ar.ok ? (ar.copied ? "copied" : "not needed") : qPrintable(ar.message), a.elapsed() / 1000.0);
    QFile::remove(target);
    if (!rr.keptAside.isEmpty()) QFile::remove(rr.keptAside);
    if (!ar.path.isEmpty()) QFile::remove(ar.path);
    return rr.ok && ar.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    BackupKill::RunChildIfAsked(argc, argv);
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kills");
    if (mode == QLatin1String("kills")) return Kills(argc > 2 ? std::max(1, std::atoi(argv[2])) : 200);
    if (mode == QLatin1String("measure") && argc > 2) return Measure(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("size") && argc > 2) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const int records = argc > 3 ? std::atoi(argv[3]) : 100000;
        const int photo = argc > 4 ? std::atoi(argv[4]) : 51200;
        const double share = argc > 5 ? std::atof(argv[5]) : 1.0;
        QDir().mkpath(dir);
        if (!QFileInfo::exists(Schema::DatabasePath(dir))) {
            QElapsedTimer g;
            g.start();
            GenerateRecords(dir, records, share, photo);
            std::printf("generated %d records in %.0f s\n", records, g.elapsed() / 1000.0);
            std::fflush(stdout);
        }
        // The measurement runs in a fresh process, so that its peak memory is its own.
        const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray d = QFile::encodeName(dir);
        const char* args[] = {exe.constData(), "measure", d.constData(), nullptr};
        ::execv(exe.constData(), const_cast<char* const*>(args));
        return 1;
    }
    std::fprintf(stderr, "usage: bench_backup kills [N] | size DIR [RECORDS] [PHOTO_BYTES] [PHOTO_SHARE]\n");
    return 2;
}

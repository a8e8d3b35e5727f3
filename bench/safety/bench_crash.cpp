// Killed writers, long run: every write path of the program (through the windows' own code) runs in
// a child process killed with SIGKILL at random moments, at least 200 times each; after every kill
// the file is reopened, checked with PRAGMA integrity_check and compared with the writes the child
// reported as committed. The last line shows that the check does catch a rewrite made without its
// transaction.
//   bench_crash [kills per path, default 200]
#include "crashharness.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    Crash::RunChildIfAsked(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // "index": kills after which the search index was there but not whole (must be 0); "whole": kills
    // after which it was already whole (the others left none).
    std::printf("%-42s %6s %8s %9s %6s %8s %6s %8s %6s %6s %9s %7s\n", "path", "kills", "commits",
                "integrity", "lost", "partial", "half", "upgrade", "index", "whole", "write ms", "time s");
    bool allOk = true;
    auto row = [&](const Crash::Result& r, const QString& name) {
        std::printf("%-42s %6d %8d %9d %6d %8d %6d %8d %6d %6d %9.1f %7.1f\n", name.toUtf8().constData(),
                    r.kills, r.committedReported, r.integrityErrors, r.lostCommits, r.partialRecords,
                    r.halfRewritten, r.incompleteUpgrade, r.partialIndex, r.indexWhole, r.cycleUs / 1000.0,
                    r.seconds);
        for (const QString& p : r.problems) std::printf("    %s\n", p.toUtf8().constData());
        std::fflush(stdout);
    };
    unsigned seed = 20261213;
    for (Crash::Path p : Crash::AllPaths()) {
        const bool windows = !Crash::IsOneShot(p);
        const Crash::Result r = Crash::Run(p, kills, seed++, windows);
        row(r, Crash::PathName(p) + (windows                    ? QStringLiteral(" (window)")
                                     : Crash::IsStartupCheck(p) ? QStringLiteral(" (CheckDatabase)")
                                                                : QStringLiteral(" (store)")));
        allOk &= r.ok();
    }
    const Crash::Result demo = Crash::Run(Crash::Path::CodeRewriteNoTxn, std::min(kills, 50), seed, false);
    row(demo, Crash::PathName(Crash::Path::CodeRewriteNoTxn));
    std::printf(
        "%s; the check %s a rewrite without its transaction (%d of %d kills left it half rewritten)\n",
        allOk ? "all paths whole" : "FAULTS FOUND", demo.halfRewritten > 0 ? "catches" : "DOES NOT catch",
        demo.halfRewritten, demo.kills);
    return allOk && demo.halfRewritten > 0 ? 0 : 1;
}

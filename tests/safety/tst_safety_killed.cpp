// Killed writers, short run: each write path runs in a child process that is killed with SIGKILL at
// random moments; the file must stay whole and keep every write the child reported as committed.
// The long run with its figures is bench/safety (bench_crash).
#include "crashharness.h"

#include <QApplication>
#include <QTest>

Q_DECLARE_METATYPE(Crash::Path)

class TstSafetyKilled : public QObject {
    Q_OBJECT
  private slots:
    void pathSurvivesKills_data();
    void pathSurvivesKills();
    void checkFindsRewriteWithoutTransaction();
};

void TstSafetyKilled::pathSurvivesKills_data() {
    QTest::addColumn<Crash::Path>("path");
    QTest::addColumn<bool>("windows");
    for (Crash::Path p : Crash::AllPaths()) {
        const bool windows = !Crash::IsOneShot(p);
        QTest::newRow(qPrintable(Crash::PathName(p))) << p << windows;
    }
}

void TstSafetyKilled::pathSurvivesKills() {
    QFETCH(Crash::Path, path);
    QFETCH(bool, windows);
    const Crash::Result r = Crash::Run(path, 8, 1234, windows);
    qInfo(
        "%s: %d kills, %d commits reported, integrity errors %d, lost %d, partial records %d, "
        "half-rewritten %d, incomplete upgrades %d, partial indexes %d (whole after %d); write %d us, "
        "start-up %lld ms",
        qPrintable(Crash::PathName(path)), r.kills, r.committedReported, r.integrityErrors, r.lostCommits,
        r.partialRecords, r.halfRewritten, r.incompleteUpgrade, r.partialIndex, r.indexWhole, r.cycleUs,
        r.readyMs / std::max(1, r.kills));
    QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
    if (!Crash::IsOneShot(path)) QVERIFY(r.committedReported > 0);
}

// The same harness over a rewrite that deletes and re-adds rows without a transaction must see
// tables caught half-way: otherwise the check above would prove nothing.
void TstSafetyKilled::checkFindsRewriteWithoutTransaction() {
    const Crash::Result r = Crash::Run(Crash::Path::CodeRewriteNoTxn, 8, 99, false);
    qInfo("rewrite without transaction: %d kills, %d half-rewritten tables", r.kills, r.halfRewritten);
    QVERIFY(r.halfRewritten > 0);
    QCOMPARE(r.integrityErrors, 0);
}

int main(int argc, char** argv) {
    Crash::RunChildIfAsked(argc, argv);
    QApplication app(argc, argv);
    TstSafetyKilled t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safety_killed.moc"

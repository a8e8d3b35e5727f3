// Killed backups and restores, short run (the long run with figures is bench/backup): a backup never
// leaves a file named like a backup that is not whole; a restore always leaves VURN.MDB whole (the
// old or the new register) and never loses the register it kept aside.
#include "killharness.h"

#include <QCoreApplication>
#include <QTest>

Q_DECLARE_METATYPE(BackupKill::Op)

class TstBackupKilled : public QObject {
    Q_OBJECT
  private slots:
    void survivesKills_data() {
        QTest::addColumn<BackupKill::Op>("op");
        QTest::newRow("backup") << BackupKill::Op::Backup;
        QTest::newRow("restore") << BackupKill::Op::Restore;
    }
    void survivesKills() {
        QFETCH(BackupKill::Op, op);
        const BackupKill::Result r = BackupKill::Run(op, 12, 4321);
        qInfo("%d kills, %d done, partial backups %d, broken registers %d, lost kept-aside %d, one cycle %d us",
              r.kills, r.completed, r.partialBackups, r.brokenRegisters, r.lostKeptAside, r.cycleUs);
        QVERIFY2(r.ok(), qPrintable(r.problems.join('\n')));
        QVERIFY(r.completed > 0);
    }
    // The same check over a copy written straight under the backup's name must find incomplete
    // files: otherwise the check above would prove nothing.
    void checkFindsUnsafeBackup() {
        const BackupKill::Result r = BackupKill::Run(BackupKill::Op::UnsafeBackup, 12, 99);
        qInfo("unsafe backup: %d kills, %d incomplete files named like a backup", r.kills, r.partialBackups);
        QVERIFY(r.partialBackups > 0);
    }
};

int main(int argc, char** argv) {
    BackupKill::RunChildIfAsked(argc, argv);
    QCoreApplication app(argc, argv);
    TstBackupKilled t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup_killed.moc"

// Backup and restore through the store: the round trip keeps every row and byte, files that are not
// a usable backup are refused without changing anything, I/O faults are reported and never leave a
// changed register or a file that looks like a backup, and the automatic copies keep what they say.
#include "backup.h"
#include "backupfixture.h"
#include "catalog.h"
#include "engine.h"
#include "faultvfs.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace BackupFixture;

namespace {
const QDateTime When(QDate(2026, 3, 4), QTime(5, 6, 7));

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
}  // namespace

class TstBackupStore : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { FaultVfs::Install(); }
    void names();
    void roundTripKeepsEveryRowAndByte();
    void restoreCompletesAnOlderFile();
    void restoreOverADamagedRegister_data();
    void restoreOverADamagedRegister();
    void refusedFilesChangeNothing_data();
    void refusedFilesChangeNothing();
    void backupRefusesBadTargets();
    void faultsDuringBackup_data();
    void faultsDuringBackup();
    void faultsDuringRestore_data();
    void faultsDuringRestore();
    void keptCopies_data();
    void keptCopies();
    void automaticCopies();
};

void TstBackupStore::names() {
    QCOMPARE(Backup::SuggestedName(When), QStringLiteral("VURN-20260304-0506.MDB"));
    QCOMPARE(Backup::KeptAsideName(When), QStringLiteral("VURN-还原前-20260304-0506.MDB"));
    QCOMPARE(Backup::AutomaticName(When), QStringLiteral("VURN-自动-20260304-050607.MDB"));
}

void TstBackupStore::roundTripKeepsEveryRowAndByte() {
    QTemporaryDir data, out;
    Fill(data.path(), 60, QStringLiteral("甲"), 20000);
    const QString db = Schema::DatabasePath(data.path());
    const QByteArray before = Dump(db);
    const QString file = out.filePath(Backup::SuggestedName(When));
    QList<QPair<qint64, qint64>> reports;
    const Backup::Result b =
        Backup::BackupTo(db, file, [&](qint64 d, qint64 t) { reports << qMakePair(d, t); });
    QVERIFY2(b.ok, qPrintable(b.message));
    // Rising figures up to the whole file, then the check, which has no measure.
    QVERIFY(reports.size() >= 2);
    QCOMPARE(reports.last(), qMakePair(qint64(0), qint64(0)));
    const auto copied = reports[reports.size() - 2];
    QVERIFY(copied.second > 0 && copied.first == copied.second);
    for (int i = 1; i < reports.size() - 1; ++i) QVERIFY(reports[i].first >= reports[i - 1].first);
    QCOMPARE(b.counts.records, 60);
    QCOMPARE(b.counts.codeRows(), 3 + 4 + 5 + 6 + 7);
    QCOMPARE(b.counts.users, 2);
    QVERIFY2(b.message.contains(QStringLiteral("成果 60 条，代码 25 条，用户 2 条")), qPrintable(b.message));
    QCOMPARE(Entries(out.path()), QStringList{Backup::SuggestedName(When)});
    QCOMPARE(Dump(file), before);

    // The register changes completely; the restore brings back every row.
    QVERIFY(Exec(db, QStringLiteral("DELETE FROM 科研成果; DELETE FROM 用户信息; DELETE FROM 项目分类")));
    Fill(data.path(), 7, QStringLiteral("乙"));
    const QByteArray changed = Dump(db);
    const QByteArray fileHash = FileHash(file);
    const Backup::Inspection in = Backup::Inspect(file);
    QVERIFY2(in.ok, qPrintable(in.message));
    QCOMPARE(in.counts.records, 60);
    QCOMPARE(in.newestAward, QStringLiteral("2019-12-04"));
    QVERIFY(in.summary().contains(QStringLiteral("成果记录：60 条")));

    const Backup::Result r = Backup::Restore(data.path(), file, When);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(r.replaced);
    QCOMPARE(FileHash(file), fileHash);  // the backup itself is only read
    QByteArray after = Dump(db);
    // The restored register carries this program's version; nothing else differs.
    QVERIFY(Exec(db, QStringLiteral("PRAGMA user_version=0")));
    QCOMPARE(Dump(db), before);
    QCOMPARE(r.keptAside, QDir(Backup::BackupFolder(data.path())).filePath(Backup::KeptAsideName(When)));
    QCOMPARE(Dump(r.keptAside), changed);
    QVERIFY(r.message.contains(QDir::toNativeSeparators(r.keptAside)));
    // Nothing is left of the work: only the register and the backup folder.
    QCOMPARE(Entries(data.path()), QStringList({QStringLiteral("VURN.MDB"), Backup::FolderName}));

    // A second restore in the same minute keeps the first copy aside and adds another.
    const Backup::Result again = Backup::Restore(data.path(), file, When);
    QVERIFY2(again.ok, qPrintable(again.message));
    QVERIFY(again.keptAside.endsWith(QStringLiteral("-0506-2.MDB")));
    QCOMPARE(Dump(r.keptAside), changed);
    Q_UNUSED(after);
}

void TstBackupStore::restoreCompletesAnOlderFile() {
    QTemporaryDir data, old;
    Fill(data.path(), 3, QStringLiteral("甲"));
    // An older register: no 鉴定单位 table, no user table, version 0, no application id.
    // A name with spaces and the characters that mean something in a URI.
    const QString file = old.filePath(QStringLiteral("旧 文件#1?%20.MDB"));
    sqlite3* h = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &h), SQLITE_OK);
    QCOMPARE(sqlite3_exec(h,
                          "CREATE TABLE 科研成果(成果名称 TEXT, 获奖时间 TEXT);"
                          "INSERT INTO 科研成果 VALUES('旧成果','1999-09-09');"
                          "CREATE TABLE 项目分类(编号 TEXT, 项目分类 TEXT);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(h);
    const Backup::Inspection in = Backup::Inspect(file);
    QVERIFY2(in.ok, qPrintable(in.message));
    QCOMPARE(in.version, 0);
    const Backup::Result r = Backup::Restore(data.path(), file, When);
    QVERIFY2(r.ok, qPrintable(r.message));
    auto db = Database::OpenDatabase(Schema::DatabasePath(data.path()));
    QCOMPARE(db->OpenRecordset(QStringLiteral("科研成果"))->RecordCount(), 1);
    QVERIFY(db->TableDefs().contains(QStringLiteral("鉴定单位")));
    QCOMPARE(db->TableFields(QStringLiteral("科研成果")).size(), Catalog::RecordColumns().size());
}

// A damaged register is replaced all the same, and kept aside exactly as it was.
void TstBackupStore::restoreOverADamagedRegister_data() {
    QTest::addColumn<int>("from");  // the first byte overwritten
    QTest::newRow("pages damaged, header whole") << 4096;
    QTest::newRow("not a database any more") << 0;
}

void TstBackupStore::restoreOverADamagedRegister() {
    QFETCH(int, from);
    QTemporaryDir data, out;
    Fill(data.path(), 20, QStringLiteral("甲"));
    const QString db = Schema::DatabasePath(data.path());
    const QString file = out.filePath(QStringLiteral("b.MDB"));
    QVERIFY(Backup::BackupTo(db, file).ok);
    {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        for (int i = from; i < b.size(); ++i) b[i] = char(i * 13 + 5);
        f.seek(0);
        f.write(b);
    }
    const QByteArray damagedHash = FileHash(db);
    const Backup::Result r = Backup::Restore(data.path(), file, When);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(r.message.contains(QStringLiteral("原数据库已损坏")));
    QCOMPARE(FileHash(r.keptAside), damagedHash);
    QVERIFY(Exec(db, QStringLiteral("PRAGMA user_version=0")));
    QCOMPARE(Dump(db), Dump(file));
}

// Files offered for restore that must be refused, each made from a good backup of the register.
void TstBackupStore::refusedFilesChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("random bytes") << "random" << "不是本程序的数据库文件";
    QTest::newRow("truncated to half") << "half" << "文件不完整";
    QTest::newRow("truncated at a page") << "page" << "文件不完整";
    QTest::newRow("empty") << "empty" << "文件是空的";
    QTest::newRow("newer register") << "newer" << "较新版本的程序";
    QTest::newRow("older desktop format (Jet)") << "jet" << "旧式桌面数据库格式";
    QTest::newRow("older desktop format (ACE)") << "ace" << "旧式桌面数据库格式";
    QTest::newRow("damaged pages") << "damaged" << "文件已损坏";
    QTest::newRow("foreign SQLite file") << "foreign" << "不是本程序的数据库文件";
    QTest::newRow("another program's id") << "appid" << "不是本程序的数据库文件";
    QTest::newRow("folder") << "folder" << "这是一个文件夹";
    QTest::newRow("missing file") << "missing" << "文件不存在";
}

void TstBackupStore::refusedFilesChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir data, out;
    Fill(data.path(), 30, QStringLiteral("甲"));
    const QString db = Schema::DatabasePath(data.path());
    const QString good = out.filePath(QStringLiteral("good.MDB"));
    QVERIFY(Backup::BackupTo(db, good).ok);
    QByteArray bytes;
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    QString file = out.filePath(QStringLiteral("offered.MDB"));
    auto write = [&](const QByteArray& b) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    if (kind == "random") {
        QByteArray r(64 * 1024, '\0');
        QRandomGenerator gen(7);
        for (char& c : r) c = char(gen.generate());
        write(r);
    } else if (kind == "half") {
        write(bytes.left(bytes.size() / 2 + 100));
    } else if (kind == "page") {
        write(bytes.left(bytes.size() - 4096));
    } else if (kind == "empty") {
        write(QByteArray());
    } else if (kind == "newer") {
        QFile::copy(good, file);
        QVERIFY(Exec(file, QStringLiteral("PRAGMA user_version=%1").arg(Backup::SchemaVersion + 1)));
    } else if (kind == "jet" || kind == "ace") {
        QByteArray b(4096, '\0');
        b.replace(4, 15, kind == "jet" ? "Standard Jet DB" : "Standard ACE DB");
        write(b);
    } else if (kind == "damaged") {
        QByteArray b = bytes;
        for (int i = 4096; i < b.size(); ++i) b[i] = char(i * 37);
        write(b);
    } else if (kind == "foreign") {
        QVERIFY(Exec(file, QStringLiteral("CREATE TABLE 别的表(x); INSERT INTO 别的表 VALUES(1)")));
    } else if (kind == "appid") {
        QFile::copy(good, file);
        QVERIFY(Exec(file, QStringLiteral("PRAGMA application_id=42")));
    } else if (kind == "folder") {
        file = out.filePath(QStringLiteral("folder.MDB"));
        QVERIFY(QDir().mkpath(file));
    } else if (kind == "missing") {
        file = out.filePath(QStringLiteral("none.MDB"));
    }
    const QByteArray offeredHash = FileHash(file);
    const QByteArray dbHash = FileHash(db);
    const QStringList dataEntries = Entries(data.path());

    const Backup::Inspection in = Backup::Inspect(file);
    QVERIFY(!in.ok);
    QVERIFY2(in.message.contains(message), qPrintable(in.message));
    const Backup::Result r = Backup::Restore(data.path(), file, When);
    QVERIFY(!r.ok);
    QVERIFY(!r.replaced);
    QVERIFY2(r.message.contains(message) && r.message.contains(QStringLiteral("数据库没有改变")), qPrintable(r.message));
    QCOMPARE(FileHash(db), dbHash);
    QCOMPARE(FileHash(file), offeredHash);
    QCOMPARE(Entries(data.path()), dataEntries);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
}

void TstBackupStore::backupRefusesBadTargets() {
    QTemporaryDir data, out;
    Fill(data.path(), 2, QStringLiteral("甲"));
    const QString db = Schema::DatabasePath(data.path());
    struct Case {
        QString target, message;
    };
    const QList<Case> cases = {
        {out.filePath(QStringLiteral("无此文件夹/a.MDB")), QStringLiteral("不存在")},
        {out.path(), QStringLiteral("是一个文件夹")},
        {db, QStringLiteral("数据库文件本身")},
        {QString(), QStringLiteral("没有给出备份文件名")},
    };
    for (const Case& c : cases) {
        const Backup::Result r = Backup::BackupTo(db, c.target);
        QVERIFY2(!r.ok && r.message.contains(c.message), qPrintable(c.target + ": " + r.message));
    }
    QVERIFY(Entries(out.path()).isEmpty());
}

// Every write and every sync of a backup, failing once or from then on: the backup is reported as
// failed, no file of the backup's name and no temporary file is left, and the register is unchanged.
void TstBackupStore::faultsDuringBackup_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("mode");
    QTest::newRow("write, disk full") << int(FaultVfs::Op::Write) << int(FaultVfs::Mode::DiskFull);
    QTest::newRow("write, I/O error once") << int(FaultVfs::Op::Write) << int(FaultVfs::Mode::Once);
    QTest::newRow("sync fails once") << int(FaultVfs::Op::Sync) << int(FaultVfs::Mode::Once);
    QTest::newRow("sync fails from then on") << int(FaultVfs::Op::Sync) << int(FaultVfs::Mode::Persistent);
}

void TstBackupStore::faultsDuringBackup() {
    QFETCH(int, op);
    QFETCH(int, mode);
    QTemporaryDir data, out;
    Fill(data.path(), 40, QStringLiteral("甲"), 9000);
    const QString db = Schema::DatabasePath(data.path());
    const QString target = out.filePath(QStringLiteral("b.MDB"));
    FaultVfs::StartCounting();
    QVERIFY(Backup::BackupTo(db, target).ok);
    const int ops = FaultVfs::Counts()[op];
    QFile::remove(target);
    const QByteArray dbHash = FileHash(db);
    int failures = 0;
    for (int nth = 1; nth <= ops; ++nth) {
        FaultVfs::Arm(FaultVfs::Op(op), nth, FaultVfs::Mode(mode));
        const Backup::Result r = Backup::BackupTo(db, target);
        const int injected = FaultVfs::Injected();
        FaultVfs::Disarm();
        if (r.ok) {
            // A fault that did not reach the copy (or that SQLite recovered from): the copy is whole.
            QCOMPARE(Dump(target), Dump(db));
            QFile::remove(target);
        } else {
            QVERIFY2(injected > 0, qPrintable(r.message));
            QVERIFY2(r.message.contains(QStringLiteral("备份失败")), qPrintable(r.message));
            QVERIFY2(Entries(out.path()).isEmpty(), qPrintable(Entries(out.path()).join(',')));
            ++failures;
        }
        QCOMPARE(FileHash(db), dbHash);
    }
    QVERIFY(failures > 0);
}

// Every write and sync of a restore failing: the register is either unchanged (and the restore
// reported as failed) or wholly the backup (reported as done, with the old one kept aside whole).
void TstBackupStore::faultsDuringRestore_data() { faultsDuringBackup_data(); }

void TstBackupStore::faultsDuringRestore() {
    QFETCH(int, op);
    QFETCH(int, mode);
    QTemporaryDir data, out;
    Fill(data.path(), 20, QStringLiteral("甲"), 9000);
    const QString db = Schema::DatabasePath(data.path());
    const QString file = out.filePath(QStringLiteral("b.MDB"));
    QVERIFY(Backup::BackupTo(db, file).ok);
    const QByteArray backupDump = Dump(file);
    Fill(data.path(), 5, QStringLiteral("乙"));
    const QByteArray oldDump = Dump(db);
    const QByteArray oldHash = FileHash(db);
    const QString keptDir = Backup::BackupFolder(data.path());

    FaultVfs::StartCounting();
    {
        QTemporaryDir probe;
        QFile::copy(db, Schema::DatabasePath(probe.path()));
        QVERIFY(Backup::Restore(probe.path(), file, When).ok);
    }
    const int ops = FaultVfs::Counts()[op];
    int failures = 0;
    for (int nth = 1; nth <= ops; ++nth) {
        FaultVfs::Arm(FaultVfs::Op(op), nth, FaultVfs::Mode(mode));
        const Backup::Result r = Backup::Restore(data.path(), file, When);
        FaultVfs::Disarm();
        if (r.ok) {
            QVERIFY(Exec(db, QStringLiteral("PRAGMA user_version=0")));
            QCOMPARE(Dump(db), backupDump);
            QCOMPARE(Dump(r.keptAside), oldDump);
            // Put the old register back for the next round.
            QFile::remove(db);
            QVERIFY(QFile::copy(r.keptAside, db));
            QVERIFY(Exec(db, QStringLiteral("PRAGMA user_version=0")));
            QCOMPARE(Dump(db), oldDump);
            QFile::remove(r.keptAside);
        } else {
            ++failures;
            QVERIFY2(r.message.contains(QStringLiteral("数据库没有改变")), qPrintable(r.message));
            QCOMPARE(Dump(db), oldDump);
            QVERIFY(!r.replaced);
            // No copy kept aside that is not whole, nothing staged left behind.
            for (const QString& n : Entries(keptDir)) QCOMPARE(Dump(QDir(keptDir).filePath(n)), oldDump);
            QCOMPARE(Entries(data.path()).filter(QStringLiteral("暂存")), QStringList());
        }
    }
    QVERIFY(failures > 0);
    Q_UNUSED(oldHash);
}

void TstBackupStore::keptCopies_data() {
    QTest::addColumn<QList<QDateTime>>("copies");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QList<QDateTime>>("mustKeep");
    QTest::addColumn<QList<QDateTime>>("mustDrop");
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    QList<QDateTime> daily;  // one a day for 400 days
    for (int i = 0; i < 400; ++i) daily << now.addDays(-i);
    // Newest 10 (days 0..9, all in December) + the newest of each of the other months within a year
    // (Nov 2026 back to Dec 2025: 12 months, December 2025's newest is 2025-12-31 > a year ago).
    QTest::newRow("daily for 400 days") << daily << 10 + 12
                                        << QList<QDateTime>{now, now.addDays(-9), QDateTime(QDate(2026, 11, 30), QTime(9, 0)),
                                                            QDateTime(QDate(2025, 12, 31), QTime(9, 0))}
                                        << QList<QDateTime>{now.addDays(-10), QDateTime(QDate(2026, 11, 29), QTime(9, 0)),
                                                            QDateTime(QDate(2025, 11, 30), QTime(9, 0))};
    QList<QDateTime> few = {now.addDays(-1), now.addDays(-500)};
    QTest::newRow("fewer than ten are all kept") << few << 2 << few << QList<QDateTime>{};
    QList<QDateTime> sameDay;
    for (int i = 0; i < 15; ++i) sameDay << now.addSecs(-60 * i);
    QTest::newRow("fifteen in one hour") << sameDay << 10 << QList<QDateTime>{now, now.addSecs(-540)}
                                         << QList<QDateTime>{now.addSecs(-600), now.addSecs(-840)};
}

void TstBackupStore::keptCopies() {
    QFETCH(QList<QDateTime>, copies);
    QFETCH(int, kept);
    QFETCH(QList<QDateTime>, mustKeep);
    QFETCH(QList<QDateTime>, mustDrop);
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 0));
    const QList<QDateTime> k = Backup::KeptCopies(copies, now);
    QCOMPARE(k.size(), kept);
    for (const QDateTime& t : mustKeep) QVERIFY2(k.contains(t), qPrintable(t.toString()));
    for (const QDateTime& t : mustDrop) QVERIFY2(!k.contains(t), qPrintable(t.toString()));
}

void TstBackupStore::automaticCopies() {
    QTemporaryDir data;
    Fill(data.path(), 5, QStringLiteral("甲"));
    const QString folder = Backup::BackupFolder(data.path());
    const QString db = Schema::DatabasePath(data.path());
    // Things in the folder that are not automatic copies are never removed.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(db, QDir(folder).filePath(QStringLiteral("VURN-20200101-0000.MDB"))));
    QVERIFY(QFile::copy(db, QDir(folder).filePath(Backup::KeptAsideName(When.addYears(-3)))));

    QDateTime t = When;
    Backup::AutoResult a = Backup::AutomaticCopy(data.path(), t);
    QVERIFY2(a.ok && a.copied, qPrintable(a.message));
    QCOMPARE(Dump(a.path), Dump(db));
    // Unchanged register: no new copy.
    a = Backup::AutomaticCopy(data.path(), t.addSecs(60));
    QVERIFY(a.ok && !a.copied);
    // Changed every time: a copy each start, and only the newest 10 (and one a month) stay.
    for (int i = 1; i <= 14; ++i) {
        Fill(data.path(), 1, QStringLiteral("丙%1").arg(i));
        a = Backup::AutomaticCopy(data.path(), t.addSecs(3600 * i));
        QVERIFY2(a.ok && a.copied, qPrintable(a.message));
    }
    const QStringList autos = QDir(folder).entryList({QStringLiteral("VURN-自动-*.MDB")}, QDir::Files, QDir::Name);
    QCOMPARE(autos.size(), 10);
    QCOMPARE(autos.last(), Backup::AutomaticName(t.addSecs(3600 * 14)));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("VURN-20200101-0000.MDB"))));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(Backup::KeptAsideName(When.addYears(-3)))));
    // A temporary file of an interrupted copy is removed once it is a day old, not before.
    const QString stale = QDir(folder).filePath(QStringLiteral("VURN-自动-20260101-000000.MDB.tmp"));
    {
        QFile f(stale);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("partial");
    }
    Backup::AutomaticCopy(data.path(), QDateTime::currentDateTime());
    QVERIFY(QFileInfo::exists(stale));
    Backup::AutomaticCopy(data.path(), QDateTime::currentDateTime().addDays(2));
    QVERIFY(!QFileInfo::exists(stale));
}

QTEST_GUILESS_MAIN(TstBackupStore)
#include "tst_backup_store.moc"

// I/O faults under the windows' own write paths. An SQLite VFS shim, the default VFS of this process,
// fails the Nth write, sync, truncate or delete (once, from then on, or as a full disk). For every
// such point of a record save, a new record, a photo save and a code table rewrite: the file stays
// whole, holds either the old or the new state and nothing in between, a fault is never reported to
// the user as success (each shows a message), the edits stay on screen, and a second click after the
// fault is gone saves them. The first start in an empty folder, under the same faults, makes a whole
// register or none.
#include "engine.h"
#include "fake_platform.h"
#include "faultvfs.h"
#include "recordeditor.h"
#include "schema.h"
#include "windowpaths.h"
#include "writepaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Chooses the write path under test; prepare, click, onScreen and state each switch on it, so a
// new kind needs a case in all four.
enum class Kind { Edit, New, Photo, Codes };

// Tallies for one data row over all its fault points. Only integrity, partial, reportedAsSuccess,
// editsLost and retryFailed fail the test; messagesShown and failedButSaved are only printed.
struct Sweep {
    int points = 0, integrity = 0, partial = 0, reportedAsSuccess = 0, editsLost = 0, retryFailed = 0,
        failedButSaved = 0, messagesShown = 0;
    QStringList problems;
    QSet<QString> texts;
    void problem(const QString& p) {
        // Keeps the first ten problems only, so a broken path gives a readable failure message
        // however many points fail.
        if (problems.size() < 10) problems << p;
    }
};

}  // namespace

// Lets QTest::addColumn and QFETCH carry Kind in the data table.
Q_DECLARE_METATYPE(Kind)

class TstSafetyIoFaults : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void everyFaultPoint_data();
    void everyFaultPoint();
    void newRegisterAtEveryFaultPoint();
    void cleanupTestCase();

  private:
    QTemporaryDir dir_;
    QByteArray base_;
    QString picDir_;
    // Summed over every data row and printed once in cleanupTestCase.
    int total_ = 0, totalBad_ = 0;

    QString dbPath() const { return Schema::DatabasePath(dir_.path()); }
    void restore();
    void prepare(FakePlatform& fp, Kind kind, int s);
    bool click(FakePlatform& fp, Kind kind);
    bool onScreen(Kind kind, int s);
    // 0 old, 1 new, -1 neither (a partial state), -2 the file is damaged
    int state(Kind kind, int s, QString* why);
};

// FaultVfs::Install comes first so that the base file and every database opened later in this
// process go through the fault shim; base_ must then hold the whole base file, since restore()
// writes it back before each fault point.
void TstSafetyIoFaults::initTestCase() {
    FaultVfs::Install();
    WritePaths::MakeBase(dir_.path());
    base_ = WritePaths::FileBytes(dbPath());
    QVERIFY(!base_.isEmpty());
    picDir_ = dir_.filePath(QStringLiteral("pictures"));
    QDir().mkpath(picDir_);
}

// The first start in an empty folder, with a fault at each write: no register or a whole one, never
// one half made, and the next start (the fault gone) has a whole one.
void TstSafetyIoFaults::newRegisterAtEveryFaultPoint() {
    // A whole register opens, passes the integrity check, has 7 tables and exactly 1 user row.
    auto whole = [](const QString& path) {
        const WritePaths::FileState f = WritePaths::ReadFile(path);
        return f.opened && f.integrity == QLatin1String("ok") && f.tables.size() == 7 && f.userRows == 1;
    };
    QTemporaryDir counting;
    // A clean first start in a separate folder counts its writes; the sweep then arms write #1 up
    // to that count.
    FaultVfs::StartCounting();
    QVERIFY(Schema::CheckDatabase(counting.path()));
    const int writes = FaultVfs::Counts()[int(FaultVfs::Op::Write)];
    QVERIFY(writes > 0);
    int failed = 0;
    for (int n = 1; n <= writes; ++n) {
        // Persistent faults are not swept here, only a single failed write and a full disk.
        for (FaultVfs::Mode mode : {FaultVfs::Mode::Once, FaultVfs::Mode::DiskFull}) {
            QTemporaryDir folder;
            const QString path = Schema::DatabasePath(folder.path());
            FaultVfs::Arm(FaultVfs::Op::Write, n, mode);
            const bool opened = Schema::CheckDatabase(folder.path()) != nullptr;
            FaultVfs::Disarm();
            const QString point = QStringLiteral("write #%1 %2").arg(n).arg(FaultVfs::ModeName(mode));
            // A file that exists must be whole; when none exists, CheckDatabase must have reported
            // failure, and the point counts towards failed.
            if (QFile::exists(path)) {
                QVERIFY2(whole(path), qPrintable(point + QStringLiteral(": a register half made")));
            } else {
                QVERIFY2(!opened, qPrintable(point));
                ++failed;
            }
            // With the fault disarmed the next start must make a whole register and leave no other
            // file, hidden ones included, such as a journal, beside VURN.MDB.
            QVERIFY2(Schema::CheckDatabase(folder.path()) && whole(path),
                     qPrintable(point + QStringLiteral(": the next start has no whole register")));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VURN.MDB"}));
        }
    }
    // At least one point must have stopped the register from being made, or the no-file branch was
    // never exercised.
    QVERIFY(failed > 0);
}

void TstSafetyIoFaults::cleanupTestCase() {
    qInfo("I/O faults: %d fault points covered, %d with a fault", total_, totalBad_);
}

// Unloads the windows before touching the file, removes any journal left by a faulted run so it
// cannot be rolled back into the restored bytes, then rewrites the base bytes in place.
void TstSafetyIoFaults::restore() {
    WindowPaths::UnloadWindows();
    QFile::remove(dbPath() + QStringLiteral("-journal"));
    QFile f(dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(base_);
}

// Fills the chosen window with marker s on top of a fresh base file; fp.clear() afterwards makes
// sure the messages checked after a click come from that click alone.
void TstSafetyIoFaults::prepare(FakePlatform& fp, Kind kind, int s) {
    restore();
    WindowPaths::PrepareState(dir_.path());
    switch (kind) {
        case Kind::Edit:
            WindowPaths::FillEdited(1, s);
            break;
        case Kind::New:
            WindowPaths::FillNew(s);
            break;
        case Kind::Photo:
            WindowPaths::ChoosePhoto(fp, 1, s, picDir_);
            break;
        case Kind::Codes:
            WindowPaths::FillCodes(s);
            break;
    }
    fp.clear();
}

bool TstSafetyIoFaults::click(FakePlatform& fp, Kind kind) {
    return kind == Kind::Codes ? WindowPaths::ClickConfirmCodes(fp) : WindowPaths::ClickSave(fp);
}

bool TstSafetyIoFaults::onScreen(Kind kind, int s) {
    switch (kind) {
        case Kind::Edit:
        case Kind::New:
            return WindowPaths::EditsOnScreen(s);
        case Kind::Photo:
            // A photo counts as kept while the editor is loaded and still reports a chosen photo.
            return RecordEditor::IsLoaded() && RecordEditor::Instance(WindowPaths::Context())->PhotoChosen() == 1;
        case Kind::Codes:
            return WindowPaths::CodesOnScreen(s);
    }
    return false;
}

// Classifies the file after a click. For example, Edit with s = 77: record 2 with seq 2 gives 0,
// with seq 77 gives 1, and anything else, or any other record changed, gives -1 with a description
// in why.
int TstSafetyIoFaults::state(Kind kind, int s, QString* why) {
    const WritePaths::FileState fs = WritePaths::ReadFile(dbPath(), WindowPaths::PhotoSeq);
    if (!fs.opened || fs.integrity != QLatin1String("ok")) {
        *why = QStringLiteral("integrity: ") + fs.integrity;
        return -2;
    }
    // The base file: records 1..5 written with s = 1..5, no photos, code table generation 1.
    auto baseRecords = [&](size_t n) {
        // The records that the kind does not change must match the base. Edit may change only
        // index 1's seq and Photo only index 1's photoSeq.
        if (fs.records.size() < n) return false;
        for (size_t i = 0; i < n; ++i) {
            const auto& r = fs.records[i];
            if (!(kind == Kind::Edit && i == 1) && r.seq != int(i + 1)) return false;
            if (!(kind == Kind::Photo && i == 1) && r.photoSeq != 0) return false;
        }
        return true;
    };
    // Every kind needs a readable code table generation, and all kinds except Codes must still
    // have generation 1.
    if (!fs.codeGen || (kind != Kind::Codes && *fs.codeGen != 1)) {
        *why = QStringLiteral("code table: ") + fs.codeProblem;
        return -1;
    }
    switch (kind) {
        case Kind::Edit:
            // A missing seq on record 2 is treated as a partial state, not as old or new.
            if (fs.records.size() != 5 || !baseRecords(5) || !fs.records[1].seq) break;
            if (*fs.records[1].seq == 2) return 0;
            if (*fs.records[1].seq == s) return 1;
            break;
        case Kind::New:
            if (!baseRecords(5)) break;
            // New: five records is the old state; a sixth whose seq is s is the new state.
            if (fs.records.size() == 5) return 0;
            if (fs.records.size() == 6 && fs.records[5].seq == s) return 1;
            break;
        case Kind::Photo:
            if (fs.records.size() != 5 || !baseRecords(5) || fs.records[1].seq != 2) break;
            if (fs.records[1].photoSeq == 0) return 0;
            if (fs.records[1].photoSeq == s) return 1;
            break;
        case Kind::Codes:
            if (fs.records.size() != 5 || !baseRecords(5)) break;
            if (*fs.codeGen == 1) return 0;
            if (*fs.codeGen == s) return 1;
            break;
    }
    // Each record is shown as seq/photoSeq plus its problem text, with -1 for a missing value.
    QStringList parts;
    for (const auto& r : fs.records)
        parts
            << QStringLiteral("%1/%2%3").arg(r.seq.value_or(-1)).arg(r.photoSeq.value_or(-1)).arg(r.problem);
    *why = QStringLiteral("records %1, code generation %2").arg(parts.join(' ')).arg(*fs.codeGen);
    return -1;
}

void TstSafetyIoFaults::everyFaultPoint_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("record edited") << Kind::Edit;
    QTest::newRow("new record") << Kind::New;
    QTest::newRow("photo") << Kind::Photo;
    QTest::newRow("code table rewrite") << Kind::Codes;
}

void TstSafetyIoFaults::everyFaultPoint() {
    QFETCH(Kind, kind);
    FakePlatform fp;
    // 77 differs from every base value (seqs 1..5, photo 0, generation 1), so the old and new
    // states cannot be confused.
    const int s = 77;

    // A clean run tells how many operations of each kind the save makes.
    prepare(fp, kind, s);
    FaultVfs::StartCounting();
    QVERIFY2(click(fp, kind), qPrintable(fp.texts().join('\n')));
    const auto counts = FaultVfs::Counts();
    QString why;
    // The clean run must reach the new state, otherwise no fault point could be judged.
    QCOMPARE(state(kind, s, &why), 1);

    Sweep sw;
    for (int op = 0; op < FaultVfs::OpCount; ++op) {
        const auto o = static_cast<FaultVfs::Op>(op);
        // Once and Persistent are swept for every operation; the full-disk mode applies to writes
        // only.
        QList<FaultVfs::Mode> modes = {FaultVfs::Mode::Once, FaultVfs::Mode::Persistent};
        if (o == FaultVfs::Op::Write) modes << FaultVfs::Mode::DiskFull;
        for (int n = 1; n <= counts[op]; ++n) {
            for (FaultVfs::Mode mode : modes) {
                const QString point =
                    QStringLiteral("%1 #%2 %3").arg(FaultVfs::OpName(o)).arg(n).arg(FaultVfs::ModeName(mode));
                prepare(fp, kind, s);
                FaultVfs::Arm(o, n, mode);
                const bool saved = click(fp, kind);
                const int injected = FaultVfs::Injected();
                FaultVfs::Disarm();
                // A zero count means the faulted run made fewer operations of that kind than the
                // clean run, so the point is skipped uncounted.
                if (injected == 0) continue;  // this run made fewer operations of that kind
                ++sw.points;
                if (!saved) {
                    ++sw.messagesShown;
                    sw.texts.insert(fp.messages.last().text);
                    if (fp.messages.last().text.trimmed().isEmpty())
                        sw.problem(point + QStringLiteral(": empty message"));
                }
                const bool kept = onScreen(kind, s);
                const int st = state(kind, s, &why);
                // A damaged file ends this point; no retry is tried on it.
                if (st == -2) {
                    ++sw.integrity;
                    sw.problem(point + QStringLiteral(": ") + why);
                    continue;
                }
                if (st == -1) {
                    ++sw.partial;
                    sw.problem(point + QStringLiteral(": partial state: ") + why);
                }
                // A click that reported success must have reached the new state.
                if (saved && st != 1) {
                    ++sw.reportedAsSuccess;
                    sw.problem(point + QStringLiteral(": no message, but the save is not in the file"));
                }
                // A reported failure whose save did land is tolerated, because state 1 is a whole
                // state.
                if (!saved && st == 1) ++sw.failedButSaved;
                if (!saved && !kept) {
                    ++sw.editsLost;
                    sw.problem(point + QStringLiteral(": the edits are no longer on screen"));
                }
                // The fault is gone: the same click saves what is still on screen.
                if (!saved) {
                    fp.clear();
                    const bool again = click(fp, kind);
                    const bool duplicate = !again && fp.messages.last().text.startsWith(
                                                         QStringLiteral("数据库中已有成果名称相同"));
                    const int after = state(kind, s, &why);
                    if (!(again || (duplicate && st == 1)) || after != 1) {
                        ++sw.retryFailed;
                        sw.problem(point + QStringLiteral(": retry %1, state %2 %3 %4")
                                               .arg(again)
                                               .arg(after)
                                               .arg(why, fp.texts().join('|')));
                    }
                }
            }
        }
    }
    // Unloads the windows so that the next data row starts without this row's editor.
    WindowPaths::UnloadWindows();
    total_ += sw.points;
    const int bad = sw.integrity + sw.partial + sw.reportedAsSuccess + sw.editsLost + sw.retryFailed;
    totalBad_ += bad;
    qInfo(
        "%s: operations write %d, sync %d, truncate %d, delete %d; %d fault points: integrity errors %d, "
        "partial states %d, faults reported as success %d, edits lost %d, retries failed %d "
        "(messages shown %d; failures whose save had in fact gone through %d)",
        QTest::currentDataTag(), counts[0], counts[1], counts[2], counts[3], sw.points, sw.integrity,
        sw.partial, sw.reportedAsSuccess, sw.editsLost, sw.retryFailed, sw.messagesShown, sw.failedButSaved);
    qInfo("  messages: %s", qPrintable(QStringList(sw.texts.begin(), sw.texts.end()).join(" | ")));
    // The sweep must have injected at least one fault, or the row proved nothing.
    QVERIFY(sw.points > 0);
    QVERIFY2(bad == 0, qPrintable(sw.problems.join('\n')));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TstSafetyIoFaults t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safety_iofaults.moc"

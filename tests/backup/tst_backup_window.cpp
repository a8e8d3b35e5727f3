// The 数据备份与还原 window and the backup/restore commands: a backup in the background with its
// counts in the message, a restore that asks first, refuses while a window edits, and leaves every
// open window and the context on the restored register; the commands' exit codes.
#include "appcontext.h"
#include "backup.h"
#include "backup_openers.h"
#include "backupfixture.h"
#include "commandline.h"
#include "datacontrol.h"
#include "engine.h"
#include "fake_platform.h"
#include "frmbackup.h"
#include "openers.h"
#include "schema.h"
#include "test_data.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace BackupFixture;

namespace {
// Runs the window's action and waits for its end (the work runs in a thread).
bool WaitFinished(FrmBackup*, QSignalSpy& spy) {
    // Polls the spy for up to 30 seconds, so a hung worker fails the test instead of blocking it;
    // on timeout it returns false before touching the empty spy. takeFirst removes the emission it
    // reads, so the same spy can wait for a second action, as
    // backupNowReportsTheCountsAndRemembersTheFolder does. The first argument of finished is read
    // as the success flag.
    if (!QTest::qWaitFor([&] { return spy.count() > 0; }, 30000)) return false;
    return spy.takeFirst().at(0).toBool();
}
}  // namespace

// Tests the window and the commands against a FakePlatform, whose queued answers and files stand
// in for the user and whose messages list records every dialog shown, so each test counts messages
// to see which questions were asked.
class TstBackupWindow : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every test function; the window opened through Openers in
    // opensFromTheMenuCommandAndLooksRight is never deleted by that test, and clearing Openers
    // drops what RegisterOpeners added, so the next test starts without either.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        Openers::Clear();
    }
    void opensFromTheMenuCommandAndLooksRight();
    void backupNowReportsTheCountsAndRemembersTheFolder();
    void existingTargetIsReplacedOnlyWhenConfirmed();
    void restoreAsksThenReopensEveryWindow();
    void restoreRefusedWhileAWindowEdits();
    void refusedFileOrNoChangesNothing();
    void automaticCopyRunsBesideStartUp();
    void commands_data();
    void commands();
    void programRunsCommandsWithoutDisplay();
};

// The suggested target expected below, VURN-20040507-0930, comes from the FakePlatform's clock, so
// these names depend on its starting time.
void TstBackupWindow::opensFromTheMenuCommandAndLooksRight() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 3, QStringLiteral("甲"));
    Backup::RegisterOpeners(data.ctx());
    QVERIFY(Openers::Run(QString::fromLatin1(Openers::Backup)));
    QVERIFY(FrmBackup::IsLoaded());
    FrmBackup* w = FrmBackup::Instance(data.ctx());
    QVERIFY(w->isVisible());
    // While the window is shown, the location line is the title followed by the backslash-joined
    // menu path; after close it falls back to the title alone.
    QCOMPARE(Location::Text(), data.ctx().appTitle() + QStringLiteral("\\系统维护\\数据备份与还原"));
    // The notice's information: where the register lies and what it holds.
    const QString notice = w->findChild<QLabel*>(QStringLiteral("LabelNotice"))->text();
    QVERIFY(notice.contains(QDir::toNativeSeparators(data.path())) && notice.contains(QStringLiteral("VURN.MDB")));
    QVERIFY(notice.contains(QStringLiteral("科研成果、项目分类、成果分类、奖励等级、奖励部门、鉴定单位")));
    QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("TextTarget"))->text(),
             QDir::toNativeSeparators(QDir(Backup::BackupFolder(data.path())).filePath(QStringLiteral("VURN-20040507-0930.MDB"))));
    // Only when the variable names a path is a screenshot saved, so ordinary runs write no file.
    const QString shots = qEnvironmentVariable("QUELVAR_BACKUP_SHOT");
    if (!shots.isEmpty()) QVERIFY(w->grab().save(shots));
    w->close();
    QCOMPARE(Location::Text(), data.ctx().appTitle());
}

void TstBackupWindow::backupNowReportsTheCountsAndRemembersTheFolder() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 12, QStringLiteral("甲"));
    auto* w = new FrmBackup(data.ctx());
    w->show();
    QSignalSpy spy(w, &FrmBackup::finished);
    w->BackupNow();
    // The work runs in a thread: right after BackupNow either the window reports Busy or finished
    // has not yet been emitted, so a call that finished synchronously while no longer busy fails
    // here.
    QVERIFY(w->Busy() || spy.count() == 0);
    QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("CommandBackup"))->isEnabled());
    QVERIFY(WaitFinished(w, spy));
    const QString made = QDir(Backup::BackupFolder(data.path())).filePath(QStringLiteral("VURN-20040507-0930.MDB"));
    QVERIFY(QFileInfo::exists(made));
    QCOMPARE(Dump(made), Dump(data.dbPath()));
    QCOMPARE(fp.messages.size(), 1);
    QCOMPARE(fp.messages[0].icon, MsgIcon::Information);
    // 12 records from Fill, 25 code rows (3+4+5+6+7) and 2 users, the same figures the store test
    // checks.
    QVERIFY2(fp.messages[0].text.contains(QStringLiteral("成果 12 条，代码 25 条，用户 2 条")), qPrintable(fp.messages[0].text));
    // The bar's full scale is 1000, so a finished backup leaves it at exactly that value.
    QCOMPARE(w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 1000);
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("CommandBackup"))->isEnabled());

    // Another folder chosen: the next suggestion is in it.
    QTemporaryDir elsewhere;
    // Two minutes later on the FakePlatform clock turns the minute part of the next suggestion
    // from 0930 into 0932.
    fp.now = fp.now.addSecs(120);
    w->findChild<QLineEdit*>(QStringLiteral("TextTarget"))->setText(elsewhere.filePath(QStringLiteral("我的备份.MDB")));
    w->BackupNow();
    QVERIFY(WaitFinished(w, spy));
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("我的备份.MDB"))));
    // The next suggestion is placed in the folder of the last target actually used, not in the
    // register's backup folder.
    QCOMPARE(w->SuggestedTarget(), QDir(elsewhere.path()).filePath(QStringLiteral("VURN-20040507-0932.MDB")));
    delete w;
    // A fresh window on the same context, after the first is deleted, still suggests that folder,
    // so the choice outlives the window that made it.
    FrmBackup w2(data.ctx());
    QCOMPARE(w2.SuggestedTarget(), QDir(elsewhere.path()).filePath(QStringLiteral("VURN-20040507-0932.MDB")));
}

void TstBackupWindow::existingTargetIsReplacedOnlyWhenConfirmed() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 4, QStringLiteral("甲"));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("b.MDB"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    FrmBackup w(data.ctx());
    w.findChild<QLineEdit*>(QStringLiteral("TextTarget"))->setText(target);
    QSignalSpy spy(&w, &FrmBackup::finished);
    // The queued No answers the overwrite question; BackupNow then starts no work, so the window
    // is not busy and the file keeps its three bytes.
    fp.answers.enqueue(MsgAnswer::No);
    w.BackupNow();
    QVERIFY(!w.Busy());
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
    fp.answers.enqueue(MsgAnswer::Yes);
    w.BackupNow();
    QVERIFY(WaitFinished(&w, spy));
    QCOMPARE(Dump(target), Dump(data.dbPath()));
}

void TstBackupWindow::restoreAsksThenReopensEveryWindow() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 9, QStringLiteral("甲"));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("b.MDB"));
    QVERIFY(Backup::BackupTo(data.dbPath(), file).ok);
    const QByteArray backupDump = Dump(file);
    Fill(data.path(), 5, QStringLiteral("乙"));
    // 9 rows were backed up and 5 added since, so the context sees 14 before the restore and must
    // see 9 after it.
    data.ctx().checkDatabase();
    QCOMPARE(data.ctx().db()->OpenRecordset(QStringLiteral("科研成果"))->RecordCount(), 14);

    // Another window bound to the records.
    QWidget other;
    other.setWindowTitle(QStringLiteral("信息维护"));
    // Stands for another open window bound to the records, to show that a restore reaches windows
    // outside the backup window.
    auto* dc = new DataControl(&other);
    dc->SetDatabaseName(data.dbPath());
    dc->SetRecordSource(QStringLiteral("科研成果"));
    dc->Refresh();
    QCOMPARE(dc->recordset()->RecordCount(), 14);
    int told = 0;
    // Counts register-changed notifications; the id is removed at the end so the lambda, which
    // captures a local, is not called after the test.
    const int id = data.ctx().addRegisterChangedListener(nullptr, [&] { ++told; });

    FrmBackup w(data.ctx());
    QSignalSpy spy(&w, &FrmBackup::finished);
    // Yes answers the confirmation, and the queued path is what the file dialog returns.
    fp.answers.enqueue(MsgAnswer::Yes);
    fp.files.enqueue(file);
    w.RestoreFrom();
    QVERIFY(WaitFinished(&w, spy));
    QCOMPARE(fp.messages.size(), 2);
    const QString question = fp.messages[0].text;
    QCOMPARE(fp.messages[0].buttons, MsgButtons::YesNo);
    // The question shows the backup's contents: its 9 records, the newest award date among them
    // and the file's date.
    QVERIFY2(question.contains(QStringLiteral("成果记录：9 条")) && question.contains(QStringLiteral("最新获奖时间：2008-09-09")) &&
                 question.contains(QStringLiteral("文件日期：")),
             qPrintable(question));
    QVERIFY2(fp.messages[1].text.contains(QStringLiteral("还原完成")) && fp.messages[1].text.contains(QStringLiteral("VURN-还原前-20040507-0930.MDB")),
             qPrintable(fp.messages[1].text));
    // The restore stamps the program's schema version, so it is reset to 0 before comparing with
    // the backup's dump.
    QVERIFY(Exec(data.dbPath(), QStringLiteral("PRAGMA user_version=0")));
    QCOMPARE(Dump(data.dbPath()), backupDump);
    // Every window and the context are on the restored register.
    QCOMPARE(dc->recordset()->RecordCount(), 9);
    QCOMPARE(data.ctx().db()->OpenRecordset(QStringLiteral("科研成果"))->RecordCount(), 9);
    // Exactly one notification per restore.
    QCOMPARE(told, 1);
    data.ctx().removeHook(id);
}

void TstBackupWindow::restoreRefusedWhileAWindowEdits() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 3, QStringLiteral("甲"));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("b.MDB"));
    QVERIFY(Backup::BackupTo(data.dbPath(), file).ok);
    const QByteArray hash = FileHash(data.dbPath());
    QWidget other;
    other.setWindowTitle(QStringLiteral("信息维护"));
    auto* dc = new DataControl(&other);
    dc->SetDatabaseName(data.dbPath());
    dc->SetRecordSource(QStringLiteral("科研成果"));
    dc->Refresh();
    // Leaves an edit pending on the other window's recordset, which the restore must detect before
    // replacing anything.
    dc->recordset()->Edit();

    FrmBackup w(data.ctx());
    fp.answers.enqueue(MsgAnswer::Yes);
    // RestoreFile skips the file dialog; the Yes answers the question, and the second message is
    // the refusal naming the window by its title.
    w.RestoreFile(file);
    QVERIFY(!w.Busy());
    QCOMPARE(fp.messages.size(), 2);
    QVERIFY2(fp.messages[1].text.contains(QStringLiteral("“信息维护”窗口中有尚未确认的修改")), qPrintable(fp.messages[1].text));
    QCOMPARE(FileHash(data.dbPath()), hash);
    // Ends the pending edit so the next refusal can only come from the guard.
    dc->recordset()->CancelUpdate();

    // A guard of a window refuses as well.
    const int id = data.ctx().addReplaceGuard(nullptr, [] { return QStringLiteral("“成果信息维护”窗口正在增加记录。"); });
    fp.clear();
    fp.answers.enqueue(MsgAnswer::Yes);
    w.RestoreFile(file);
    QVERIFY(!w.Busy());
    QCOMPARE(fp.messages.size(), 2);
    QVERIFY(fp.messages[1].text.contains(QStringLiteral("没有还原数据")));
    QCOMPARE(FileHash(data.dbPath()), hash);
    data.ctx().removeHook(id);
    // No backup folder exists afterwards, so both refusals happened before any copy was kept
    // aside.
    QVERIFY(!QFileInfo::exists(Backup::BackupFolder(data.path())));
}

void TstBackupWindow::refusedFileOrNoChangesNothing() {
    FakePlatform fp;
    TestDataDir data;
    Fill(data.path(), 3, QStringLiteral("甲"));
    QTemporaryDir out;
    const QString junk = out.filePath(QStringLiteral("junk.MDB"));
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    const QByteArray hash = FileHash(data.dbPath());
    FrmBackup w(data.ctx());
    // The 5000 bytes of 'x' are refused while inspecting, before any question, so the single
    // message is the critical refusal.
    w.RestoreFile(junk);
    QCOMPARE(fp.messages.size(), 1);
    QCOMPARE(fp.messages[0].icon, MsgIcon::Critical);
    QVERIFY(fp.messages[0].text.startsWith(QStringLiteral("不能用这个文件还原")));
    // A good file, but the user says no.
    const QString file = out.filePath(QStringLiteral("b.MDB"));
    QVERIFY(Backup::BackupTo(data.dbPath(), file).ok);
    // A valid file but a No to the question: a second message and no change to the register.
    fp.answers.enqueue(MsgAnswer::No);
    w.RestoreFile(file);
    QVERIFY(!w.Busy());
    QCOMPARE(fp.messages.size(), 2);
    QCOMPARE(FileHash(data.dbPath()), hash);
    // Cancelled file dialog: nothing at all.
    w.RestoreFrom();
    QCOMPARE(fp.messages.size(), 2);
}

// The automatic copy at start-up runs in its own thread: the call returns at once.
void TstBackupWindow::automaticCopyRunsBesideStartUp() {
    TestDataDir data;
    // The larger fill makes the copy take long enough that a blocking call would exceed the 100 ms
    // bound below.
    Fill(data.path(), 40, QStringLiteral("甲"), 30000);
    QElapsedTimer t;
    t.start();
    Backup::StartAutomaticCopies(data.ctx());
    const qint64 ms = t.elapsed();
    qInfo("StartAutomaticCopies returned after %lld ms", ms);
    QVERIFY(ms < 100);
    // The state file in the backup folder is the marker waited for as a sign the automatic copy
    // has ended.
    const QString state = QDir(Backup::BackupFolder(data.path())).filePath(QStringLiteral(".自动备份状态"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(state), 30000);
    const QStringList copies =
        QDir(Backup::BackupFolder(data.path())).entryList({QStringLiteral("VURN-自动-*.MDB")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(Dump(QDir(Backup::BackupFolder(data.path())).filePath(copies[0])), Dump(data.dbPath()));
    // A short pause before the data folder is removed at the end of the scope.
    QTest::qWait(200);
}

// Exit codes: 0 when the command succeeds, 1 when a file is refused or the backup fails, 2 for
// wrong arguments; the file column picks which arguments are appended.
void TstBackupWindow::commands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");  // "good", "junk", "none", "" (no argument), "two"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("backup") << "backup" << "new" << 0 << "备份完成";
    QTest::newRow("backup without a file") << "backup" << "" << 2 << "用法";
    QTest::newRow("backup with two files") << "backup" << "two" << 2 << "用法";
    QTest::newRow("backup into a missing folder") << "backup" << "nofolder" << 1 << "不存在";
    QTest::newRow("restore") << "restore" << "good" << 0 << "原数据库已保留为";
    QTest::newRow("restore random bytes") << "restore" << "junk" << 1 << "不是本程序的数据库文件";
    QTest::newRow("restore a missing file") << "restore" << "none" << 1 << "文件不存在";
    QTest::newRow("restore without a file") << "restore" << "" << 2 << "用法";
    QTest::newRow("restore with an option") << "restore" << "--force" << 2 << "用法";
}

void TstBackupWindow::commands() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, says);
    TestDataDir data;
    Fill(data.path(), 6, QStringLiteral("甲"));
    QTemporaryDir out;
    const QString good = out.filePath(QStringLiteral("good.MDB"));
    QVERIFY(Backup::BackupTo(data.dbPath(), good).ok);
    {
        QFile f(out.filePath(QStringLiteral("junk.MDB")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'j'));
    }
    // Two more records after the good backup make the register differ from it, so a restore is
    // visible and the kept-aside copy can be checked against this state.
    Fill(data.path(), 2, QStringLiteral("乙"));
    const QByteArray before = Dump(data.dbPath());
    // Starts from an empty command table and registers only the backup commands.
    CommandLine::Clear();
    Backup::RegisterCommands();
    // argv[0] is a program name, and --data-dir points the commands at the test's register.
    QStringList args = {QStringLiteral("quelvar"), QStringLiteral("--data-dir"), data.path(), command};
    if (file == "two") args << out.filePath(QStringLiteral("a.MDB")) << out.filePath(QStringLiteral("b.MDB"));
    else if (file == "nofolder") args << out.filePath(QStringLiteral("无/a.MDB"));
    else if (file == "--force") args << file << good;
    else if (!file.isEmpty()) args << out.filePath(file + QStringLiteral(".MDB"));
    QString o, e;
    QTextStream os(&o), es(&e);
    CommandLine::Io io{os, es};
    const int rc = CommandLine::Run(data.ctx(), args, io);
    os.flush();
    es.flush();
    QCOMPARE(rc, code);
    // Success text is expected on standard output, refusals and usage errors on standard error.
    QVERIFY2((rc == 0 ? o : e).contains(says), qPrintable(o + e));
    if (command == "backup" && rc == 0) QCOMPARE(Dump(out.filePath(QStringLiteral("new.MDB"))), before);
    if (command == "restore" && rc == 0) {
        QVERIFY(Exec(data.dbPath(), QStringLiteral("PRAGMA user_version=0")));
        QCOMPARE(Dump(data.dbPath()), Dump(good));
        const QString kept = QDir(Backup::BackupFolder(data.path())).entryList({QStringLiteral("VURN-还原前-*.MDB")}).value(0);
        QVERIFY(o.contains(kept));
        QCOMPARE(Dump(QDir(Backup::BackupFolder(data.path())).filePath(kept)), before);
    } else if (command == "restore") {
        // A failed or refused restore leaves the register exactly as it was.
        QCOMPARE(Dump(data.dbPath()), before);
    }
}

// The program itself, with no display at all.
void TstBackupWindow::programRunsCommandsWithoutDisplay() {
    TestDataDir data;
    Fill(data.path(), 2, QStringLiteral("甲"));
    QTemporaryDir out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every display variable makes the child start without a display, so the commands
    // must run without a window system.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    const QString file = out.filePath(QStringLiteral("x.MDB"));
    p.start(QStringLiteral(QUELVAR_PROGRAM), {QStringLiteral("--data-dir"), data.path(), QStringLiteral("backup"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("备份完成")));
    p.start(QStringLiteral(QUELVAR_PROGRAM), {QStringLiteral("--data-dir"), data.path(), QStringLiteral("restore"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("VURN-还原前-")));
    // Restoring from a folder exits with 1 and explains on standard error.
    p.start(QStringLiteral(QUELVAR_PROGRAM), {QStringLiteral("--data-dir"), data.path(), QStringLiteral("restore"), out.path()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("这是一个文件夹")));
}

QTEST_MAIN(TstBackupWindow)
#include "tst_backup_window.moc"

// A restore with the record maintenance window open: the window shows the restored register
// afterwards, and a record being added in it stops the restore before anything changes.
#include "appcontext.h"
#include "backup.h"
#include "backupfixture.h"
#include "fake_platform.h"
#include "frmbackup.h"
#include "gridcontrol.h"
#include "openers.h"
#include "querywindow.h"
#include "recordeditor.h"
#include "schema.h"
#include "summarytablewindow.h"
#include "test_data.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace BackupFixture;

class TstRestoreWindows : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every test function, so each test starts with no record editor, summary table or
    // query window loaded, no leftover top-level widget and no registered openers.
    void cleanup() {
        RecordEditor::Unload();
        SummaryTableWindow::Unload();
        QueryWindow::Unload();
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        Openers::Clear();
    }
    void openEditorShowsTheRestoredRegister();
    void recordBeingAddedRefusesTheRestore();
    void tableAndQueryWindowShowTheRestoredRecords();
};

namespace {
// Register A (5 records tagged 甲) in data, backup B (3 records tagged 乙) written to dir.
QString MakeRegisters(TestDataDir& data, const QTemporaryDir& dir) {
    // Register A goes into the data folder; register B is filled in a scratch folder that is
    // removed on return, so only its backup file, kept in the caller's dir, outlives this call.
    Fill(data.path(), 5, QStringLiteral("甲"));
    QTemporaryDir other;
    Fill(other.path(), 3, QStringLiteral("乙"));
    const QString file = dir.filePath(QStringLiteral("B.MDB"));
    // An empty return means the backup failed, and every caller stops on QVERIFY(!file.isEmpty()).
    if (!Backup::BackupTo(Schema::DatabasePath(other.path()), file).ok) return QString();
    data.ctx().checkDatabase();
    return file;
}

// Drives FrmBackup as a user would: the queued Yes answers the restore's confirmation question,
// then the result is read from the first argument of finished, waiting at most 30 seconds.
bool RestoreThroughWindow(FrmBackup& w, FakePlatform& fp, const QString& file) {
    // The spy exists before RestoreFile is called, so a finished signal emitted during that call
    // is still counted.
    QSignalSpy spy(&w, &FrmBackup::finished);
    fp.answers.enqueue(MsgAnswer::Yes);
    w.RestoreFile(file);
    // A restore not busy right after RestoreFile was refused synchronously, so there is nothing to
    // wait for.
    if (!w.Busy()) return false;  // refused before the file work
    return QTest::qWaitFor([&] { return spy.count() > 0; }, 30000) && spy.takeFirst().at(0).toBool();
}
}  // namespace

void TstRestoreWindows::openEditorShowsTheRestoredRegister() {
    FakePlatform fp;
    TestDataDir data;
    QTemporaryDir dir;
    const QString file = MakeRegisters(data, dir);
    QVERIFY(!file.isEmpty());

    RecordEditor* f = RecordEditor::Instance(data.ctx());
    // Records are numbered from 0 in the field text, so moving from record 1 of 5 to record 2
    // shows 甲成果1.
    f->Command[3]->click();  // 后一条
    QCOMPARE(f->Text2->text(), QStringLiteral("2 / 5"));
    QCOMPARE(f->Text1[0]->text(), QStringLiteral("甲成果1"));
    f->Command2->click();  // unlocked: the restore locks it again

    FrmBackup w(data.ctx());
    QVERIFY(RestoreThroughWindow(w, fp, file));
    QVERIFY(RecordEditor::IsLoaded());
    // After the restore the editor is back on the first of the backup's 3 records, and its code
    // list holds only B's codes.
    QCOMPARE(f->Text2->text(), QStringLiteral("1 / 3"));
    QCOMPARE(f->Text1[0]->text(), QStringLiteral("乙成果0"));
    QVERIFY(f->Combo1[0]->findText(QStringLiteral("乙码0")) >= 0);
    QCOMPARE(f->Combo1[0]->findText(QStringLiteral("甲码0")), -1);
    QVERIFY(!f->Command3->isEnabled());  // locked
    // Navigation runs on the restored records.
    f->Command[1]->click();  // 尾记录
    QCOMPARE(f->Text2->text(), QStringLiteral("3 / 3"));
    QCOMPARE(f->Text1[0]->text(), QStringLiteral("乙成果2"));
}

void TstRestoreWindows::recordBeingAddedRefusesTheRestore() {
    FakePlatform fp;
    TestDataDir data;
    QTemporaryDir dir;
    const QString file = MakeRegisters(data, dir);
    QVERIFY(!file.isEmpty());
    // The hash lets the test prove the database file is unchanged byte for byte after the refusal.
    const QByteArray before = FileHash(data.dbPath());

    RecordEditor* f = RecordEditor::Instance(data.ctx());
    f->Command2->click();  // 记录解锁
    f->Command3->click();  // 增加记录
    f->Text1[0]->setText(QStringLiteral("新成果"));
    QCOMPARE(f->NewRecordPending(), 1);

    FrmBackup w(data.ctx());
    QVERIFY(!RestoreThroughWindow(w, fp, file));
    // Two messages: the restore's question, answered by the queued Yes, and then the refusal.
    QCOMPARE(fp.messages.size(), 2);
    QCOMPARE(fp.messages[1].text, QStringLiteral("没有还原数据：“科研成果信息维护”窗口中正在增加的记录尚未保存，"
                                                 "请先确认修改或放弃这条记录。"));
    QCOMPARE(FileHash(data.dbPath()), before);
    // No backup folder was created, so the refusal came before any file was touched.
    QVERIFY(!QFileInfo::exists(Backup::BackupFolder(data.path())));
    // The pending record and its typed text survive the refused restore.
    QCOMPARE(f->NewRecordPending(), 1);
    QCOMPARE(f->Text1[0]->text(), QStringLiteral("新成果"));

    // Once the new record is given up, the same restore goes through.
    f->Command2->click();  // 记录锁定 abandons it
    // Clears the recorded messages and queued answers so the second attempt is checked on its own.
    fp.clear();
    QVERIFY(RestoreThroughWindow(w, fp, file));
    QCOMPARE(f->Text2->text(), QStringLiteral("1 / 3"));
}

void TstRestoreWindows::tableAndQueryWindowShowTheRestoredRecords() {
    FakePlatform fp;
    TestDataDir data;
    QTemporaryDir dir;
    const QString file = MakeRegisters(data, dir);
    QVERIFY(!file.isEmpty());

    SummaryTableWindow* table = SummaryTableWindow::Instance(data.ctx());
    QueryWindow* query = QueryWindow::Instance(data.ctx());
    // Rows counts the header row, so 5 records give 6 rows and, after the restore, 3 records give
    // 4.
    QCOMPARE(table->grid->Rows(), 6);
    query->navigationButtons_[QueryWindow::Last]->click();
    QCOMPARE(query->counter_->text(), QStringLiteral("5 / 5"));

    FrmBackup w(data.ctx());
    QVERIFY(RestoreThroughWindow(w, fp, file));
    QCOMPARE(table->grid->Rows(), 4);
    QCOMPARE(table->grid->TextMatrix(1, 1), QStringLiteral("乙成果0"));
    QCOMPARE(query->counter_->text(), QStringLiteral("1 / 3"));
    QCOMPARE(query->grid_->Rows(), 4);
    QVERIFY(query->codeLists_[0]->findText(QStringLiteral("乙码0")) >= 0);
    QCOMPARE(query->codeLists_[0]->findText(QStringLiteral("甲码0")), -1);
}

QTEST_MAIN(TstRestoreWindows)
#include "tst_restore_windows.moc"

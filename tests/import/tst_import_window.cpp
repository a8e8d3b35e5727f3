// The import window offscreen: opening through its opener, the mapping step, the preview with its
// problems, duplicate choices, confirming, cancelling, the summary; and a picture of the window.
#include "appcontext.h"
#include "catalog.h"
#include "engine.h"
#include "fake_platform.h"
#include "fixtures.h"
#include "import_openers.h"
#include "importwindow.h"
#include "mappingmemory.h"
#include "openers.h"
#include "previewmodel.h"
#include "test_data.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Import;

namespace {
// Reads the display text of a preview cell; row and column are 0-based model indexes, with no
// fixed header row to skip.
QString cellText(ImportWindow* w, int row, int col) {
    return w->model()->data(w->model()->index(row, col), Qt::DisplayRole).toString();
}
// The tooltip role carries the reason a cell is marked, so tests read problem texts from here.
QString cellTip(ImportWindow* w, int row, int col) {
    return w->model()->data(w->model()->index(row, col), Qt::ToolTipRole).toString();
}
// Returns an invalid QColor when the model sets no background, so comparing with QColor() checks
// that a cell is unmarked.
QColor cellColour(ImportWindow* w, int row, int col) {
    const QVariant v = w->model()->data(w->model()->index(row, col), Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}
// Finds a preview column by its header text and returns -1 when no header matches; callers check
// for a positive result before using it.
int columnNamed(ImportWindow* w, const QString& name) {
    for (int c = 0; c < w->model()->columnCount(); ++c)
        if (w->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == name) return c;
    return -1;
}
// Red marks a problem that refuses a row; Yellow marks one that is only noted, such as a duplicate
// or a value to be added to a code list. QCOMPARE checks the exact shade, so these must match what
// the model paints.
const QColor Red(255, 205, 205), Yellow(255, 240, 180);
}  // namespace

// Each private slot is a Qt Test case, run in declaration order; cleanup runs after every one of
// them.
class TestImportWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void openerAndLocation();
    void previewShowsProblemsAndWritesNothing();
    void importAfterConfirmation();
    void declinedImportWritesNothing();
    void mappingStepIsRemembered();
    void anotherRegisterOffersReplace();
    void hostileFileRefused();
    void workbookSheetChosen();
    void cancelPreviewAndImport();
    void picture();

  private:
    // One temporary folder serves the whole run: the mapping store, the CSV fixtures and the saved
    // summary all live in it, and QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir tmp_;
    QString file(const QString& name) const { return QDir(tmp_.path()).filePath(name); }
    QString badRowsCsv();
};

// Runs once before any case. Remembered mappings go to a file in the temporary folder, and the
// save dialog is replaced by a lambda that ignores its arguments and returns a fixed path, so
// SaveSummary needs no user input.
void TestImportWindow::initTestCase() {
    QVERIFY(tmp_.isValid());
    SetMappingStore(file("mapping.ini"));
    ImportWindow::SaveFileDialog = [this](QWidget*, const QString&, const QString&) {
        return file("结果.csv");
    };
}

// Unloading the window and clearing the openers lets every case start with no window instance and
// no registered opener. Removing mapping.ini keeps a mapping remembered by one case from changing
// the preview of another.
void TestImportWindow::cleanup() {
    ImportWindow::Unload();
    Openers::Clear();
    QFile::remove(file("mapping.ini"));
}

// A header and four data rows in GB18030: a good row, a row with an impossible date and a
// non-numeric amount, a duplicate of an existing name, and a row whose category is missing from
// its code list. Row numbers in the preview count file lines, so the second data row shows as 3.
QString TestImportWindow::badRowsCsv() {
    const QString path = file("rows.csv");
    Fixtures::WriteText(path,
                        QStringLiteral("成果名称,获奖时间,奖金总额,成果分类\n"
                                       "甲,2003-05-01,1500,论文\n"
                                       "乙,2003-02-30,12.5万,论文\n"
                                       "已有成果,,,\n"
                                       "丙,,,新分类\n"),
                        QStringLiteral("gb18030"));
    return path;
}

void TestImportWindow::openerAndLocation() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    RegisterOpeners(data.ctx());
    // The window is opened by its registered opener rather than by Instance, to check that the
    // opener loads and shows it.
    QVERIFY(Openers::Run(QString::fromLatin1(OpenerName)));
    QVERIFY(ImportWindow::IsLoaded());
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("数据导入"));
    QCOMPARE(Location::Text(), data.ctx().appTitle() + QStringLiteral("\\系统维护\\数据导入"));
    // Every listed object name must exist as a child widget; QVERIFY2 reports the name that is
    // missing.
    for (const char* name :
         {"Text1", "Command1", "Combo1(0)", "Combo1(1)", "Check1", "Frame1", "MSFlexGrid1", "Label3",
          "ProgressBar1", "Command2", "Command3", "Command4", "Command5", "Command6", "Text2"})
        QVERIFY2(w->findChild<QWidget*>(QString::fromLatin1(name)), name);
    // Both buttons stay disabled until a file has been previewed.
    QVERIFY(!w->Command2->isEnabled());
    QVERIFY(!w->Command4->isEnabled());
    // 浏  览 offers the file dialog; cancelling it changes nothing.
    w->Command1->click();
    // The fake records each file dialog it was asked to show, together with its title.
    QCOMPARE(fake.fileDialogs.size(), 1);
    QCOMPARE(fake.fileDialogs[0].title, QStringLiteral("选择要导入的文件"));
    QCOMPARE(w->state(), ImportWindow::State::NoFile);
    // Command6 closes the window; processEvents lets the close finish before the location is
    // checked, which then falls back to the application title alone.
    w->Command6->click();
    QApplication::processEvents();
    QCOMPARE(Location::Text(), data.ctx().appTitle());
}

void TestImportWindow::previewShowsProblemsAndWritesNothing() {
    FakePlatform fake;
    TestDataDir data;
    data.addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
    data.addRecord({{"成果名称", "已有成果"}});
    data.ctx().checkDatabase();
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    w->show();
    // The fake file dialog returns queued paths in order, so the next Command1 click picks this
    // file.
    fake.files.enqueue(badRowsCsv());
    w->Command1->click();
    // A preview shows no message at all; on failure the recorded texts are printed.
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(w->state(), ImportWindow::State::Previewed);
    // Four data rows; the header line is not a row.
    QCOMPARE(w->model()->rowCount(), 4);
    // 甲 and 丙 import (丙 by adding its new category), the duplicate is skipped and 乙 is refused: 2
    // + 1 + 1 = 4.
    QCOMPARE(w->Label3->text(),
             QStringLiteral(
                 "共 4 行：将导入 2 条，跳过 1 条，拒绝 1 条。有问题的单元格以红色标出，指向它可看到原因。"));
    const int date = columnNamed(w, "获奖时间"), amount = columnNamed(w, "奖金总额"),
              code = columnNamed(w, "成果分类"), name = columnNamed(w, "成果名称");
    // Column 0 holds the row number and column 1 the status, so each field found must lie above 0,
    // which also rules out -1.
    QVERIFY(date > 0 && amount > 0 && code > 0 && name > 0);
    // Row 1 as it would be stored; row 2 refused with each problem on its cell.
    QCOMPARE(cellText(w, 0, 1), QStringLiteral("导入"));
    QCOMPARE(cellText(w, 0, amount), QStringLiteral("1500"));
    QCOMPARE(cellText(w, 1, 0), QStringLiteral("3"));
    QCOMPARE(cellText(w, 1, 1), QStringLiteral("拒绝"));
    QCOMPARE(cellTip(w, 1, date), QStringLiteral("“获奖时间”不是可以识别的日期：2003-02-30"));
    QCOMPARE(cellColour(w, 1, date), Red);
    QCOMPARE(cellTip(w, 1, amount), QStringLiteral("“奖金总额”不是数字：12.5万"));
    QCOMPARE(cellColour(w, 1, amount), Red);
    // Only cells that carry a problem get a background; the refused row's name cell keeps none.
    QCOMPARE(cellColour(w, 1, name), QColor());
    // The duplicate, and the value to be added to its list.
    QCOMPARE(cellText(w, 2, 1), QStringLiteral("重复：跳过"));
    QCOMPARE(cellColour(w, 2, name), Yellow);
    QCOMPARE(cellTip(w, 2, name), QStringLiteral("成果名称已存在"));
    QCOMPARE(cellTip(w, 3, code), QStringLiteral("“新分类”不在“成果分类”代码表中"));
    QCOMPARE(cellColour(w, 3, code), Yellow);
    QCOMPARE(w->Text2->toPlainText(), QStringLiteral("导入时将添加到代码表的值：成果分类：新分类"));
    // Without adding missing values, that row is refused too.
    w->Check1->setChecked(false);
    QCOMPARE(cellText(w, 3, 1), QStringLiteral("拒绝"));
    QCOMPARE(cellColour(w, 3, code), Red);
    // Command4 stays enabled because 甲 still imports.
    QVERIFY(w->Command4->isEnabled());
    // The preview wrote nothing: only the existing record and the one existing code remain.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), QStringList{"已有成果"});
    QCOMPARE(data.count(QStringLiteral("成果分类")), 1);
    // The model tester checks the model's structure on construction, so here it covers the final
    // state after the recheck.
    QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestImportWindow::importAfterConfirmation() {
    FakePlatform fake;
    TestDataDir data;
    data.addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
    data.addRecord({{"成果名称", "已有成果"}});
    data.ctx().checkDatabase();
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    w->show();
    QVERIFY(w->OpenFile(badRowsCsv()));
    // The duplicate goes in anyway after a double click on its row.
    w->PreviewRow_DoubleClick(2);
    QCOMPARE(cellText(w, 2, 1), QStringLiteral("重复：仍然导入"));
    QVERIFY(w->Label3->text().startsWith(QStringLiteral("共 4 行：将导入 3 条，跳过 0 条，拒绝 1 条。")));
    // The other open windows are told to read the register again.
    int told = 0;
    // Registered after the preview, the listener counts only the notification sent by the import.
    data.ctx().addRegisterChangedListener(nullptr, [&] { ++told; });
    // The fake answers questions in queue order; Yes confirms the import.
    fake.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(w->ImportRows());
    QCOMPARE(told, 1);
    // Two messages are expected: the confirmation question and the completion notice.
    QCOMPARE(fake.messages.size(), 2);
    QCOMPARE(fake.messages[0].text, QStringLiteral("将导入 3 条记录（跳过 0 条，拒绝 1 条）。确定导入吗？"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Question);
    QCOMPARE(fake.messages[0].buttons, MsgButtons::YesNo);
    QCOMPARE(fake.messages[1].text, QStringLiteral("导入完成：导入 3 条，替换 0 条，跳过 0 条，拒绝 1 条。"));
    QCOMPARE(fake.messages[1].title, QStringLiteral("数据导入"));
    // Stored order: the existing record, then 甲, the duplicate 已有成果 again and 丙; 乙 was refused.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn),
             (QStringList{"已有成果", "甲", "已有成果", "丙"}));
    // Check1 is left as it starts, so the missing category is appended to its code table during
    // the import.
    QCOMPARE(data.column(QStringLiteral("成果分类"), QStringLiteral("成果分类")),
             (QStringList{"论文", "新分类"}));
    // After the run, Text2 holds the summary; only rows with a problem or a choice get a line,
    // numbered by file line.
    QCOMPARE(w->Text2->toPlainText(),
             QStringLiteral(
                 "导入 3 条，替换 0 条，跳过 0 条，拒绝 1 条。\n"
                 "第 3 行“乙”：拒绝，“获奖时间”不是可以识别的日期：2003-02-30；“奖金总额”不是数字：12.5万\n"
                 "第 4 行“已有成果”：导入，成果名称重复，仍然导入\n"
                 "已添加到“成果分类”代码表：新分类\n"));
    // Done: no second import of the same preview; the summary can be saved.
    QVERIFY(!w->Command4->isEnabled());
    QVERIFY(w->Command5->isEnabled());
    // SaveSummary writes to the path set in initTestCase and then reports it with native
    // separators.
    QVERIFY(w->SaveSummary());
    QVERIFY(QFileInfo::exists(file("结果.csv")));
    QCOMPARE(fake.messages.last().text,
             QStringLiteral("导入结果已保存到“%1”。").arg(QDir::toNativeSeparators(file("结果.csv"))));
}

void TestImportWindow::declinedImportWritesNothing() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(w->OpenFile(badRowsCsv()));
    int told = 0;
    data.ctx().addRegisterChangedListener(nullptr, [&] { ++told; });
    // Answering No makes ImportRows return false. No listener is called, only the question is
    // shown, and the state stays Previewed so the import can still be run.
    fake.answers.enqueue(MsgAnswer::No);
    QVERIFY(!w->ImportRows());
    QCOMPARE(told, 0);
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(data.count(Catalog::RecordTable), 0);
    QCOMPARE(w->state(), ImportWindow::State::Previewed);
}

void TestImportWindow::mappingStepIsRemembered() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    const QString path = file("own_headers.csv");
    // Semicolon-separated, UTF-8 with BOM, and with headers that match no field, so every column
    // starts unmapped.
    QVERIFY(Fixtures::WriteText(path, QStringLiteral("名字;金额;备注\n甲;10;x\n乙;20;y\n"),
                                QStringLiteral("utf8bom")));
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(w->OpenFile(path));
    // There is one header label and one combo per file column, named with the column index in
    // parentheses.
    QCOMPARE(w->HeaderLabels.size(), 3);
    QCOMPARE(w->HeaderLabels[0]->objectName(), QStringLiteral("Label2(0)"));
    QCOMPARE(w->ColumnCombos[1]->objectName(), QStringLiteral("Combo2(1)"));
    QCOMPARE(w->ColumnCombos[0]->currentText(), QStringLiteral("（不导入）"));
    QVERIFY(w->Label3->text().endsWith(QStringLiteral("请为“成果名称”选择文件中的一列。")));
    QVERIFY(!w->Command4->isEnabled());
    // The user maps the two columns in the mapping step.
    w->ColumnCombos[0]->setCurrentText(QStringLiteral("成果名称"));
    w->ColumnCombos[1]->setCurrentText(QStringLiteral("奖金总额"));
    // columnOf holds, for each file column, the index of its field, or -1 when the column is not
    // imported; the entry for file column 1 is the index the mapping gives 奖金总额.
    QCOMPARE(w->mapping().columnOf, (QList<int>{0, 8, -1}));
    QCOMPARE(w->model()->willImport(), 2);
    QCOMPARE(cellText(w, 1, columnNamed(w, "奖金总额")), QStringLiteral("20"));
    // A field takes one column: giving 成果名称 to 备注 takes it from 名字.
    w->ColumnCombos[2]->setCurrentText(QStringLiteral("成果名称"));
    QCOMPARE(w->mapping().columnOf, (QList<int>{-1, 8, 0}));
    // Column 2 is returned to index 0 (not imported) and 成果名称 goes back to 名字, so the mapping
    // saved on Unload is {0, 8, -1}.
    w->ColumnCombos[2]->setCurrentIndex(0);
    w->ColumnCombos[0]->setCurrentText(QStringLiteral("成果名称"));
    ImportWindow::Unload();
    // Next time the same headers are mapped as the user left them.
    ImportWindow* again = ImportWindow::Instance(data.ctx());
    QVERIFY(again->OpenFile(path));
    QCOMPARE(again->mapping().columnOf, (QList<int>{0, 8, -1}));
    QCOMPARE(again->model()->willImport(), 2);
}

void TestImportWindow::anotherRegisterOffersReplace() {
    FakePlatform fake;
    TestDataDir other;
    // Both registers hold 甲, with different amounts, so 甲 is a duplicate when the copy is
    // imported.
    other.addRecord({{"成果名称", "甲"}, {"奖金总额", 5.0}});
    const QString otherPath = file("other.mdb");
    QVERIFY(QFile::copy(other.dbPath(), otherPath));
    TestDataDir data;
    data.addRecord({{"成果名称", "甲"}, {"奖金总额", 1.0}});
    data.ctx().checkDatabase();
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(w->OpenFile(otherPath));
    // A register source offers three duplicate choices, and Frame1 stays disabled for it.
    QCOMPARE(w->DuplicateCombo->count(), 3);
    QVERIFY(!w->Frame1->isEnabled());
    QCOMPARE(cellText(w, 0, 1), QStringLiteral("重复：跳过"));
    w->DuplicateCombo->setCurrentText(QStringLiteral("替换"));
    QCOMPARE(cellText(w, 0, 1), QStringLiteral("重复：替换"));
    fake.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(w->ImportRows());
    // Replacing leaves a single 甲, carrying the other register's amount.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::BonusColumn), QStringList{"5.0"});
}

void TestImportWindow::hostileFileRefused() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    const QString path = file("foreign.xlsx");
    // A foreign database saved under an .xlsx name must be refused with one critical message that
    // names the file, leaving the window with no file.
    QVERIFY(Fixtures::WriteForeignDatabase(path));
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(!w->OpenFile(path));
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].text,
             QStringLiteral("文件“%1”不是本系统的数据库（其中没有“科研成果”表），无法导入。")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(w->state(), ImportWindow::State::NoFile);
}

void TestImportWindow::workbookSheetChosen() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    const QString path = file("two_sheets.xlsx");
    // The first sheet has no record header; the second holds two records, one dated on the leap
    // day 2004-02-29.
    QVERIFY(Fixtures::WriteXlsx(path, {{QStringLiteral("说明")}, {QStringLiteral("这张表不是记录")}},
                                QStringLiteral("说明"),
                                {{QStringLiteral("成果"),
                                  {{QStringLiteral("成果名称"), QStringLiteral("鉴定时间")},
                                   {QStringLiteral("甲"), QDate(2003, 5, 1)},
                                   {QStringLiteral("乙"), QDate(2004, 2, 29)}}}}));
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    QVERIFY(w->OpenFile(path));
    QCOMPARE(w->SheetCombo->count(), 2);
    QVERIFY(w->SheetCombo->isEnabled());
    QVERIFY(!w->Command4->isEnabled());  // the first sheet holds no 成果名称
    // Choosing the second sheet runs the preview again on it; dates show as ISO text.
    w->SheetCombo->setCurrentIndex(1);
    QCOMPARE(w->model()->rowCount(), 2);
    QCOMPARE(cellText(w, 1, columnNamed(w, "鉴定时间")), QStringLiteral("2004-02-29"));
    fake.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(w->ImportRows());
    QCOMPARE(data.column(Catalog::RecordTable, QStringLiteral("鉴定时间")),
             (QStringList{"2003-05-01", "2004-02-29"}));
}

void TestImportWindow::cancelPreviewAndImport() {
    FakePlatform fake;
    TestDataDir data;
    data.ctx().checkDatabase();
    QString text = QStringLiteral("成果名称\n");
    // 3000 rows keep the preview running long enough for a cancel click, sent by a zero timer, to
    // arrive while the run processes events.
    for (int i = 0; i < 3000; ++i) text += QStringLiteral("成果%1\n").arg(i);
    const QString path = file("long.csv");
    QVERIFY(Fixtures::WriteText(path, text, QStringLiteral("utf8")));
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    w->show();
    // The timer uses Command3 as its context, so it fires only while that button exists, and it
    // fires inside OpenFile's event processing.
    QTimer::singleShot(0, w->Command3, [w] { w->Command3->click(); });
    // A cancelled preview makes OpenFile return false and leaves the model empty.
    QVERIFY(!w->OpenFile(path));
    QCOMPARE(w->Label3->text(), QStringLiteral("预览已取消。"));
    QCOMPARE(w->model()->rowCount(), 0);
    // Preview runs again on the same file and this time completes all 3000 rows.
    QVERIFY(w->Preview());
    QCOMPARE(w->model()->rowCount(), 3000);
    // Cancelled half way, the import writes nothing.
    fake.answers.enqueue(MsgAnswer::Yes);
    // The button states are checked inside the callback, that is, while the import is running.
    QTimer::singleShot(0, w->Command3, [w] {
        QVERIFY(w->Command3->isEnabled());
        QVERIFY(!w->Command4->isEnabled());
        w->Command3->click();
    });
    QVERIFY(!w->ImportRows());
    QCOMPARE(fake.messages.last().text, QStringLiteral("导入已取消，没有写入任何记录。"));
    QCOMPARE(data.count(Catalog::RecordTable), 0);
    // After a cancelled import Command4 is enabled again, so the import can be repeated.
    QVERIFY(w->Command4->isEnabled());

    // Closed during an import: cancelled, nothing written, and the window closes when the run ends.
    fake.clear();
    fake.answers.enqueue(MsgAnswer::Yes);
    QTimer::singleShot(0, w, [w] { w->close(); });
    QVERIFY(!w->ImportRows());
    QCOMPARE(fake.messages.size(), 1);  // the question only
    // QTRY_VERIFY spins the event loop until the window has unloaded, which happens once the
    // import run has ended.
    QTRY_VERIFY(!ImportWindow::IsLoaded());
    QCOMPARE(data.count(Catalog::RecordTable), 0);

    // Unloaded during a preview: the window goes once the preview has stopped.
    QPointer<ImportWindow> next = ImportWindow::Instance(data.ctx());
    next->show();
    // This timer has no context object; Unload is called while OpenFile's preview is still
    // running.
    QTimer::singleShot(0, [] { ImportWindow::Unload(); });
    QVERIFY(!next->OpenFile(path));
    // The window counts as unloaded as soon as OpenFile returns, but the object itself is deleted
    // only later.
    QVERIFY(!ImportWindow::IsLoaded());
    QTRY_VERIFY(next.isNull());
}

void TestImportWindow::picture() {
    FakePlatform fake;
    TestDataDir data;
    data.addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
    data.addRecord({{"成果名称", "已有成果"}});
    data.ctx().checkDatabase();
    ImportWindow* w = ImportWindow::Instance(data.ctx());
    w->show();
    QVERIFY(w->OpenFile(badRowsCsv()));
    // processEvents lets layout and painting settle before the grab.
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString out = QString::fromLocal8Bit(qgetenv("QUELVAR_IMPORT_SHOT"));
    // The picture is saved only when QUELVAR_IMPORT_SHOT names a file; otherwise the case only
    // checks that the grab is not empty.
    if (!out.isEmpty()) QVERIFY(shot.save(out));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestImportWindow)
#include "tst_import_window.moc"

// The condition editor: building the condition table, its messages and enabled states, the code
// lists it copies from the maintenance window, the date dialog, and what 查  询 hands back.
#include "frmmany.h"

#include "fake_platform.h"
#include "frmcalendar.h"
#include "frmmanage.h"
#include "modvurn.h"
#include "msflexgrid.h"
#include "test_data.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QString EQ = "=    等于", GE = ">=   大于等于", GT = ">    大于", LIKE = "Like 包含";
const QString AND = "AND 并且", OR = "OR  或者";
}  // namespace

// Each test runs against a fresh editor: init builds the fake platform and test data before
// fetching the form, and cleanup unloads every form the test may have opened before dropping the
// data.
class TestFrmMany : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void loads();
    void addChangeDelete();
    void validation_data();
    void validation();
    void codeListsAndRowSelection();
    void dateDialog();
    void queryAndCancel();
    void badValueKeepsEditorOpen();

  private:
    // Chooses item, operator and value in the edit strip and clicks 增加条件.
    void add(const QString& item, const QString& op, const QString& value, const QString& logic = AND);
    // Returns the five cell texts of grid row r, from column 0 (序号) to column 4 (查询信息); row 0
    // holds the headers.
    QStringList row(int r) const;
    // Not owned here; it is the form's single instance, fetched in init and released through
    // FrmMany::Unload in cleanup.
    FrmMany* f = nullptr;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestDataDir> data;
};

// The fake and the data directory exist before Instance is called, so the form is created with two
// 奖励等级 codes and three records in place.
void TestFrmMany::init() {
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
    data->addCodes("奖励等级", {"一等奖", "二等奖"});
    data->addRecords(3);
    f = FrmMany::Instance();
}

// All three forms are unloaded, because codeListsAndRowSelection loads the maintenance window and
// dateDialog loads the calendar, then the data and the fake are dropped.
void TestFrmMany::cleanup() {
    FrmMany::Unload();
    FrmCalendar::Unload();
    FrmManage::Unload();
    data.reset();
    fake.reset();
}

// Combo1_Click is called by hand because setting the text alone does not run the handler that
// shows Combo3 or Text1 and sets ModVurn::CodedItemChosen.
void TestFrmMany::add(const QString& item, const QString& op, const QString& value, const QString& logic) {
    f->Combo0->setCurrentText(logic);
    f->Combo1->setCurrentText(item);
    f->Combo1_Click();
    f->Combo2->setCurrentText(op);
    // CodedItemChosen is -1 after a coded item such as 奖励等级 and 0 after a plain one, so coded
    // values go into Combo3 and all others into Text1.
    if (ModVurn::CodedItemChosen)
        f->Combo3->setCurrentText(value);
    else
        f->Text1->setText(value);
    f->Command2_Click();
}

QStringList TestFrmMany::row(int r) const {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << f->MSFlexGrid->TextMatrix(r, c);
    return cells;
}

void TestFrmMany::loads() {
    QCOMPARE(f->windowTitle(), QString("查询条件设置"));
    QStringList items;
    for (int i = 0; i < f->Combo1->count(); ++i) items << f->Combo1->itemText(i);
    QCOMPARE(items,
             QStringList({"成果分类", "成果名称", "项目分类", "获奖时间", "鉴定单位", "起始时间", "奖励等级",
                          "终止时间", "奖励部门", "奖金总额", "鉴定时间", "项目人员", "成果简介"}));
    QStringList ops;
    for (int i = 0; i < f->Combo2->count(); ++i) ops << f->Combo2->itemText(i);
    QCOMPARE(ops, FrmMany::OperatorItems);
    QCOMPARE(f->Combo1->currentText(), QString("成果名称"));
    QCOMPARE(f->Combo0->currentText(), AND);
    QCOMPARE(f->Combo2->currentText(), EQ);
    QCOMPARE(f->Text0->text(), QString("01"));
    QVERIFY(f->Combo3->isHidden());
    QVERIFY(!f->Text1->isHidden());
    QCOMPARE(ModVurn::ConditionCount, 0);
    // Row 0 carries the headers; the two rows at load are the headers plus one empty condition
    // row.
    QCOMPARE(row(0), QStringList({"序号", "逻辑关系", "查询项目", "条件关系", "查询信息"}));
    QCOMPARE(f->MSFlexGrid->Rows(), 2);
    // Logic, change, delete and query stay disabled until a condition exists; only 增加条件 works on
    // an empty table.
    for (QWidget* w : {static_cast<QWidget*>(f->Combo0), static_cast<QWidget*>(f->Command1),
                       static_cast<QWidget*>(f->Command3), static_cast<QWidget*>(f->Command5)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(f->Command2->isEnabled());
    QCOMPARE(f->findChild<QPushButton*>("Command5")->text(), QString("查  询"));
    // Loading does not need the maintenance window.
    QVERIFY(!FrmManage::IsLoaded());
    QVERIFY(fake->messages.isEmpty());
}

void TestFrmMany::addChangeDelete() {
    // The first condition: row 1, "01", no logic word whatever the logic list shows.
    add("成果名称", LIKE, "  采油 ", OR);
    // The value is stored as typed, with its leading and trailing blanks kept.
    QCOMPARE(row(1), QStringList({"01", "", "成果名称", LIKE, "  采油 "}));
    QCOMPARE(f->Text0->text(), QString("01"));
    QVERIFY(!f->Combo0->isEnabled());
    for (QPushButton* b : {f->Command1, f->Command3, f->Command5}) QVERIFY(b->isEnabled());

    add("奖金总额", GT, "1000", OR);
    // The logic list is enabled only once the table holds conditions, so a logic word can apply to
    // the next row.
    QVERIFY(f->Combo0->isEnabled());
    add("项目人员", EQ, "张三", AND);
    QCOMPARE(ModVurn::ConditionCount, 3);
    QCOMPARE(f->MSFlexGrid->Rows(), 4);
    QCOMPARE(row(2), QStringList({"02", OR, "奖金总额", GT, "1000"}));
    QCOMPARE(row(3), QStringList({"03", AND, "项目人员", EQ, "张三"}));

    // 确认修改 on row 1 never writes a logic word; on row 2 it does.
    f->MSFlexGrid->SetRow(1);
    f->Combo0->setCurrentText(OR);
    f->Text1->setText("注水");
    f->Command1_Click();
    // Item and operator come from the edit strip, which still holds 项目人员 and 等于 from the last add,
    // so row 1 takes those along with the new value.
    QCOMPARE(row(1), QStringList({"01", "", "项目人员", EQ, "注水"}));
    f->MSFlexGrid->SetRow(2);
    f->Combo0->setCurrentText(AND);
    f->Command1_Click();
    QCOMPARE(row(2), QStringList({"02", AND, "项目人员", EQ, "注水"}));

    // Deleting row 2 moves row 3 up as "02".
    f->MSFlexGrid->SetRow(2);
    // Deleting renumbers the rows below: the old row 3 becomes "02" and keeps its AND.
    f->Command3_Click();
    QCOMPARE(ModVurn::ConditionCount, 2);
    QCOMPARE(f->MSFlexGrid->Rows(), 3);
    QCOMPARE(row(2), QStringList({"02", AND, "项目人员", EQ, "张三"}));
    // Deleting row 1 moves the next one up, and row 1 loses its logic word.
    f->MSFlexGrid->SetRow(1);
    f->Command3_Click();
    QCOMPARE(row(1), QStringList({"01", "", "项目人员", EQ, "张三"}));
    f->MSFlexGrid->SetRow(1);
    f->Command3_Click();
    QCOMPARE(ModVurn::ConditionCount, 0);
    // After the last deletion the grid holds only the header row, not the empty row it had at
    // load.
    QCOMPARE(f->MSFlexGrid->Rows(), 1);
    for (QPushButton* b : {f->Command1, f->Command3, f->Command5}) QVERIFY(!b->isEnabled());

    // The next addition fills row 1 again.
    add("成果名称", EQ, "x");
    QCOMPARE(f->MSFlexGrid->Rows(), 2);
    QCOMPARE(row(1), QStringList({"01", "", "成果名称", EQ, "x"}));
    QVERIFY(fake->messages.isEmpty());
}

void TestFrmMany::validation_data() {
    // Each row sets up one invalid strip and expects exactly one critical message and no row
    // added.
    QTest::addColumn<QString>("item");  // "" = no item chosen
    QTest::addColumn<int>("op");        // -1 = no operator chosen
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no item") << "" << 0 << "x"
                             << "请选择查询项目！";
    QTest::newRow("no operator") << "成果名称" << -1 << "x"
                                 << "请选择条件关系！";
    QTest::newRow("blanks only") << "成果名称" << 0 << "   "
                                 << "请输入查询信息！";
    // 奖励等级 is coded, so Text1 is hidden and Combo3 has no choice; the message asks to choose
    // rather than enter a value.
    QTest::newRow("no code chosen") << "奖励等级" << 0 << ""
                                    << "请选择查询信息！";
}

void TestFrmMany::validation() {
    QFETCH(QString, item);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(QString, message);
    if (item.isEmpty()) {
        // With index -1 Combo1 has no item, and Combo1_Click is skipped.
        f->Combo1->setCurrentIndex(-1);
    } else {
        f->Combo1->setCurrentText(item);
        f->Combo1_Click();
    }
    f->Combo2->setCurrentIndex(op);
    f->Text1->setText(value);
    f->Command2_Click();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].text, message);
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(ModVurn::ConditionCount, 0);
    QCOMPARE(f->MSFlexGrid->TextMatrix(1, 0), QString());

    // 确认修改 checks the value the same way.
    if (op >= 0 && !item.isEmpty()) {
        fake->clear();
        f->Command1_Click();
        QCOMPARE(fake->texts(), QStringList{message});
    }
}

void TestFrmMany::codeListsAndRowSelection() {
    // Choosing a code item loads the maintenance window hidden and copies its list.
    f->Combo1->setCurrentText("奖励等级");
    f->Combo1_Click();
    QVERIFY(FrmManage::IsLoaded());
    QVERIFY(!FrmManage::Instance()->isVisible());
    QCOMPARE(ModVurn::CodedItemChosen, -1);
    QVERIFY(!f->Combo3->isHidden());
    QVERIFY(f->Text1->isHidden());
    QStringList items;
    for (int i = 0; i < f->Combo3->count(); ++i) items << f->Combo3->itemText(i);
    // The copied codes are followed by one blank item, and nothing is chosen, which is why an
    // empty value fails in validation.
    QCOMPARE(items, QStringList({"一等奖", "二等奖", " "}));
    QCOMPARE(f->Combo3->currentIndex(), -1);

    // The blank item is a value that passes.
    f->Combo3->setCurrentIndex(2);
    f->Command2_Click();
    QCOMPARE(ModVurn::ConditionCount, 1);
    QCOMPARE(row(1), QStringList({"01", "", "奖励等级", EQ, " "}));
    add("获奖时间", GE, "2003-01-01", OR);
    add("奖励等级", EQ, "二等奖", AND);

    // Selecting a row puts it into the edit strip.
    f->MSFlexGrid->SetRow(2);
    // The click handler is called by hand after SetRow; it copies the row into the edit strip and
    // switches between Combo3 and Text1.
    f->MSFlexGrid_Click();
    QCOMPARE(f->Text0->text(), QString("02"));
    QVERIFY(f->Combo0->isEnabled());
    QCOMPARE(f->Combo0->currentText(), OR);
    QCOMPARE(f->Combo1->currentText(), QString("获奖时间"));
    QCOMPARE(f->Combo2->currentText(), GE);
    QVERIFY(!f->Text1->isHidden());
    QCOMPARE(f->Text1->text(), QString("2003-01-01"));
    QCOMPARE(ModVurn::CodedItemChosen, 0);

    f->MSFlexGrid->SetRow(3);
    f->MSFlexGrid_Click();
    QVERIFY(!f->Combo3->isHidden());
    QCOMPARE(f->Combo3->currentText(), QString("二等奖"));
    QCOMPARE(ModVurn::CodedItemChosen, -1);

    f->MSFlexGrid->SetRow(1);
    f->MSFlexGrid_Click();
    QVERIFY(!f->Combo0->isEnabled());
    // Row 1 has no logic word, so the logic list is disabled; the stored blank reselects the blank
    // item.
    QCOMPARE(f->Combo3->currentText(), QString(" "));

    // A code name no longer in its list: the list keeps its choice and a message says so.
    f->MSFlexGrid->SetTextMatrix(3, 4, "特等奖");
    f->MSFlexGrid->SetRow(3);
    f->MSFlexGrid_Click();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(f->Combo3->currentIndex(), -1);
}

void TestFrmMany::dateDialog() {
    f->Combo1->setCurrentText("成果名称");
    f->Combo1_Click();
    f->Text1_Click();
    // A non-date item opens no calendar.
    QVERIFY(!FrmCalendar::IsLoaded());

    f->Combo1->setCurrentText("鉴定时间");
    f->Combo1_Click();
    QString title;
    // The zero timer only fires inside an event loop run by Text1_Click, so the calendar is read
    // and clicked while that call is still open; the checks below rely on it.
    QTimer::singleShot(0, [&] {
        title = FrmCalendar::Instance()->windowTitle();
        FrmCalendar::Instance()->MonthView1_DateClick(QDate(2004, 6, 23));
    });
    f->Text1_Click();
    QCOMPARE(title, QString("输入“鉴定时间”"));
    QCOMPARE(f->Text1->text(), QString("2004-06-23"));
    // The calendar writes its date into the box named by ModVurn::DateTargetBox, here Text1.
    QCOMPARE(ModVurn::DateTargetBox.data(), f->Text1);
}

void TestFrmMany::queryAndCancel() {
    add("奖励等级", EQ, "一等奖");
    add("获奖时间", GE, "2003-01-01", AND);
    // Shown modal by the query window: 查  询 builds the clause and hides the editor.
    QTimer::singleShot(0, [&] { f->Command5->click(); });
    FrmMany::ShowModal(nullptr);
    // Coded text is quoted, a date is wrapped in # marks with no space after the operator, and
    // conditions are joined by the logic word, with a blank at each end.
    QCOMPARE(ModVurn::QueryWhere, QString(" 奖励等级 = '一等奖' AND 获奖时间 >=#2003-01-01# "));
    QVERIFY(!f->isVisible());
    QVERIFY(fake->messages.isEmpty());

    // 取消返回 empties the clause; the conditions stay for the next time.
    QTimer::singleShot(0, [&] { f->Command4->click(); });
    FrmMany::ShowModal(nullptr);
    QCOMPARE(ModVurn::QueryWhere, QString());
    QVERIFY(!f->isVisible());
    QCOMPARE(ModVurn::ConditionCount, 2);
    // Cancelling hides the form without unloading it, so the same instance and its rows remain.
    QCOMPARE(FrmMany::Instance(), f);
    QCOMPARE(row(2), QStringList({"02", AND, "获奖时间", GE, "2003-01-01"}));

    // Without conditions 查  询 says so and builds nothing.
    while (ModVurn::ConditionCount > 0) {
        f->MSFlexGrid->SetRow(1);
        f->Command3_Click();
    }
    f->Command5_Click();
    QCOMPARE(fake->texts(), QStringList{"请给定查询条件！"});
    QCOMPARE(ModVurn::QueryWhere, QString());
}

void TestFrmMany::badValueKeepsEditorOpen() {
    add("成果名称", LIKE, "O'Neil");
    add("奖金总额", GT, "1000元");
    // A stale clause shows that a failed query empties QueryWhere rather than leaving the previous
    // one.
    ModVurn::QueryWhere = " stale ";
    f->show();
    f->Command5_Click();
    QCOMPARE(fake->texts(), QStringList{"查询信息“1000元”不是有效的数字！"});
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(ModVurn::QueryWhere, QString());
    // After a bad value the editor stays open and keeps both conditions, so the user can correct
    // it.
    QVERIFY(f->isVisible());
    QCOMPARE(ModVurn::ConditionCount, 2);

    // Corrected, the query goes through with the quote doubled.
    f->MSFlexGrid->SetRow(2);
    f->MSFlexGrid_Click();
    f->Text1->setText("1000");
    f->Command1_Click();
    f->Command5_Click();
    // Like wraps the text in * marks after a double space, the single quote is doubled, and a
    // number is written unquoted.
    QCOMPARE(ModVurn::QueryWhere, QString(" 成果名称 Like  '*O''Neil*' AND 奖金总额 >1000 "));
    QVERIFY(!f->isVisible());
}

QTEST_MAIN(TestFrmMany)
#include "tst_frmmany.moc"

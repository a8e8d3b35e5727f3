// The condition editor: building the condition table, its messages and enabled states, the code
// lists it reads from the store, the date dialog, what 查  询 hands back, and the items of a
// catalog with one more column.
#include "conditioneditor.h"

#include "fake_platform.h"
#include "datedialog.h"
#include "recordeditor.h"
#include "catalog.h"
#include "engine.h"
#include "gridcontrol.h"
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

class TestConditionEditor : public QObject {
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
    void addedColumnIsAnItem();

  private:
    // Chooses item, operator and value in the edit strip and clicks 增加条件.
    void add(const QString& item, const QString& op, const QString& value, const QString& logic = AND);
    QStringList row(int r) const;
    ConditionEditor* f = nullptr;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestDataDir> data;
};

void TestConditionEditor::init() {
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
    data->addCodes("奖励等级", {"一等奖", "二等奖"});
    data->addRecords(3);
    f = ConditionEditor::Instance(data->ctx());
}

void TestConditionEditor::cleanup() {
    ConditionEditor::Unload();
    DateDialog::Unload();
    RecordEditor::Unload();
    data.reset();
    fake.reset();
}

void TestConditionEditor::add(const QString& item, const QString& op, const QString& value, const QString& logic) {
    f->logicList_->setCurrentText(logic);
    f->itemList_->setCurrentText(item);
    f->itemChosen();
    f->operatorList_->setCurrentText(op);
    if (f->valueFromCodeList())
        f->codeValueList_->setCurrentText(value);
    else
        f->valueBox_->setText(value);
    f->addCondition();
}

QStringList TestConditionEditor::row(int r) const {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << f->conditionGrid_->TextMatrix(r, c);
    return cells;
}

void TestConditionEditor::loads() {
    QCOMPARE(f->windowTitle(), QString("查询条件设置"));
    QStringList items;
    for (int i = 0; i < f->itemList_->count(); ++i) items << f->itemList_->itemText(i);
    QCOMPARE(items,
             QStringList({"成果分类", "成果名称", "项目分类", "获奖时间", "鉴定单位", "起始时间", "奖励等级",
                          "终止时间", "奖励部门", "奖金总额", "鉴定时间", "项目人员", "成果简介"}));
    QStringList ops;
    for (int i = 0; i < f->operatorList_->count(); ++i) ops << f->operatorList_->itemText(i);
    QCOMPARE(ops, ConditionEditor::OperatorItems);
    QCOMPARE(f->itemList_->currentText(), QString("成果名称"));
    QCOMPARE(f->logicList_->currentText(), AND);
    QCOMPARE(f->operatorList_->currentText(), EQ);
    QCOMPARE(f->rowNumberBox_->text(), QString("01"));
    QVERIFY(f->codeValueList_->isHidden());
    QVERIFY(!f->valueBox_->isHidden());
    QCOMPARE(f->conditionCount(), 0);
    QCOMPARE(row(0), QStringList({"序号", "逻辑关系", "查询项目", "条件关系", "查询信息"}));
    QCOMPARE(f->conditionGrid_->Rows(), 2);
    for (QWidget* w : {static_cast<QWidget*>(f->logicList_), static_cast<QWidget*>(f->changeButton_),
                       static_cast<QWidget*>(f->deleteButton_), static_cast<QWidget*>(f->queryButton_)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(f->addButton_->isEnabled());
    QCOMPARE(f->findChild<QPushButton*>("Command5")->text(), QString("查  询"));
    // Loading does not need the maintenance window.
    QVERIFY(!RecordEditor::IsLoaded());
    QVERIFY(fake->messages.isEmpty());
}

void TestConditionEditor::addChangeDelete() {
    // The first condition: row 1, "01", no logic word whatever the logic list shows.
    add("成果名称", LIKE, "  采油 ", OR);
    QCOMPARE(row(1), QStringList({"01", "", "成果名称", LIKE, "  采油 "}));
    QCOMPARE(f->rowNumberBox_->text(), QString("01"));
    QVERIFY(!f->logicList_->isEnabled());
    for (QPushButton* b : {f->changeButton_, f->deleteButton_, f->queryButton_}) QVERIFY(b->isEnabled());

    add("奖金总额", GT, "1000", OR);
    QVERIFY(f->logicList_->isEnabled());
    add("项目人员", EQ, "张三", AND);
    QCOMPARE(f->conditionCount(), 3);
    QCOMPARE(f->conditionGrid_->Rows(), 4);
    QCOMPARE(row(2), QStringList({"02", OR, "奖金总额", GT, "1000"}));
    QCOMPARE(row(3), QStringList({"03", AND, "项目人员", EQ, "张三"}));

    // 确认修改 on row 1 never writes a logic word; on row 2 it does.
    f->conditionGrid_->SetRow(1);
    f->logicList_->setCurrentText(OR);
    f->valueBox_->setText("注水");
    f->changeCondition();
    QCOMPARE(row(1), QStringList({"01", "", "项目人员", EQ, "注水"}));
    f->conditionGrid_->SetRow(2);
    f->logicList_->setCurrentText(AND);
    f->changeCondition();
    QCOMPARE(row(2), QStringList({"02", AND, "项目人员", EQ, "注水"}));

    // Deleting row 2 moves row 3 up as "02".
    f->conditionGrid_->SetRow(2);
    f->deleteCondition();
    QCOMPARE(f->conditionCount(), 2);
    QCOMPARE(f->conditionGrid_->Rows(), 3);
    QCOMPARE(row(2), QStringList({"02", AND, "项目人员", EQ, "张三"}));
    // Deleting row 1 moves the next one up, and row 1 loses its logic word.
    f->conditionGrid_->SetRow(1);
    f->deleteCondition();
    QCOMPARE(row(1), QStringList({"01", "", "项目人员", EQ, "张三"}));
    f->conditionGrid_->SetRow(1);
    f->deleteCondition();
    QCOMPARE(f->conditionCount(), 0);
    QCOMPARE(f->conditionGrid_->Rows(), 1);
    for (QPushButton* b : {f->changeButton_, f->deleteButton_, f->queryButton_}) QVERIFY(!b->isEnabled());

    // The next addition fills row 1 again.
    add("成果名称", EQ, "x");
    QCOMPARE(f->conditionGrid_->Rows(), 2);
    QCOMPARE(row(1), QStringList({"01", "", "成果名称", EQ, "x"}));
    QVERIFY(fake->messages.isEmpty());
}

void TestConditionEditor::validation_data() {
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
    QTest::newRow("no code chosen") << "奖励等级" << 0 << ""
                                    << "请选择查询信息！";
}

void TestConditionEditor::validation() {
    QFETCH(QString, item);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(QString, message);
    if (item.isEmpty()) {
        f->itemList_->setCurrentIndex(-1);
    } else {
        f->itemList_->setCurrentText(item);
        f->itemChosen();
    }
    f->operatorList_->setCurrentIndex(op);
    f->valueBox_->setText(value);
    f->addCondition();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].text, message);
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(f->conditionCount(), 0);
    QCOMPARE(f->conditionGrid_->TextMatrix(1, 0), QString());

    // 确认修改 checks the value the same way.
    if (op >= 0 && !item.isEmpty()) {
        fake->clear();
        f->changeCondition();
        QCOMPARE(fake->texts(), QStringList{message});
    }
}

void TestConditionEditor::codeListsAndRowSelection() {
    // Choosing a code item reads its list from the store; no other window is loaded for it.
    f->itemList_->setCurrentText("奖励等级");
    f->itemChosen();
    QVERIFY(!RecordEditor::IsLoaded());
    QCOMPARE(f->valueFromCodeList(), true);
    QVERIFY(!f->codeValueList_->isHidden());
    QVERIFY(f->valueBox_->isHidden());
    QStringList items;
    for (int i = 0; i < f->codeValueList_->count(); ++i) items << f->codeValueList_->itemText(i);
    QCOMPARE(items, QStringList({"一等奖", "二等奖", " "}));
    QCOMPARE(f->codeValueList_->currentIndex(), -1);

    // The blank item is a value that passes.
    f->codeValueList_->setCurrentIndex(2);
    f->addCondition();
    QCOMPARE(f->conditionCount(), 1);
    QCOMPARE(row(1), QStringList({"01", "", "奖励等级", EQ, " "}));
    add("获奖时间", GE, "2003-01-01", OR);
    add("奖励等级", EQ, "二等奖", AND);

    // Selecting a row puts it into the edit strip.
    f->conditionGrid_->SetRow(2);
    f->conditionSelected();
    QCOMPARE(f->rowNumberBox_->text(), QString("02"));
    QVERIFY(f->logicList_->isEnabled());
    QCOMPARE(f->logicList_->currentText(), OR);
    QCOMPARE(f->itemList_->currentText(), QString("获奖时间"));
    QCOMPARE(f->operatorList_->currentText(), GE);
    QVERIFY(!f->valueBox_->isHidden());
    QCOMPARE(f->valueBox_->text(), QString("2003-01-01"));
    QCOMPARE(f->valueFromCodeList(), false);

    f->conditionGrid_->SetRow(3);
    f->conditionSelected();
    QVERIFY(!f->codeValueList_->isHidden());
    QCOMPARE(f->codeValueList_->currentText(), QString("二等奖"));
    QCOMPARE(f->valueFromCodeList(), true);

    f->conditionGrid_->SetRow(1);
    f->conditionSelected();
    QVERIFY(!f->logicList_->isEnabled());
    QCOMPARE(f->codeValueList_->currentText(), QString(" "));

    // A code name no longer in its list: the list keeps its choice and a message says so.
    f->conditionGrid_->SetTextMatrix(3, 4, "特等奖");
    f->conditionGrid_->SetRow(3);
    f->conditionSelected();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(f->codeValueList_->currentIndex(), -1);
}

void TestConditionEditor::dateDialog() {
    f->itemList_->setCurrentText("成果名称");
    f->itemChosen();
    f->pickDate();
    QVERIFY(!DateDialog::IsLoaded());

    f->itemList_->setCurrentText("鉴定时间");
    f->itemChosen();
    QString title;
    QTimer::singleShot(0, [&] {
        title = DateDialog::Instance()->windowTitle();
        DateDialog::Instance()->MonthView1_DateClick(QDate(2004, 6, 23));
    });
    f->pickDate();
    QCOMPARE(title, QString("输入“鉴定时间”"));
    QCOMPARE(f->valueBox_->text(), QString("2004-06-23"));
}

void TestConditionEditor::queryAndCancel() {
    add("奖励等级", EQ, "一等奖");
    add("获奖时间", GE, "2003-01-01", AND);
    // Shown modal by the query window: 查  询 builds the clause and hides the editor.
    QTimer::singleShot(0, [&] { f->queryButton_->click(); });
    QCOMPARE(f->Edit(nullptr), std::optional<QString>(" 奖励等级 = '一等奖' AND 获奖时间 >=#2003-01-01# "));
    QVERIFY(!f->isVisible());
    QVERIFY(fake->messages.isEmpty());

    // 取消返回 hands back no clause; the conditions stay for the next time.
    QTimer::singleShot(0, [&] { f->cancelButton_->click(); });
    QCOMPARE(f->Edit(nullptr), std::nullopt);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->conditionCount(), 2);
    QCOMPARE(ConditionEditor::Instance(data->ctx()), f);
    QCOMPARE(row(2), QStringList({"02", AND, "获奖时间", GE, "2003-01-01"}));

    // Without conditions 查  询 says so and builds nothing.
    while (f->conditionCount() > 0) {
        f->conditionGrid_->SetRow(1);
        f->deleteCondition();
    }
    f->runQuery();
    QCOMPARE(fake->texts(), QStringList{"请给定查询条件！"});
    QCOMPARE(f->result(), std::optional<QString>(QString()));
}

void TestConditionEditor::badValueKeepsEditorOpen() {
    add("成果名称", LIKE, "O'Neil");
    // A clause built before: the bad value below must not leave it in force.
    f->runQuery();
    QCOMPARE(f->result(), std::optional<QString>(" 成果名称 Like  '*O''Neil*' "));
    add("奖金总额", GT, "1000元");
    f->show();
    f->runQuery();
    QCOMPARE(fake->texts(), QStringList{"查询信息“1000元”不是有效的数字！"});
    QCOMPARE(fake->messages[0].title, QString("查询条件设置"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(f->result(), std::optional<QString>(QString()));
    QVERIFY(f->isVisible());
    QCOMPARE(f->conditionCount(), 2);

    // Corrected, the query goes through with the quote doubled.
    f->conditionGrid_->SetRow(2);
    f->conditionSelected();
    f->valueBox_->setText("1000");
    f->changeCondition();
    f->runQuery();
    QCOMPARE(f->result(), std::optional<QString>(" 成果名称 Like  '*O''Neil*' AND 奖金总额 >1000 "));
    QVERIFY(!f->isVisible());
}

// A column added to the catalog with a place among the query items is offered by the editor, and a
// condition on it finds its records, with no other edit.
void TestConditionEditor::addedColumnIsAnItem() {
    cleanup();  // this case needs its own catalog before the database and the editor exist
    const QList<Catalog::ColumnDef> columns = RecordColumnsWithPartner();
    Catalog::ScopedRecordColumns scope(columns);
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
    data->addRecord({{"成果名称", "甲"}, {"合作单位", "研究院"}});
    data->addRecord({{"成果名称", "乙"}, {"合作单位", "大学"}});
    f = ConditionEditor::Instance(data->ctx());

    QStringList items;
    for (int i = 0; i < f->itemList_->count(); ++i) items << f->itemList_->itemText(i);
    QCOMPARE(items,
             QStringList({"成果分类", "成果名称", "项目分类", "获奖时间", "鉴定单位", "起始时间", "奖励等级",
                          "终止时间", "奖励部门", "奖金总额", "鉴定时间", "项目人员", "合作单位", "成果简介"}));

    add("合作单位", LIKE, "大学");
    QVERIFY(!f->valueFromCodeList());
    f->runQuery();
    QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->texts().join('|')));
    QCOMPARE(f->result(), std::optional<QString>(" 合作单位 Like  '*大学*' "));
    auto rs = data->db()->OpenRecordset("SELECT * FROM 科研成果 WHERE " + *f->result());
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->Fields("成果名称").Value().toString(), QString("乙"));
    cleanup();  // before the catalog goes back to its own columns
}

QTEST_MAIN(TestConditionEditor)
#include "tst_conditioneditor.moc"

// The query window: opening, the record shown, the highlight, the counter and the status label
// around a query, and its three outputs (the award sheet read back with python-docx).
#include "appcontext.h"
#include "frmquery.h"

#include "docx_reader.h"
#include "engine.h"
#include "fake_platform.h"
#include "frmcalendar.h"
#include "frmmanage.h"
#include "frmmany.h"
#include "frmsort.h"
#include "modvurn.h"
#include "msflexgrid.h"
#include "openers.h"
#include "query_openers.h"
#include "test_data.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Builds a solid-colour PNG of w × h pixels in memory, so a test can store it as a record's photo
// and later compare the exact bytes that come back.
QByteArray Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Each slot gets a fresh fake platform and data directory from init(), and cleanup() unloads all
// five windows, so no window instance or record set carries over from one case to the next.
class TestFrmQuery : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyTable();
    void showsRecordReadOnly();
    void missingCodeValue();
    void highlightFollowsRecord();
    void countsAroundQuery();
    void openingAppliesClause();
    void spreadsheetKeepsHighlight();
    void awardSheet_data();
    void awardSheet();
    void awardSheetOfEmptyResult();

  private:
    FrmQuery* open();
    // Runs 综合查询 with the editor's conditions replaced by one row.
    void query(const QString& item, const QString& op, const QString& value);
    QList<int> highlightedRows(FrmQuery* f) const;
    // Records message boxes and opened documents instead of showing them; the tests read
    // fake->messages, fake->texts() and fake->openedDocuments to see what the window did.
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestDataDir> data;
    // Lives for the whole run; initTestCase points TMPDIR at it so the award sheet and spreadsheet
    // land where awardSheet can list them.
    QTemporaryDir temp_;
};

void TestFrmQuery::initTestCase() {
    // Reports go to the user's temporary folder: one of our own here.
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
}

void TestFrmQuery::init() {
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
}

// The windows are unloaded first, and only then are the data directory and the fake platform they
// were opened with released.
void TestFrmQuery::cleanup() {
    FrmQuery::Unload();
    FrmMany::Unload();
    FrmSort::Unload();
    FrmCalendar::Unload();
    FrmManage::Unload();
    data.reset();
    fake.reset();
}

// Returns null both when the opener refuses and when it reports success without loading the
// window, so a caller's QVERIFY(f) catches either case.
FrmQuery* TestFrmQuery::open() {
    // As the main window's 信息查询 does it.
    Query::RegisterOpeners(data->ctx());
    if (!Openers::Run(QString::fromLatin1(Openers::Query))) return nullptr;
    return FrmQuery::IsLoaded() ? FrmQuery::Instance() : nullptr;
}

// Always deletes the condition at row 1 until ModVurn::ConditionCount is zero, so conditions left
// by an earlier call never add to the new one.
void TestFrmQuery::query(const QString& item, const QString& op, const QString& value) {
    FrmMany* m = FrmMany::Instance();
    while (ModVurn::ConditionCount > 0) {
        m->MSFlexGrid->SetRow(1);
        m->Command3_Click();
    }
    m->Combo1->setCurrentText(item);
    m->Combo1_Click();
    m->Combo2->setCurrentText(op);
    // Read after Combo1_Click so it reflects the item just chosen: a coded item takes its value
    // from the Combo3 list, any other item from the Text1 box.
    if (ModVurn::CodedItemChosen)
        m->Combo3->setCurrentText(value);
    else
        m->Text1->setText(value);
    m->Command2_Click();
    // The zero-delay timer queues Command5_Click so that it runs inside the editor session that
    // Command1_Click starts on the next line, rather than before that session exists.
    QTimer::singleShot(0, m, [m] { m->Command5_Click(); });
    FrmQuery::Instance()->Command1_Click();
}

// Row 0 is the header, so the scan starts at 1 and checks only column 1; with no records the grid
// has just the header and the list is empty.
QList<int> TestFrmQuery::highlightedRows(FrmQuery* f) const {
    QList<int> rows;
    for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
        if (f->MSFlexGrid1->CellBackColor(r, 1) == FrmQuery::HighlightColor) rows << r;
    return rows;
}

// With no records the navigation and query buttons are disabled, the counter reads 0 / 0 and the
// grid holds only its header row.
void TestFrmQuery::emptyTable() {
    FrmQuery* f = open();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    QCOMPARE(f->windowTitle(), QString("科研成果信息查询"));
    QVERIFY(!f->Command1->isEnabled());
    for (int i = 0; i < 4; ++i) QVERIFY(!f->Command[i]->isEnabled());
    for (int i = 0; i < 7; ++i) QCOMPARE(f->Text1[i]->text(), QString());
    QVERIFY(f->ShowsPlaceholder());
    QCOMPARE(f->Text2->text(), QString("0 / 0"));
    QCOMPARE(f->Label1->text(), QString());
    QCOMPARE(f->MSFlexGrid1->Rows(), 1);
    QCOMPARE(Location::Text(), ModVurn::AppTitle + "\\信息查询");
    QVERIFY(fake->messages.isEmpty());

    // 单项输出 has nothing to write.
    f->Command3_Click();
    // Command3_Click with nothing to output shows one critical message and opens no document.
    QCOMPARE(fake->texts(), QStringList{"没有可输出的记录！"});
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QVERIFY(fake->openedDocuments.isEmpty());

    // Command6_Click leaves the window and takes the location text back to the bare application
    // title.
    f->Command6_Click();
    QCOMPARE(Location::Text(), ModVurn::AppTitle);
}

void TestFrmQuery::showsRecordReadOnly() {
    data->addCodes("成果分类", {"科技进步", "技术发明"});
    data->addCodes("奖励等级", {"一等奖"});
    data->addRecord({{"成果名称", "注水工艺"},
                     {"成果分类", "技术发明"},
                     {"奖励等级", "一等奖"},
                     {"起始时间", "2001-2-3"},
                     {"获奖时间", "2003-05-31"},
                     {"奖金总额", 1500},
                     {"项目人员", "张三"},
                     {"成果简介", "简介"},
                     {"成果照片", Png(20, 30)}});
    data->addRecord({{"成果名称", "无照片"}});
    // Taken before the window opens, so the comparison after browsing and closing shows that the
    // window wrote nothing back.
    const QStringList photosBefore = data->column("科研成果", "length(成果照片)");

    FrmQuery* f = open();
    QCOMPARE(f->Text1[0]->text(), QString("注水工艺"));
    // The stored "2001-2-3" is shown padded as 2001-02-03.
    QCOMPARE(f->Text1[1]->text(), QString("2001-02-03"));
    QCOMPARE(f->Text1[5]->text(), QString("2003-05-31"));
    QCOMPARE(f->Text1[6]->text(), QString("1500"));
    QCOMPARE(f->Text1[4]->text(), QString("张三"));
    QCOMPARE(f->RichTextBox1->toPlainText(), QString("简介"));
    QCOMPARE(f->Combo1[0]->currentText(), QString("技术发明"));
    QCOMPARE(f->Combo1[3]->currentText(), QString("一等奖"));
    // A code list whose field is empty shows a single space.
    QCOMPARE(f->Combo1[1]->currentText(), QString(" "));
    QVERIFY(!f->ShowsPlaceholder());
    QCOMPARE(f->Text2->text(), QString("1 / 2"));
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶1】★【 总记录数∶2】"));
    for (int i = 0; i < 7; ++i) QVERIFY(f->Text1[i]->isReadOnly());
    QVERIFY(f->RichTextBox1->isReadOnly());
    // A locked list ignores the keyboard.
    QTest::keyClick(f->Combo1[0], Qt::Key_Down);
    QCOMPARE(f->Combo1[0]->currentText(), QString("技术发明"));

    // As highlightFollowsRecord traces, Command_Click(3) moves to the next record, 2 to the
    // previous, 0 to the first and 1 to the last.
    f->Command_Click(3);
    QCOMPARE(f->Text1[0]->text(), QString("无照片"));
    QVERIFY(f->ShowsPlaceholder());
    QCOMPARE(f->Combo1[0]->currentText(), QString(" "));
    f->Command_Click(0);
    f->Command_Click(1);
    f->Command6_Click();
    // Nothing was written: the photo column is as it was.
    QCOMPARE(data->column("科研成果", "length(成果照片)"), photosBefore);
    QVERIFY(fake->messages.isEmpty());
}

// A stored code that is missing from its list gives exactly one critical message titled with the
// window's caption, blanks that list, and still fills the other fields.
void TestFrmQuery::missingCodeValue() {
    data->addCodes("成果分类", {"科技进步"});
    data->addRecord({{"成果名称", "甲"}, {"成果分类", "已删除的分类"}, {"项目人员", "李四"}});
    FrmQuery* f = open();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].title, QString("科研成果信息查询"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(f->Combo1[0]->currentText(), QString(" "));
    QCOMPARE(f->Text1[0]->text(), QString("甲"));
    QCOMPARE(f->Text1[4]->text(), QString("李四"));
}

void TestFrmQuery::highlightFollowsRecord() {
    // The records are named 成果1 to 成果12, and grid row r holds record r.
    data->addRecords(12);
    FrmQuery* f = open();
    QVERIFY(highlightedRows(f).isEmpty());

    // Record 2 current; a click on row 7 moves five records on.
    f->Command_Click(3);
    QCOMPARE(highlightedRows(f), QList<int>{2});
    // Selecting a row only moves the record once MSFlexGrid1_Click runs: after the click, Row,
    // RowSel, the highlight and the counter all read 7.
    f->MSFlexGrid1->SetRow(7);
    f->MSFlexGrid1_Click();
    QCOMPARE(f->Text1[0]->text(), QString("成果7"));
    QCOMPARE(f->Text2->text(), QString("7 / 12"));
    QCOMPARE(highlightedRows(f), QList<int>{7});
    QCOMPARE(f->MSFlexGrid1->Row(), 7);
    QCOMPARE(f->MSFlexGrid1->RowSel(), 7);

    // Backwards too.
    f->MSFlexGrid1->SetRow(3);
    f->MSFlexGrid1_Click();
    QCOMPARE(f->Text1[0]->text(), QString("成果3"));
    QCOMPARE(highlightedRows(f), QList<int>{3});

    // 尾记录 then 前一条.
    f->Command_Click(1);
    QCOMPARE(highlightedRows(f), QList<int>{12});
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶12】★【 总记录数∶12】"));
    f->Command_Click(2);
    QCOMPARE(highlightedRows(f), QList<int>{11});
    QCOMPARE(f->Text2->text(), QString("11 / 12"));
    // 后一条 on the last record and 前一条 on the first change nothing.
    f->Command_Click(1);
    f->Command_Click(3);
    QCOMPARE(f->Text2->text(), QString("12 / 12"));
    f->Command_Click(0);
    f->Command_Click(2);
    QCOMPARE(f->Text2->text(), QString("1 / 12"));
    QCOMPARE(highlightedRows(f), QList<int>{1});
    for (int i = 0; i < 4; ++i) QVERIFY(f->Command[i]->isEnabled());
    // Column 0 holds the 1-based sequence number under the header 序号.
    QCOMPARE(f->MSFlexGrid1->TextMatrix(12, 0), QString("12"));
    QCOMPARE(f->MSFlexGrid1->TextMatrix(0, 0), QString("序号"));
}

void TestFrmQuery::countsAroundQuery() {
    data->addRecords(12);
    data->addRecord({{"成果名称", "O'Neil的方法"}});
    data->addRecord({{"成果名称", "O'Neil的工艺"}});
    FrmQuery* f = open();
    // Two moves to the next record from record 1 make record 3 current, as the counter 3 / 14
    // confirms.
    f->Command_Click(3);
    f->Command_Click(3);
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶3】★【 总记录数∶14】"));
    QCOMPARE(f->Text2->text(), QString("3 / 14"));

    query("成果名称", "Like 包含", "O'Neil");
    // Worked example: Like 包含 with O'Neil becomes '*O''Neil*', with the quote doubled and the
    // value wrapped in asterisks.
    QCOMPARE(ModVurn::QueryWhere, QString(" 成果名称 Like  '*O''Neil*' "));
    QVERIFY(fake->messages.isEmpty());
    // Three rows: the header plus the two matching records.
    QCOMPARE(f->MSFlexGrid1->Rows(), 3);
    QCOMPARE(f->Text1[0]->text(), QString("O'Neil的方法"));
    QCOMPARE(f->Text2->text(), QString("1 / 2"));
    // While a clause is in force the label counts 满足条件的记录数 instead of 总记录数.
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶1】★【 满足条件的记录数∶2】"));
    QCOMPARE(f->MSFlexGrid1->TextMatrix(2, 1), QString("O'Neil的工艺"));
    QCOMPARE(f->MSFlexGrid1->TextMatrix(2, 0), QString("2"));
    QCOMPARE(Location::Text(), ModVurn::AppTitle + "\\信息查询");

    // A query that finds nothing says so.
    query("成果名称", "=    等于", "没有这个成果");
    QCOMPARE(f->MSFlexGrid1->Rows(), 1);
    QCOMPARE(f->Text2->text(), QString("0 / 0"));
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶0】★【 满足条件的记录数∶0】"));
    QVERIFY(f->ShowsPlaceholder());

    // A cancelled editor keeps the result set.
    query("成果名称", "Like 包含", "O'Neil");
    // Queued like query() does, but Command4_Click cancels the editor, so the two O'Neil records
    // from the previous line stay current.
    QTimer::singleShot(0, [] { FrmMany::Instance()->Command4_Click(); });
    f->Command1_Click();
    QCOMPARE(f->Text2->text(), QString("1 / 2"));

    // Command2_Click empties QueryWhere and brings back all 14 records, which makes 15 grid rows
    // with the header.
    f->Command2_Click();
    QCOMPARE(ModVurn::QueryWhere, QString());
    QCOMPARE(f->Text2->text(), QString("1 / 14"));
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶1】★【 总记录数∶14】"));
    QCOMPARE(f->MSFlexGrid1->Rows(), 15);
    QVERIFY(fake->messages.isEmpty());
}

// A clause already in QueryWhere when the window opens is applied at once: only 成果3 matches among
// five records.
void TestFrmQuery::openingAppliesClause() {
    data->addRecords(5);
    ModVurn::QueryWhere = " 成果名称 Like  '*3*' ";
    FrmQuery* f = open();
    QCOMPARE(f->Text1[0]->text(), QString("成果3"));
    QCOMPARE(f->Label1->text(), QString("【当前记录号∶1】★【 满足条件的记录数∶1】"));
    QCOMPARE(f->MSFlexGrid1->Rows(), 2);
    FrmQuery::Unload();

    // A clause the engine refuses: its error, then all records.
    ModVurn::QueryWhere = " 成果名称 = ";
    f = open();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].title, QString("科研成果信息查询"));
    QCOMPARE(ModVurn::QueryWhere, QString());
    QCOMPARE(f->Text2->text(), QString("1 / 5"));
}

// Exporting the spreadsheet leaves the selected row and its highlight at 4, and navigation
// continues from there.
void TestFrmQuery::spreadsheetKeepsHighlight() {
    data->addRecords(6);
    FrmQuery* f = open();
    f->MSFlexGrid1->SetRow(4);
    f->MSFlexGrid1_Click();
    f->Command4_Click();
    QCOMPARE(fake->openedDocuments.size(), 1);
    QVERIFY(fake->openedDocuments[0].endsWith(".xlsx"));
    QCOMPARE(f->MSFlexGrid1->RowSel(), 4);
    QCOMPARE(highlightedRows(f), QList<int>{4});
    f->Command_Click(2);
    QCOMPARE(highlightedRows(f), QList<int>{3});
    QCOMPARE(f->Text1[0]->text(), QString("成果3"));

    // 排序输出 opens the sortable table.
    f->Command5_Click();
    QVERIFY(FrmSort::IsLoaded());
    QVERIFY(FrmSort::Instance()->isVisible());
}

void TestFrmQuery::awardSheet_data() {
    QTest::addColumn<bool>("withPhoto");
    QTest::newRow("photo") << true;
    QTest::newRow("placeholder") << false;
}

// The test runs twice: once with a stored photo and once without, where the placeholder picture
// must take its place.
void TestFrmQuery::awardSheet() {
    QFETCH(bool, withPhoto);
    data->addCodes("鉴定单位", {"研究院"});
    data->addRecords(2);
    QMap<QString, QVariant> r = {{"成果名称", "注水工艺"}, {"起始时间", "2001-02-03"},
                                 {"鉴定单位", "研究院"},   {"奖金总额", 1500},
                                 {"项目人员", "张三"},     {"成果简介", "第一行\n第二行"}};
    const QByteArray photo = Png(40, 50);
    if (withPhoto) r["成果照片"] = photo;
    data->addRecord(r);

    FrmQuery* f = open();
    // Row 3 is the record added after the two filler records.
    f->MSFlexGrid1->SetRow(3);
    f->MSFlexGrid1_Click();
    // Listed before the output so the check after it can count exactly one new file.
    const QStringList before = QDir(temp_.path()).entryList(QDir::Files);
    f->Command3_Click();
    QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->texts().join('|')));
    QCOMPARE(fake->openedDocuments.size(), 1);
    const QString path = fake->openedDocuments[0];
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(temp_.path()).absolutePath());
    QVERIFY(path.endsWith(".docx"));
    // Only the document was added, and no picture file was written anywhere near the data.
    QCOMPARE(QDir(temp_.path()).entryList(QDir::Files).size(), before.size() + 1);
    // The data folder still holds only the database, so no picture file was left beside it.
    QCOMPARE(QDir(data->path()).entryList(QDir::Files), QStringList{"VURN.MDB"});

    QString error;
    const QJsonObject doc = ReadDocx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray ps = doc["paragraphs"].toArray();
    QCOMPARE(ps[0].toObject()["text"].toString(), QString("注水工艺获奖情况表"));
    QCOMPARE(ps[2].toObject()["text"].toString(),
             QString("获奖单位：Ostrevin") + QString(30, ' ') + "制表日期：2004年05月07日");
    // Looks up the text of a table cell by row and column in the reader's cells array.
    auto cell = [&](int row, int col) {
        return doc["cells"].toArray()[row].toArray()[col].toObject()["text"].toString();
    };
    QCOMPARE(cell(0, 1), QString("注水工艺"));
    // The cell label keeps its trailing space.
    QCOMPARE(cell(2, 0), QString("项目起始时间 "));
    QCOMPARE(cell(2, 1), QString("2001-02-03"));
    QCOMPARE(cell(4, 3), QString("1500"));
    QCOMPARE(cell(5, 3), QString("研究院"));
    QCOMPARE(cell(6, 1), QString("张三"));
    QCOMPARE(cell(8, 0), QString("第一行\n第二行"));
    const QJsonArray anchors = doc["anchors"].toArray();
    QCOMPARE(anchors.size(), 1);
    // The reader gives the embedded picture as hex text, which is decoded back to raw bytes for
    // comparison.
    const QByteArray embedded = QByteArray::fromHex(anchors[0].toObject()["bytes"].toString().toLatin1());
    if (withPhoto) {
        QCOMPARE(embedded, photo);
    } else {
        // The placeholder the window shows.
        const QImage shown = FrmManage::PlaceholderPicture().toImage();
        const QImage got = QImage::fromData(embedded);
        // Only the size is compared: the decoded picture must match the placeholder the window
        // shows.
        QCOMPARE(got.size(), shown.size());
    }
}

// After a query that matches none of the three records, Command3_Click refuses with the same
// message as an empty table and opens no document.
void TestFrmQuery::awardSheetOfEmptyResult() {
    data->addRecords(3);
    FrmQuery* f = open();
    query("成果名称", "=    等于", "无");
    f->Command3_Click();
    QCOMPARE(fake->texts(), QStringList{"没有可输出的记录！"});
    QVERIFY(fake->openedDocuments.isEmpty());
}

QTEST_MAIN(TestFrmQuery)
#include "tst_frmquery.moc"

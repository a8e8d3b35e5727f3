// The query window: opening, the record shown, the highlight, the counter and the status label
// around a query, and its three outputs (the award sheet read back with python-docx).
#include "appcontext.h"
#include "catalog.h"
#include "querywindow.h"

#include "docx_reader.h"
#include "engine.h"
#include "fake_platform.h"
#include "datacontrol.h"
#include "datedialog.h"
#include "recordeditor.h"
#include "conditioneditor.h"
#include "recordpanel.h"
#include "sortabletablewindow.h"
#include "gridcontrol.h"
#include "openers.h"
#include "printout.h"
#include "query_openers.h"
#include "test_data.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The text of Text1(i); Text1(4), the people, is the multi-line box.
QString BoxText(QueryWindow* f, int i) { return i == 4 ? f->peopleBox_->text() : f->textBoxes_[i]->text(); }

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

class TestQueryWindow : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyTable();
    void designNames();
    void showsRecordReadOnly();
    void missingCodeValue();
    void longTextsShowTheirStart();
    void addedColumnShows();
    void highlightFollowsRecord();
    void countsAroundQuery();
    void openingAppliesClause();
    void spreadsheetKeepsHighlight();
    void awardSheet_data();
    void awardSheet();
    void awardSheetOfEmptyResult();
    void awardSheetPreview();
    void awardSheetNotOpened();

  private:
    QueryWindow* open();
    // Runs 综合查询 with the editor's conditions replaced by one row.
    void query(const QString& item, const QString& op, const QString& value);
    QList<int> highlightedRows(QueryWindow* f) const;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<TestDataDir> data;
    QTemporaryDir temp_;
};

void TestQueryWindow::initTestCase() {
    // Reports go to the user's temporary folder: one of our own here.
    qputenv("TMPDIR", QFile::encodeName(temp_.path()));
}

void TestQueryWindow::init() {
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
}

void TestQueryWindow::cleanup() {
    QueryWindow::Unload();
    ConditionEditor::Unload();
    SortableTableWindow::Unload();
    DateDialog::Unload();
    RecordEditor::Unload();
    data.reset();
    fake.reset();
}

QueryWindow* TestQueryWindow::open() {
    // As the main window's 信息查询 does it.
    Query::RegisterOpeners(data->ctx());
    if (!Openers::Run(QString::fromLatin1(Openers::Query))) return nullptr;
    return QueryWindow::IsLoaded() ? QueryWindow::Instance(data->ctx()) : nullptr;
}

void TestQueryWindow::query(const QString& item, const QString& op, const QString& value) {
    ConditionEditor* m = ConditionEditor::Instance(data->ctx());
    while (m->conditionCount() > 0) {
        m->conditionGrid_->SetRow(1);
        m->deleteCondition();
    }
    m->itemList_->setCurrentText(item);
    m->itemChosen();
    m->operatorList_->setCurrentText(op);
    if (m->valueFromCodeList())
        m->codeValueList_->setCurrentText(value);
    else
        m->valueBox_->setText(value);
    m->addCondition();
    QTimer::singleShot(0, m, [m] { m->runQuery(); });
    QueryWindow::Instance(data->ctx())->editConditions();
}

QList<int> TestQueryWindow::highlightedRows(QueryWindow* f) const {
    QList<int> rows;
    for (int r = 1; r < f->grid_->Rows(); ++r)
        if (f->grid_->CellBackColor(r, 1) == QueryWindow::HighlightColor) rows << r;
    return rows;
}

void TestQueryWindow::emptyTable() {
    QueryWindow* f = open();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    QCOMPARE(f->windowTitle(), QString("科研成果信息查询"));
    QVERIFY(!f->queryButton_->isEnabled());
    for (int i = 0; i < 4; ++i) QVERIFY(!f->navigationButtons_[i]->isEnabled());
    for (int i = 0; i < 7; ++i) QCOMPARE(BoxText(f, i), QString());
    QVERIFY(f->showsPlaceholder());
    QCOMPARE(f->counter_->text(), QString("0 / 0"));
    QCOMPARE(f->statusLabel_->text(), QString());
    QCOMPARE(f->grid_->Rows(), 1);
    QCOMPARE(Location::Text(), data->ctx().appTitle() + "\\信息查询");
    QVERIFY(fake->messages.isEmpty());

    // 单项输出 has nothing to write.
    f->writeAwardSheet();
    QCOMPARE(fake->texts(), QStringList{"没有可输出的记录！"});
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QVERIFY(fake->openedDocuments.isEmpty());

    f->goBack();
    QCOMPARE(Location::Text(), data->ctx().appTitle());
}

// Tests, the layout and the picture tool find the window's controls by the design's names.
void TestQueryWindow::designNames() {
    QueryWindow* f = open();
    QVERIFY(f);
    const QList<QPair<QString, QObject*>> names = {
        {"Frame1", f->recordFrame_},
        {"Image1", f->photo_},
        {"Image2", f->placeholder_},
        {"Text2", f->counter_},
        {"RichTextBox1", f->summaryBox_},
        {"Frame2", f->gridFrame_},
        {"MSFlexGrid1", f->grid_},
        {"Label1", f->statusLabel_},
        {"Data1", f->data_},
    };
    for (const auto& [name, member] : names) {
        QVERIFY2(member, qPrintable(name));
        QCOMPARE(f->findChild<QObject*>(name), member);
    }
}

void TestQueryWindow::showsRecordReadOnly() {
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
    const QStringList photosBefore = data->column("科研成果", "length(成果照片)");

    QueryWindow* f = open();
    QCOMPARE(f->textBoxes_[0]->text(), QString("注水工艺"));
    QCOMPARE(f->textBoxes_[1]->text(), QString("2001-02-03"));
    QCOMPARE(f->textBoxes_[5]->text(), QString("2003-05-31"));
    QCOMPARE(f->textBoxes_[6]->text(), QString("1500"));
    QCOMPARE(f->peopleBox_->text(), QString("张三"));
    QCOMPARE(f->summaryBox_->toPlainText(), QString("简介"));
    QCOMPARE(f->codeLists_[0]->currentText(), QString("技术发明"));
    QCOMPARE(f->codeLists_[3]->currentText(), QString("一等奖"));
    QCOMPARE(f->codeLists_[1]->currentText(), QString(" "));
    QVERIFY(!f->showsPlaceholder());
    QCOMPARE(f->counter_->text(), QString("1 / 2"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶1】★【 总记录数∶2】"));
    for (int i = 0; i < 7; ++i) QVERIFY(i == 4 ? f->peopleBox_->isReadOnly() : f->textBoxes_[i]->isReadOnly());
    QVERIFY(f->summaryBox_->isReadOnly());
    // A locked list ignores the keyboard.
    QTest::keyClick(f->codeLists_[0], Qt::Key_Down);
    QCOMPARE(f->codeLists_[0]->currentText(), QString("技术发明"));

    f->navigate(3);
    QCOMPARE(f->textBoxes_[0]->text(), QString("无照片"));
    QVERIFY(f->showsPlaceholder());
    QCOMPARE(f->codeLists_[0]->currentText(), QString(" "));
    f->navigate(0);
    f->navigate(1);
    f->goBack();
    // Nothing was written: the photo column is as it was.
    QCOMPARE(data->column("科研成果", "length(成果照片)"), photosBefore);
    QVERIFY(fake->messages.isEmpty());
}

void TestQueryWindow::missingCodeValue() {
    data->addCodes("成果分类", {"科技进步"});
    data->addRecord({{"成果名称", "甲"}, {"成果分类", "已删除的分类"}, {"项目人员", "李四"}});
    QueryWindow* f = open();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].text,
             QString("“已删除的分类”不在成果分类列表中，请在“信息编码\\成果分类”中加入之。"));
    QCOMPARE(fake->messages[0].title, QString("科研成果信息查询"));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
    QCOMPARE(f->codeLists_[0]->currentText(), QString(" "));
    QCOMPARE(f->textBoxes_[0]->text(), QString("甲"));
    QCOMPARE(f->peopleBox_->text(), QString("李四"));
}

// A long name or list of people shows its start, not its end; the people wrap on several lines
// and an amount longer than the box's typing limit shows whole.
void TestQueryWindow::longTextsShowTheirStart() {
    const QString name = QString(30, u'研'), people = QString(50, u'人');
    data->addRecord({{"成果名称", name}, {"项目人员", people}, {"奖金总额", double(12345678901.0f)}});
    QueryWindow* f = open();
    QCOMPARE(f->textBoxes_[0]->text(), name);
    QCOMPARE(f->textBoxes_[0]->cursorPosition(), 0);
    QCOMPARE(f->peopleBox_->text(), people);
    QCOMPARE(f->peopleBox_->textCursor().position(), 0);
    QCOMPARE(f->peopleBox_->objectName(), QString("Text1(4)"));
    QVERIFY(f->peopleBox_->document()->firstBlock().layout()->lineCount() > 1);  // wrapped
    QCOMPARE(f->textBoxes_[6]->text(), QString("12345680000"));
    QVERIFY(fake->messages.isEmpty());
}

// A column added to the catalog after the design shows in the window: a labelled box below the
// record frame, filled from the current record and read-only like the others.
void TestQueryWindow::addedColumnShows() {
    cleanup();  // this case needs its own catalog before the database and the window exist
    const QList<Catalog::ColumnDef> columns = RecordColumnsWithPartner();
    Catalog::ScopedRecordColumns scope(columns);
    fake = std::make_unique<FakePlatform>();
    data = std::make_unique<TestDataDir>();
    data->addRecord({{"成果名称", "甲"}, {"合作单位", "研究院"}});
    data->addRecord({{"成果名称", "乙"}, {"合作单位", "大学"}});

    QueryWindow* f = open();
    QVERIFY(f);
    auto* box = f->findChild<QLineEdit*>("合作单位");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("研究院"));
    QVERIFY(box->isReadOnly());
    QVERIFY(!box->isEnabled());
    // Between the record frame and the grid, all of it inside the window.
    QVERIFY(box->geometry().top() > f->recordFrame_->geometry().bottom());
    QVERIFY(box->geometry().bottom() < f->gridFrame_->geometry().top());
    QVERIFY(f->backButton_->geometry().bottom() < f->height());
    f->navigate(QueryWindow::Next);
    QCOMPARE(box->text(), QString("大学"));
    QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->texts().join('|')));
    cleanup();  // before the catalog goes back to its own columns
}

void TestQueryWindow::highlightFollowsRecord() {
    data->addRecords(12);
    QueryWindow* f = open();
    QVERIFY(highlightedRows(f).isEmpty());

    // Record 2 current; a click on row 7 moves five records on.
    f->navigate(3);
    QCOMPARE(highlightedRows(f), QList<int>{2});
    f->grid_->SetRow(7);
    f->gridClicked();
    QCOMPARE(f->textBoxes_[0]->text(), QString("成果7"));
    QCOMPARE(f->counter_->text(), QString("7 / 12"));
    QCOMPARE(highlightedRows(f), QList<int>{7});
    QCOMPARE(f->grid_->Row(), 7);
    QCOMPARE(f->grid_->RowSel(), 7);

    // Backwards too.
    f->grid_->SetRow(3);
    f->gridClicked();
    QCOMPARE(f->textBoxes_[0]->text(), QString("成果3"));
    QCOMPARE(highlightedRows(f), QList<int>{3});

    // 尾记录 then 前一条.
    f->navigate(1);
    QCOMPARE(highlightedRows(f), QList<int>{12});
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶12】★【 总记录数∶12】"));
    f->navigate(2);
    QCOMPARE(highlightedRows(f), QList<int>{11});
    QCOMPARE(f->counter_->text(), QString("11 / 12"));
    // 后一条 on the last record and 前一条 on the first change nothing.
    f->navigate(1);
    f->navigate(3);
    QCOMPARE(f->counter_->text(), QString("12 / 12"));
    f->navigate(0);
    f->navigate(2);
    QCOMPARE(f->counter_->text(), QString("1 / 12"));
    QCOMPARE(highlightedRows(f), QList<int>{1});
    for (int i = 0; i < 4; ++i) QVERIFY(f->navigationButtons_[i]->isEnabled());
    QCOMPARE(f->grid_->TextMatrix(12, 0), QString("12"));
    QCOMPARE(f->grid_->TextMatrix(0, 0), QString("序号"));
}

void TestQueryWindow::countsAroundQuery() {
    data->addRecords(12);
    data->addRecord({{"成果名称", "O'Neil的方法"}});
    data->addRecord({{"成果名称", "O'Neil的工艺"}});
    QueryWindow* f = open();
    f->navigate(3);
    f->navigate(3);
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶3】★【 总记录数∶14】"));
    QCOMPARE(f->counter_->text(), QString("3 / 14"));

    query("成果名称", "Like 包含", "O'Neil");
    QCOMPARE(data->ctx().queryWhere(), QString(" 成果名称 Like  '*O''Neil*' "));
    QVERIFY(fake->messages.isEmpty());
    QCOMPARE(f->grid_->Rows(), 3);
    QCOMPARE(f->textBoxes_[0]->text(), QString("O'Neil的方法"));
    QCOMPARE(f->counter_->text(), QString("1 / 2"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶1】★【 满足条件的记录数∶2】"));
    QCOMPARE(f->grid_->TextMatrix(2, 1), QString("O'Neil的工艺"));
    QCOMPARE(f->grid_->TextMatrix(2, 0), QString("2"));
    QCOMPARE(Location::Text(), data->ctx().appTitle() + "\\信息查询");

    // A query that finds nothing says so.
    query("成果名称", "=    等于", "没有这个成果");
    QCOMPARE(f->grid_->Rows(), 1);
    QCOMPARE(f->counter_->text(), QString("0 / 0"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶0】★【 满足条件的记录数∶0】"));
    QVERIFY(f->showsPlaceholder());

    // A cancelled editor keeps the result set.
    query("成果名称", "Like 包含", "O'Neil");
    QTimer::singleShot(0, [this] { ConditionEditor::Instance(data->ctx())->cancel(); });
    f->editConditions();
    QCOMPARE(f->counter_->text(), QString("1 / 2"));
    // ... and the query in force with it: the rows shown are still what the query found.
    QCOMPARE(data->ctx().queryWhere(), QString(" 成果名称 Like  '*O''Neil*' "));
    f->navigate(3);
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶2】★【 满足条件的记录数∶2】"));

    // 查  询 that builds no clause (the condition table was emptied): its message, and the query in
    // force stays with the rows it found, so the counts and the sortable table still agree with them.
    ConditionEditor* m = ConditionEditor::Instance(data->ctx());
    while (m->conditionCount() > 0) {
        m->conditionGrid_->SetRow(1);
        m->deleteCondition();
    }
    QTimer::singleShot(0, m, [m] { m->runQuery(); });
    f->editConditions();
    QCOMPARE(fake->texts(), QStringList{"请给定查询条件！"});
    fake->messages.clear();
    QCOMPARE(data->ctx().queryWhere(), QString(" 成果名称 Like  '*O''Neil*' "));
    QCOMPARE(f->counter_->text(), QString("2 / 2"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶2】★【 满足条件的记录数∶2】"));

    f->clearConditions();
    QCOMPARE(data->ctx().queryWhere(), QString());
    QCOMPARE(f->counter_->text(), QString("1 / 14"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶1】★【 总记录数∶14】"));
    QCOMPARE(f->grid_->Rows(), 15);
    QVERIFY(fake->messages.isEmpty());
}

void TestQueryWindow::openingAppliesClause() {
    data->addRecords(5);
    data->ctx().setQueryWhere(" 成果名称 Like  '*3*' ");
    QueryWindow* f = open();
    QCOMPARE(f->textBoxes_[0]->text(), QString("成果3"));
    QCOMPARE(f->statusLabel_->text(), QString("【当前记录号∶1】★【 满足条件的记录数∶1】"));
    QCOMPARE(f->grid_->Rows(), 2);
    QueryWindow::Unload();

    // A clause the engine refuses: its error, then all records.
    data->ctx().setQueryWhere(" 成果名称 = ");
    f = open();
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(fake->messages[0].title, QString("科研成果信息查询"));
    QCOMPARE(data->ctx().queryWhere(), QString());
    QCOMPARE(f->counter_->text(), QString("1 / 5"));
}

void TestQueryWindow::spreadsheetKeepsHighlight() {
    data->addRecords(6);
    QueryWindow* f = open();
    f->grid_->SetRow(4);
    f->gridClicked();
    f->exportSpreadsheet();
    QCOMPARE(fake->openedDocuments.size(), 1);
    QVERIFY(fake->openedDocuments[0].endsWith(".xlsx"));
    QCOMPARE(f->grid_->RowSel(), 4);
    QCOMPARE(highlightedRows(f), QList<int>{4});
    f->navigate(2);
    QCOMPARE(highlightedRows(f), QList<int>{3});
    QCOMPARE(f->textBoxes_[0]->text(), QString("成果3"));

    // 排序输出 opens the sortable table.
    f->openSortedTable();
    QVERIFY(SortableTableWindow::IsLoaded());
    QVERIFY(SortableTableWindow::Instance(data->ctx())->isVisible());
}

void TestQueryWindow::awardSheet_data() {
    QTest::addColumn<bool>("withPhoto");
    QTest::newRow("photo") << true;
    QTest::newRow("placeholder") << false;
}

void TestQueryWindow::awardSheet() {
    QFETCH(bool, withPhoto);
    data->addCodes("鉴定单位", {"研究院"});
    data->addRecords(2);
    QMap<QString, QVariant> r = {{"成果名称", "注水工艺"}, {"起始时间", "2001-02-03"},
                                 {"鉴定单位", "研究院"},   {"奖金总额", 1500},
                                 {"项目人员", "张三"},     {"成果简介", "第一行\n第二行"}};
    const QByteArray photo = Png(40, 50);
    if (withPhoto) r["成果照片"] = photo;
    data->addRecord(r);

    QueryWindow* f = open();
    f->grid_->SetRow(3);
    f->gridClicked();
    const QStringList before = QDir(temp_.path()).entryList(QDir::Files);
    f->writeAwardSheet();
    QVERIFY2(fake->messages.isEmpty(), qPrintable(fake->texts().join('|')));
    QCOMPARE(fake->openedDocuments.size(), 1);
    const QString path = fake->openedDocuments[0];
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(temp_.path()).absolutePath());
    QVERIFY(path.endsWith(".docx"));
    // Only the document was added, and no picture file was written anywhere near the data.
    QCOMPARE(QDir(temp_.path()).entryList(QDir::Files).size(), before.size() + 1);
    QCOMPARE(QDir(data->path()).entryList(QDir::Files), QStringList{"VURN.MDB"});

    QString error;
    const QJsonObject doc = ReadDocx(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonArray ps = doc["paragraphs"].toArray();
    QCOMPARE(ps[0].toObject()["text"].toString(), QString("注水工艺获奖情况表"));
    QCOMPARE(ps[2].toObject()["text"].toString(),
             QString("获奖单位：Ostrevin") + QString(30, ' ') + "制表日期：2004年05月07日");
    auto cell = [&](int row, int col) {
        return doc["cells"].toArray()[row].toArray()[col].toObject()["text"].toString();
    };
    QCOMPARE(cell(0, 1), QString("注水工艺"));
    QCOMPARE(cell(2, 0), QString("项目起始时间 "));
    QCOMPARE(cell(2, 1), QString("2001-02-03"));
    QCOMPARE(cell(4, 3), QString("1500"));
    QCOMPARE(cell(5, 3), QString("研究院"));
    QCOMPARE(cell(6, 1), QString("张三"));
    QCOMPARE(cell(8, 0), QString("第一行\n第二行"));
    const QJsonArray anchors = doc["anchors"].toArray();
    QCOMPARE(anchors.size(), 1);
    const QByteArray embedded = QByteArray::fromHex(anchors[0].toObject()["bytes"].toString().toLatin1());
    if (withPhoto) {
        QCOMPARE(embedded, photo);
    } else {
        // The placeholder the window shows.
        const QImage shown = Photo::PlaceholderPicture().toImage();
        const QImage got = QImage::fromData(embedded);
        QCOMPARE(got.size(), shown.size());
    }
}

void TestQueryWindow::awardSheetOfEmptyResult() {
    data->addRecords(3);
    QueryWindow* f = open();
    query("成果名称", "=    等于", "无");
    f->writeAwardSheet();
    QCOMPARE(fake->texts(), QStringList{"没有可输出的记录！"});
    QVERIFY(fake->openedDocuments.isEmpty());
}

// The award sheet in the program's preview: Ctrl+P, and offered when no word processor opens the
// .docx. A 4000 × 3000 camera photo still leaves the sheet on one page, its name searchable.
void TestQueryWindow::awardSheetPreview() {
    QStringList previews;
    PrintOut::SetPreviewHook([&](const QString& title, const PrintOut::Painter& paint, QWidget*) {
        const QString path = temp_.filePath(QString("preview%1.pdf").arg(previews.size()));
        QString error;
        QVERIFY2(PrintOut::WritePdf(path, title, paint, &error), qPrintable(error));
        previews << path;
    });
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    data->addRecord({{"成果名称", "注水工艺"}, {"成果简介", "第一行\n第二行"}, {"成果照片", jpeg}});

    QueryWindow* f = open();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTest::keyClick(f, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(previews.size(), 1);
    auto tool = [](const QString& program, const QString& pdf) {
        QProcess p;
        p.start(program, program == "pdftotext" ? QStringList{pdf, "-"} : QStringList{pdf});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QVERIFY(tool("pdfinfo", previews[0]).contains(QRegularExpression("Pages:\\s+1\n")));
    QVERIFY(tool("pdftotext", previews[0]).contains("注水工艺获奖情况表"));

    // No word processor: where the document is, and the preview on request.
    fake->openSucceeds = false;
    fake->answers << MsgAnswer::No << MsgAnswer::Yes;
    f->writeAwardSheet();
    f->writeAwardSheet();
    QCOMPARE(fake->messages.size(), 2);
    QVERIFY(fake->messages[0].text.startsWith("无法打开文档，文档已保存在：" + fake->openedDocuments[0]));
    QCOMPARE(fake->messages[0].buttons, MsgButtons::YesNo);
    QCOMPARE(previews.size(), 2);

    // The record frame's 预  览: a click is the award sheet, its menu offers the sheet and the table.
    QToolButton* button = f->previewButton_;
    QCOMPARE(button->text(), QString("预  览"));
    QVERIFY(button->isVisible());
    QVERIFY(f->recordFrame_->rect().contains(button->geometry()));
    QVERIFY(!button->geometry().intersects(f->counter_->geometry()));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    const QList<QAction*> items = button->menu()->actions();
    QCOMPARE(items.size(), 2);
    items[0]->trigger();
    items[1]->trigger();
    QCOMPARE(previews.size(), 5);
    QVERIFY(tool("pdftotext", previews[2]).contains("注水工艺获奖情况表"));
    QVERIFY(tool("pdftotext", previews[3]).contains("注水工艺获奖情况表"));
    QVERIFY(!tool("pdftotext", previews[4]).contains("获奖情况表"));  // the table of the records shown
    QVERIFY(tool("pdftotext", previews[4]).contains("注水工艺"));
    QCOMPARE(fake->messages.size(), 2);
    PrintOut::SetPreviewHook({});
}

// The desktop could not open the finished document: the user is told where it was saved.
void TestQueryWindow::awardSheetNotOpened() {
    data->addRecords(1);
    QueryWindow* f = open();
    fake->openSucceeds = false;
    fake->answers << MsgAnswer::No;  // no preview instead
    f->writeAwardSheet();
    QCOMPARE(fake->openedDocuments.size(), 1);
    const QString path = fake->openedDocuments[0];
    QVERIFY(QFile::exists(path));
    QCOMPARE(fake->messages.size(), 1);
    QVERIFY(fake->messages[0].text.startsWith("无法打开文档，文档已保存在：" + path));
    QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
}

QTEST_MAIN(TestQueryWindow)
#include "tst_querywindow.moc"

// The summary and sortable tables and the spreadsheet report, offscreen on a temporary data folder.
#include "appcontext.h"
#include "catalog.h"
#include "datacontrol.h"
#include "engine.h"
#include "fake_platform.h"
#include "sortabletablewindow.h"
#include "summarytablewindow.h"
#include "listing_openers.h"
#include "gridcontrol.h"
#include "openers.h"
#include "printout.h"
#include "recordgrid.h"
#include "spreadsheet.h"
#include "test_data.h"

#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

using Rec = QMap<QString, QVariant>;

const QString kHighlight = QStringLiteral("0080C0FF");

QStringList columnTexts(GridControl* g, int col) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, col);
    return out;
}

QStringList numbers(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QString::number(i);
    return out;
}

int columnOf(GridControl* g, const QString& header) {
    for (int c = 0; c < g->Cols(); ++c)
        if (g->TextMatrix(0, c) == header) return c;
    return -1;
}

// Clicks grid cell (row, col) the way a user does: row 0 is the fixed header row.
void clickCell(GridControl* g, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    if (g->model()->rowCount() > 0) g->scrollTo(g->model()->index(std::max(row - 1, 0), col - 1));
    if (row == 0) {
        QHeaderView* h = g->horizontalHeader();
        const int s = col - 1;
        const QPoint at(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->viewport()->height() / 2);
        QTest::mouseClick(h->viewport(), button, {}, at);
        return;
    }
    const QModelIndex ix = g->model()->index(row - 1, col - 1);
    QTest::mouseClick(g->viewport(), button, {}, g->visualRect(ix).center());
}

template <class Form>
Form* showForm(AppContext& ctx) {
    Form* f = Form::Instance(ctx);
    f->show();
    f->activateWindow();
    QApplication::processEvents();
    return f;
}

// The workbook as python-openpyxl reads it.
QJsonObject readWorkbook(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {TestSourceDir() + QStringLiteral("/read_xlsx.py"), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "read_xlsx.py failed:" << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString colLetter(int col1) {  // 1-based, up to Z
    return QString(QChar('A' + col1 - 1));
}

// A part of a workbook, byte for byte.
QByteArray workbookPart(const QString& path, const QString& part) {
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
         path, part});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

// Files in a folder, hidden part files included.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

}  // namespace

class TestListing : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();

    void emptyTable();
    void missingDatabase();
    void layoutAndStatus();
    void columnWidths_data();
    void columnWidths();
    void highlight();
    void sortSequence();
    void sortOrder_data();
    void sortOrder();
    void queryWhere_data();
    void queryWhere();
    void openers();

    void reportTitle_data();
    void reportTitle();
    void spreadsheetWorkedCase();
    void addedColumnReachesReports();
    void spreadsheetSortedOrder();
    void spreadsheetReadsRecordsAsShown();
    void spreadsheetFailures_data();
    void spreadsheetFailures();

    void printPreview();

  private:
    QTemporaryDir tmp_;  // the user's temporary folder for the reports
    // What the print previews painted, each as a PDF file, and their titles.
    QStringList previewFiles_, previewTitles_;
};

void TestListing::initTestCase() {
    // A Chinese user's collation: text cells sort by pinyin.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QVERIFY(tmp_.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
    QVERIFY(QFileInfo::exists(QStringLiteral("/usr/bin/python3")));
    // No modal preview in a test: each preview paints into a PDF file instead.
    PrintOut::SetPreviewHook([this](const QString& title, const PrintOut::Painter& paint, QWidget*) {
        const QString path =
            QDir(tmp_.path()).filePath(QStringLiteral("preview%1.pdf").arg(previewFiles_.size()));
        QString error;
        QVERIFY2(PrintOut::WritePdf(path, title, paint, &error), qPrintable(error));
        previewFiles_ << path;
        previewTitles_ << title;
    });
}

void TestListing::cleanup() {
    previewFiles_.clear();
    previewTitles_.clear();
    SummaryTableWindow::Unload();
    SortableTableWindow::Unload();
    Openers::Clear();
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
    for (const QString& f : filesIn(tmp_.path())) QFile::remove(QDir(tmp_.path()).filePath(f));
}

void TestListing::emptyTable() {
    FakePlatform fake;
    TestDataDir data;
    // The summary table stops after binding: headers only, column 0 unheaded, no widths set.
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    GridControl* g = t->grid;
    QCOMPARE(g->Rows(), 1);
    QCOMPARE(g->Cols(), 15);
    QCOMPARE(g->TextMatrix(0, 0), QString());
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("成果名称"));
    QVERIFY(g->ColWidth(1) != RecordGridColumnWidth(1, g->Width()));
    SummaryTableWindow::Unload();

    // The sortable table always applies the layout: "序号" and no data rows.
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    QCOMPARE(s->grid->Rows(), 1);
    QCOMPARE(s->grid->TextMatrix(0, 0), QStringLiteral("序号"));
    QVERIFY(fake.messages.isEmpty());
}

void TestListing::missingDatabase() {
    FakePlatform fake;
    TestDataDir data(false);  // no database file
    // The failure is shown once with the engine's text; the window opens empty and stays usable.
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(fake.messages[0].title, QStringLiteral("科研成果信息显示"));
    QVERIFY(fake.messages[0].text.startsWith(EngineErrorText(EngineErr::FileNotFound)));
    QVERIFY(t->grid->Rows() <= 1);
    QTest::mouseClick(t->printButton, Qt::LeftButton);  // nothing to send: says so
    QCOMPARE(fake.messages.size(), 2);
    QVERIFY(fake.openedDocuments.isEmpty());
    QTest::mouseClick(t->returnButton, Qt::LeftButton);
    QVERIFY(!SummaryTableWindow::IsLoaded());
}

void TestListing::layoutAndStatus() {
    FakePlatform fake;
    TestDataDir data;
    data.addRecords(4);
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar\\信息显示"));
    QCOMPARE(t->windowTitle(), QStringLiteral("科研成果信息显示"));
    QCOMPARE(t->printButton->text(), QStringLiteral("打  印"));
    QCOMPARE(t->printButton->toolTip(), QStringLiteral("将表中全部记录打印输出到Excel中"));
    QCOMPARE(t->returnButton->text(), QStringLiteral("返  回"));
    QVERIFY(!(t->windowFlags() & Qt::WindowMaximizeButtonHint));

    GridControl* g = t->grid;
    QCOMPARE(g->Width(), 11565);
    QCOMPARE(g->Rows(), 5);
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("序号"));
    QCOMPARE(columnTexts(g, 0), numbers(4));
    QCOMPARE(columnTexts(g, 1), (QStringList{"成果1", "成果2", "成果3", "成果4"}));
    const int expected[] = {694, 3470, 1156, 1156, 1156, 1156, 1156, 1156, 1156, 1156, 1156, 1156, 5782};
    for (int c = 0; c < 13; ++c) QCOMPARE(g->ColWidth(c), expected[c]);
    for (int c = 0; c < g->Cols(); ++c) QCOMPARE(g->ColAlignment(c), 3);
    QVERIFY(data.ctx().db());

    // 返  回 puts the location back and unloads; the next opening starts afresh.
    QTest::mouseClick(t->returnButton, Qt::LeftButton);
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar"));
    QVERIFY(!SummaryTableWindow::IsLoaded());

    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar\\信息排序"));
    QCOMPARE(s->windowTitle(), QStringLiteral("科研成果信息排序"));
    QCOMPARE(s->printButton->toolTip(), QStringLiteral("将表中全部记录按序打印输出到Excel中"));
    QCOMPARE(s->usageBox->toPlainText(), SortableTableWindow::UsageText);
    QVERIFY(s->usageBox->isReadOnly());
    QCOMPARE(s->grid->ColWidth(12), 5782);
    // Closing by the title bar's box also puts the location back.
    s->close();
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar"));
    QVERIFY(!SortableTableWindow::IsLoaded());
    QVERIFY(fake.messages.isEmpty());
}

void TestListing::columnWidths_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("expected");  // columns 0, 1, 2 (and 3..11), 12
    // Halves go to the even neighbour: 3469.5 -> 3470, 1156.5 -> 1156, 5782.5 -> 5782.
    QTest::newRow("11565") << 11565 << QList<int>{694, 3470, 1156, 5782};
    // 694.5 -> 694, 3472.5 -> 3472, 1157.5 -> 1158, 5787.5 -> 5788
    QTest::newRow("11575") << 11575 << QList<int>{694, 3472, 1158, 5788};
    QTest::newRow("10000") << 10000 << QList<int>{600, 3000, 1000, 5000};
}

void TestListing::columnWidths() {
    QFETCH(int, width);
    QFETCH(QList<int>, expected);
    QCOMPARE(RecordGridColumnWidth(0, width), expected[0]);
    QCOMPARE(RecordGridColumnWidth(1, width), expected[1]);
    for (int c = 2; c <= 11; ++c) QCOMPARE(RecordGridColumnWidth(c, width), expected[2]);
    QCOMPARE(RecordGridColumnWidth(12, width), expected[3]);
    QCOMPARE(RecordGridColumnWidth(13, width), -1);  // later columns keep their width
}

void TestListing::highlight() {
    FakePlatform fake;
    TestDataDir data;
    data.addRecords(8);
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    GridControl* g = t->grid;

    auto backColors = [g](int row) {
        QSet<quint32> colours;
        for (int c = 1; c < g->Cols(); ++c) colours << g->CellBackColor(row, c);
        return colours;
    };
    clickCell(g, 5, 3);
    QCOMPARE(t->highlightedRow, 5);
    QCOMPARE(backColors(5), QSet<quint32>{0x0080C0FF});
    clickCell(g, 2, 6);
    QCOMPARE(t->highlightedRow, 2);
    QCOMPARE(t->clickedRow, 2);
    for (int r = 1; r <= 8; ++r) QCOMPARE(backColors(r), QSet<quint32>{r == 2 ? 0x0080C0FFu : 0x80000018u});
}

void TestListing::sortSequence() {
    FakePlatform fake;
    TestDataDir data;
    const QStringList names = {"甲", "乙", "丙", "丁"};
    const QStringList levels = {"特等奖", "二等奖", "一等奖", "三等奖"};
    for (int i = 0; i < names.size(); ++i) data.addRecord({{"成果名称", names[i]}, {"奖励等级", levels[i]}});
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    GridControl* g = s->grid;
    QCOMPARE(s->sortOrder, 0);
    const int nameCol = columnOf(g, "成果名称"), levelCol = columnOf(g, "奖励等级");

    auto rows = [g, nameCol, levelCol] {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, nameCol) + "/" + g->TextMatrix(r, levelCol);
        return out;
    };
    const QStringList levelsDescending = {"丙/一等奖", "甲/特等奖", "丁/三等奖", "乙/二等奖"};
    // 成果名称 ascending (pinyin: bing, ding, jia, yi).
    clickCell(g, 0, nameCol);
    QCOMPARE(s->sortOrder, 1);
    QCOMPARE(rows(), (QStringList{"丙/一等奖", "丁/三等奖", "甲/特等奖", "乙/二等奖"}));
    QCOMPARE(columnTexts(g, 0), numbers(4));
    // 奖励等级 descending (yi, te, san, er).
    clickCell(g, 0, levelCol);
    QCOMPARE(s->sortOrder, 2);
    QCOMPARE(rows(), levelsDescending);
    QCOMPARE(columnTexts(g, 0), numbers(4));
    // 奖励等级 again: ascending.
    clickCell(g, 0, levelCol);
    QCOMPARE(s->sortOrder, 1);
    QCOMPARE(rows(), (QStringList{"乙/二等奖", "丁/三等奖", "甲/特等奖", "丙/一等奖"}));
    // A right-button release sorts too, by the column selected then, in the other direction.
    clickCell(g, 2, levelCol, Qt::RightButton);
    QCOMPARE(s->sortOrder, 2);
    QCOMPARE(rows(), levelsDescending);
    QCOMPARE(columnTexts(g, 0), numbers(4));
    // The records themselves keep their stored order.
    QCOMPARE(data.column("科研成果", "成果名称"), names);
}

void TestListing::sortOrder_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("numbers as numbers") << "奖金总额" << QVariantList{1500, 200, 35.5, 1000000}
                                        << QStringList{"35.5", "200", "1500", "1000000"};
    QTest::newRow("Chinese by pinyin")
        << "成果名称" << QVariantList{"张三研究", "阿胶工艺", "赵州桥修复", "李子栽培", "王者系统"}
        << QStringList{"阿胶工艺", "李子栽培", "王者系统", "张三研究", "赵州桥修复"};
    QTest::newRow("dates by text") << "获奖时间"
                                   << QVariantList{QDate(2004, 5, 7), QDate(1999, 12, 31), QDate(2004, 11, 2)}
                                   << QStringList{"1999-12-31", "2004-05-07", "2004-11-02"};
}

void TestListing::sortOrder() {
    QFETCH(QString, field);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, ascending);
    FakePlatform fake;
    TestDataDir data;
    for (const QVariant& v : values) data.addRecord({{field, v}});
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    GridControl* g = s->grid;
    const int col = columnOf(g, field);
    clickCell(g, 0, col);
    QCOMPARE(columnTexts(g, col), ascending);
    clickCell(g, 0, col);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(columnTexts(g, col), descending);
    QCOMPARE(columnTexts(g, 0), numbers(values.size()));
}

void TestListing::queryWhere_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("names");  // the names shown
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("sortOrder");
    QTest::newRow("none") << QString() << QStringList{"甲", "乙", "丙"} << 0 << 0;
    QTest::newRow("matching") << " 奖励等级 = '一等奖' " << QStringList{"甲", "丙"} << 0 << 2;
    QTest::newRow("no match") << " 奖励等级 = '特等奖' " << QStringList{} << 0 << 2;
    // A clause the engine rejects: its error is shown and no record appears under the condition.
    QTest::newRow("rejected") << " 奖励等级 = = " << QStringList{} << 1 << 2;
}

void TestListing::queryWhere() {
    QFETCH(QString, where);
    QFETCH(QStringList, names);
    QFETCH(int, messages);
    QFETCH(int, sortOrder);
    FakePlatform fake;
    TestDataDir data;
    data.addRecord({{"成果名称", "甲"}, {"奖励等级", "一等奖"}});
    data.addRecord({{"成果名称", "乙"}, {"奖励等级", "二等奖"}});
    data.addRecord({{"成果名称", "丙"}, {"奖励等级", "一等奖"}});
    data.ctx().setQueryWhere(where);
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    GridControl* g = s->grid;
    QCOMPARE(s->sortOrder, sortOrder);
    QCOMPARE(g->Rows(), names.size() + 1);
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("序号"));
    if (!names.isEmpty()) QCOMPARE(columnTexts(g, columnOf(g, "成果名称")), names);
    QCOMPARE(columnTexts(g, 0), numbers(names.size()));
    // The table has records, so its column widths and alignment are set whatever the condition finds.
    QCOMPARE(g->Cols(), 1 + int(Catalog::RecordColumns().size()));
    for (int c = 0; c < 13; ++c) QCOMPARE(g->ColWidth(c), RecordGridColumnWidth(c, g->Width()));
    for (int c = 0; c < g->Cols(); ++c) QCOMPARE(g->ColAlignment(c), 3);
    QCOMPARE(fake.messages.size(), messages);
    if (messages) {
        QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
        QCOMPARE(fake.messages[0].title, QStringLiteral("科研成果信息排序"));
        QVERIFY(!fake.messages[0].text.isEmpty());
    }
    // With a condition the first sort is still ascending.
    if (names.size() > 1) {
        clickCell(g, 0, columnOf(g, "成果名称"));
        QCOMPARE(s->sortOrder, 1);
        QCOMPARE(columnTexts(g, 0), numbers(names.size()));
    }
}

void TestListing::openers() {
    FakePlatform fake;
    TestDataDir data;
    data.addRecords(2);
    Listing::RegisterOpeners(data.ctx());
    QVERIFY(Openers::Run(Openers::Display));
    SummaryTableWindow* t = SummaryTableWindow::Instance(data.ctx());
    QVERIFY(t->isVisible());
    QVERIFY(t->isModal() == false);
    // Opening again only brings the same window to the front.
    data.addRecords(1);
    QVERIFY(Openers::Run(Openers::Display));
    QCOMPARE(SummaryTableWindow::Instance(data.ctx()), t);
    QCOMPARE(t->grid->Rows(), 3);

    QVERIFY(Openers::Run(Openers::Sort));
    SortableTableWindow* s = SortableTableWindow::Instance(data.ctx());
    QVERIFY(s->isVisible());
    QCOMPARE(s->grid->Rows(), 4);
}

void TestListing::reportTitle_data() {
    QTest::addColumn<QString>("appTitle");
    QTest::addColumn<QString>("title");
    QTest::newRow("unit name") << "OstrevinQuelvar"
                               << "OstrevinQuelv表";
    QTest::newRow("Chinese unit") << "石油大学科技处Quelvar"
                                  << "石油大学科技处Quelv表";
    QTest::newRow("one character") << "Q"
                                   << "表";
    QTest::newRow("empty") << ""
                           << "表";
}

void TestListing::reportTitle() {
    QFETCH(QString, appTitle);
    QFETCH(QString, title);
    QCOMPARE(Spreadsheet::ReportTitle(appTitle), title);
}

// A column added to the catalog shows in the summary table and in its spreadsheet with no other
// edit: headed with its stored name, holding the record's value, the summary still left empty.
void TestListing::addedColumnReachesReports() {
    QList<Catalog::ColumnDef> columns = Catalog::RecordColumns();
    qsizetype memoAt = 0;
    while (memoAt < columns.size() && columns[memoAt].name != Catalog::MemoColumn) ++memoAt;
    QVERIFY(memoAt < columns.size());
    columns.insert(memoAt, PartnerColumn());
    const Catalog::ScopedRecordColumns scope(columns);

    FakePlatform fake;
    TestDataDir data;  // created inside the scope: its record table has the column
    data.addRecord({{"成果名称", "甲"}, {"合作单位", "省农科院"}, {"成果简介", "简介"}});

    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    GridControl* g = t->grid;
    QCOMPARE(g->Cols(), int(columns.size()) + 1);  // 序号 and every stored column
    int partnerCol = -1, memoCol = -1;
    for (int c = 1; c < g->Cols(); ++c) {
        if (g->TextMatrix(0, c) == PartnerColumn().name) partnerCol = c;
        if (g->TextMatrix(0, c) == Catalog::MemoColumn) memoCol = c;
    }
    QCOMPARE(partnerCol, int(memoAt) + 1);
    QVERIFY(memoCol > partnerCol);
    QCOMPARE(g->TextMatrix(1, partnerCol), QStringLiteral("省农科院"));

    QTest::mouseClick(t->printButton, Qt::LeftButton);
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(fake.openedDocuments.size(), 1);
    const QJsonObject cells = readWorkbook(fake.openedDocuments[0])["cells"].toObject();
    QVERIFY(!cells.isEmpty());
    auto text = [&](int row, int gridCol) {
        return cells[colLetter(gridCol + 1) + QString::number(row)].toObject()["v"].toString();
    };
    QCOMPARE(text(4, partnerCol), QStringLiteral("合作单位"));
    QCOMPARE(text(5, partnerCol), QStringLiteral("省农科院"));
    // Inside the bordered block, which grows with the source's field count.
    const QJsonObject partnerCell = cells[colLetter(partnerCol + 1) + QStringLiteral("5")].toObject();
    QCOMPARE(partnerCell["border"].toArray().at(0).toString(), QStringLiteral("thin"));
    QCOMPARE(text(4, memoCol), QString());  // the summary column stays empty, header included
    QCOMPARE(text(5, memoCol), QString());
}

void TestListing::spreadsheetWorkedCase() {
    FakePlatform fake;
    TestDataDir data;
    const QString summary = QString(3000, QChar(0x7B80));  // 成果简介 far longer than any cell shows
    data.addRecord({{"成果名称", "水稻高产栽培技术研究"},
                    {"项目分类", "农业"},
                    {"成果分类", "应用研究"},
                    {"奖励等级", "一等奖"},
                    {"奖励部门", "省科技厅"},
                    {"获奖时间", QDate(2003, 12, 1)},
                    {"起始时间", QDate(2001, 3, 1)},
                    {"终止时间", QDate(2002, 6, 30)},
                    {"奖金总额", 1500},
                    {"鉴定时间", QDate(2002, 9, 10)},
                    {"鉴定单位", "省农科院"},
                    {"项目人员", "张三、李四"},
                    {"成果简介", summary},
                    {"成果照片", QByteArray(200, 'x')}});
    data.addRecord({{"成果名称", "=1+2"}, {"奖金总额", 35.5}, {"成果简介", "短"}});
    data.addRecord({{"成果名称", "@SUM(A1)"}, {"项目人员", "-王五"}});

    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    GridControl* g = t->grid;
    QTest::mouseClick(t->printButton, Qt::LeftButton);
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(fake.openedDocuments.size(), 1);
    const QString path = fake.openedDocuments[0];
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(tmp_.path()).absolutePath());
    QVERIFY(path.endsWith(".xlsx"));
    QCOMPARE(g->Row(), g->Rows() - 1);  // the current cell ends on the last row and column
    QCOMPARE(g->Col(), g->Cols() - 1);

    const QJsonObject book = readWorkbook(path);
    QVERIFY(!book.isEmpty());
    QCOMPARE(book["paperSize"].toInt(), 9);
    QCOMPARE(book["orientation"].toString(), QStringLiteral("landscape"));
    const QJsonObject cells = book["cells"].toObject();
    auto cell = [&](const QString& ref) { return cells[ref].toObject(); };
    auto text = [&](const QString& ref) { return cell(ref)["v"].toString(); };

    QCOMPARE(text("C2"), QStringLiteral("OstrevinQuelv表"));
    QCOMPARE(cell("C2")["font"].toString(), QStringLiteral("黑体"));
    QCOMPARE(cell("C2")["size"].toDouble(), 24.0);
    QCOMPARE(text("B3"), QStringLiteral("获奖单位：Ostrevin") + QString(30, ' ') +
                             QStringLiteral("制表日期：2004年05月07日") + QString(10, ' ') +
                             QStringLiteral("制表人：科技办"));
    QCOMPARE(cell("B3")["size"].toDouble(), 8.0);

    // Printed: one page wide, rows 1..4 on every page, the pages numbered in the footer.
    QVERIFY(book["fitToPage"].toBool());
    QCOMPARE(book["fitToWidth"].toInt(1), 1);  // absent means 1
    QCOMPARE(book["fitToHeight"].toInt(), 0);
    QCOMPARE(book["printTitleRows"].toString(), QStringLiteral("$1:$4"));
    QCOMPARE(book["footer"].toString(), QStringLiteral("第 &P 页 共 &N 页"));

    // Every grid cell lands at (row + 4, column + 1) showing the grid's text; column 0 holds the
    // row numbers and 成果简介 (grid column 13, sheet column N) stays empty.
    const int cols = g->Cols();
    auto kindOf = [&](int c) {
        const QString h = g->TextMatrix(0, c);
        if (h == QStringLiteral("奖金总额")) return 'n';
        if (h.endsWith(QStringLiteral("时间"))) return 'd';
        return 's';
    };
    QCOMPARE(cols, 15);
    QCOMPARE(g->TextMatrix(0, 13), QStringLiteral("成果简介"));
    for (int r = 0; r <= 3; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString ref = colLetter(c + 1) + QString::number(r + 4);
            QString expected = c == 13 ? QString() : g->TextMatrix(r, c);
            if (c == 0) expected = r == 0 ? QStringLiteral("序号") : QString::number(r);
            QCOMPARE(text(ref), expected);
            // Amounts are numbers and dates are dates, showing the grid's text; all else is text.
            if (!expected.isEmpty()) QCOMPARE(cell(ref)["t"].toString(), QString(r == 0 ? 's' : kindOf(c)));
            // Fonts: 黑体 bold on the header row, size 8 everywhere.
            if (cells.contains(ref)) {
                QCOMPARE(cell(ref)["size"].toDouble(), 8.0);
                QCOMPARE(cell(ref)["bold"].toBool(), r == 0);
                if (r == 0) QCOMPARE(cell(ref)["font"].toString(), QStringLiteral("黑体"));
            }
            // Borders and centring on rows 4..7, columns A..M (序号 and 成果名称..项目人员).
            const bool block = c <= 12;
            const QJsonArray border = cell(ref)["border"].toArray();
            for (int side = 0; side < 4; ++side)
                QCOMPARE(border.at(side).toString(), block ? QStringLiteral("thin") : QString());
            QCOMPARE(cell(ref)["h"].toString(), block ? QStringLiteral("center") : QString());
        }
    }
    QCOMPARE(text("B5"), QStringLiteral("水稻高产栽培技术研究"));
    QCOMPARE(text("B6"), QStringLiteral("=1+2"));  // a value, never a formula
    QCOMPARE(text("B7"), QStringLiteral("@SUM(A1)"));
    QCOMPARE(text("M7"), QStringLiteral("-王五"));
    QCOMPARE(text("E5"), QStringLiteral("一等奖"));
    QCOMPARE(text("O4"), QStringLiteral("成果照片"));
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        QVERIFY2(!it.value().toObject()["v"].toString().contains(QChar(0x7B80)), qPrintable(it.key()));
        QVERIFY2(!it.key().startsWith('N'), qPrintable(it.key()));
    }

    // Columns fit their longest text; the title (C2) and the information line (B3) widen nothing.
    const QJsonObject widths = book["widths"].toObject();
    const QJsonObject colFonts = book["colFontSizes"].toObject();
    for (int c = 0; c < cols; ++c) {
        const QString letter = colLetter(c + 1);
        QCOMPARE(colFonts[letter].toDouble(), 8.0);
        if (c == 13) {
            QCOMPARE(widths[letter].toDouble(), 9.140625);  // the empty column keeps the default width
            continue;
        }
        double fit = 0;
        for (int r = 0; r <= 3; ++r)
            fit = std::max(fit, Spreadsheet::FitWidth(text(letter + QString::number(r + 4))));
        // The file stores the width plus the cell padding (5 pixels of 7).
        QVERIFY2(
            std::abs(widths[letter].toDouble() - (fit + 5.0 / 7)) < 0.2,
            qPrintable(QStringLiteral("%1: %2 vs %3").arg(letter).arg(widths[letter].toDouble()).arg(fit)));
    }
    QVERIFY(widths["B"].toDouble() < 20);
    QVERIFY(widths["C"].toDouble() < 8);

    // A second report in the same second gets a name of its own; nothing is overwritten or left over.
    QTest::mouseClick(t->printButton, Qt::LeftButton);
    QCOMPARE(fake.openedDocuments.size(), 2);
    QVERIFY(fake.openedDocuments[1] != path);
    QCOMPARE(filesIn(tmp_.path()).size(), 2);
    QVERIFY(SummaryTableWindow::IsLoaded());
}

void TestListing::spreadsheetSortedOrder() {
    FakePlatform fake;
    TestDataDir data;
    const QVariantList amounts = {300, 20, 1000, 5};
    for (int i = 0; i < amounts.size(); ++i)
        data.addRecord({{"成果名称", QStringLiteral("成果%1").arg(i + 1)}, {"奖金总额", amounts[i]}});
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    GridControl* g = s->grid;
    clickCell(g, 0, columnOf(g, "奖金总额"));  // ascending by amount
    QTest::mouseClick(s->printButton, Qt::LeftButton);
    QCOMPARE(fake.openedDocuments.size(), 1);
    const QJsonObject cells = readWorkbook(fake.openedDocuments[0])["cells"].toObject();
    QStringList order, rowNumbers;
    for (int r = 5; r <= 8; ++r) {
        order << cells["B" + QString::number(r)].toObject()["v"].toString() + "/" +
                     cells["J" + QString::number(r)].toObject()["v"].toString();
        rowNumbers << cells["A" + QString::number(r)].toObject()["v"].toString();
    }
    QCOMPARE(order, (QStringList{"成果4/5", "成果2/20", "成果1/300", "成果3/1000"}));
    QCOMPARE(rowNumbers, numbers(4));
}

// The summary table's report reads its records straight from the source as UTF-8. Its cells
// (texts, types, formats, widths) are the ones a report made from the grid's own texts has, for
// values in every form the file can hold: other programs may have written them.
void TestListing::spreadsheetReadsRecordsAsShown() {
    FakePlatform fake;
    TestDataDir data;
    data.addRecord({{"成果名称", "普通"}, {"奖金总额", 1500}, {"获奖时间", QDate(2003, 12, 1)}});
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(data.dbPath()).constData(), &db), SQLITE_OK);
    const char* rows[] = {
        // amounts: single precision, negative, too long for a number, text with a line break, not a number
        "'小数', 12.300000190734863, '2004-05-07 10:30:00', NULL",
        "'café é 😀 Ω', -0.5, '1899-12-31', ''",
        "'a' || char(1) || 'b' || char(9) || 'c', 1e16, '2004-02-30', char(65534) || char(65535)",
        "'行一' || char(10) || '行二很长很长很长', '1500' || char(10), '2004-5-7', '=1+1'",
        "'', 'abc', '0999-01-01', NULL",
        "replace(hex(zeroblob(32766)), '00', 'x') || '😀尾', 123456.7, '2100-12-31', '-12.5'",
        "CAST(X'E6B0B4FF41' AS TEXT), 7, 20040507, CAST(X'C3' AS TEXT)",
        "CAST(X'EDA080' AS TEXT), 0.0001234567, '2004-05-07x', '  2004-05-07'",
    };
    for (const char* values : rows) {
        const QByteArray sql =
            QByteArray("INSERT INTO 科研成果 (成果名称, 奖金总额, 获奖时间, 项目人员) VALUES (") + values +
            ")";
        QVERIFY2(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK,
                 sqlite3_errmsg(db));
    }
    sqlite3_close(db);

    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    QTest::mouseClick(t->printButton, Qt::LeftButton);
    ExportGridToSpreadsheet(data.ctx(), t->grid, t->source, t);  // through the grid's texts
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(fake.openedDocuments.size(), 2);
    const QByteArray sheet =
        workbookPart(fake.openedDocuments[0], QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("<row r=\"13\""));  // every record
    QCOMPARE(sheet, workbookPart(fake.openedDocuments[1], QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(workbookPart(fake.openedDocuments[0], QStringLiteral("xl/styles.xml")),
             workbookPart(fake.openedDocuments[1], QStringLiteral("xl/styles.xml")));
}

void TestListing::spreadsheetFailures_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");  // start of the one message expected ("" = none)
    QTest::addColumn<int>("filesLeft");
    QTest::addColumn<int>("opened");
    QTest::newRow("empty source") << 0 << ""
                                  << "" << 0 << 0;
    QTest::newRow("temporary folder not writable") << 3 << "tmp"
                                                   << "无法在临时文件夹" << 0 << 0;
    QTest::newRow("no default application") << 3 << "open"
                                            << "没有找到打开电子表格文件的程序" << 1 << 1;
    QTest::newRow("record source not open") << 3 << "source"
                                            << "记录没有打开" << 0 << 0;
}

void TestListing::spreadsheetFailures() {
    QFETCH(int, records);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, filesLeft);
    QFETCH(int, opened);
    FakePlatform fake;
    TestDataDir data;
    data.addRecords(records);
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    if (fault == "tmp") {
        // A temporary folder that is a file: nothing can be created in it.
        const QString notAFolder = QDir(data.path()).filePath("not-a-folder");
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
    } else if (fault == "open") {
        fake.openSucceeds = false;
    } else if (fault == "source") {
        t->source->Close();
    }
    QTest::mouseClick(t->printButton, Qt::LeftButton);

    QCOMPARE(fake.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QVERIFY2(fake.messages[0].text.startsWith(message), qPrintable(fake.messages[0].text));
        QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
        QCOMPARE(fake.messages[0].title, QStringLiteral("科研成果信息显示"));
    }
    QCOMPARE(fake.openedDocuments.size(), opened);
    // Without an application for the file, the program's own preview is offered (and taken).
    QCOMPARE(previewFiles_.size(), fault == "open" ? 1 : 0);
    for (const QString& f : previewFiles_) QFile::remove(f);
    QCOMPARE(filesIn(tmp_.path()).size(), filesLeft);
    if (filesLeft) QVERIFY(fake.messages[0].text.contains(QDir::toNativeSeparators(fake.openedDocuments[0])));
    // The window stays usable.
    QVERIFY(SummaryTableWindow::IsLoaded());
    QVERIFY(t->printButton->isEnabled());
}

// The print preview from both tables (Ctrl+P, and each table's 预  览 button): the grid's
// rows as text on A4 landscape pages, every font embedded, the page count in the footer.
void TestListing::printPreview() {
    FakePlatform fake;
    TestDataDir data;
    data.addRecords(60, {{"奖励等级", "一等奖"}, {"获奖时间", QDate(2004, 5, 7)}});
    SummaryTableWindow* t = showForm<SummaryTableWindow>(data.ctx());
    QCOMPARE(t->previewButton->text(), QStringLiteral("预  览"));
    QTest::mouseClick(t->previewButton, Qt::LeftButton);
    QTest::keyClick(t, Qt::Key_P, Qt::ControlModifier);
    SummaryTableWindow::Unload();
    SortableTableWindow* s = showForm<SortableTableWindow>(data.ctx());
    QTest::keyClick(s, Qt::Key_P, Qt::ControlModifier);
    // The sortable table's 预  览 stands clear of its title and of the table.
    QCOMPARE(s->previewButton->text(), QStringLiteral("预  览"));
    QVERIFY(s->previewButton->isVisible());
    QVERIFY(!s->previewButton->geometry().intersects(s->titleLabel->geometry()));
    QVERIFY(!s->previewButton->geometry().intersects(s->grid->geometry()));
    QTest::mouseClick(s->previewButton, Qt::LeftButton);
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(previewFiles_.size(), 4);
    QCOMPARE(previewTitles_[0], QStringLiteral("OstrevinQuelv表"));
    for (const QString& pdf : previewFiles_) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(' ');
        for (const QString& want :
             {QStringLiteral("OstrevinQuelv表"), QStringLiteral("成果1\n"), QStringLiteral("成果60"),
              QStringLiteral("2004-05-07"), QStringLiteral("第1页共3页"), QStringLiteral("第3页共3页"),
              QStringLiteral("奖励等级")})
            QVERIFY2(text.contains(want), qPrintable(want));
        QVERIFY(!text.contains(QStringLiteral("成果简介")));  // the summary is left out
        p.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(p.waitForFinished(60000));
        const QStringList fonts =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString& f : fonts)
            QVERIFY2(f.contains(QStringLiteral(" yes ")) && f.contains(QStringLiteral("CJKsc")),
                     qPrintable(f));
    }
}

QTEST_MAIN(TestListing)
#include "tst_listing.moc"

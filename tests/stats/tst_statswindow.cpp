// 信息统计 window: where it says the user is, the table and chart it shows for each grouping, the
// scope of the current query, and its three hand-outs (workbook with a native chart, PDF, PNG)
// with their failures.
#include "appcontext.h"
#include "fake_platform.h"
#include "openers.h"
#include "stats_openers.h"
#include "stats_seed.h"
#include "statisticswindow.h"
#include "test_data.h"
#include "printout.h"
#include "vb.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include <cmath>

namespace {
QStringList Column(QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}
QStringList Header(QTableWidget* t) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << t->horizontalHeaderItem(c)->text();
    return out;
}
QStringList Categories(QChart* chart) {
    for (QAbstractAxis* a : chart->axes(Qt::Horizontal))
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
    return {};
}

// The value axis's ticks: from, to and step; each tick labelled with a whole number.
struct Ticks {
    double min, max, step;
};
Ticks ValueTicks(QChart* chart) {
    for (QAbstractAxis* a : chart->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(a))
            return {v->min(), v->max(), (v->max() - v->min()) / std::max(1, v->tickCount() - 1)};
    return {0, 0, 0};
}

// Points the temporary folder at a folder of the test's own while it lives.
struct TempFolder {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    explicit TempFolder(const QString& path = QString()) {
        qputenv("TMPDIR", QFile::encodeName(path.isEmpty() ? dir.path() : path));
    }
    ~TempFolder() { qputenv("TMPDIR", saved); }
};
}  // namespace

class TestStatsWindow : public QObject {
    Q_OBJECT
  private slots:
    // The fonts the program uses (宋体, 黑体 … to the installed Chinese faces), as main() sets them.
    void initTestCase() { Vb::RegisterFontSubstitutions(); }
    void cleanup() { StatisticsWindow::Unload(); }
    void openerShowsWindowAndLocation();
    void listThenCrossTableAndChartFollowGrouping();
    void measureAndChartKind();
    void yearRangeAndCurrentQuery();
    void sameItemTwiceIsRefused();
    void exportXlsxHasNumbersAndNativeChart();
    void exportPdfIsSearchableWithEmbeddedFonts();
    void exportPngIsTheChart();
    void previewPaintsTheReport();
    void exportFailures();
};

void TestStatsWindow::openerShowsWindowAndLocation() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    Stats::RegisterOpeners(data.ctx());
    QVERIFY(Openers::Run(QStringLiteral("FrmStats")));
    QVERIFY(StatisticsWindow::IsLoaded());
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("科研成果信息统计"));
    QCOMPARE(Location::Text(), data.ctx().appTitle() + QStringLiteral("\\信息统计"));
    for (const char* name : {"Label1", "Frame1", "Combo1(0)", "Combo1(1)", "Combo1(2)", "Combo1(3)",
                             "Combo1(4)", "Check1", "Check2", "Spin1(0)", "Spin1(1)", "Table1", "Chart1",
                             "Command1", "Command2", "Command3", "Command4", "Command5"})
        QVERIFY2(w->findChild<QWidget*>(QString::fromLatin1(name)), name);
    QVERIFY(fake.messages.isEmpty());
    w->returnButton->click();
    QCOMPARE(Location::Text(), data.ctx().appTitle());
    QTRY_VERIFY(!StatisticsWindow::IsLoaded());
    Openers::Clear();
}

void TestStatsWindow::listThenCrossTableAndChartFollowGrouping() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    // Opens on the first item, 获奖年份, as a list.
    QCOMPARE(Header(w->table), (QStringList{"获奖年份", "数量", "奖金总额", "平均奖金"}));
    QCOMPARE(Column(w->table, 0), (QStringList{"2001", "2002", "2003", "2004", "（未填）", "合计"}));
    QCOMPARE(Column(w->table, 1), (QStringList{"1", "4", "4", "3", "1", "13"}));
    QCOMPARE(w->table->item(6 - 1, 2)->text(), QStringLiteral("225001.50"));
    QCOMPARE(Categories(w->chartView->chart()), (QStringList{"2001", "2002", "2003", "2004", "（未填）"}));

    // Another item: the table and the chart are redrawn at once.
    w->firstItemCombo->setCurrentIndex(int(Statistics::Items().indexOf(Statistics::Item::AwardLevel)));
    QCOMPARE(Column(w->table, 0), (QStringList{"特等奖", "一等奖", "二等奖", "三等奖", "（未填）", "合计"}));
    QCOMPARE(Categories(w->chartView->chart()),
             (QStringList{"特等奖", "一等奖", "二等奖", "三等奖", "（未填）"}));

    // Two items: a cross table with a 合计 column and row; one bar set per column value.
    w->secondItemCombo->setCurrentIndex(1 +
                                        int(Statistics::Items().indexOf(Statistics::Item::ProjectCategory)));
    QCOMPARE(Header(w->table),
             (QStringList{"奖励等级＼项目分类", "厂级", "局级", "省部级", "院级", "（未填）", "合计"}));
    QCOMPARE(Column(w->table, 6), (QStringList{"2", "4", "3", "2", "2", "13"}));
    QCOMPARE(w->table->rowCount(), 6);
    QCOMPARE(w->table->item(5, 0)->text(), QStringLiteral("合计"));
    QCOMPARE(w->table->item(5, 2)->text(), QStringLiteral("6"));  // 局级 over every level
    auto* series = qobject_cast<QAbstractBarSeries*>(w->chartView->chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barSets().size(), 5);
    QVERIFY(fake.messages.isEmpty());
}

void TestStatsWindow::measureAndChartKind() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    w->firstItemCombo->setCurrentIndex(int(Statistics::Items().indexOf(Statistics::Item::AwardDepartment)));
    w->secondItemCombo->setCurrentIndex(1 + int(Statistics::Items().indexOf(Statistics::Item::AwardYear)));
    w->measureCombo->setCurrentIndex(1);  // 奖金总额
    QCOMPARE(Column(w->table, int(w->table->columnCount()) - 1).last(), QStringLiteral("225001.50"));
    w->chartKindCombo->setCurrentIndex(1);  // stacked
    QCOMPARE(w->chartKind(), Stats::ChartKind::StackedBars);
    QCOMPARE(w->chartView->chart()->series().value(0)->type(), QAbstractSeries::SeriesTypeStackedBar);
    w->chartKindCombo->setCurrentIndex(2);  // pie of the row totals
    auto* pie = qobject_cast<QPieSeries*>(w->chartView->chart()->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), w->table->rowCount() - 1);
    // Averages: no pie, no stack; the chart falls back to bars.
    w->measureCombo->setCurrentIndex(2);
    QCOMPARE(w->chartKind(), Stats::ChartKind::Bars);
    QCOMPARE(w->chartView->chart()->series().value(0)->type(), QAbstractSeries::SeriesTypeBar);
    // A list of averages: the average is over the records that have a bonus.
    w->secondItemCombo->setCurrentIndex(0);
    const int plant = int(Column(w->table, 0).indexOf("采油厂"));
    QCOMPARE(w->table->item(plant, 3)->text(), QStringLiteral("500.25"));
    QVERIFY(fake.messages.isEmpty());
}

void TestStatsWindow::yearRangeAndCurrentQuery() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    QVERIFY(!w->currentQueryCheck->isEnabled());  // no query in force
    w->fromYearSpin->setValue(2002);
    w->toYearSpin->setValue(2003);
    QCOMPARE(Column(w->table, 1).last(), QStringLiteral("13"));  // the range is not on yet
    w->yearRangeCheck->setChecked(true);
    QCOMPARE(Column(w->table, 0), (QStringList{"2002", "2003", "合计"}));
    QCOMPARE(Column(w->table, 1), (QStringList{"4", "4", "8"}));
    // The value axis labels its ticks with whole numbers, so its ticks are whole numbers, above
    // the tallest bar; with a single record too (where a step of a quarter labelled "0 0 1 1").
    for (int to : {2003, 2001}) {
        w->fromYearSpin->setValue(2001);
        w->toYearSpin->setValue(to);
        const Ticks ticks = ValueTicks(w->chartView->chart());
        const double tallest = to == 2001 ? 1 : 4;
        QCOMPARE(ticks.min, 0.0);
        QVERIFY2(ticks.step >= 1 && ticks.step == std::floor(ticks.step), qPrintable(QString::number(ticks.step)));
        QVERIFY(ticks.max >= tallest);
    }
    w->toYearSpin->setValue(2003);
    w->fromYearSpin->setValue(2002);
    w->yearOfCombo->setCurrentIndex(1);  // the range over 鉴定时间
    QCOMPARE(Column(w->table, 1).last(), QStringLiteral("7"));
    w->yearRangeCheck->setChecked(false);

    // The query window's clause in force: only its records are counted when asked.
    data.ctx().setQueryWhere(QStringLiteral(" 成果分类 = '技术革新'"));
    w->hide();
    w->show();
    QVERIFY(w->currentQueryCheck->isEnabled());
    QCOMPARE(Column(w->table, 1).last(), QStringLiteral("13"));
    w->currentQueryCheck->setChecked(true);
    QCOMPARE(Column(w->table, 1).last(), QStringLiteral("3"));
    QCOMPARE(w->request().where, QStringLiteral(" 成果分类 = '技术革新'"));
    data.ctx().setQueryWhere(QString());
    QVERIFY(fake.messages.isEmpty());
}

void TestStatsWindow::sameItemTwiceIsRefused() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    w->secondItemCombo->setCurrentIndex(1);  // 获奖年份 against 获奖年份
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].text, QStringLiteral("两个统计项目不能相同。"));
    QCOMPARE(fake.messages[0].title, QStringLiteral("科研成果信息统计"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Exclamation);
    QVERIFY(!w->figures().isCross());  // the last figures stay
}

void TestStatsWindow::exportXlsxHasNumbersAndNativeChart() {
    FakePlatform fake;
    TempFolder tmp;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    w->firstItemCombo->setCurrentIndex(int(Statistics::Items().indexOf(Statistics::Item::AwardLevel)));
    w->xlsxButton->click();
    QCOMPARE(fake.openedDocuments.size(), 1);
    const QString path = fake.openedDocuments[0];
    QVERIFY(path.startsWith(tmp.dir.path()));
    QVERIFY(path.endsWith(".xlsx"));
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(QDir(tmp.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no part file left

    const QJsonObject book = StatsSeed::ReadXlsx(path).object();
    const QJsonArray rows = book["rows"].toArray();
    QVERIFY(rows.size() >= 10);
    QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("科研成果信息统计表"));
    QVERIFY(rows[1].toArray()[0].toString().startsWith(QStringLiteral("统计项目：奖励等级")));
    QCOMPARE(rows[3].toArray()[0].toString(), QStringLiteral("奖励等级"));
    QCOMPARE(rows[3].toArray()[1].toString(), QStringLiteral("数量"));
    QCOMPARE(rows[4].toArray()[0].toString(), QStringLiteral("特等奖"));
    QCOMPARE(rows[4].toArray()[1].toDouble(), 2.0);  // a number, not a text
    QCOMPARE(rows[4].toArray()[2].toDouble(), 150000.0);
    QCOMPARE(rows[9].toArray()[0].toString(), QStringLiteral("合计"));
    QCOMPARE(rows[9].toArray()[1].toDouble(), 13.0);
    QCOMPARE(rows[9].toArray()[2].toDouble(), 225001.5);
    const QJsonArray charts = book["charts"].toArray();
    QCOMPARE(charts.size(), 1);
    QCOMPARE(charts[0].toObject()["type"].toString(), QStringLiteral("barChart"));
    QCOMPARE(charts[0].toObject()["series"].toInt(), 1);
    QVERIFY(charts[0].toObject()["values"].toArray()[0].toString().endsWith(
        "$B$5:$B$9"));  // the five groups' counts
    QVERIFY(charts[0].toObject()["labels"].toBool());

    // A cross table as stacked columns: one series per column value.
    w->secondItemCombo->setCurrentIndex(1 +
                                        int(Statistics::Items().indexOf(Statistics::Item::ProjectCategory)));
    w->chartKindCombo->setCurrentIndex(1);
    w->xlsxButton->click();
    QCOMPARE(fake.openedDocuments.size(), 2);
    const QJsonObject cross = StatsSeed::ReadXlsx(fake.openedDocuments[1]).object();
    QCOMPARE(cross["charts"].toArray()[0].toObject()["grouping"].toString(), QStringLiteral("stacked"));
    QCOMPARE(cross["charts"].toArray()[0].toObject()["series"].toInt(), 5);
    QCOMPARE(cross["rows"].toArray()[3].toArray()[6].toString(), QStringLiteral("合计"));
}

void TestStatsWindow::exportPdfIsSearchableWithEmbeddedFonts() {
    FakePlatform fake;
    TempFolder tmp;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    w->firstItemCombo->setCurrentIndex(int(Statistics::Items().indexOf(Statistics::Item::AwardDepartment)));
    const QString path = w->exportPdf();
    QVERIFY(!path.isEmpty());
    QCOMPARE(fake.openedDocuments, QStringList{path});
    const QString text = StatsSeed::PdfText(path);
    // Characters that the CJK faces draw with a radical's glyph (目 一 二 门 日) read back as themselves.
    for (const char* s : {"科研成果信息统计表", "统计项目：奖励部门", "制表日期：2004年05月07日", "管理局",
                          "总公司", "（未填）", "合计", "225001.50", "奖励部门 数量统计"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    const QStringList fonts = StatsSeed::PdfFonts(path).split('\n').mid(2);
    QVERIFY(!fonts.join("").trimmed().isEmpty());
    for (const QString& line : fonts)
        if (!line.trimmed().isEmpty()) QVERIFY2(line.contains(" yes "), qPrintable(line));  // embedded
}

void TestStatsWindow::previewPaintsTheReport() {
    FakePlatform fake;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    w->firstItemCombo->setCurrentIndex(int(Statistics::Items().indexOf(Statistics::Item::AwardDepartment)));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList titles;
    QTemporaryDir out;
    PrintOut::SetPreviewHook([&](const QString& title, const PrintOut::Painter& paint, QWidget*) {
        titles << title;
        // What the preview shows is what a printer would print: here, a printer writing a PDF.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QString("preview%1.pdf").arg(titles.size())));
        QVERIFY(paint(&printer));
    });
    QCOMPARE(w->previewButton->text(), QStringLiteral("预  览"));
    QTest::mouseClick(w->previewButton, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    PrintOut::SetPreviewHook({});
    QCOMPARE(titles, QStringList({"科研成果信息统计表", "科研成果信息统计表"}));
    const QString text = StatsSeed::PdfText(out.filePath("preview1.pdf"));
    for (const char* s : {"科研成果信息统计表", "管理局", "合计", "225001.50"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    QVERIFY(fake.messages.isEmpty());
}

void TestStatsWindow::exportPngIsTheChart() {
    FakePlatform fake;
    TempFolder tmp;
    TestDataDir data;
    StatsSeed::Seed(data);
    StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
    const QString path = w->exportPng();
    QVERIFY(path.endsWith(".png"));
    QImage image(path);
    QCOMPARE(image.size(), QSize(1200, 800));
    bool coloured = false;  // the bars' colour is in the picture
    for (int y = 0; y < image.height() && !coloured; y += 4)
        for (int x = 0; x < image.width() && !coloured; x += 4)
            coloured = image.pixelColor(x, y) == Stats::SeriesColor(0);
    QVERIFY(coloured);
}

void TestStatsWindow::exportFailures() {
    TestDataDir data;
    StatsSeed::Seed(data);
    {
        // No application opens the file: the user is told, and where the file is.
        FakePlatform fake;
        fake.openSucceeds = false;
        TempFolder tmp;
        StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
        const QString path = w->exportXlsx();
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(fake.messages.size(), 1);
        QCOMPARE(fake.messages[0].text, QStringLiteral("没有找到打开该文件的程序。\n文件已保存为：") +
                                            QDir::toNativeSeparators(path));
        QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    }
    {
        // A temporary folder that does not exist: nothing is written (not even in the current
        // folder), nothing opened.
        FakePlatform fake;
        QTemporaryDir parent;
        QTemporaryDir cwd;
        const QString wasCwd = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        const QString missing = parent.path() + "/missing";
        TempFolder tmp(missing);
        StatisticsWindow* w = StatisticsWindow::Instance(data.ctx());
        for (auto handOut :
             {&StatisticsWindow::exportXlsx, &StatisticsWindow::exportPdf, &StatisticsWindow::exportPng})
            QVERIFY((w->*handOut)().isEmpty());
        QCOMPARE(fake.messages.size(), 3);
        for (const ShownMessage& m : fake.messages)
            QCOMPARE(m.text, "无法在临时文件夹“" + missing +
                                 "”中写入文件，请检查该文件夹是否存在、可写且有足够的空间。");
        QVERIFY(fake.openedDocuments.isEmpty());
        QDir::setCurrent(wasCwd);
        QVERIFY(QDir(cwd.path()).isEmpty());
        QVERIFY(QDir(parent.path())
                    .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    }
    StatisticsWindow::Unload();
    {
        // An empty register has nothing to hand out.
        FakePlatform fake;
        TempFolder tmp;
        TestDataDir empty;
        StatisticsWindow* w = StatisticsWindow::Instance(empty.ctx());
        QCOMPARE(Column(w->table, 0), QStringList{"合计"});
        QVERIFY(w->exportXlsx().isEmpty());
        QCOMPARE(fake.texts(), QStringList{"没有可输出的统计结果！"});
        QVERIFY(QDir(tmp.dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

QTEST_MAIN(TestStatsWindow)
#include "tst_statswindow.moc"

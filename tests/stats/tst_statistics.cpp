// The figures of 信息统计 against an independent SQL GROUP BY over the same file, their order,
// the columns the statement reads (never the photo), refused clauses, and the charts drawn from them.
#include "appcontext.h"
#include "engine.h"
#include "stats_seed.h"
#include "statistics.h"
#include "statschart.h"
#include "test_data.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QPainter>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QtTest>

#include <sqlite3.h>

using Statistics::Item;
using Statistics::Measure;
using StatsSeed::Key;

// Registers QList<Key> with Qt's meta-type system, which QTest::addColumn and QFETCH need before a
// data column can hold that type.
Q_DECLARE_METATYPE(QList<Key>)

namespace {

// Resolves each display name with Statistics::ItemNamed and dereferences the result, so every name
// passed in must be known. Order and duplicates are kept: {"奖励等级", "奖励等级"} gives two equal items,
// and refusedRequests relies on that.
QList<Item> Items(const QStringList& names) {
    QList<Item> items;
    for (const QString& n : names) items << *Statistics::ItemNamed(n);
    return items;
}

// Maps each item to the reference's Key, which is its column plus whether it is grouped by the
// year of that date. StatsSeed::Reference then groups the same columns Compute does; the command
// test, for example, pairs 获奖年份 with {"获奖时间", true}.
QList<Key> KeysOf(const QList<Item>& items) {
    QList<Key> keys;
    for (Item i : items) keys << Key{Statistics::ItemColumn(i), Statistics::IsYearItem(i)};
    return keys;
}

// Bars of one colour crossing a line just above the category axis: one run of that colour per bar.
int BarsOfColor(const QImage& image, int y, const QColor& color) {
    // A pixel matches only if all three channels are within 11 of the colour, which tolerates
    // antialiased edges without taking in the grid or the background.
    auto near = [&color](QRgb p) {
        return std::abs(qRed(p) - color.red()) < 12 && std::abs(qGreen(p) - color.green()) < 12 &&
               std::abs(qBlue(p) - color.blue()) < 12;
    };
    // Counts rising edges along the row: miss, hit, hit, miss, hit gives 2. Two touching bars of
    // the same colour with no gap would count as one.
    int runs = 0;
    bool in = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool hit = near(image.pixel(x, y));
        if (hit && !in) ++runs;
        in = hit;
    }
    return runs;
}

// Draws the chart offscreen the way the window's view shows it and returns the picture and the
// plot area it used.
QImage Draw(QChart* chart, QRectF* plot) {
    QGraphicsScene scene;
    scene.addItem(chart);
    // Sizing the chart lays out its plot area, so plotArea() below reflects the 900×600 picture.
    chart->resize(900, 600);
    QImage image(900, 600, QImage::Format_ARGB32);
    // The ARGB32 image starts uninitialised, so it is filled white first. Otherwise stray pixels
    // could match a series colour in BarsOfColor.
    image.fill(Qt::white);
    QPainter p(&image);
    // Source and target rectangles are equal, so scene coordinates map one to one onto image
    // pixels and the plot area can be used as pixel positions.
    scene.render(&p, QRectF(0, 0, 900, 600), QRectF(0, 0, 900, 600));
    p.end();
    *plot = chart->plotArea();
    // A QGraphicsScene deletes its remaining items when destroyed. Without this removal the chart
    // would be freed here and again by the caller's unique_ptr.
    scene.removeItem(chart);
    return image;
}

}  // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows for the slot of
// the same name.
class TestStatistics : public QObject {
    Q_OBJECT
  private slots:
    void figuresEqualGroupBy_data();
    void figuresEqualGroupBy();
    void emptyRegister();
    void valuesInCodeOrderEmptyLast();
    void totalsAndAverages();
    void readsOnlyTheColumnsItNeeds();
    void groupingReadsTheCoveringIndex();
    void refusedClauses_data();
    void refusedClauses();
    void refusedRequests_data();
    void refusedRequests();
    void listChartHasOneBarPerGroup();
    void crossChartHasOneBarSetPerColumn_data();
    void crossChartHasOneBarSetPerColumn();
};

void TestStatistics::figuresEqualGroupBy_data() {
    QTest::addColumn<QStringList>("by");
    QTest::addColumn<int>("from");  // 0: open
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("yearOf");
    QTest::addColumn<QString>("clause");    // in the dialect, as the query window writes it
    QTest::addColumn<QString>("sqlWhere");  // the same condition in SQLite's SQL
    QTest::addColumn<int>("groups");

    // Rows that pass this as the clause pair it with an empty sqlWhere, so both sides count the
    // whole register.
    const QString all;
    // The last column is the number of distinct key combinations the reference returns; it is
    // checked against ref.size().
    QTest::newRow("奖励等级: empty, Null and padded codes")
        << QStringList{"奖励等级"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("获奖年份: a record without a date")
        << QStringList{"获奖年份"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("鉴定年份") << QStringList{"鉴定年份"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("鉴定单位: '' and blanks are one empty group")
        << QStringList{"鉴定单位"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("奖励部门") << QStringList{"奖励部门"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("项目分类") << QStringList{"项目分类"} << 0 << 0 << "获奖年份" << all << "" << 5;
    QTest::newRow("成果分类") << QStringList{"成果分类"} << 0 << 0 << "获奖年份" << all << "" << 4;
    // A cross grouping counts only the combinations that have records, as GROUP BY does: 11 here,
    // not 5×5 cells.
    QTest::newRow("获奖年份 × 奖励等级")
        << QStringList{"获奖年份", "奖励等级"} << 0 << 0 << "获奖年份" << all << "" << 11;
    QTest::newRow("成果分类 × 鉴定年份")
        << QStringList{"成果分类", "鉴定年份"} << 0 << 0 << "获奖年份" << all << "" << 10;
    QTest::newRow("奖励部门 × 鉴定单位")
        << QStringList{"奖励部门", "鉴定单位"} << 0 << 0 << "获奖年份" << all << "" << 8;
    // The reference expresses a closed year range as the first four characters of the date
    // compared as text, inclusive at both ends.
    QTest::newRow("year range 2002-2003 of 获奖时间")
        << QStringList{"奖励部门"} << 2002 << 2003 << "获奖年份" << all
        << "substr(\"获奖时间\",1,4) BETWEEN '2002' AND '2003'" << 2;
    // With only a start year, and yearOf set to 鉴定年份, the range applies to 鉴定时间 instead of 获奖时间.
    QTest::newRow("year range from 2003 of 鉴定时间, two items")
        << QStringList{"项目分类", "奖励等级"} << 2003 << 0 << "鉴定年份" << all << "\"鉴定时间\" >= '2003'"
        << 5;
    // With only an end year, the reference compares the whole date text: any date beginning with
    // 2002 or earlier sorts below '2003'.
    QTest::newRow("year range up to 2002")
        << QStringList{"获奖年份"} << 0 << 2002 << "获奖年份" << all << "\"获奖时间\" < '2003'" << 2;
    QTest::newRow("query clause") << QStringList{"奖励等级"} << 0 << 0 << "获奖年份"
                                  << " 成果分类 = '科技进步'"
                                  << "\"成果分类\" = '科技进步'" << 4;
    // In the dialect, * is the wildcard and a doubled quote is one quote, so the reference finds
    // names containing a quote with instr.
    QTest::newRow("query clause: Like with a quote in the value")
        << QStringList{"奖励部门"} << 0 << 0 << "获奖年份"
        << " 成果名称 Like '*''*'"
        << "instr(\"成果名称\", '''') > 0" << 1;
    // The dialect's #…# date literal corresponds to a text comparison on the stored date in the
    // reference.
    QTest::newRow("query clause: OR, a number and a date")
        << QStringList{"获奖年份", "成果分类"} << 0 << 0 << "获奖年份"
        << " 奖金总额 >= 10000 OR 鉴定时间 < #2002-01-01#"
        << "\"奖金总额\" >= 10000 OR \"鉴定时间\" < '2002-01-01'" << 5;
    // The query clause and the year range must both hold, which is why the reference joins them
    // with AND.
    QTest::newRow("query clause and a year range")
        << QStringList{"奖励等级"} << 2003 << 2004 << "获奖年份"
        << " 项目分类 <> '厂级'"
        << "\"项目分类\" <> '厂级' AND substr(\"获奖时间\",1,4) BETWEEN '2003' AND '2004'" << 3;
    // No record matches, so there are no groups and every total must be zero.
    QTest::newRow("query clause matching nothing")
        << QStringList{"奖励等级", "获奖年份"} << 0 << 0 << "获奖年份"
        << " 成果名称 = '没有'"
        << "\"成果名称\" = '没有'" << 0;
}

// Computes the figures through Statistics::Compute and independently through StatsSeed::Reference
// on the same file. It then compares them group by group, keyed by the group's values joined with
// '|'.
void TestStatistics::figuresEqualGroupBy() {
    QFETCH(QStringList, by);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, yearOf);
    QFETCH(QString, clause);
    QFETCH(QString, sqlWhere);
    QFETCH(int, groups);

    TestDataDir data;
    StatsSeed::Seed(data);
    Statistics::Request r;
    r.by = Items(by);
    // Zero in the data leaves the bound unset, which is an open end of the range.
    if (from) r.fromYear = from;
    if (to) r.toYear = to;
    // yearOf is always set, even for rows without a range; it only matters when a bound is given.
    r.yearOf = *Statistics::ItemNamed(yearOf);
    r.where = clause;
    const Statistics::Table t = Statistics::Compute(*data.db(), r);
    const QMap<QString, StatsSeed::Figure> ref = StatsSeed::Reference(data.dbPath(), KeysOf(r.by), sqlWhere);
    // Rejects a reference containing the "<sql error>" key before any figure is compared.
    QVERIFY(!ref.contains("<sql error>"));

    QMap<QString, StatsSeed::Figure> got;
    for (const Statistics::Table::Group& g : t.groups()) {
        // Each joined key must appear once. A padded " 一等奖 " has to merge into 一等奖 rather than
        // show up as a second group with the same label.
        QVERIFY2(!got.contains(g.keys.join(u'|')), qPrintable(g.keys.join(u'|')));
        got.insert(g.keys.join(u'|'), {g.cell.count, g.cell.bonus});
    }
    // Both maps are sorted by key, so this checks that the set of groups matches; their display
    // order is tested in valuesInCodeOrderEmptyLast.
    QCOMPARE(got.keys(), ref.keys());
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        QCOMPARE(got[it.key()].count, it.value().count);
        // Bonus sums are doubles, so a difference below half a cent is accepted.
        QVERIFY2(qAbs(got[it.key()].bonus - it.value().bonus) < 0.005, qPrintable(it.key()));
    }
    QCOMPARE(int(ref.size()), groups);

    // Row, column and grand totals add up the same groups.
    qint64 all = 0;
    for (const StatsSeed::Figure& f : ref) all += f.count;
    QCOMPARE(t.total.count, all);
    // Sums the reference groups whose first key section is this row's label. In a list the key has
    // no '|', so section 0 is the whole key.
    for (int row = 0; row < t.rows.size(); ++row) {
        qint64 n = 0;
        double b = 0;
        for (auto it = ref.begin(); it != ref.end(); ++it)
            if (it.key().section(u'|', 0, 0) == t.rows[row]) {
                n += it.value().count;
                b += it.value().bonus;
            }
        QCOMPARE(t.rowTotals[size_t(row)].count, n);
        QVERIFY(qAbs(t.rowTotals[size_t(row)].bonus - b) < 0.005);
    }
    // Column totals exist only for a two-item grouping, where section 1 of the key is the second
    // item's value.
    if (t.isCross())
        for (int col = 0; col < t.cols.size(); ++col) {
            qint64 n = 0;
            for (auto it = ref.begin(); it != ref.end(); ++it)
                if (it.key().section(u'|', 1, 1) == t.cols[col]) n += it.value().count;
            QCOMPARE(t.colTotals[size_t(col)].count, n);
        }
}

// The data folder is not seeded, so the register has no records.
void TestStatistics::emptyRegister() {
    TestDataDir data;
    for (const QStringList& by : {QStringList{"奖励等级"}, QStringList{"获奖年份", "鉴定单位"}}) {
        Statistics::Request r;
        r.by = Items(by);
        const Statistics::Table t = Statistics::Compute(*data.db(), r);
        QVERIFY(t.isEmpty());
        QVERIFY(t.rows.isEmpty());
        QVERIFY(t.groups().isEmpty());
        QCOMPARE(t.total.count, 0);
        // With no bonus to average, average() is empty rather than zero.
        QVERIFY(!t.total.average().has_value());
    }
}

void TestStatistics::valuesInCodeOrderEmptyLast() {
    TestDataDir data;
    StatsSeed::Seed(data);
    Statistics::Request r;
    r.by = Items({"奖励等级", "获奖年份"});
    const Statistics::Table t = Statistics::Compute(*data.db(), r);
    // The code table's order (not the text's), the padded " 一等奖 " counted as 一等奖, empty last.
    QCOMPARE(t.rows, (QStringList{"特等奖", "一等奖", "二等奖", "三等奖", "（未填）"}));
    QCOMPARE(t.cols, (QStringList{"2001", "2002", "2003", "2004", "（未填）"}));
    // cells is indexed [row][column]: row 1 is 一等奖 and column 1 is 2002.
    QCOMPARE(t.cells[1][1].count, 2);  // 一等奖 in 2002: the plain and the padded code
}

void TestStatistics::totalsAndAverages() {
    TestDataDir data;
    StatsSeed::Seed(data);
    Statistics::Request r;
    r.by = Items({"奖励部门"});
    const Statistics::Table t = Statistics::Compute(*data.db(), r);
    // indexOf returns -1 when the department is missing, and that is caught before it is used as
    // an index.
    const int plant = int(t.rows.indexOf("采油厂"));
    QVERIFY(plant >= 0);
    // Two records, one without a bonus: the average is over the record that has one.
    const Statistics::Cell& c = t.cells[size_t(plant)][0];
    QCOMPARE(c.count, 2);
    QCOMPARE(c.withBonus, 1);
    // average() divides the bonus by withBonus, not by count. With withBonus 1, the single bonus
    // of 500.25 is the average, instead of half of it.
    QVERIFY(qAbs(*c.average() - 500.25) < 0.001);
    // The seed holds 13 records, 12 of them with a bonus.
    QCOMPARE(t.total.count, 13);
    QVERIFY(qAbs(t.total.bonus - 225001.5) < 0.01);
    QCOMPARE(t.total.withBonus, 12);
}

namespace {
// The authorizer is registered with a null user pointer, so the callback reaches the list through
// this global. It is set only while the test's list is alive.
QStringList* g_reads = nullptr;
// SQLite calls this while compiling a statement; an SQLITE_READ action names the table and column
// being read. Returning SQLITE_OK allows everything, so the watched statement runs unchanged.
int RecordReads(void*, int action, const char* table, const char* column, const char*, const char*) {
    if (action == SQLITE_READ && g_reads && table && column)
        *g_reads << QString::fromUtf8(table) + u'.' + QString::fromUtf8(column);
    return SQLITE_OK;
}
}  // namespace

void TestStatistics::readsOnlyTheColumnsItNeeds() {
    TestDataDir data;
    StatsSeed::Seed(data);
    auto db = data.db();
    Statistics::EnsureIndex(*db);  // made beforehand: what is watched is the grouping's own statement
    QStringList reads;
    g_reads = &reads;
    sqlite3_set_authorizer(db->handle(), RecordReads, nullptr);
    // Tries every ordered pair of items. A pair of one item with itself becomes a one-item
    // grouping, since a request may not name an item twice.
    for (Item a : Statistics::Items())
        for (Item b : Statistics::Items()) {
            Statistics::Request r;
            r.by = a == b ? QList<Item>{a} : QList<Item>{a, b};
            r.fromYear = 2001;
            r.yearOf = Item::AppraisalYear;
            r.where = QStringLiteral(" 成果分类 = '科技进步'");
            reads.clear();
            Statistics::Compute(*db, r);
            // The bonus is always summed, 成果分类 comes from the clause and 鉴定时间 from the year range
            // over AppraisalYear. Only the grouped columns may be added to these.
            QStringList allowed{"科研成果.奖金总额", "科研成果.成果分类", "科研成果.鉴定时间"};
            for (Item i : r.by) allowed << "科研成果." + Statistics::ItemColumn(i);
            for (const QString& read : reads)
                if (read.startsWith("科研成果.")) QVERIFY2(allowed.contains(read), qPrintable(read));
            QVERIFY(!reads.contains("科研成果.成果照片"));
        }
    // Detaches the callback before reads goes out of scope, so later statements on this handle do
    // not write through a dangling pointer.
    sqlite3_set_authorizer(db->handle(), nullptr, nullptr);
    g_reads = nullptr;
}

namespace {
// Prefixes the built statement with EXPLAIN QUERY PLAN and joins column 3 (the detail text) of
// each plan row. If the statement does not prepare, the plan is empty and every contains() check
// fails.
QString Plan(Database& db, const Statistics::Request& r) {
    const Statistics::Statement s = Statistics::BuildStatement(db, r);
    sqlite3_stmt* st = nullptr;
    QString plan;
    if (sqlite3_prepare_v2(db.handle(), ("EXPLAIN QUERY PLAN " + s.sql).toUtf8().constData(), -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + '\n';
    // sqlite3_finalize accepts a null statement, so this is reached whether or not prepare
    // succeeded.
    sqlite3_finalize(st);
    return plan;
}
}  // namespace

void TestStatistics::groupingReadsTheCoveringIndex() {
    TestDataDir data;
    StatsSeed::Seed(data);
    auto db = data.db();
    Statistics::Request r;
    r.by = Items({"获奖年份", "鉴定单位"});
    r.fromYear = 2002;
    r.where = QStringLiteral(" 成果名称 Like '*注水*' OR 项目人员 Is Null");

    // Inside another window's open transaction nothing is made (its rollback would take it away).
    db->BeginTrans();
    const Statistics::Table inside = Statistics::Compute(*db, r);
    QVERIFY(!Statistics::HasIndex(*db));
    db->Rollback();

    // The first grouping makes the index; every grouping then reads it, never the table's pages.
    const Statistics::Table t = Statistics::Compute(*db, r);
    QVERIFY(Statistics::HasIndex(*db));
    // Figures computed inside the rolled-back transaction, without the index, match those read
    // through it.
    QCOMPARE(t.groups().size(), inside.groups().size());
    QCOMPARE(t.total.count, inside.total.count);
    for (Item a : Statistics::Items()) {
        Statistics::Request one;
        one.by = {a};
        // A one-item grouping with no range and no clause must also be answered from the index
        // alone.
        QVERIFY2(Plan(*db, one).contains("COVERING INDEX 科研成果_统计"), qPrintable(Plan(*db, one)));
    }
    QVERIFY2(Plan(*db, r).contains("COVERING INDEX 科研成果_统计"), qPrintable(Plan(*db, r)));

    // A column added to the table later: the index is made anew with it, and covers it.
    db->Execute(QStringLiteral("alter table 科研成果 add column 备注 Text(20)"));
    QVERIFY(!Statistics::HasIndex(*db));
    r.where = QStringLiteral(" 备注 Is Null");
    QCOMPARE(Statistics::Compute(*db, r).total.count, 11);  // every record from 2002 on
    QVERIFY(Statistics::HasIndex(*db));
    QVERIFY(Plan(*db, r).contains("COVERING INDEX 科研成果_统计"));
    // Remaking the index left the records untouched.
    QCOMPARE(data.count("科研成果"), 13);
}

void TestStatistics::refusedClauses_data() {
    QTest::addColumn<QString>("clause");
    QTest::addColumn<int>("error");
    QTest::newRow("text for a number") << " 奖金总额 = 'abc'" << EngineErr::TypeMismatch;
    QTest::newRow("unknown field") << " 不存在 = 1" << EngineErr::NoSuchField;
    // The two following rows are rejected as Syntax whether they try to run a second statement or
    // to escape the surrounding parentheses.
    QTest::newRow("a second statement") << " 1=1; DROP TABLE 科研成果" << EngineErr::Syntax;
    QTest::newRow("breaking out of the parentheses") << " 成果名称 = 'x') OR (1=1" << EngineErr::Syntax;
    QTest::newRow("a subquery") << " 成果名称 IN (SELECT 用户姓名 FROM 用户信息)" << EngineErr::Syntax;
    QTest::newRow("the photo compared") << " 成果照片 = 'x'" << EngineErr::TypeMismatch;
}

// Every clause here must raise EngineError with the listed number. Nothing it names may be
// executed.
void TestStatistics::refusedClauses() {
    QFETCH(QString, clause);
    QFETCH(int, error);
    TestDataDir data;
    StatsSeed::Seed(data);
    Statistics::Request r;
    r.by = Items({"奖励等级"});
    r.where = clause;
    try {
        Statistics::Compute(*data.db(), r);
        QFAIL("the clause was accepted");
    } catch (const EngineError& e) {
        // Comparing the photo is accepted as either TypeMismatch or Syntax; every other row needs
        // its exact number.
        if (error == EngineErr::TypeMismatch && clause.contains("成果照片"))
            QVERIFY(e.number() == EngineErr::TypeMismatch || e.number() == EngineErr::Syntax);
        else
            QCOMPARE(e.number(), error);
    }
    // Still 13 records, so for example the DROP TABLE in the clause never ran.
    QCOMPARE(data.count("科研成果"), 13);
}

void TestStatistics::refusedRequests_data() {
    QTest::addColumn<QStringList>("by");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("no item") << QStringList{} << 0 << 0 << "请选择统计项目。";
    QTest::newRow("the same item twice")
        << QStringList{"奖励等级", "奖励等级"} << 0 << 0 << "两个统计项目不能相同。";
    QTest::newRow("three items") << QStringList{"奖励等级", "获奖年份", "鉴定单位"} << 0 << 0
                                 << "最多按两个项目统计。";
    QTest::newRow("a range the wrong way round")
        << QStringList{"奖励等级"} << 2004 << 2002 << "起始年份不能晚于终止年份。";
}

// Check returns the user's message for a bad request, and Compute throws for the same request even
// on an empty register.
void TestStatistics::refusedRequests() {
    QFETCH(QStringList, by);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, message);
    Statistics::Request r;
    r.by = Items(by);
    if (from) r.fromYear = from;
    if (to) r.toYear = to;
    QCOMPARE(Statistics::Check(r), message);
    TestDataDir data;
    QVERIFY_THROWS_EXCEPTION(EngineError, Statistics::Compute(*data.db(), r));
}

void TestStatistics::listChartHasOneBarPerGroup() {
    TestDataDir data;
    StatsSeed::Seed(data);
    for (Item item : Statistics::Items()) {
        Statistics::Request r;
        r.by = {item};
        const Statistics::Table t = Statistics::Compute(*data.db(), r);
        // The unique_ptr owns the chart throughout; Draw puts it into a scene only for the time of
        // the render.
        std::unique_ptr<QChart> chart(Stats::MakeChart(t, Measure::Count, Stats::ChartKind::Bars));
        QRectF plot;
        const QImage image = Draw(chart.get(), &plot);
        QVERIFY(plot.height() > 100);
        QCOMPARE(BarsOfColor(image, int(plot.bottom()) - 3, Stats::SeriesColor(0)), int(t.rows.size()));
        // The categories are the groups, in the table's order.
        auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->barSets().size(), 1);
        QCOMPARE(series->barSets()[0]->count(), int(t.rows.size()));
        // Value labels must be switched on for list bars.
        QVERIFY(series->isLabelsVisible());
    }
    // A pie: one slice per group.
    Statistics::Request r;
    r.by = {Item::AwardDepartment};
    const Statistics::Table t = Statistics::Compute(*data.db(), r);
    std::unique_ptr<QChart> pie(Stats::MakeChart(t, Measure::BonusTotal, Stats::ChartKind::Pie));
    auto* slices = qobject_cast<QPieSeries*>(pie->series().value(0));
    QVERIFY(slices);
    QCOMPARE(slices->count(), int(t.rows.size()));
    // Each slice label begins with the group's name followed by a full-width colon; the first
    // slice belongs to the first row.
    QVERIFY(slices->slices()[0]->label().startsWith(t.rows[0] + "："));
}

void TestStatistics::crossChartHasOneBarSetPerColumn_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("grouped") << int(Stats::ChartKind::Bars);
    QTest::newRow("stacked") << int(Stats::ChartKind::StackedBars);
}

void TestStatistics::crossChartHasOneBarSetPerColumn() {
    QFETCH(int, kind);
    TestDataDir data;
    StatsSeed::Seed(data);
    Statistics::Request r;
    r.by = Items({"获奖年份", "项目分类"});
    const Statistics::Table t = Statistics::Compute(*data.db(), r);
    std::unique_ptr<QChart> chart(Stats::MakeChart(t, Measure::Count, Stats::ChartKind(kind)));
    auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
    QVERIFY(series);
    // Only the stacked kind may produce a QStackedBarSeries; the grouped kind must produce some
    // other bar series.
    QCOMPARE(bool(qobject_cast<QStackedBarSeries*>(series)), kind == int(Stats::ChartKind::StackedBars));
    QCOMPARE(series->barSets().size(), int(t.cols.size()));
    // Bar sets follow the table's columns in order, each labelled with its column value.
    for (int c = 0; c < t.cols.size(); ++c) QCOMPARE(series->barSets()[c]->label(), t.cols[c]);
    QRectF plot;
    const QImage image = Draw(chart.get(), &plot);
    // Only grouped bars are counted from the picture. In a stack the segments sit on one another,
    // so the bottom line shows only the lowest segment of each bar.
    if (kind == int(Stats::ChartKind::Bars)) {
        // Grouped: each column's colour shows one bar for every row that has records in it.
        for (int c = 0; c < t.cols.size(); ++c) {
            int nonzero = 0;
            for (int row = 0; row < t.rows.size(); ++row)
                nonzero += t.cells[size_t(row)][size_t(c)].count > 0;
            // A row with zero records in a column draws no bar of that colour, so the expected
            // count is the rows with a nonzero cell.
            QCOMPARE(BarsOfColor(image, int(plot.bottom()) - 3, Stats::SeriesColor(c)), nonzero);
        }
    }
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"

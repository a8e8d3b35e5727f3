// `quelvar stats`: the CSV on standard output against an independent GROUP BY, the files it writes
// by extension, and its exit codes and messages.
#include "appcontext.h"
#include "commandline.h"
#include "stats_commands.h"
#include "stats_seed.h"
#include "test_data.h"
#include "vb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using StatsSeed::Key;

namespace {
// code stays -1 unless CommandLine::Run returns; out and err collect standard output and standard
// error.
struct Result {
    int code = -1;
    QString out, err;
};

// Prepends the program name, --data-dir and the stats command, so test rows list only the
// subcommand's own arguments. The context's data folder is set to the same path.
Result Run(TestDataDir& data, const QStringList& args) {
    Result r;
    QTextStream o(&r.out), e(&r.err);
    CommandLine::Io io{o, e};
    data.ctx().setDataDir(data.path());
    r.code =
        CommandLine::Run(data.ctx(), QStringList{"quelvar", "--data-dir", data.path(), "stats"} + args, io);
    return r;
}

// Splits one CSV line (quoted fields with doubled quotes).
QStringList CsvFields(const QString& line) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no comma after it and is pushed here, so an empty line yields one empty
    // field.
    out << cur;
    return out;
}
}  // namespace

class TestStatsCommand : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        Vb::RegisterFontSubstitutions();
        // Makes the stats command known to CommandLine::Run for every test in this class.
        Stats::RegisterCommands();
    }
    void csvEqualsGroupBy_data();
    void csvEqualsGroupBy();
    void csvQuotesValues();
    void exitCodes_data();
    void exitCodes();
    void writesFilesByExtension();
    void unwritableFileIsRefused();
};

// keys gives the reference's Key for each --by item, in order: a column name plus true when it is
// grouped by the year of a date.
void TestStatsCommand::csvEqualsGroupBy_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("sqlWhere");
    QTest::addColumn<bool>("seeded");
    QTest::newRow("one item") << QStringList{"--by", "奖励等级"} << QList<Key>{{"奖励等级"}} << "" << true;
    // The --by=value form must work like --by value.
    QTest::newRow("a year") << QStringList{"--by=鉴定年份"} << QList<Key>{{"鉴定时间", true}} << "" << true;
    QTest::newRow("two items") << QStringList{"--by", "获奖年份", "--by", "鉴定单位"}
                               << QList<Key>{{"获奖时间", true}, {"鉴定单位"}} << "" << true;
    QTest::newRow("a clause") << QStringList{"--by", "奖励部门", "--where",
                                             "奖金总额 > 5000 AND 成果名称 Not Like '*''*'"}
                              << QList<Key>{{"奖励部门"}}
                              << "\"奖金总额\" > 5000 AND instr(\"成果名称\", '''') = 0" << true;
    // Not seeded: the output must be the header alone, matching an empty reference.
    QTest::newRow("empty register") << QStringList{"--by", "项目分类", "--by", "成果分类"}
                                    << QList<Key>{{"项目分类"}, {"成果分类"}} << "" << false;
}

void TestStatsCommand::csvEqualsGroupBy() {
    QFETCH(QStringList, args);
    QFETCH(QList<Key>, keys);
    QFETCH(QString, sqlWhere);
    QFETCH(bool, seeded);
    TestDataDir data;
    if (seeded) StatsSeed::Seed(data);
    const Result r = Run(data, args);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QStringList lines = r.out.split('\n');
    // Splitting output that ends in a line break leaves one empty last element. Taking it off
    // checks the break and leaves only the lines.
    QCOMPARE(lines.takeLast(), QString());  // ends with a line break
    QStringList header;
    // Rebuilds the expected header from both --by forms. The rows never mix the two forms, so the
    // order of the items is kept.
    for (int i = 1; i < args.size(); ++i)
        if (args[i - 1] == "--by") header << args[i];
    for (const QString& a : args)
        if (a.startsWith("--by=")) header << a.mid(5);
    QCOMPARE(lines.takeFirst(), (header + QStringList{"数量", "奖金总额"}).join(','));

    const QMap<QString, StatsSeed::Figure> ref = StatsSeed::Reference(data.dbPath(), keys, sqlWhere);
    QVERIFY(!ref.contains("<sql error>"));
    QCOMPARE(lines.size(), int(ref.size()));  // one line per group
    for (const QString& line : lines) {
        const QStringList f = CsvFields(line);
        QCOMPARE(f.size(), int(keys.size()) + 2);
        // The first keys.size() fields joined with '|' form the reference's key.
        const QString key = f.mid(0, keys.size()).join('|');
        QVERIFY2(ref.contains(key), qPrintable(line));
        QCOMPARE(f[keys.size()].toLongLong(), ref[key].count);
        // The bonus is written with exactly two decimals and compared as text, so 10 must appear
        // as 10.00.
        QCOMPARE(f[keys.size() + 1], QString::number(ref[key].bonus, 'f', 2));
    }
}

void TestStatsCommand::csvQuotesValues() {
    TestDataDir data;
    data.addRecord({{"成果名称", "甲"}, {"鉴定单位", "油田,\"研究院\""}, {"奖金总额", 10}});
    const Result r = Run(data, {"--by", "鉴定单位"});
    QCOMPARE(r.code, 0);
    // The value holds a comma and quotes, so it is quoted with doubled quotes; the number columns
    // are not quoted.
    QCOMPARE(r.out, QStringLiteral("鉴定单位,数量,奖金总额\n\"油田,\"\"研究院\"\"\",1,10.00\n"));

    // A group name that reads as a formula is written as text.
    TestDataDir formula;
    formula.addRecord({{"成果名称", "乙"}, {"鉴定单位", "=1+2"}, {"奖金总额", 5}});
    // A leading apostrophe keeps a spreadsheet from evaluating =1+2.
    QCOMPARE(Run(formula, {"--by", "鉴定单位"}).out, QStringLiteral("鉴定单位,数量,奖金总额\n'=1+2,1,5.00\n"));
}

// Exit code 1 covers an unknown item or a clause the engine refuses; 2 covers bad usage, which
// also prints the usage line. Only the start of the message is checked.
void TestStatsCommand::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown item") << QStringList{"--by", "年份"} << 1 << "未知的统计项目：年份";
    QTest::newRow("second item unknown")
        << QStringList{"--by", "奖励等级", "--by", "x"} << 1 << "未知的统计项目：x";
    QTest::newRow("clause: unknown field")
        << QStringList{"--by", "奖励等级", "--where", "没有 = 1"} << 1 << "无法统计：";
    QTest::newRow("clause: a second statement")
        << QStringList{"--by", "奖励等级", "--where", "1=1; DELETE FROM 科研成果"} << 1 << "无法统计：";
    QTest::newRow("clause: type mismatch")
        << QStringList{"--by", "奖励等级", "--where", "获奖时间 = 'abc'"} << 1 << "无法统计：";
    QTest::newRow("no item") << QStringList{} << 2 << "请用 --by 给出统计项目。";
    QTest::newRow("three items") << QStringList{"--by", "奖励等级", "--by", "获奖年份", "--by", "鉴定单位"}
                                 << 2 << "最多按两个项目统计。";
    QTest::newRow("the same item twice")
        << QStringList{"--by", "奖励等级", "--by", "奖励等级"} << 2 << "两个统计项目不能相同。";
    QTest::newRow("--by without a value") << QStringList{"--by"} << 2 << "选项缺少取值。";
    QTest::newRow("unknown option") << QStringList{"--by", "奖励等级", "--measure", "x"} << 2
                                    << "未知的选项：--measure";
    QTest::newRow("two files") << QStringList{"--by", "奖励等级", "a.csv", "b.csv"} << 2
                               << "多余的参数：b.csv";
    QTest::newRow("a file of another kind")
        << QStringList{"--by", "奖励等级", "a.txt"} << 2 << "不支持的文件类型：a.txt";
    QTest::newRow("two clauses") << QStringList{"--by", "奖励等级", "--where", "a", "--where", "b"} << 2
                                 << "--where 只能给出一次。";
}

// Runs in an empty temporary working folder, so any file written by mistake, such as a.csv, would
// appear there.
void TestStatsCommand::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestDataDir data;
    StatsSeed::Seed(data);
    QTemporaryDir cwd;
    const QString was = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    const Result r = Run(data, args);
    // Restored before the checks, since a failing QCOMPARE returns from the test at once.
    QDir::setCurrent(was);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    if (code == 2) QVERIFY(r.err.contains("用法：quelvar [--data-dir 目录] stats --by 项目"));
    QCOMPARE(r.out, QString());
    QVERIFY(QDir(cwd.path()).isEmpty());  // no file written
    // No refused clause deleted anything; the seed's 13 records remain.
    QCOMPARE(data.count("科研成果"), 13);
}

void TestStatsCommand::writesFilesByExtension() {
    TestDataDir data;
    StatsSeed::Seed(data);
    QTemporaryDir out;
    // Standard output for this grouping is the baseline that the .csv file must equal.
    const QString stdoutCsv = Run(data, {"--by", "奖励等级", "--by", "获奖年份"}).out;

    // .csv: the same text as standard output (replacing a file that was there).
    const QString csv = out.filePath("统计.csv");
    {
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Result r = Run(data, {"--by", "奖励等级", "--by", "获奖年份", csv});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QString());
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file equals standard output exactly, so the earlier "old" content was replaced rather
    // than appended to.
    QCOMPARE(QString::fromUtf8(f.readAll()), stdoutCsv);

    // .xlsx: one row per group with its numbers, the 合计 row, and a native chart of the counts.
    const QString xlsx = out.filePath("统计.xlsx");
    // In the workbook, rows 0 to 2 come before the header in row 3, and the groups start at row 4.
    r = Run(data, {"--by", "奖励等级", xlsx});
    QCOMPARE(r.code, 0);
    const QJsonObject book = StatsSeed::ReadXlsx(xlsx).object();
    const QJsonArray rows = book["rows"].toArray();
    QCOMPARE(rows[3].toArray()[0].toString(), QStringLiteral("奖励等级"));
    QCOMPARE(rows[3].toArray()[1].toString(), QStringLiteral("数量"));
    QCOMPARE(rows[3].toArray()[2].toString(), QStringLiteral("奖金总额"));
    const QMap<QString, StatsSeed::Figure> ref = StatsSeed::Reference(data.dbPath(), {{"奖励等级"}}, "");
    for (int i = 4; i < 4 + ref.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        const QString key = row[0].toString();
        QVERIFY2(ref.contains(key), qPrintable(key));
        QCOMPARE(row[1].toDouble(), double(ref[key].count));
        QVERIFY(qAbs(row[2].toDouble() - ref[key].bonus) < 0.005);
    }
    // The 合计 row follows directly after the last group and counts all 13 records.
    QCOMPARE(rows[4 + ref.size()].toArray()[0].toString(), QStringLiteral("合计"));
    QCOMPARE(rows[4 + ref.size()].toArray()[1].toDouble(), 13.0);
    const QJsonArray charts = book["charts"].toArray();
    QCOMPARE(charts.size(), 1);
    QCOMPARE(charts[0].toObject()["type"].toString(), QStringLiteral("barChart"));
    QCOMPARE(charts[0].toObject()["majorUnit"].toDouble(), 1.0);  // a few records: steps of one

    // .pdf: searchable text with the figures.
    const QString pdf = out.filePath("统计.pdf");
    r = Run(data, {"--by", "获奖年份", "--where", "成果分类 = '科技进步'", pdf});
    QCOMPARE(r.code, 0);
    const QString text = StatsSeed::PdfText(pdf);
    for (const char* s :
         {"科研成果信息统计表", "统计项目：获奖年份", "范围：当前查询结果", "数量", "奖金总额", "合计"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // The fonts listing marks embedded fonts with a " yes " column.
    QVERIFY(StatsSeed::PdfFonts(pdf).contains(" yes "));

    // Nothing but the files asked for: no part file is left.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Each target lies in a subfolder that does not exist, so no file can be created for any
// extension.
void TestStatsCommand::unwritableFileIsRefused() {
    TestDataDir data;
    StatsSeed::Seed(data);
    QTemporaryDir out;
    for (const char* ext : {"csv", "xlsx", "pdf"}) {
        const QString path = out.filePath(QStringLiteral("missing/统计.") + ext);
        const Result r = Run(data, {"--by", "奖励等级", path});
        QCOMPARE(r.code, 1);
        QCOMPARE(
            r.err,
            QStringLiteral("无法写入文件“%1”，请检查该文件夹是否存在、可写且有足够的空间。\n").arg(path));
    }
    // Nothing was created, not even the missing subfolder or a partial file.
    QVERIFY(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Creates the application that the chart and workbook output need, then runs every slot of the
// class.
QTEST_MAIN(TestStatsCommand)
#include "tst_statscommand.moc"

// The export and award-sheet commands: the files they write as their readers see them, and the
// exit codes and messages for refused input and bad usage, with nothing half written left behind.
#include "appcontext.h"
#include "commandline.h"
#include "query_commands.h"
#include "test_data.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds the exit code and everything written to the output and error streams.
struct Result {
    int code;
    QString out, err;
};

// Prepends a program name and --data-dir to the words and points the context at the same folder,
// so the command reads this test's database; both streams are captured into the Result.
Result Run(TestDataDir& data, const QStringList& words) {
    Result r;
    QTextStream o(&r.out), e(&r.err);
    CommandLine::Io io{o, e};
    data.ctx().setDataDir(data.path());
    r.code = CommandLine::Run(data.ctx(), QStringList{"quelvar", "--data-dir", data.path()} + words, io);
    return r;
}

// Returns an empty string when the tool does not finish within 60 seconds or exits non-zero, so a
// failure shows up as text missing from the output.
QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray Jpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.setDotsPerMeterX(2835);  // 72 dpi, as cameras write
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Every font of a PDF is embedded (pdffonts' "emb" column says yes on every line).
bool AllFontsEmbedded(const QString& pdf) {
    // mid(2) skips the two header lines of the pdffonts listing; a PDF that lists no font counts
    // as not embedded.
    const QStringList lines = Tool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    if (lines.isEmpty()) return false;
    for (const QString& line : lines)
        if (!line.contains(QStringLiteral(" yes "))) return false;
    return true;
}

// mid(6) skips "Pages:"; -1 means pdfinfo gave no page count.
int Pages(const QString& pdf) {
    for (const QString& line : Tool("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace

class TestQueryCommands : public QObject {
    Q_OBJECT
  private slots:
    // Clearing the registry before registering means each case starts with only the query
    // commands.
    void init() {
        CommandLine::Clear();
        Query::RegisterCommands();
    }
    void exportFormats();
    void awardSheet();
    void refused_data();
    void refused();

  private:
    // Record 1 has people containing a comma and quotes, record 2 a formula-like name and a
    // fractional amount, and record 3 a 4000 × 3000 JPEG photo.
    void fill(TestDataDir& data) {
        data.addRecord({{"成果名称", "日常目测管理"},
                        {"奖励等级", "一等奖"},
                        {"获奖时间", QDate(2004, 5, 7)},
                        {"奖金总额", 1500},
                        {"项目人员", "张三,\"李四\""}});
        data.addRecord({{"成果名称", "=1+2"}, {"奖励等级", "二等奖"}, {"奖金总额", 12.5}});
        data.addRecord({{"成果名称", "注水工艺"}, {"奖励等级", "一等奖"}, {"成果照片", Jpeg(4000, 3000)}});
    }
};

void TestQueryCommands::exportFormats() {
    TestDataDir data;
    fill(data);
    QTemporaryDir out;

    // .xlsx of the records the clause selects: the amounts numeric, the dates real dates.
    const QString xlsx = out.filePath("一等奖.xlsx");
    // The clause selects records 1 and 3, the two 一等奖 records.
    Result r = Run(data, {"export", xlsx, "--where", "奖励等级 = '一等奖'"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject book =
        QJsonDocument::fromJson(
            Tool("/usr/bin/python3", {TestSourceDir() + "/../listing/read_xlsx.py", xlsx}).toUtf8())
            .object();
    const QJsonObject cells = book["cells"].toObject();
    // Data starts at row 5 because rows 1 to 4 are the title rows repeated on each printed page.
    QCOMPARE(cells["B5"].toObject()["v"].toString(), QString("日常目测管理"));
    QCOMPARE(cells["B6"].toObject()["v"].toString(), QString("注水工艺"));
    QVERIFY(!cells.contains("B7"));
    QCOMPARE(cells["G5"].toObject()["v"].toString(), QString("2004-05-07"));
    QCOMPARE(cells["G5"].toObject()["t"].toString(), QString("d"));
    QCOMPARE(cells["J5"].toObject()["v"].toString(), QString("1500"));
    QCOMPARE(cells["J5"].toObject()["t"].toString(), QString("n"));
    QCOMPARE(book["printTitleRows"].toString(), QString("$1:$4"));

    // .csv for Excel: UTF-8 with a BOM, fields quoted as needed, a formula-like text kept as text.
    const QString csv = out.filePath("all.csv");
    QCOMPARE(Run(data, {"export", csv}).code, 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The first three bytes are the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF序号,成果名称,"));
    // After dropping the mark, four lines remain: the header and the three records.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[1].startsWith("1,日常目测管理,"), qPrintable(lines[1]));
    // Worked example: 张三,"李四" becomes "张三,""李四""", wrapped in quotes with the inner quotes
    // doubled.
    QVERIFY(lines[1].contains(",\"张三,\"\"李四\"\"\","));
    QVERIFY(lines[1].contains(",1500,"));
    // The formula-like name =1+2 is written with a leading apostrophe.
    QVERIFY2(lines[2].startsWith("2,'=1+2,"), qPrintable(lines[2]));
    QVERIFY(lines[2].contains(",12.5,"));

    // .pdf: every font embedded, the names found as text (radicals-looking characters included).
    const QString pdf = out.filePath("all.pdf");
    QCOMPARE(Run(data, {"export", pdf}).code, 0);
    QVERIFY(AllFontsEmbedded(pdf));
    const QString text = Tool("pdftotext", {pdf, "-"}).remove(' ');  // it drops blanks between CJK words
    for (const char* want : {"日常目测管理", "=1+2", "注水工艺", "第1页共1页", "制表日期"})
        QVERIFY2(text.contains(QString::fromUtf8(want)), want);
    QCOMPARE(Pages(pdf), 1);
    // An existing file is replaced; nothing else is left in the folder.
    QCOMPARE(Run(data, {"export", pdf, "--where", "奖励等级 = '二等奖'"}).code, 0);
    QVERIFY(!Tool("pdftotext", {pdf, "-"}).contains("注水工艺"));
    // Three files: the .xlsx, the .csv and the .pdf.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestQueryCommands::awardSheet() {
    TestDataDir data;
    fill(data);
    QTemporaryDir out;
    // A 4000 × 3000 photo: the program's PDF is one page that carries the name as text.
    const QString pdf = out.filePath("sheet.pdf");
    // Record 3 is the one with the large photo.
    QCOMPARE(Run(data, {"award-sheet", pdf, "--record", "3"}).code, 0);
    QCOMPARE(Pages(pdf), 1);
    QVERIFY(AllFontsEmbedded(pdf));
    QVERIFY(Tool("pdftotext", {pdf, "-"}).contains("注水工艺获奖情况表"));
    // Page 1 of the record order, as .docx.
    const QString docx = out.filePath("sheet.docx");
    // The --record=1 form is accepted as well as the separate-word form.
    QCOMPARE(Run(data, {"award-sheet", docx, "--record=1"}).code, 0);
    QVERIFY(QFileInfo(docx).size() > 1000);
    QCOMPARE(
        QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestQueryCommands::refused_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // "@/" stands for the case's temporary folder and is replaced in refused(); the columns are
    // the words, the expected exit code and a fragment of the error text.
    QTest::newRow("bad clause") << QStringList{"export", "@/a.xlsx", "--where", "奖励等级 = "} << 1
                                << "查询条件有误";
    QTest::newRow("clause with a statement")
        << QStringList{"export", "@/a.csv", "--where", "1=1; DROP TABLE 科研成果"} << 1 << "查询条件有误";
    QTest::newRow("record 0") << QStringList{"award-sheet", "@/a.docx", "--record", "0"} << 1
                              << "没有第 0 条记录";
    QTest::newRow("record past the end")
        << QStringList{"award-sheet", "@/a.pdf", "--record", "4"} << 1 << "没有第 4 条记录（共 3 条记录）";
    QTest::newRow("unwritable file") << QStringList{"export", "@/no/such/folder/a.pdf"} << 1
                                     << "无法写入文件";
    // Exit code 2 marks a usage error and 1 input the command refuses to act on.
    QTest::newRow("file is a folder") << QStringList{"award-sheet", "@/", "--record", "1"} << 2 << "用法";
    QTest::newRow("unknown kind") << QStringList{"export", "@/a.txt"} << 2 << ".xlsx、.pdf 或 .csv";
    QTest::newRow("no file") << QStringList{"export"} << 2 << "用法";
    QTest::newRow("where without clause") << QStringList{"export", "@/a.pdf", "--where"} << 2 << "用法";
    QTest::newRow("record not a number")
        << QStringList{"award-sheet", "@/a.pdf", "--record", "x"} << 2 << "记录序号应为整数";
    QTest::newRow("no record") << QStringList{"award-sheet", "@/a.pdf"} << 2 << "用法";
}

void TestQueryCommands::refused() {
    QFETCH(QStringList, words);
    QFETCH(int, code);
    QFETCH(QString, message);
    TestDataDir data;
    fill(data);
    QTemporaryDir out;
    for (QString& w : words) w.replace("@/", out.path() + "/");
    const Result r = Run(data, words);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Whatever the failure, the output folder stays empty, so nothing half written remains.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(data.count("科研成果"), 3);  // the register is untouched
}

QTEST_MAIN(TestQueryCommands)
#include "tst_query_commands.moc"

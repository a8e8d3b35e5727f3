// The import readers: CSV in its encodings and delimiters, workbooks written by libxlsxwriter and
// by openpyxl, and hostile files refused with a message.
#include "fixtures.h"
#include "catalog.h"
#include "sources.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Import;

namespace {

// Everything one pass over a source yields, in text form, so each test can compare whole lists
// with QCOMPARE. rows and lines run in parallel: lines[i] is the number the reader gave to
// rows[i].
struct ReadResult {
    QStringList headers;
    // Stays 0 when the source cannot be opened.
    int headerLine = 0;
    QList<QStringList> rows;
    QList<int> lines;
    QString error;  // from opening or reading
};

// Opens path, where an empty sheet lets the reader choose the sheet, and drains it. If opening
// fails, only error is set and everything else stays empty. Otherwise the rows read before any
// stop are kept and error takes whatever the source reports afterwards, so a reader that refuses
// midway still shows the rows it passed. Each cell becomes QVariant::toString(), which is why
// numbers and dates are compared as text.
ReadResult readAll(const QString& path, const QString& sheet = QString()) {
    ReadResult out;
    QString error;
    auto s = OpenSource(path, sheet, QString(), &error);
    if (!s) {
        out.error = error;
        return out;
    }
    out.headers = s->headers();
    out.headerLine = s->headerLine();
    Row r;
    // next refills the one reused Row until it returns false, either at the end or on an error.
    while (s->next(r)) {
        QStringList texts;
        for (const QVariant& v : r.cells) texts << v.toString();
        out.rows << texts;
        out.lines << r.line;
    }
    out.error = s->error();
    return out;
}

// Resident memory of this process now, in KB.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm counts resident pages, scaled here to KB by the page size: 1000
    // pages at 4096 bytes give 4000. A failed open or a short content yields 0.
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace

class TestImportReaders : public QObject {
    Q_OBJECT
  private slots:
    void csvEncodingsAndDelimiters_data();
    void csvEncodingsAndDelimiters();
    void csvTitleRowsAboveHeader();
    void headersByNameOrCaption_data();
    void headersByNameOrCaption();
    void workbookFromLibxlsxwriter();
    void workbookChosenSheet();
    void workbookFromOpenpyxl();
    void workbookFromLibreOffice();
    void workbookCellKinds_data();
    void workbookCellKinds();
    void hostileFiles_data();
    void hostileFiles();
    void millionRowSheetIsStreamedAndRefused();

  private:
    // Lives as long as the test object, so every test writes into one directory that is removed
    // with it. file() only joins a name onto its path and creates nothing.
    QTemporaryDir dir_;
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
};

void TestImportReaders::csvEncodingsAndDelimiters_data() {
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("delimiter");
    // Nine rows, one for each of the three encodings with each of the three delimiters. The tab
    // shows as "tab" in the row name.
    for (const char* enc : {"utf8", "utf8bom", "gb18030"})
        for (const char* d : {",", ";", "\t"})
            QTest::addRow("%s %s", enc, d[0] == '\t' ? "tab" : d)
                << QString::fromLatin1(enc) << QString::fromLatin1(d);
}

void TestImportReaders::csvEncodingsAndDelimiters() {
    QFETCH(QString, encoding);
    QFETCH(QString, delimiter);
    // Quoted fields carrying the delimiter, a line break and a doubled quote; a formula-looking text.
    const QStringList header = {QStringLiteral("成果名称"), QStringLiteral("奖金总额"),
                                QStringLiteral("项目人员")};
    // These rows are both the source of the written text and the expected result, so a correct
    // reader hands them back unchanged, including the empty field and the text starting with "=".
    const QList<QStringList> rows = {
        {QStringLiteral("水稻高产栽培技术"), QStringLiteral("1500"),
         QStringLiteral("张三%1李四").arg(delimiter)},
        {QStringLiteral("说“好”的\"引号\""), QStringLiteral("12.5"), QStringLiteral("第一行\n第二行")},
        {QStringLiteral("=1+1"), QString(), QStringLiteral("王五")},
    };
    // Quotes a field only when it holds the delimiter, an ASCII double quote or a line break, and
    // doubles inner quotes as CSV requires. Full-width quotes do not count, so 说“好”的"引号" becomes
    // "说“好”的""引号""" with only the ASCII pair doubled.
    auto quote = [&](const QString& t) {
        if (!t.contains(delimiter) && !t.contains('"') && !t.contains('\n')) return t;
        QString q = t;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QStringLiteral("\"%1\"").arg(q);
    };
    // Records end in CRLF, while the quoted line break inside a field stays a bare LF.
    QString text = header.join(delimiter) + QStringLiteral("\r\n");
    for (const QStringList& r : rows) {
        QStringList q;
        for (const QString& t : r) q << quote(t);
        text += q.join(delimiter) + QStringLiteral("\r\n");
    }
    // The delimiter enters the file name as its code point (44, 59 or 9), so a tab or semicolon
    // never lands in the path.
    const QString path = file(QStringLiteral("t_%1_%2.csv").arg(encoding).arg(int(delimiter[0].unicode())));
    QVERIFY(Fixtures::WriteText(path, text, encoding));
    const ReadResult r = readAll(path);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.headers, header);
    QCOMPARE(r.rows, rows);
    // Numbers count records, not physical lines. The second row's quoted break spans two lines,
    // yet the third row is 4, not 5.
    QCOMPARE(r.lines, (QList<int>{2, 3, 4}));
}

void TestImportReaders::csvTitleRowsAboveHeader() {
    // What a sheet saved as CSV from the summary table looks like: a title, an information line,
    // then 序号 and the headers.
    const QString text = QStringLiteral(
        ",,某单位科研成果管理系统表\n"
        ",获奖单位：某单位   制表日期：2004年05月07日\n"
        "序号,成果名称,项目分类,获奖时间\n"
        "1,甲,基础研究,2003-05-01\n"
        "\n"
        "2,乙,,2003-06-01\n");
    QVERIFY(Fixtures::WriteText(file("title.csv"), text, QStringLiteral("utf8")));
    const ReadResult r = readAll(file("title.csv"));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.headerLine, 3);
    QCOMPARE(r.headers, (QStringList{"序号", "成果名称", "项目分类", "获奖时间"}));
    QCOMPARE(r.rows,
             (QList<QStringList>{{"1", "甲", "基础研究", "2003-05-01"}, {"2", "乙", "", "2003-06-01"}}));
    // The blank line is dropped without being counted, so the row for 2, on the sixth physical
    // line, is numbered 5.
    QCOMPARE(r.lines, (QList<int>{4, 5}));
}

void TestImportReaders::headersByNameOrCaption_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("column");
    // Each row gives a header as it appears in a file and the name of the catalog column it should
    // map to, or empty where none.
    QTest::newRow("name") << "成果名称"
                          << "成果名称";
    // The trailing blank is a full-width ideographic space, so it must be trimmed too, and so must
    // the inner ASCII blank.
    QTest::newRow("blanks around and inside") << " 成果 名称　"
                                              << "成果名称";
    QTest::newRow("caption") << "主要项目人员"
                             << "项目人员";
    QTest::newRow("caption of a date") << "项目起始时间"
                                       << "起始时间";
    QTest::newRow("row number") << "序号"
                                << "";
    QTest::newRow("unknown") << "备注"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestImportReaders::headersByNameOrCaption() {
    QFETCH(QString, header);
    QFETCH(QString, column);
    const int c = ColumnForHeader(header);
    // A negative result means no column. Otherwise it indexes Catalog::RecordColumns, and the
    // column's name is compared, so a caption such as 主要项目人员 must land on 项目人员.
    QCOMPARE(c < 0 ? QString() : Catalog::RecordColumns()[c].name, column);
}

void TestImportReaders::workbookFromLibxlsxwriter() {
    const QString path = file("lxw.xlsx");
    // Seven rows, the third empty, which puts the header on sheet row 4. The data rows mix real
    // numbers and dates with texts shaped like a bad date, a formula and an amount with a unit.
    QVERIFY(Fixtures::WriteXlsx(
        path, {
                  {QVariant(), QVariant(), QStringLiteral("科研成果表")},
                  {QVariant(), QStringLiteral("获奖单位：某单位")},
                  {},
                  {QStringLiteral("序号"), QStringLiteral("成果名称"), QStringLiteral("获奖时间"),
                   QStringLiteral("奖金总额")},
                  {1.0, QStringLiteral("甲"), QDate(2003, 5, 1), 1500.0},
                  {2.0, QStringLiteral("乙"), QStringLiteral("2003-02-30"), 12.5},
                  {3.0, QStringLiteral("=1+1"), QDate(1900, 1, 1), QStringLiteral("12.5万")},
              }));
    const ReadResult r = readAll(path);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.headerLine, 4);
    QCOMPARE(r.headers, (QStringList{"序号", "成果名称", "获奖时间", "奖金总额"}));
    // Texts come back exactly as written: 2003-02-30 is not turned into a date, =1+1 is not
    // evaluated and 12.5万 is not parsed. A stored 1500.0 reads as 1500.
    QCOMPARE(r.rows, (QList<QStringList>{{"1", "甲", "2003-05-01", "1500"},
                                         {"2", "乙", "2003-02-30", "12.5"},
                                         {"3", "=1+1", "1900-01-01", "12.5万"}}));
    QCOMPARE(r.lines, (QList<int>{5, 6, 7}));
}

void TestImportReaders::workbookChosenSheet() {
    const QString path = file("sheets.xlsx");
    // The first sheet, 说明, holds a single cell and is listed first; 成果 is added after it.
    QVERIFY(Fixtures::WriteXlsx(
        path, {{QStringLiteral("说明")}}, QStringLiteral("说明"),
        {{QStringLiteral("成果"),
          {{QStringLiteral("成果名称"), QStringLiteral("奖金总额")}, {QStringLiteral("甲"), 10.0}}}}));
    QString error;
    QCOMPARE(WorkbookSheets(path, &error), (QStringList{"说明", "成果"}));
    const ReadResult r = readAll(path, QStringLiteral("成果"));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.rows, (QList<QStringList>{{"甲", "10"}}));
    // Without a sheet name the first sheet is read. Its only row becomes the header, which leaves
    // no data.
    const ReadResult first = readAll(path);
    QCOMPARE(first.headers, QStringList{"说明"});
    QVERIFY(first.rows.isEmpty());
    // An unknown sheet is reported by the name that was asked for.
    QVERIFY(readAll(path, QStringLiteral("没有这张表"))
                .error.contains(QStringLiteral("没有名为“没有这张表”的工作表")));
}

void TestImportReaders::workbookFromOpenpyxl() {
    const QString path = file("openpyxl.xlsx");
    // openpyxl stores the date and datetime as date cells and leaves row 4 empty. Setting D5's
    // type to 's' keeps =1+1 a string rather than a formula.
    const QString script = QStringLiteral(
        "import sys, datetime, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "ws = wb.active\n"
        "ws.title = '成果'\n"
        "ws.append(['成果名称', '鉴定时间', '奖金总额', '主要项目人员'])\n"
        "ws.append(['甲', datetime.date(2003, 5, 1), 1500, '张三'])\n"
        "ws.append(['乙', datetime.datetime(2004, 2, 29, 0, 0), 12.5, None])\n"
        "ws.append([None, None, None, None])\n"
        "ws.append(['丙', '2003年5月', '12.5万', '=1+1'])\n"
        "ws['D5'].data_type = 's'\n"
        "wb.save(sys.argv[1])\n");
    QVERIFY(Fixtures::RunPython(script, {path}));
    const ReadResult r = readAll(path);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.headers, (QStringList{"成果名称", "鉴定时间", "奖金总额", "主要项目人员"}));
    QCOMPARE(r.rows, (QList<QStringList>{{"甲", "2003-05-01", "1500", "张三"},
                                         {"乙", "2004-02-29", "12.5", ""},
                                         {"丙", "2003年5月", "12.5万", "=1+1"}}));
    // Workbook rows keep their sheet row numbers: the empty row 4 is skipped but still counted, so
    // 丙 is 5, unlike blank CSV lines.
    QCOMPARE(r.lines, (QList<int>{2, 3, 5}));
}

void TestImportReaders::workbookFromLibreOffice() {
    // When the variable is unset, QDir of an empty path is the current directory.
    const QString fixture = QDir(QString::fromLocal8Bit(qgetenv("QUELVAR_TEST_SOURCE_DIR")))
                                .filePath(QStringLiteral("libreoffice.xlsx"));
    // Skipping rather than failing keeps the suite running where this fixture was never generated.
    if (!QFileInfo::exists(fixture))
        QSKIP("no workbook saved by LibreOffice in tests/import (soffice was not installed)");
    // Saved by LibreOffice Calc from a CSV text: its dates are date cells, its amounts numbers.
    const ReadResult r = readAll(fixture);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.headers, (QStringList{"成果名称", "获奖时间", "奖金总额", "项目人员"}));
    QCOMPARE(r.rows, (QList<QStringList>{{"甲", "2003-05-01", "1500", "张三"}, {"乙", "2004-02-29", "12.5", "李四"}}));
}

void TestImportReaders::workbookCellKinds_data() {
    // One cell written by hand as other spreadsheet programs write it, with the text it reads as.
    QTest::addColumn<QByteArray>("cell");
    // When true, the workbook declares the 1904 date system, whose serials run 1462 days behind
    // those of the 1900 system.
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("text");
    // Shared string index 1 is 乙 in the table built below; index 0 is 甲.
    QTest::newRow("shared string") << QByteArray("<c r=\"B2\" t=\"s\"><v>1</v></c>") << false << "乙";
    // Index 2 is two runs, 粗体 and 正文, plus a phonetic run that must be dropped, giving 粗体正文.
    QTest::newRow("rich text without its phonetic run")
        << QByteArray("<c r=\"B2\" t=\"s\"><v>2</v></c>") << false << "粗体正文";
    // xml:space preserve keeps the blanks, and the reader must not trim them.
    QTest::newRow("inline string")
        << QByteArray("<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> 前后 </t></is></c>")
        << false << " 前后 ";
    QTest::newRow("formula keeps its result")
        << QByteArray("<c r=\"B2\" t=\"str\"><f>A1&amp;\"x\"</f><v>甲x</v></c>") << false << "甲x";
    QTest::newRow("boolean") << QByteArray("<c r=\"B2\" t=\"b\"><v>1</v></c>") << false << "TRUE";
    QTest::newRow("error value") << QByteArray("<c r=\"B2\" t=\"e\"><v>#N/A</v></c>") << false << "#N/A";
    QTest::newRow("number") << QByteArray("<c r=\"B2\"><v>12.5</v></c>") << false << "12.5";
    // Style 1 points to built-in format 14, a date. Serial 37742 is 2003-05-01 in the 1900 system.
    QTest::newRow("date, built-in format")
        << QByteArray("<c r=\"B2\" s=\"1\"><v>37742</v></c>") << false << "2003-05-01";
    // Style 2 is custom format 164, a bracketed locale prefix followed by quoted 年月日 literals. It
    // must still count as a date, and 38046 is 2004-02-29.
    QTest::newRow("date, Chinese format in brackets")
        << QByteArray("<c r=\"B2\" s=\"2\"><v>38046</v></c>") << false << "2004-02-29";
    // The fraction .5 is half a day, so 12:00:00 is appended. Whole serials print as a date alone.
    QTest::newRow("date and time") << QByteArray("<c r=\"B2\" s=\"1\"><v>37742.5</v></c>") << false
                                   << "2003-05-01 12:00:00";
    // Serial 1 lies before the nonexistent 1900-02-29 that serial 60 stands for in the 1900
    // system, so it cannot take the offset valid for later serials. It must read 1900-01-01.
    QTest::newRow("date before March 1900")
        << QByteArray("<c r=\"B2\" s=\"1\"><v>1</v></c>") << false << "1900-01-01";
    // 36280 plus 1462 is 37742, the same 2003-05-01 as the built-in format row.
    QTest::newRow("1904 date system")
        << QByteArray("<c r=\"B2\" s=\"1\"><v>36280</v></c>") << true << "2003-05-01";
    // Style 3 is custom format 165, a number with a currency text and no date part, so 1500 stays
    // a number.
    QTest::newRow("number with a number format")
        << QByteArray("<c r=\"B2\" s=\"3\"><v>1500</v></c>") << false << "1500";
    // The expected text is not used for this row; the test body checks it separately.
    QTest::newRow("cell without a reference") << QByteArray("<c t=\"s\"><v>1</v></c>") << false << "";
}

void TestImportReaders::workbookCellKinds() {
    QFETCH(QByteArray, cell);
    QFETCH(bool, date1904);
    QFETCH(QString, text);
    // A minimal package written by hand so each cell kind can be isolated. It holds the workbook,
    // relationships, styles, shared strings and one sheet whose row 2 has 甲 in A2 followed by the
    // cell under test.
    const QByteArray workbook =
        QByteArray(
            "<?xml version=\"1.0\"?><workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
        (date1904 ? "<workbookPr date1904=\"true\"/>" : "") +
        "<sheets><sheet name=\"表1\" sheetId=\"1\" state=\"visible\" r:id=\"rId2\"/></sheets></workbook>";
    // The relationship types are short words rather than full URIs, and the sheet target is
    // absolute from the package root. The test still expects the sheet and its styles to be found.
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/></Relationships>";
    // The order of cellXfs gives the style indexes the cells use: 0 general, 1 format 14, 2 format
    // 164, 3 format 165.
    const QByteArray styles =
        "<?xml version=\"1.0\"?><styleSheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" "
        "formatCode=\"[$-804]YYYY&quot;年&quot;M&quot;月&quot;D&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00&quot;元&quot;\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
        "numFmtId=\"165\"/></cellXfs></styleSheet>";
    const QByteArray shared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "count=\"3\">"
        "<si><t>甲</t></si><si><t>乙</t></si>"
        "<si><r><rPr><b/></rPr><t>粗体</t></r><r><t>正文</t></r><rPh sb=\"0\" "
        "eb=\"1\"><t>ツ</t></rPh></si></sst>";
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>成果名称</t></is></c><c r=\"B1\" "
        "t=\"inlineStr\"><is><t>项目人员</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c>" +
        cell + "</row></sheetData></worksheet>";
    const QString path = file(QStringLiteral("hand.xlsx"));
    // Only these five entries are written, with no content-types part, and the test still expects
    // the package to open without error.
    QVERIFY(Fixtures::WriteZip(path, {{"xl/workbook.xml", workbook},
                                      {"xl/_rels/workbook.xml.rels", rels},
                                      {"xl/styles.xml", styles},
                                      {"xl/sharedStrings.xml", shared},
                                      {"xl/worksheets/sheet1.xml", sheet}}));
    const ReadResult r = readAll(path);
    QCOMPARE(r.error, QString());
    // The header row is consumed first, which leaves row 2 as the single data row.
    QCOMPARE(r.rows.size(), 1);
    if (cell.contains("<c t="))  // no reference: the cell after A2 is B2
        QCOMPARE(r.rows[0], (QStringList{"甲", "乙"}));
    else
        QCOMPARE(r.rows[0], (QStringList{"甲", text}));
}

void TestImportReaders::hostileFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row gives a kind of bad file and a piece of the message the reader must report for it.
    QTest::newRow("zip bomb as .xlsx") << "bomb"
                                       << "解压后过大";
    QTest::newRow("unterminated quote") << "quote"
                                        << "第 3 行的引号没有结束";
    QTest::newRow("stray quote in a field") << "stray"
                                            << "第 2 行的引号不配对";
    QTest::newRow("binary file") << "binary"
                                 << "不是可以导入的文件";
    QTest::newRow("register of another program") << "foreign"
                                                 << "不是本系统的数据库";
    QTest::newRow("desktop database file") << "jet"
                                           << "不是可以导入的文件";
    QTest::newRow("workbook cut short") << "truncated"
                                        << "不是完好的电子表格";
    QTest::newRow("empty file") << "empty"
                                << "没有任何数据";
    QTest::newRow("missing file") << "missing"
                                  << "无法读取文件";
}

void TestImportReaders::hostileFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Every kind gets an .xlsx name, including CSV text and databases, so the readers must judge
    // by content. The missing kind writes nothing at this path.
    const QString path = file(kind + QStringLiteral(".xlsx"));
    if (kind == "bomb") {
        // The archive inflates to 512 MiB, yet the next check demands under 1 MiB packed, so only
        // a limit on the inflated size can refuse it.
        QVERIFY(Fixtures::WriteZipBomb(path, 512LL * 1024 * 1024));
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    } else if (kind == "quote") {
        QVERIFY(Fixtures::WriteText(path, QStringLiteral("成果名称,奖金总额\n甲,1\n\"乙,2\n丙,3\n"), "utf8"));
    } else if (kind == "stray") {
        QVERIFY(Fixtures::WriteText(path, QStringLiteral("成果名称,奖金总额\n\"甲\"x,1\n"), "utf8"));
    } else if (kind == "binary") {
        QByteArray bytes;
        // 4096 bytes from a fixed formula, the same on every run.
        for (int i = 0; i < 4096; ++i) bytes += char((i * 7919) % 256);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    } else if (kind == "foreign") {
        QVERIFY(Fixtures::WriteForeignDatabase(path));
    } else if (kind == "jet") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A 20-byte header carrying a database signature, then 2048 filler bytes.
        f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\x11'));
    } else if (kind == "truncated") {
        const QString whole = file("whole.xlsx");
        QList<Fixtures::XlsxRow> rows{{QStringLiteral("成果名称"), QStringLiteral("奖金总额")}};
        // 3000 rows make the file large enough that keeping only its first half drops the zip's
        // central directory, which lies at the end.
        for (int i = 0; i < 3000; ++i) rows << Fixtures::XlsxRow{QStringLiteral("成果%1").arg(i), double(i)};
        QVERIFY(Fixtures::WriteXlsx(whole, rows));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
    } else if (kind == "empty") {
        QFile f(path);
        // Opened for writing and closed at scope end, leaving a zero-length file.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const ReadResult r = readAll(path);
    // Only a substring is checked, so messages may add detail. The actual error is printed on
    // failure.
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
}

void TestImportReaders::millionRowSheetIsStreamedAndRefused() {
    const QString path = file("million.xlsx");
    // One million rows, far beyond the limit named in the expected message.
    QVERIFY(Fixtures::WriteLongSheet(path, 1000000));
    const long before = residentKb();
    long most = before;
    QElapsedTimer t;
    t.start();
    QString error;
    auto s = OpenSource(path, QString(), QString(), &error);
    QVERIFY2(s, qPrintable(error));
    Row row;
    int rows = 0;
    while (s->next(row))
        if (++rows % 5000 == 0) most = std::max(most, residentKb());
    const long grown = most - before;
    // The reader must stop with this message after delivering exactly MaxRows rows, as the next
    // check requires.
    QVERIFY2(s->error().contains(QStringLiteral("超过 100000 行")), qPrintable(s->error()));
    QCOMPARE(rows, MaxRows);
    // Time is only logged, never asserted.
    qInfo(
        "million-row sheet (%lld bytes packed): refused after %d rows in %lld ms; resident memory grew by at "
        "most %ld KB",
        QFileInfo(path).size(), rows, t.elapsed(), grown);
    // Peak growth of 64 MiB (65536 KB) or more fails the test, so the sheet has to be read without
    // holding all of it in memory.
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
}

QTEST_MAIN(TestImportReaders)
#include "tst_import_readers.moc"

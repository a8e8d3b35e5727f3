// The award sheet document, read back with python-docx.
#include "document.h"

#include "docx_reader.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Png(int w, int h, int dotsPerMeter = 3780 /* 96 dpi */, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

AwardSheet Sample() {
    AwardSheet s;
    s.name = "注水工艺";
    s.values = {{"成果名称", "注水工艺"},   {"成果分类", "科技进步"},   {"项目分类", "采油"},
                {"起始时间", "2001-02-03"}, {"终止时间", "2002-03-04"}, {"奖励等级", "一等奖"},
                {"奖励部门", "总公司"},     {"获奖时间", "2003-05-31"}, {"奖金总额", "1500"},
                {"鉴定时间", "2002-12-01"}, {"鉴定单位", "研究院"},     {"项目人员", "张三 李四"}};
    s.summary = "第一行\n第二行";
    s.unit = "Ostrevin";
    s.date = QDate(2004, 5, 7);
    return s;
}

QJsonObject Cell(const QJsonObject& doc, int row, int col) {
    return doc["cells"].toArray()[row].toArray()[col].toObject();
}

QJsonObject FirstRun(const QJsonObject& paragraphOrCell) {
    QJsonObject p = paragraphOrCell;
    if (p.contains("paragraphs")) p = p["paragraphs"].toArray()[0].toObject();
    return p["runs"].toArray()[0].toObject();
}

}  // namespace

class TestDocument : public QObject {
    Q_OBJECT
  private slots:
    void sheet();
    void cells_data();
    void cells();
    void pictureOrNone();
    void pictureFitsPage_data();
    void pictureFitsPage();
    void simplifiedChineseFonts();
    void officeRendersOnePage();
    void unsafeText();
    void neverOverwrites();

  private:
    QJsonObject Written(const AwardSheet& s);
    QTemporaryDir dir_;
    QJsonObject sample_;
};

QJsonObject TestDocument::Written(const AwardSheet& s) {
    static int n = 0;
    const QString path = dir_.filePath(QString("sheet%1.docx").arg(++n));
    QString error;
    if (!AwardDocument::Write(s, path, &error)) {
        qWarning() << error;
        return {};
    }
    const QJsonObject doc = ReadDocx(path, &error);
    if (!error.isEmpty()) qWarning() << error;
    return doc;
}

void TestDocument::sheet() {
    AwardSheet s = Sample();
    s.picture = Png(95, 110);
    const QJsonObject doc = Written(s);
    QVERIFY(!doc.isEmpty());
    sample_ = doc;

    QCOMPARE(doc["margins"].toArray(), QJsonArray({60.0, 60.0, 60.0, 60.0}));
    QCOMPARE(doc["tables"].toInt(), 1);
    // Title line, one empty line, the unit and date line, the table, the picture's paragraph.
    QCOMPARE(doc["bodyOrder"].toArray(), QJsonArray({"p", "p", "p", "tbl", "p", "sectPr"}));
    const QJsonArray ps = doc["paragraphs"].toArray();
    const QJsonObject title = ps[0].toObject();
    QCOMPARE(title["text"].toString(), QString("注水工艺获奖情况表"));
    QCOMPARE(title["align"].toString(), QString("center"));
    const QJsonObject titleRun = FirstRun(title);
    QCOMPARE(titleRun["eastAsia"].toString(), QString("黑体"));
    QCOMPARE(titleRun["size"].toDouble(), 20.0);
    QCOMPARE(titleRun["bold"].toBool(), true);
    QCOMPARE(titleRun["italic"].toBool(true), false);
    QCOMPARE(ps[1].toObject()["text"].toString(), QString());
    const QJsonObject line = ps[2].toObject();
    QCOMPARE(line["text"].toString(),
             QString("获奖单位：Ostrevin") + QString(30, ' ') + QString("制表日期：2004年05月07日"));
    QCOMPARE(line["align"].toString(), QString("center"));
    const QJsonObject lineRun = FirstRun(line);
    QCOMPARE(lineRun["eastAsia"].toString(), QString("宋体"));
    QCOMPARE(lineRun["size"].toDouble(), 10.0);
    QCOMPARE(lineRun["bold"].toBool(true), false);

    // The four merges: rows 1 and 7 span columns 2 to 4, rows 8 and 9 are one cell each.
    const QJsonArray rows = doc["cells"].toArray();
    QCOMPARE(rows.size(), 9);
    const QList<QList<int>> spans = {{1, 3},       {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                     {1, 1, 1, 1}, {1, 3},       {4},          {4}};
    for (int r = 0; r < 9; ++r) {
        QList<int> got;
        for (const QJsonValue c : rows[r].toArray()) {
            got << c.toObject()["span"].toInt();
            QCOMPARE(c.toObject()["vAlign"].toString(), QString("center"));
            QCOMPARE(c.toObject()["paragraphs"].toArray()[0].toObject()["align"].toString(),
                     QString("center"));
        }
        QCOMPARE(got, spans[r]);
    }
    QCOMPARE(Cell(doc, 8, 0)["text"].toString(), QString("第一行\n第二行"));
    const QJsonObject summaryRun = FirstRun(Cell(doc, 8, 0));
    QCOMPARE(summaryRun["bold"].toBool(true), false);
    QCOMPARE(summaryRun["italic"].toBool(true), false);
    QCOMPARE(summaryRun["eastAsia"].toString(), QString("宋体"));
    QCOMPARE(summaryRun["size"].toDouble(), 10.0);
}

// Every label bold and not italic, every value italic and not bold, as text in its cell.
void TestDocument::cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("label");
    const QList<std::tuple<int, int, QString, bool>> cells = {
        {0, 0, "成果名称", true},      {0, 1, "注水工艺", false},   {1, 0, "成果分类", true},
        {1, 1, "科技进步", false},     {1, 2, "项目分类", true},    {1, 3, "采油", false},
        {2, 0, "项目起始时间 ", true}, {2, 1, "2001-02-03", false}, {2, 2, "项目终止时间", true},
        {2, 3, "2002-03-04", false},   {3, 0, "奖励等级", true},    {3, 1, "一等奖", false},
        {3, 2, "奖励部门", true},      {3, 3, "总公司", false},     {4, 0, "获奖时间", true},
        {4, 1, "2003-05-31", false},   {4, 2, "奖金总额", true},    {4, 3, "1500", false},
        {5, 0, "鉴定时间", true},      {5, 1, "2002-12-01", false}, {5, 2, "鉴定单位", true},
        {5, 3, "研究院", false},       {6, 0, "项目人员", true},    {6, 1, "张三 李四", false},
        {7, 0, "成 果 简 介", true},
    };
    for (const auto& [r, c, text, label] : cells)
        QTest::addRow("%d,%d", r + 1, c + 1) << r << c << text << label;
}

void TestDocument::cells() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(bool, label);
    if (sample_.isEmpty()) QSKIP("the sheet was not written");
    const QJsonObject cell = Cell(sample_, row, col);
    QCOMPARE(cell["text"].toString(), text);
    const QJsonObject run = FirstRun(cell);
    QCOMPARE(run["bold"].toBool(!label), label);
    QCOMPARE(run["italic"].toBool(label), !label);
    QCOMPARE(run["eastAsia"].toString(), QString("宋体"));
    QCOMPARE(run["size"].toDouble(), 10.0);
}

void TestDocument::pictureOrNone() {
    AwardSheet s = Sample();
    s.picture = Png(95, 110);
    QJsonObject doc = Written(s);
    QJsonArray anchors = doc["anchors"].toArray();
    QCOMPARE(anchors.size(), 1);
    QCOMPARE(doc["inline"].toInt(), 0);  // floating, not in line with the text
    // Its own size: 95 × 110 pixels at 96 dpi, in EMU.
    QCOMPARE(anchors[0].toObject()["cx"].toInt(), 95 * 9525);
    QCOMPARE(anchors[0].toObject()["cy"].toInt(), 110 * 9525);
    QCOMPARE(anchors[0].toObject()["contentType"].toString(), QString("image/png"));
    // A little under the table: a picture at the table's foot hides its bottom border.
    QVERIFY(anchors[0].toObject()["offsetY"].toInt() > 0);
    QCOMPARE(QByteArray::fromHex(anchors[0].toObject()["bytes"].toString().toLatin1()), s.picture);

    // A picture in a format word processors do not take is converted to PNG.
    QImage image(10, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray ppm;
    QBuffer buffer(&ppm);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PPM");
    s.picture = ppm;
    doc = Written(s);
    anchors = doc["anchors"].toArray();
    QCOMPARE(anchors.size(), 1);
    QCOMPARE(anchors[0].toObject()["contentType"].toString(), QString("image/png"));
    QCOMPARE(anchors[0].toObject()["cx"].toInt(), 10 * 9525);

    // No picture, or bytes that are no picture: no drawing at all.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture at all")}) {
        s.picture = bytes;
        doc = Written(s);
        QVERIFY(!doc.isEmpty());
        QCOMPARE(doc["anchors"].toArray().size(), 0);
    }
}

// Camera photos are far larger than the page: each is scaled down, keeping its proportions, to fit
// the text width of A4 and the room under the table, so that the sheet stays on one page.
void TestDocument::pictureFitsPage_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("dotsPerMeter");
    QTest::addColumn<int>("summaryLines");
    QTest::newRow("4000x3000 jpeg, 72 dpi") << 4000 << 3000 << 2835 << 2;
    QTest::newRow("1200x1600 portrait") << 1200 << 1600 << 2835 << 2;
    QTest::newRow("wide panorama") << 6000 << 1000 << 3780 << 2;
    QTest::newRow("long summary") << 1600 << 1200 << 3780 << 25;
}

void TestDocument::pictureFitsPage() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, dotsPerMeter);
    QFETCH(int, summaryLines);
    AwardSheet s = Sample();
    s.picture = Png(w, h, dotsPerMeter, "JPEG");
    QStringList lines;
    for (int i = 0; i < summaryLines; ++i) lines << QString("简介第%1行").arg(i);
    s.summary = lines.join('\n');
    const QJsonObject doc = Written(s);
    const QJsonArray anchors = doc["anchors"].toArray();
    QCOMPARE(anchors.size(), 1);
    const double cx = anchors[0].toObject()["cx"].toDouble(), cy = anchors[0].toObject()["cy"].toDouble();
    const double textWidth = (11906 - 2 * 1200) * 635.0, textHeight = (16838 - 2 * 1200) * 635.0;
    QVERIFY2(cx <= textWidth, qPrintable(QString::number(cx)));
    // Under the title, unit line, nine table rows and the summary: at most what is left of the page.
    const double above = (3 + 9 + summaryLines) * 300 * 635.0;
    QVERIFY2(cy <= textHeight - above, qPrintable(QString("%1 > %2").arg(cy).arg(textHeight - above)));
    QVERIFY(cy >= 1440 * 635 / 2);  // still a picture one can see
    QVERIFY(qAbs(cx / cy - double(w) / h) < 0.01);
}

// Word processors without 宋体/黑体 fall back on a face for the marked language: the runs and the
// defaults say Simplified Chinese, and the font table gives the faces' usual other names.
void TestDocument::simplifiedChineseFonts() {
    const QJsonObject doc = Written(Sample());
    QCOMPARE(doc["defaultLang"].toString(), QString("zh-CN"));
    QCOMPARE(FirstRun(doc["paragraphs"].toArray()[0].toObject())["lang"].toString(), QString("zh-CN"));
    QCOMPARE(FirstRun(Cell(doc, 0, 1))["lang"].toString(), QString("zh-CN"));
    const QJsonObject fonts = doc["fontTable"].toObject();
    QCOMPARE(fonts["宋体"].toArray(), (QJsonArray{"SimSun", "86"}));
    QCOMPARE(fonts["黑体"].toArray(), (QJsonArray{"SimHei", "86"}));
}

// What an office suite makes of the sheet: LibreOffice, where installed, lays each sheet out on one
// A4 page, with a camera photo scaled to the room under the table and with none. (Where 宋体 and
// 黑体 are not installed, LibreOffice asks fontconfig for them in the runs' language; Debian's Noto
// CJK rules then give Noto Sans CJK SC, a face of a collection whose shared CFF table is named for
// Japanese, so pdffonts prints a "jp" name for it although the glyphs are the Simplified Chinese
// ones.)
void TestDocument::officeRendersOnePage() {
    const QString office = QStandardPaths::findExecutable("soffice");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (office.isEmpty() || pdfinfo.isEmpty())
        QSKIP("LibreOffice (soffice) or poppler's pdfinfo is not installed");

    struct Case {
        const char* name;
        QByteArray picture;
        int summaryLines;
    };
    const QList<Case> cases = {
        {"none", {}, 2},
        {"photo", Png(4000, 3000, 2835, "JPEG"), 2},
        {"portrait", Png(1200, 1600, 2835, "JPEG"), 6},
        {"longsummary", Png(1600, 1200, 3780, "JPEG"), 25},
    };
    QTemporaryDir work;
    QStringList docs;
    for (const Case& c : cases) {
        AwardSheet s = Sample();
        s.picture = c.picture;
        QStringList lines;
        for (int i = 0; i < c.summaryLines; ++i) lines << QString("简介第%1行：注水工艺的改进").arg(i);
        s.summary = lines.join('\n');
        const QString path = work.filePath(QString("%1.docx").arg(c.name));
        QString error;
        QVERIFY2(AwardDocument::Write(s, path, &error), qPrintable(error));
        docs << path;
    }
    // A profile of its own, so that a running office or another test does not get in the way.
    QProcess convert;
    const QString profile = QUrl::fromLocalFile(work.filePath("profile")).toString();
    convert.start(office, QStringList{"-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                                      "--outdir", work.path()} +
                              docs);
    QVERIFY(convert.waitForFinished(180000));
    QCOMPARE(convert.exitCode(), 0);

    auto run = [](const QString& program, const QString& pdf) {
        QProcess p;
        p.start(program, {pdf});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (const Case& c : cases) {
        const QString pdf = work.filePath(QString("%1.pdf").arg(c.name));
        QVERIFY2(QFileInfo::exists(pdf), c.name);
        const QRegularExpressionMatch pages =
            QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption).match(run(pdfinfo, pdf));
        QVERIFY2(pages.hasMatch(), c.name);
        QVERIFY2(pages.captured(1) == "1", qPrintable(QString("%1: %2 pages").arg(c.name, pages.captured(1))));
    }

    // With the install step's names for the Chinese faces, 宋体 is laid out in a Song face and 黑体 in a
    // Hei face, both Simplified Chinese, and no Japanese cut is used for anything.
    const QString pdffonts = QStandardPaths::findExecutable("pdffonts");
    if (pdffonts.isEmpty() || !QFileInfo::exists("/etc/fonts/conf.d/64-quelvar-chinese-font-names.conf")) {
        qInfo("the face names are not installed (scripts/install-deps.sh): fonts not checked");
        return;
    }
    const QString fonts = run(pdffonts, work.filePath("none.pdf"));
    QVERIFY2(fonts.contains("UMingCN"), qPrintable(fonts));
    QVERIFY2(fonts.contains("WenQuanYiMicroHei"), qPrintable(fonts));
    QVERIFY2(!fonts.contains("jp", Qt::CaseInsensitive), qPrintable(fonts));
}

void TestDocument::unsafeText() {
    AwardSheet s = Sample();
    s.name = QString("<b>&\"x\" ]]>") + QChar(0x01) + QChar(0xD800) + "😀";
    s.values["项目人员"] = QString("a\tb\x0b");
    s.unit = "A & B";
    const QJsonObject doc = Written(s);
    QVERIFY(!doc.isEmpty());
    QCOMPARE(doc["paragraphs"].toArray()[0].toObject()["text"].toString(),
             QString("<b>&\"x\" ]]>") + QChar(0xFFFD) + QChar(0xFFFD) + "😀获奖情况表");
    QCOMPARE(Cell(doc, 6, 1)["text"].toString(), QString("a\tb") + QChar(0xFFFD));
    QVERIFY(doc["paragraphs"].toArray()[2].toObject()["text"].toString().startsWith("获奖单位：A & B "));
}

void TestDocument::neverOverwrites() {
    const QString path = dir_.filePath("taken.docx");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    QString error;
    QVERIFY(!AwardDocument::Write(Sample(), path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
    // Nothing but the two files is left in the folder.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter("part").size(), 0);

    // A name with path characters stays a plain file name in the temporary folder.
    const QString fresh = AwardDocument::NewDocumentPath("../a/b:c*");
    QCOMPARE(QFileInfo(fresh).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QCOMPARE(QFileInfo(fresh).fileName(), QString("abc获奖情况表.docx"));
}

QTEST_MAIN(TestDocument)
#include "tst_document.moc"

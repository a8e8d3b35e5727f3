// The import run: a round trip through the summary table's spreadsheet and CSV, register to
// register with photos, bad rows refused or flagged as the preview shows, nothing half-imported,
// and the command line.
#include "appcontext.h"
#include "catalog.h"
#include "commandline.h"
#include "datacontrol.h"
#include "engine.h"
#include "fake_platform.h"
#include "fixtures.h"
#include "import_commands.h"
#include "importplan.h"
#include "gridcontrol.h"
#include "recordgrid.h"
#include "schema.h"
#include "sources.h"
#include "spreadsheet.h"
#include "test_data.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace Import;

namespace {

using Rec = QMap<QString, QVariant>;

// Makes a 24×16 PNG of one colour whose hue is (variant·47) mod 360, so different variants give
// different bytes; variant 1 is hue 47 and variant 4 is hue 188.
QByteArray pngPhoto(int variant) {
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((variant * 47) % 360, 200, 200));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // Saving into the QBuffer fills bytes with the PNG data.
    img.save(&b, "PNG");
    return bytes;
}

// Every record's display texts, one list per record, in stored order (skipping some columns).
QList<QStringList> recordTexts(Database& db, const QStringList& skip = {}) {
    // Reads every row's texts in one call, and pairs each text with its field name so that a
    // failed comparison shows which column differs.
    auto rs = db.OpenRecordset(Catalog::RecordTable);
    const QList<FieldDef> defs = rs->FieldDefs();
    QList<QStringList> out;
    for (const QStringList& row : rs->ReadRowTexts(0, rs->RecordCount())) {
        QStringList kept;
        for (int i = 0; i < defs.size(); ++i)
            if (!skip.contains(defs[i].name)) kept << defs[i].name + QLatin1Char('=') + row[i];
        out << kept;
    }
    return out;
}

// Walks the record table by absolute position and takes each record's photo bytes; a record
// without a photo gives an empty QByteArray, which the comparisons below rely on.
QList<QByteArray> photos(Database& db) {
    auto rs = db.OpenRecordset(Catalog::RecordTable);
    QList<QByteArray> out;
    for (int i = 0; i < rs->RecordCount(); ++i) {
        rs->SetAbsolutePosition(i);
        out << rs->Fields(Catalog::PhotoColumn).Value().toByteArray();
    }
    return out;
}

// Holds what one import or preview produced: its summary, and every row result in the order onRow
// reported them.
struct Imported {
    Summary summary;
    QList<RowResult> rows;
};

// Columns are mapped by header name; own is passed through so a register can recognize its own
// file. The options arrive by value, so onRow can be set here, and leaving write unset makes the
// run a preview.
Imported importFile(Database& db, const QString& path, Options o = {}, const QString& own = QString()) {
    Imported out;
    QString error;
    auto s = OpenSource(path, QString(), own, &error);
    // A source that cannot be opened yields a summary with only the error filled in and no rows.
    if (!s) {
        out.summary.error = error;
        return out;
    }
    // The lambda appends to out, which lives until Run has returned.
    o.onRow = [&](const RowResult& r) { out.rows << r; };
    out.summary = Run(db, *s, Mapping::ByName(s->headers()), o);
    return out;
}

// The first value of a statement's first row as text ("" when there is none), read through SQLite.
QString scalar(Database& db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    QString out;
    // A failed prepare, a failed step or no row leaves out empty, and a NULL value reads as an
    // empty string as well; sqlite3_finalize accepts a null statement.
    if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// What a register's search index is: its statement, whether the file is whole, and whether a
// 鉴定时间 condition is answered from the index with what a scan of the table finds.
QStringList searchIndexState(Database& db) {
    // Returns four strings: the index's CREATE statement, the integrity_check result, "uses index"
    // or the raw plan, and "N of M", with N counted through the index and M by a full scan.
    const QString index = Schema::SearchIndex;
    const QString where = QStringLiteral(" WHERE 鉴定时间 >= '2010-01-01'");
    QString plan;
    {
        sqlite3_stmt* st = nullptr;
        // EXPLAIN QUERY PLAN puts its detail text in column 3, and the details of all plan rows
        // are joined together.
        const QByteArray sql = ("EXPLAIN QUERY PLAN SELECT rowid FROM 科研成果" + where).toUtf8();
        if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
    // Comparing these lists before and after an import shows whether the index kept its
    // definition, the file stayed whole, and the query still uses the index; differing counts
    // would show an index out of step with the table.
    return {scalar(db, "SELECT sql FROM sqlite_master WHERE name = '" + index + "'"),
            scalar(db, QStringLiteral("PRAGMA integrity_check")),
            plan.contains("COVERING INDEX " + index) ? QStringLiteral("uses index") : plan,
            scalar(db, "SELECT count(*) FROM 科研成果 INDEXED BY " + index + where) + " of " +
                scalar(db, "SELECT count(*) FROM 科研成果 NOT INDEXED" + where)};
}

// Opens the database again by its path and counts the records of table.
int countRows(const QString& dbPath, const QString& table) {
    auto db = Database::OpenDatabase(dbPath);
    return db->OpenRecordset(table)->RecordCount();
}

// A register with records of every kind of value.
void seed(TestDataDir& data) {
    // The code tables come first, so every code value the records below use is already present.
    data.addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文"), QStringLiteral("专利")});
    data.addCodes(QStringLiteral("项目分类"), {QStringLiteral("基础研究")});
    data.addCodes(QStringLiteral("鉴定单位"), {QStringLiteral("省科技厅")});
    data.addCodes(QStringLiteral("奖励等级"), {QStringLiteral("一等奖")});
    data.addCodes(QStringLiteral("奖励部门"), {QStringLiteral("省政府")});
    // The first record fills every column, including a memo and a photo.
    data.addRecord({{"成果名称", "水稻高产栽培技术"},
                    {"项目分类", "基础研究"},
                    {"成果分类", "论文"},
                    {"奖励等级", "一等奖"},
                    {"奖励部门", "省政府"},
                    {"获奖时间", QDate(2003, 5, 1)},
                    {"起始时间", QDate(2001, 1, 15)},
                    {"终止时间", QDate(2002, 12, 31)},
                    {"奖金总额", 1500.0},
                    {"鉴定时间", QDate(2003, 3, 8)},
                    {"鉴定单位", "省科技厅"},
                    {"项目人员", "张三，李四"},
                    {"成果简介", "<p>简介</p>"},
                    {"成果照片", pngPhoto(1)}});
    // A name that begins with '=' and a date on 29 February of the leap year 2004.
    data.addRecord(
        {{"成果名称", "=1+1"}, {"成果分类", "专利"}, {"奖金总额", 12.5}, {"获奖时间", QDate(2004, 2, 29)}});
    // Leading and trailing spaces, and the amount 0.1, which has no exact binary form.
    data.addRecord(
        {{"成果名称", " 前后有空格 "}, {"奖金总额", 0.1}, {"项目人员", "王五"}, {"成果照片", pngPhoto(2)}});
    // A record with only its name, so every other column is null.
    data.addRecord({{"成果名称", "只有名称"}});
}

}  // namespace

// Each private slot is one QtTest case, and each _data slot supplies the rows for the slot of the
// same name.
class TestImportPlan : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void roundTripThroughSpreadsheetAndCsv();
    void registerToRegisterWithPhotos();
    void badRows_data();
    void badRows();
    void missingCodesRefusedWhenNotAdded();
    void badPicturesFromAnotherRegister();
    void duplicateChoices();
    void nothingHalfImported_data();
    void nothingHalfImported();
    void searchIndexAfterLargeImport_data();
    void searchIndexAfterLargeImport();
    void summaryCsv();
    void commandLine_data();
    void commandLine();

  private:
    // One temporary directory for the whole run, which holds the files the cases write by name;
    // file() joins a name to it.
    QTemporaryDir tmp_;
    QString file(const QString& name) const { return QDir(tmp_.path()).filePath(name); }
};

void TestImportPlan::initTestCase() {
    QVERIFY(tmp_.isValid());
    // QDir::tempPath honours TMPDIR on Unix, so the QTemporaryDir objects made later in the cases
    // also land inside this directory.
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
}

void TestImportPlan::roundTripThroughSpreadsheetAndCsv() {
    // FakePlatform collects the messages the code shows, and they are printed when the export
    // fails.
    FakePlatform fake;
    TestDataDir data;
    seed(data);
    // The summary table's report: the grid bound to the whole table, as the window shows it.
    DataControl source;
    source.SetDatabaseName(data.dbPath());
    source.SetRecordSource(Catalog::RecordTable);
    source.Refresh();
    GridControl grid;
    grid.resize(800, 400);
    grid.SetDataSource(&source);
    RecordGridLayout(&grid, source.recordset()->RecordCount(), false);
    // The export returns the path of the written workbook, and an empty string on failure.
    const QString xlsx = ExportGridToSpreadsheet(data.ctx(), &grid, &source, nullptr);
    QVERIFY2(!xlsx.isEmpty(), qPrintable(fake.texts().join('\n')));
    // The same sheet saved as CSV by a spreadsheet program (UTF-8 with a byte order mark).
    const QString csv = file("summary.csv");
    // openpyxl reads the exported workbook, and csv writes it with utf-8-sig, which adds the byte
    // order mark; empty cells become ''.
    QVERIFY(Fixtures::RunPython(
        QStringLiteral("import sys, csv, openpyxl\n"
                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                       "with open(sys.argv[2], 'w', encoding='utf-8-sig', newline='') as f:\n"
                       "    w = csv.writer(f)\n"
                       "    for row in ws.iter_rows(values_only=True):\n"
                       "        w.writerow(['' if v is None else v for v in row])\n"),
        {xlsx, csv}));

    // The report leaves 成果简介 empty and carries no pictures: everything else comes back.
    const QStringList notInReport = {Catalog::MemoColumn, Catalog::PhotoColumn};
    // The expected texts come from the seeded register, minus the two columns the report does not
    // carry.
    const QList<QStringList> expected = recordTexts(*data.db(), notInReport);
    // Each format goes into its own new register, so the second import finds no duplicates left by
    // the first.
    for (const QString& path : {xlsx, csv}) {
        QTemporaryDir target;
        auto db = Schema::CreateNewDatabase(target.path());
        QVERIFY(db);
        Options o;
        o.write = true;
        const Imported got = importFile(*db, path, o);
        QVERIFY2(got.summary.ok, qPrintable(got.summary.error));
        QCOMPARE(got.summary.imported, 4);
        QCOMPARE(got.summary.refused + got.summary.skipped, 0);
        QCOMPARE(recordTexts(*db, notInReport), expected);
        // The code values the records use came with them.
        QCOMPARE(got.summary.addedCodes.size(), 6);
        QVERIFY(got.summary.addedCodes.contains({QStringLiteral("成果分类"), QStringLiteral("专利")}));
    }
}

void TestImportPlan::registerToRegisterWithPhotos() {
    TestDataDir other;
    seed(other);
    const QString otherPath = other.dbPath();
    QTemporaryDir target;
    auto db = Schema::CreateNewDatabase(target.path());
    Options o;
    o.write = true;
    // A register file is itself a source, and its records are copied along with their photos.
    const Imported got = importFile(*db, otherPath, o);
    QVERIFY2(got.summary.ok, qPrintable(got.summary.error));
    QCOMPARE(got.summary.imported, 4);
    // Full texts are compared here with no columns skipped, so the memo column also comes across.
    QCOMPARE(recordTexts(*db), recordTexts(*other.db()));
    QCOMPARE(photos(*db), photos(*other.db()));
    QCOMPARE(photos(*db)[0], pngPhoto(1));
    // The second seeded record has no photo, and it stays empty.
    QCOMPARE(photos(*db)[1], QByteArray());
    // Imported a second time, every record is a duplicate: skipped, or replaced in place.
    const Imported again = importFile(*db, otherPath, o);
    QCOMPARE(again.summary.skipped, 4);
    QCOMPARE(countRows(Schema::DatabasePath(target.path()), Catalog::RecordTable), 4);
    // Its own register cannot be imported into itself.
    const Imported self =
        importFile(*db, Schema::DatabasePath(target.path()), o, Schema::DatabasePath(target.path()));
    QVERIFY(self.summary.error.contains(QStringLiteral("就是正在使用的数据库")));
    // A date stored with its time of day keeps the time.
    {
        TestDataDir timed;
        timed.addRecord(
            {{"成果名称", "有时间"}, {"获奖时间", QDateTime(QDate(2003, 5, 1), QTime(10, 30), Qt::UTC)}});
        const Imported t = importFile(*db, timed.dbPath(), o);
        QVERIFY(t.summary.ok);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->handle(), "SELECT \"获奖时间\" FROM \"科研成果\" WHERE \"成果名称\"='有时间'",
                           -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QStringLiteral("2003-05-01 10:30:00"));
        sqlite3_finalize(st);
    }
}

void TestImportPlan::badRows_data() {
    // One CSV row after the header "成果名称,获奖时间,奖金总额,成果分类"; what the preview and the
    // import say of it.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shownName");
    // Outcomes are carried as ints because the test columns are declared as int.
    const int imported = int(Outcome::Imported), refused = int(Outcome::Refused),
              skipped = int(Outcome::Skipped);
    // Each row holds the CSV line, the outcome, the reason's beginning (empty for none) and the
    // name the preview shows.
    QTest::newRow("good") << "好的成果,2003-05-01,1500,论文" << imported << ""
                          << "好的成果";
    // 30 February does not exist, so checking the format alone would not catch it.
    QTest::newRow("day that does not exist")
        << "日期错,2003-02-30,1,论文" << refused << "“获奖时间”不是可以识别的日期：2003-02-30"
        << "日期错";
    QTest::newRow("date in words") << "日期文字,2003年5月,1,论文" << refused
                                   << "“获奖时间”不是可以识别的日期：2003年5月"
                                   << "日期文字";
    QTest::newRow("amount with a unit")
        << "金额错,2003-05-01,12.5万,论文" << refused << "“奖金总额”不是数字：12.5万"
        << "金额错";
    // 31 copies of one character, one more than the 30-character limit; the commas leave the other
    // three columns empty.
    QTest::newRow("name too long") << QString(31, QChar(0x957F)) + ",,," << refused
                                   << "“成果名称”超过 30 个字符" << QString(31, QChar(0x957F));
    // Eleven characters against a 10-character limit for code values.
    QTest::newRow("code value too long")
        << "代码太长,,,一二三四五六七八九十一" << refused << "“成果分类”超过 10 个字符"
        << "代码太长";
    // A code value missing from its table still imports; badRows checks that it is flagged as
    // UnknownCode and added to the table.
    QTest::newRow("unknown code value") << "新分类成果,,,新分类" << imported << ""
                                        << "新分类成果";
    QTest::newRow("empty name") << ",2003-05-01,1,论文" << refused << "成果名称为空"
                                << "";
    // A name of spaces only counts as empty, because it is trimmed first.
    QTest::newRow("blank name") << "   ,2003-05-01,1,论文" << refused << "成果名称为空"
                                << "";
    QTest::newRow("formula-looking text") << "=1+1,,,论文" << imported << ""
                                          << "=1+1";
    // A name the register already holds is skipped rather than refused, and the next row shows
    // that surrounding blanks are trimmed for the comparison but kept in the shown name.
    QTest::newRow("existing name") << "已有成果,,," << skipped << "成果名称已存在"
                                   << "已有成果";
    QTest::newRow("existing name with blanks around") << " 已有成果 ,,," << skipped << "成果名称已存在"
                                                      << " 已有成果 ";
    // Both problems are reported in column order, joined by a full-width semicolon.
    QTest::newRow("two problems") << "两处错,2003-13-01,abc,论文" << refused
                                  << "“获奖时间”不是可以识别的日期：2003-13-01；“奖金总额”不是数字：abc"
                                  << "两处错";
}

void TestImportPlan::badRows() {
    QFETCH(QString, line);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, shownName);
    TestDataDir data;
    data.addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
    // This one existing record is what makes the two duplicate rows apply.
    data.addRecord({{"成果名称", "已有成果"}});
    const QString path = file("bad.csv");
    // The good row first and last, so that a refused row in between must not take them with it.
    QVERIFY(Fixtures::WriteText(path,
                                QStringLiteral("成果名称,获奖时间,奖金总额,成果分类\n首行,,,\n") + line +
                                    QStringLiteral("\n末行,,,\n"),
                                QStringLiteral("utf8")));
    auto db = data.db();

    // The preview: the row as it would be stored, and nothing written.
    const Imported preview = importFile(*db, path);
    QVERIFY2(preview.summary.ok, qPrintable(preview.summary.error));
    // Three rows are reported: 首行, the tested line and 末行, with the tested line at index 1.
    QCOMPARE(preview.rows.size(), 3);
    const RowResult& r = preview.rows[1];
    QCOMPARE(int(r.outcome), outcome);
    if (reason.isEmpty())
        QCOMPARE(r.reason, QString());
    else
        QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason));
    // When the expected name is blank the shown name is compared with itself, which means it is
    // not checked.
    QCOMPARE(r.shown[0], shownName.trimmed().isEmpty() ? r.shown[0] : shownName);
    // The preview left the record table and the code table exactly as seeded.
    QCOMPARE(data.count(Catalog::RecordTable), 1);
    QCOMPARE(data.count(QStringLiteral("成果分类")), 1);
    // An unknown code is reported as one problem of kind UnknownCode, not as a refusal.
    if (line.contains(QStringLiteral("新分类"))) {
        QCOMPARE(r.problems.size(), 1);
        QCOMPARE(r.problems[0].kind, Problem::UnknownCode);
    }

    // The import does what the preview showed.
    Options o;
    o.write = true;
    const Imported done = importFile(*db, path, o);
    QVERIFY(done.summary.ok);
    QCOMPARE(int(done.rows[1].outcome), outcome);
    // The final order is the existing record, 首行, the tested row only if it was imported, then 末行;
    // a refused row removes nothing around it.
    QStringList names = {QStringLiteral("已有成果"), QStringLiteral("首行")};
    if (outcome == int(Outcome::Imported)) names << shownName;
    names << QStringLiteral("末行");
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), names);
    // Only the real import appends new code values to the code table.
    if (line.contains(QStringLiteral("新分类")))
        QCOMPARE(data.column(QStringLiteral("成果分类"), QStringLiteral("成果分类")),
                 (QStringList{"论文", "新分类"}));
    else
        QCOMPARE(data.count(QStringLiteral("成果分类")), 1);
}

void TestImportPlan::missingCodesRefusedWhenNotAdded() {
    TestDataDir data;
    const QString path = file("codes.csv");
    QVERIFY(Fixtures::WriteText(path, QStringLiteral("成果名称,成果分类,奖励等级\n甲,论文,一等奖\n乙,,\n"),
                                QStringLiteral("utf8")));
    Options o;
    o.write = true;
    // With addMissingCodes off, a value absent from its code table makes the row refused.
    o.addMissingCodes = false;
    const Imported got = importFile(*data.db(), path, o);
    QCOMPARE(got.summary.refused, 1);
    // The register's code tables are empty, so both codes of row 甲 fail and are reported together.
    QCOMPARE(got.rows[0].reason,
             QStringLiteral("“论文”不在“成果分类”代码表中；“一等奖”不在“奖励等级”代码表中"));
    // Row 乙 has blank codes, which are not looked up, so it is the only row stored.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), QStringList{"乙"});
    QCOMPARE(data.count(QStringLiteral("成果分类")), 0);
}

void TestImportPlan::badPicturesFromAnotherRegister() {
    TestDataDir other;
    // A noisy 200×150 image saved as JPEG and then cut by a third gives data that starts as a
    // valid picture but ends too early.
    QByteArray cut = [] {
        QImage img(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 37) % 256, (y * 59) % 256, (x * y) % 256));
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        return b;
    }();
    cut.chop(cut.size() / 3);
    other.addRecord({{"成果名称", "好照片"}, {"成果照片", pngPhoto(4)}});
    // Bytes that are not an image at all.
    other.addRecord({{"成果名称", "不是图片"}, {"成果照片", QByteArray("MZ\x90\x00 not a picture at all")}});
    other.addRecord({{"成果名称", "截断的照片"}, {"成果照片", cut}});
    TestDataDir data;
    Options o;
    o.write = true;
    const Imported got = importFile(*data.db(), other.dbPath(), o);
    QVERIFY(got.summary.ok);
    // Only the PNG row is stored; the reasons for the other two tell a wrong kind of data apart
    // from a truncated picture.
    QCOMPARE(got.summary.refused, 2);
    QCOMPARE(got.rows[1].reason, QStringLiteral("“成果照片”不是可以装入的图片"));
    QCOMPARE(got.rows[2].reason, QStringLiteral("“成果照片”不完整（JPEG 图片被截断）"));
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), QStringList{"好照片"});
}

void TestImportPlan::duplicateChoices() {
    TestDataDir other;
    other.addRecord({{"成果名称", "甲"}, {"奖金总额", 10.0}, {"成果照片", pngPhoto(3)}});
    other.addRecord({{"成果名称", "乙"}, {"奖金总额", 20.0}});
    TestDataDir data;
    data.addRecord({{"成果名称", "甲"}, {"奖金总额", 1.0}, {"项目人员", "原有"}});
    data.addRecord({{"成果名称", "乙"}, {"奖金总额", 2.0}});
    data.addRecord({{"成果名称", "丙"}});
    Options o;
    o.write = true;
    // The choices are keyed by source row number, 1 for 甲 and 2 for 乙.
    o.duplicateChoice.insert(1, Duplicates::Replace);       // 甲: replaced in place
    o.duplicateChoice.insert(2, Duplicates::ImportAnyway);  // 乙: a second 乙
    const Imported got = importFile(*data.db(), other.dbPath(), o);
    QVERIFY(got.summary.ok);
    QCOMPARE(got.summary.replaced, 1);
    QCOMPARE(got.summary.imported, 1);
    // Replace keeps 甲 in its place, while ImportAnyway appends a second 乙 at the end.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), (QStringList{"甲", "乙", "丙", "乙"}));
    // A replacement takes all of the source's values, so 甲's amount becomes 10.0 and its 项目人员
    // becomes null instead of keeping 原有.
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::BonusColumn),
             (QStringList{"10.0", "2.0", "<null>", "20.0"}));
    QCOMPARE(data.column(Catalog::RecordTable, QStringLiteral("项目人员")),
             (QStringList{"<null>", "<null>", "<null>", "<null>"}));
    // The replaced record also takes the source's photo.
    QCOMPARE(photos(*data.db())[0], pngPhoto(3));
}

void TestImportPlan::nothingHalfImported_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    QString many = QStringLiteral("成果名称,成果分类\n");
    // 1000 good rows that use three new code values, 新分类0 to 新分类2.
    for (int i = 0; i < 1000; ++i) many += QStringLiteral("成果%1,新分类%2\n").arg(i).arg(i % 3);
    // An unterminated quote after the good rows fails the whole file.
    QTest::newRow("quote left open after good rows")
        << many + QStringLiteral("\"坏,1\n") << false << "引号没有结束";
    QTest::newRow("cancelled half way") << many << true << "";
}

void TestImportPlan::nothingHalfImported() {
    QFETCH(QString, text);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    TestDataDir data;
    data.addRecord({{"成果名称", "已有成果"}});
    // The index state is captured first, so it can be compared after the failed import.
    const QStringList index = searchIndexState(*data.db());
    const QString path = file("half.csv");
    QVERIFY(Fixtures::WriteText(path, text, QStringLiteral("utf8")));
    Options o;
    o.write = true;
    // progress returns false once 600 rows have been reported, and the summary then shows the
    // import as cancelled.
    if (cancel) o.progress = [](int, int rows) { return rows < 600; };
    const Imported got = importFile(*data.db(), path, o);
    QVERIFY(!got.summary.ok);
    QCOMPARE(got.summary.cancelled, cancel);
    QVERIFY2(got.summary.error.contains(message), qPrintable(got.summary.error));
    // No code values are reported as added, and the table count below shows that none reached the
    // file.
    QVERIFY(got.summary.addedCodes.isEmpty());
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), QStringList{"已有成果"});
    QCOMPARE(data.count(QStringLiteral("成果分类")), 0);
    // The search index is left with the same definition, still whole and still used.
    QCOMPARE(searchIndexState(*data.db()), index);
}

// An import of many records into a register holding fewer builds the search index once at its end:
// afterwards the register holds the same index, whole, holding the imported values, and
// conditions read it. A preview leaves everything as it was.
void TestImportPlan::searchIndexAfterLargeImport_data() {
    QTest::addColumn<int>("held");  // records 成果1..成果held in the register
    QTest::addColumn<int>("rows");  // CSV rows 成果1..成果rows, 鉴定时间 2010-01-01 onwards
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<QString>("found");  // records with 鉴定时间 from 2010, through the index and by a scan
    // With 5 held and 400 rows, 成果1 to 成果5 are replaced and 395 are new; all 400 records end with
    // 2010 dates, because the replaced ones take the new date.
    QTest::newRow("new records") << 5 << 400 << true << 395 << 5 << "400 of 400";
    // Every one of the 300 rows replaces a held record.
    QTest::newRow("replacing as many as held") << 300 << 300 << true << 0 << 300 << "300 of 300";
    // Only 20 of the 300 records are replaced, so 20 carry new dates and the other 280 keep 2001.
    QTest::newRow("few beside many") << 300 << 20 << true << 0 << 20 << "20 of 20";
    // A preview writes nothing, so all 5 records keep 2001 and the count is 0 of 0, while the
    // summary counts what a write would have done.
    QTest::newRow("preview") << 5 << 400 << false << 395 << 5 << "0 of 0";
}

void TestImportPlan::searchIndexAfterLargeImport() {
    QFETCH(int, held);
    QFETCH(int, rows);
    QFETCH(bool, write);
    QFETCH(int, imported);
    QFETCH(int, replaced);
    QFETCH(QString, found);
    TestDataDir data;
    // The held records are all given a 2001 date and an old memo.
    data.addRecords(held, {{"鉴定时间", QDate(2001, 2, 3)}, {"成果简介", "旧简介"}});
    const QStringList before = searchIndexState(*data.db());
    // The index is used before the import, so the later equality check means it is still used
    // afterwards.
    QCOMPARE(before.value(2), QStringLiteral("uses index"));
    QString text = QStringLiteral("成果名称,鉴定时间,成果简介\n");
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("成果%1,%2,新简介%1\n")
                    .arg(i)
                    .arg(QDate(2010, 1, 1).addDays(i).toString(Qt::ISODate));
    const QString path = file("many.csv");
    QVERIFY(Fixtures::WriteText(path, text, QStringLiteral("utf8")));
    Options o;
    o.write = write;
    // Replace turns every name already held into a replacement instead of a skip.
    o.duplicates = Duplicates::Replace;
    const Imported got = importFile(*data.db(), path, o);
    QVERIFY2(got.summary.ok, qPrintable(got.summary.error));
    QCOMPARE(got.summary.imported, imported);
    QCOMPARE(got.summary.replaced, replaced);
    // Only new records raise the count; replacements leave it unchanged.
    QCOMPARE(data.count(Catalog::RecordTable), write ? held + imported : held);
    const QStringList after = searchIndexState(*data.db());
    // The index statement, integrity result and plan match the state before the import; only the
    // counts may differ.
    QCOMPARE(after.mid(0, 3), before.mid(0, 3));
    QCOMPARE(after.value(3), found);
}

void TestImportPlan::summaryCsv() {
    Summary s;
    s.ok = true;
    s.imported = 2;
    s.refused = 1;
    s.skipped = 1;
    // The name '=1+1' and a name containing double quotes test how the CSV is escaped.
    s.entries << Entry{3, QStringLiteral("=1+1"), Outcome::Refused,
                       QStringLiteral("“奖金总额”不是数字：12.5万")}
              << Entry{4, QStringLiteral("说\"好\""), Outcome::Skipped, QStringLiteral("成果名称已存在")};
    s.addedCodes << QPair<QString, QString>{QStringLiteral("成果分类"), QStringLiteral("新分类")};
    const QString path = file("summary_out.csv");
    QString error;
    QVERIFY(s.SaveCsv(path, &error));
    // Read back with the import's own CSV reader: each entry one row, nothing taken for a formula.
    auto src = OpenSource(path, QString(), QString(), &error);
    QVERIFY2(src, qPrintable(error));
    QCOMPARE(src->headers(), (QStringList{"行号", "成果名称", "结果", "原因"}));
    Row r;
    QList<QStringList> rows;
    while (src->next(r)) {
        QStringList t;
        for (const QVariant& v : r.cells) t << v.toString();
        rows << t;
    }
    // The formula-looking name gains a leading apostrophe and quotes survive the CSV quoting. An
    // added code becomes a row without a row number, and a last row totals the counts, with
    // replaced shown as 0.
    QCOMPARE(rows, (QList<QStringList>{{"3", "'=1+1", "拒绝", "“奖金总额”不是数字：12.5万"},
                                       {"4", "说\"好\"", "跳过", "成果名称已存在"},
                                       {"", "新分类", "添加代码", "添加到“成果分类”代码表"},
                                       {"", "导入 2 条，替换 0 条，跳过 1 条，拒绝 1 条", "", ""}}));
    // A path inside a folder that does not exist fails, with an error that begins with the
    // could-not-write text.
    QVERIFY(!s.SaveCsv(QDir(file("no such folder")).filePath("x.csv"), &error));
    QVERIFY(error.startsWith(QStringLiteral("无法写入文件")));
}

void TestImportPlan::commandLine_data() {
    QTest::addColumn<QString>("content");  // a CSV text, or "missing", "bomb"
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("names");  // the register's names afterwards
    QTest::addColumn<QString>("out");        // a line the output holds
    QTest::addColumn<QString>("err");
    // good has two clean rows and one new code value; mixed adds a row with a refused amount and a
    // row with a duplicate name.
    const QString good = QStringLiteral("序号,成果名称,成果分类,奖金总额\n1,甲,新分类,1\n2,乙,,2\n");
    const QString mixed = good + QStringLiteral("3,丙,,12.5万\n4,已有成果,,\n");
    // The rows show exit code 0 when every row went in, 1 when some rows were refused or skipped,
    // and 2 when the command could not run at all.
    QTest::newRow("clean file") << good << QStringList{} << 0 << QStringList{"已有成果", "甲", "乙"}
                                << "导入 2 条，替换 0 条，跳过 0 条，拒绝 0 条。"
                                << "";
    QTest::newRow("refused and skipped rows")
        << mixed << QStringList{} << 1 << QStringList{"已有成果", "甲", "乙"}
        << "第 4 行“丙”：拒绝，“奖金总额”不是数字：12.5万"
        << "";
    QTest::newRow("skipped duplicate listed")
        << mixed << QStringList{} << 1 << QStringList{"已有成果", "甲", "乙"}
        << "第 5 行“已有成果”：跳过，成果名称已存在"
        << "";
    QTest::newRow("added code listed") << good << QStringList{} << 0 << QStringList{"已有成果", "甲", "乙"}
                                       << "已添加到“成果分类”代码表：新分类"
                                       << "";
    // --dry-run writes nothing but reports the same counts and keeps the same exit code.
    QTest::newRow("dry run") << mixed << QStringList{"--dry-run"} << 1 << QStringList{"已有成果"}
                             << "试运行，没有写入任何记录。\n将导入 2 条，替换 0 条，跳过 1 条，拒绝 1 条。"
                             << "";
    QTest::newRow("dry run lists the values it would add")
        << good << QStringList{"--dry-run"} << 0 << QStringList{"已有成果"}
        << "将添加到“成果分类”代码表：新分类"
        << "";
    // "missing" and "bomb" are markers that commandLine reads, not file contents.
    QTest::newRow("no file") << "missing" << QStringList{} << 2 << QStringList{"已有成果"} << ""
                             << "无法读取文件";
    // commandLine writes the bomb to inflate to 64 MiB, and the import must refuse it as too
    // large.
    QTest::newRow("hostile file") << "bomb" << QStringList{} << 2 << QStringList{"已有成果"} << ""
                                  << "解压后过大";
    QTest::newRow("no name column") << QStringLiteral("名字,金额\n甲,1\n") << QStringList{} << 2
                                    << QStringList{"已有成果"} << ""
                                    << "找不到“成果名称”列";
    QTest::newRow("two files") << good << QStringList{"other.csv"} << 2 << QStringList{"已有成果"} << ""
                               << "用法";
}

void TestImportPlan::commandLine() {
    QFETCH(QString, content);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QStringList, names);
    QFETCH(QString, out);
    QFETCH(QString, err);
    TestDataDir data;
    data.addRecord({{"成果名称", "已有成果"}});
    QString path = file("cli.csv");
    // Removing the file first stops the missing case from finding a file left by an earlier row.
    QFile::remove(path);
    if (content == "bomb")
        QVERIFY(Fixtures::WriteZipBomb(path, 64LL * 1024 * 1024));
    else if (content != "missing")
        QVERIFY(Fixtures::WriteText(path, content, QStringLiteral("gb18030")));
    // The command registry is global, and clearing it before and after each run keeps
    // registrations from leaking between rows.
    CommandLine::Clear();
    RegisterCommands();
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    CommandLine::Io io{o, e};
    data.ctx().setDataDir(data.path());
    const int code = CommandLine::Run(
        data.ctx(), QStringList{"quelvar", "--data-dir", data.path(), "import", path} + extra, io);
    CommandLine::Clear();
    QVERIFY2(code == exitCode, qPrintable(QString::number(code) + outText + errText));
    QCOMPARE(data.column(Catalog::RecordTable, Catalog::NameColumn), names);
    if (!out.isEmpty()) QVERIFY2(outText.contains(out), qPrintable(outText));
    if (!err.isEmpty()) QVERIFY2(errText.contains(err), qPrintable(errText));
    // A run that exits with code 2 prints nothing to standard output.
    if (exitCode == 2) QCOMPARE(outText, QString());
}

// QTEST_MAIN supplies main, which runs the private slots of TestImportPlan.
QTEST_MAIN(TestImportPlan)
#include "tst_import_plan.moc"

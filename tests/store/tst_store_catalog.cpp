// The schema catalog: the exact statement texts made from it, and a catalog with one more record
// column carried into new files and into older files at start-up.
#include "test_data.h"
#include "catalog.h"
#include "convert.h"
#include "engine.h"
#include "schema.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPartnerColumn = QStringLiteral("合作单位");

// Builds "name:Kind" by indexing the kind names with the enum's integer value, so the array order
// must follow FieldType's order; only Text gets a size, e.g. a Text field 成果名称 of size 30 gives
// "成果名称:Text(30)" while a Date field gives "获奖时间:Date".
QString Describe(const FieldDef& f) {
    static const char* kinds[] = {"Text", "Date", "Single", "Memo", "Image", "Other"};
    QString s = f.name + u':' + QLatin1String(kinds[int(f.type)]);
    if (f.type == FieldType::Text) s += QStringLiteral("(%1)").arg(f.size);
    return s;
}

// Keeps the order TableFields returns, so comparing against a list checks column order as well as
// names, kinds and text sizes.
QStringList Columns(const std::shared_ptr<Database>& db, const QString& table) {
    QStringList out;
    for (const FieldDef& f : db->TableFields(table)) out << Describe(f);
    return out;
}

// The catalog's record columns with 合作单位 TEXT(20) appended, as a later version would add it.
const QStringList kStoredColumns = {
    "成果名称:Text(30)", "项目分类:Text(10)", "成果分类:Text(10)", "奖励等级:Text(10)", "奖励部门:Text(10)",
    "获奖时间:Date",     "起始时间:Date",     "终止时间:Date",     "奖金总额:Single",   "鉴定时间:Date",
    "鉴定单位:Text(20)", "项目人员:Text(50)", "成果简介:Memo",     "成果照片:Image"};

}  // namespace

class TestStoreCatalog : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs a generated statement with its exact text, so spacing, brackets and the
    // spelling of type names are all pinned: create statements write TEXT(n), DATE and bare
    // Single, while record-column alter statements write Text(n) and Single(8).
    void statementTexts_data() {
        using namespace Catalog;
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        QTest::newRow("record table")
            << CreateRecordTable()
            << "create table[科研成果]([成果名称]TEXT(30),[项目分类]TEXT(10),[成果分类]TEXT(10),"
               "[奖励等级]TEXT(10),[奖励部门]TEXT(10),[获奖时间]DATE,[起始时间]DATE,[终止时间]DATE,"
               "[奖金总额]Single,[鉴定时间]DATE,[鉴定单位]TEXT(20),[项目人员]TEXT(50),[成果简介]Memo,"
               "[成果照片]Image)";
        QTest::newRow("user table") << CreateUserTable()
                                    << "create table[用户信息]([单位名称]TEXT(20),[用户姓名]TEXT(10))";
        QTest::newRow("项目分类") << CreateCodeTable(CodeTable::ProjectCategory)
                                  << "create table[项目分类]([编号]TEXT(4),[项目分类]TEXT(10))";
        QTest::newRow("成果分类") << CreateCodeTable(CodeTable::AchievementCategory)
                                  << "create table[成果分类]([编号]TEXT(4),[成果分类]TEXT(10))";
        QTest::newRow("奖励等级") << CreateCodeTable(CodeTable::AwardLevel)
                                  << "create table[奖励等级]([编号]TEXT(4),[奖励等级]TEXT(10))";
        QTest::newRow("奖励部门") << CreateCodeTable(CodeTable::AwardDepartment)
                                  << "create table[奖励部门]([编号]TEXT(4),[奖励部门]TEXT(10))";
        QTest::newRow("鉴定单位") << CreateCodeTable(CodeTable::AppraisalUnit)
                                  << "create table[鉴定单位]([编号]TEXT(4),[鉴定单位]TEXT(20))";
        // Dereferences what Column returns, so each name passed here must be one the catalog
        // knows.
        const auto add = [](const char* column) {
            return AddRecordColumn(*Column(QString::fromUtf8(column)));
        };
        QTest::newRow("add text") << add("成果名称") << "alter table 科研成果 add column 成果名称 Text(30)";
        QTest::newRow("add date") << add("获奖时间") << "alter table 科研成果 add column 获奖时间 DATE";
        QTest::newRow("add amount") << add("奖金总额")
                                    << "alter table 科研成果 add column 奖金总额 Single(8)";
        QTest::newRow("add memo") << add("成果简介") << "alter table 科研成果 add column 成果简介 Memo";
        QTest::newRow("add photo") << add("成果照片") << "alter table 科研成果 add column 成果照片 Image";
        QTest::newRow("add code number") << AddCodeNumberColumn(CodeTable::AppraisalUnit)
                                         << "alter table 鉴定单位 add column 编号 TEXT(4)";
        // The added code-name column is Text(10), narrower than the TEXT(20) the create statement
        // gives the same column.
        QTest::newRow("add code name, narrow") << AddCodeNameColumn(CodeTable::AppraisalUnit)
                                               << "alter table 鉴定单位 add column 鉴定单位 Text(10)";
        QTest::newRow("add unit name")
            << AddUnitNameColumn() << "alter table 用户信息 add column 单位名称 TEXT(20)";
        QTest::newRow("add user name")
            << AddUserNameColumn() << "alter table 用户信息 add column 用户姓名 Text(10)";
    }
    void statementTexts() {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }

    void oneMoreColumnInTheCatalog() {
        // Kept as a named object so the extended column list stays in effect for the whole test
        // body.
        const Catalog::ScopedRecordColumns scoped(RecordColumnsWithPartner());
        // The extra column is placed last, after the photo column, with the TEXT(20) form of
        // create statements.
        QVERIFY(Catalog::CreateRecordTable().endsWith(",[成果照片]Image,[合作单位]TEXT(20))"));
        QCOMPARE(Catalog::AddRecordColumn(*Catalog::Column(kPartnerColumn)),
                 QStringLiteral("alter table 科研成果 add column 合作单位 Text(20)"));
        // Only the one column beyond the base list is reported as added.
        QCOMPARE(Catalog::AddedColumns().size(), 1);
        QCOMPARE(Catalog::AddedColumns().first()->name, kPartnerColumn);
        // The query item list also ends with the new column, so queries can reach it.
        QCOMPARE(Catalog::QueryItems().last()->name, kPartnerColumn);
    }

    void newFileHasTheAddedColumn() {
        QTemporaryDir dir;
        const Catalog::ScopedRecordColumns scoped(RecordColumnsWithPartner());
        // A new file made while the extended list is in effect must get all fifteen record columns
        // at creation.
        const auto db = Schema::CreateNewDatabase(dir.path());
        QVERIFY(db);
        // kStoredColumns holds the fourteen base columns; the fifteenth is read back as Text(20).
        QCOMPARE(Columns(db, Catalog::RecordTable), kStoredColumns + QStringList{"合作单位:Text(20)"});
    }

    // The file is first made under the base catalog, before the scoped list is installed, so it
    // lacks the extra column; the inner block closes that database before CheckDatabase opens the
    // same path.
    void olderFileGainsTheAddedColumnAndKeepsItsData() {
        QTemporaryDir dir;
        {
            const auto db = Schema::CreateNewDatabase(dir.path());
            QVERIFY(db);
            auto rs = db->OpenRecordset(Catalog::RecordTable);
            rs->AddNew();
            rs->Fields("成果名称").SetValue(QStringLiteral("新型材料"));
            rs->Fields("获奖时间").SetValue(QDate(2001, 5, 3));
            // 1500.5 is exact in single precision, so the later equality check holds after the
            // round trip.
            rs->Fields("奖金总额").SetValue(1500.5);
            rs->Fields("成果简介").SetValue(QStringLiteral("简介"));
            // Four raw bytes stored in the image column, checked byte for byte after the upgrade.
            rs->Fields("成果照片").SetValue(QByteArray("\x89PNG", 4));
            rs->Update();
        }
        const Catalog::ScopedRecordColumns scoped(RecordColumnsWithPartner());
        // CheckDatabase on the existing file must add the missing column without losing the stored
        // row.
        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QCOMPARE(Columns(db, Catalog::RecordTable), kStoredColumns + QStringList{"合作单位:Text(20)"});
        auto rs = db->OpenRecordset(Catalog::RecordTable);
        // The upgrade leaves exactly the one row written before it.
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->Fields("成果名称").Value().toString(), QStringLiteral("新型材料"));
        QCOMPARE(rs->Fields("获奖时间").Value().toDate(), QDate(2001, 5, 3));
        QCOMPARE(rs->Fields("奖金总额").Value().toDouble(), 1500.5);
        QCOMPARE(rs->Fields("成果简介").Value().toString(), QStringLiteral("简介"));
        QCOMPARE(rs->Fields("成果照片").Value().toByteArray(), QByteArray("\x89PNG", 4));
        QVERIFY(!rs->Fields(kPartnerColumn).Value().isValid());  // Null in the rows that were there
        // The new column takes values like the others.
        rs->Edit();
        // Edit and Update act on the current row, which is the only row in the table.
        rs->Fields(kPartnerColumn).SetValue(QStringLiteral("协作单位"));
        rs->Update();
        // A fresh recordset reads the value back from the file, not from the recordset that wrote
        // it.
        QCOMPARE(db->OpenRecordset(Catalog::RecordTable)->Fields(kPartnerColumn).Value().toString(),
                 QStringLiteral("协作单位"));
    }
};

QTEST_GUILESS_MAIN(TestStoreCatalog)
#include "tst_store_catalog.moc"

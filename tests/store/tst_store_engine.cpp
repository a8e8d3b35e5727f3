// Engine behaviour the windows rely on: value conversions, recordset positions and editing,
// FindFirst, pictures, several connections to one file, data-source controls, transactions.
#include "convert.h"
#include "datacontrol.h"
#include "schema.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Runs f and returns the number of the EngineError it throws, or 0 when it returns normally; any
// other exception passes through, so a wrong kind of failure surfaces as a test error rather than
// as 0.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

// Every test builds a fresh database in its own temporary directory, so no test sees another's
// records; the directory and its file go when dir leaves scope.
std::shared_ptr<Database> NewDatabase(QTemporaryDir& dir) { return Schema::CreateNewDatabase(dir.path()); }

// Appends one record per name through a single recordset, assigning only "成果名称", so every other
// field of these records stays Null.
void AddNamed(const std::shared_ptr<Database>& db, const QStringList& names) {
    auto rs = db->OpenRecordset("科研成果");
    for (const QString& n : names) {
        rs->AddNew();
        rs->Fields("成果名称").SetValue(n);
        rs->Update();
    }
}

// Collects the first column of every record's row texts; "成果名称" is field 0, as the positions test
// reads the names back through Fields(0).
QStringList Names(Recordset& rs) {
    QStringList out;
    for (const QStringList& r : rs.ReadRowTexts(0, rs.RecordCount())) out << r[0];
    return out;
}

}  // namespace

class TestStoreEngine : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives input text and the expected FormatDate text, "" meaning ParseDate refuses it.
    // Accepted: year first with four digits (zero-padded when below 1000), one separator used
    // throughout, blanks around, and a valid time, which is dropped. Refused: impossible days such
    // as 2003-02-29 in a non-leap year, mixed separators, two-digit years and day-first order.
    void parseAndFormat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");  // FormatDate of the result, "" when refused
        QTest::newRow("yyyy-MM-dd") << "2003-01-05"
                                    << "2003-01-05";
        QTest::newRow("yyyy-M-d") << "2003-1-5"
                                  << "2003-01-05";
        QTest::newRow("slashes") << "2003/5/7"
                                 << "2003-05-07";
        QTest::newRow("blanks around") << " 2003-05-07 "
                                       << "2003-05-07";
        QTest::newRow("with time") << "2003-05-07 10:30"
                                   << "2003-05-07";
        QTest::newRow("leap day") << "2004-02-29"
                                  << "2004-02-29";
        QTest::newRow("month 13") << "2003-13-45"
                                  << "";
        QTest::newRow("30 February") << "2003-02-30"
                                     << "";
        QTest::newRow("29 February, no leap year") << "2003-02-29"
                                                   << "";
        QTest::newRow("mixed separators") << "2003-5/7"
                                          << "";
        QTest::newRow("two-digit year") << "03-05-07"
                                        << "";
        QTest::newRow("day first") << "07-05-2003"
                                   << "";
        QTest::newRow("words") << "abc"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bad time") << "2003-05-07 25:00"
                                  << "";
        QTest::newRow("three-digit year") << "0100-02-03"
                                          << "0100-02-03";
    }
    void parseAndFormat() {
        QFETCH(QString, text);
        QFETCH(QString, date);
        // ParseDate yields an optional; on refusal the empty QString is compared with the expected
        // "".
        const auto d = Convert::ParseDate(text);
        QCOMPARE(d ? Convert::FormatDate(*d) : QString(), date);
    }

    // FormatAmount and DisplayText must agree and both keep at most seven significant digits
    // without exponent form: 12345678 becomes 12345680 and 1234567.8f becomes 1234568, while 1e10
    // prints all eleven digits.
    void amounts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1500.0 << "1500";
        QTest::newRow("half") << 12.5 << "12.5";
        // ToSingle(12.3) carries single-precision error; the expected "12.3" shows that formatting
        // hides it.
        QTest::newRow("single 12.3") << Convert::ToSingle(12.3) << "12.3";
        QTest::newRow("single 0.1") << Convert::ToSingle(0.1) << "0.1";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("large, no exponent") << 1e10 << "10000000000";
        QTest::newRow("small, no exponent") << 0.000123 << "0.000123";
        QTest::newRow("seven digits") << double(1234567.8f) << "1234568";
        QTest::newRow("whole, seven digits") << 9999999.0 << "9999999";
        QTest::newRow("whole, negative") << -1200.0 << "-1200";
        QTest::newRow("whole, eight digits rounded") << 12345678.0 << "12345680";
        QTest::newRow("whole, ten million") << 1e7 << "10000000";
    }
    void amounts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Convert::FormatAmount(value), text);
        QCOMPARE(Convert::DisplayText(value), text);
    }

    // Each row assigns one value to a field of a new record, then expects the error number
    // SetValue throws and what a fresh recordset reads after Update. Text fields take numbers as
    // their shortest text; the date field takes parseable text or a QDate only; "奖金总额" rounds to
    // single precision and accepts trimmed numeric text; "成果照片" takes bytes only.
    void assignments_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        QTest::addColumn<QVariant>("stored");  // Value() after Update
        QTest::newRow("date text") << "获奖时间" << QVariant("2003-1-5") << 0 << QVariant(QDate(2003, 1, 5));
        QTest::newRow("date with slashes")
            << "获奖时间" << QVariant("2003/5/7") << 0 << QVariant(QDate(2003, 5, 7));
        QTest::newRow("QDate") << "获奖时间" << QVariant(QDate(2003, 2, 1)) << 0
                               << QVariant(QDate(2003, 2, 1));
        QTest::newRow("no such month") << "获奖时间" << QVariant("2003-13-45") << 3421 << QVariant();
        QTest::newRow("no such day") << "获奖时间" << QVariant("2003-02-30") << 3421 << QVariant();
        QTest::newRow("empty date text") << "获奖时间" << QVariant("") << 3421 << QVariant();
        QTest::newRow("number into date") << "获奖时间" << QVariant(5) << 3421 << QVariant();
        QTest::newRow("30 characters")
            << "成果名称" << QVariant(QString(30, u'研')) << 0 << QVariant(QString(30, u'研'));
        // 30 characters fit "成果名称" and 31 do not; characters count here, since each 研 is three
        // bytes in UTF-8.
        QTest::newRow("31 characters") << "成果名称" << QVariant(QString(31, u'研')) << 3163 << QVariant();
        QTest::newRow("integer into text") << "成果名称" << QVariant(1500) << 0 << QVariant("1500");
        QTest::newRow("double into text") << "项目人员" << QVariant(12.5) << 0 << QVariant("12.5");
        // A single-precision number: the shortest text that reads back as the same single.
        QTest::newRow("single 0.1 into text") << "项目人员" << QVariant(0.1f) << 0 << QVariant("0.1");
        QTest::newRow("single 12.3 into text") << "项目人员" << QVariant(12.3f) << 0 << QVariant("12.3");
        QTest::newRow("amount read back into text")
            << "项目人员" << QVariant(Convert::ToSingle(12.3)) << 0 << QVariant("12.3");
        QTest::newRow("double 0.1 into text") << "项目人员" << QVariant(0.1) << 0 << QVariant("0.1");
        QTest::newRow("double beyond single into text")
            << "项目人员" << QVariant(0.1234567890123) << 0 << QVariant("0.1234567890123");
        QTest::newRow("empty text is not Null") << "项目人员" << QVariant("") << 0 << QVariant("");
        QTest::newRow("Null") << "项目人员" << QVariant() << 0 << QVariant();
        QTest::newRow("long memo") << "成果简介" << QVariant(QString(5000, u'文')) << 0
                                   << QVariant(QString(5000, u'文'));
        // The amount field stores through single precision, so the read-back equals double(12.3f),
        // not 12.3.
        QTest::newRow("single rounding") << "奖金总额" << QVariant(12.3) << 0 << QVariant(double(12.3f));
        QTest::newRow("amount as text") << "奖金总额" << QVariant(" 1500 ") << 0 << QVariant(1500.0);
        QTest::newRow("amount not a number") << "奖金总额" << QVariant("12元") << 3421 << QVariant();
        QTest::newRow("amount out of range") << "奖金总额" << QVariant(1e300) << 3421 << QVariant();
        QTest::newRow("picture") << "成果照片" << QVariant(QByteArray("\x89PNG\r\n", 6)) << 0
                                 << QVariant(QByteArray("\x89PNG\r\n", 6));
        QTest::newRow("text into picture") << "成果照片" << QVariant("abc") << 3421 << QVariant();
    }
    void assignments() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        QFETCH(QVariant, stored);
        // A fresh database per row, so records from earlier rows cannot be the one read back.
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        auto rs = db->OpenRecordset("科研成果");
        rs->AddNew();
        rs->Fields("成果名称").SetValue("记录");  // a failed assignment below must not disturb other fields
        // The assignment runs inside ErrorOf so that a failing row still reaches Update and saves
        // the record with the name set above.
        QCOMPARE(ErrorOf([&] { rs->Fields(field).SetValue(value); }), error);
        rs->Update();
        // A second recordset reads the saved record from the table, not from the first recordset's
        // edit buffer.
        auto again = db->OpenRecordset("科研成果");
        // A failed assignment to "成果名称" itself leaves the "记录" set before it; for any other field
        // a failure leaves Null, which is what stored holds on those rows.
        const QVariant expected = (field == u"成果名称" && error) ? QVariant("记录") : stored;
        QCOMPARE(again->Fields(field).Value(), expected);
    }

    // An empty recordset is at both Bof and Eof with position -1, and every move, field read or
    // Edit throws 3021.
    void positions() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        auto empty = db->OpenRecordset("科研成果");
        QVERIFY(empty->Bof() && empty->Eof());
        QCOMPARE(empty->AbsolutePosition(), -1);
        QCOMPARE(ErrorOf([&] { empty->MoveFirst(); }), 3021);
        QCOMPARE(ErrorOf([&] { empty->Fields(0).Value(); }), 3021);
        QCOMPARE(ErrorOf([&] { empty->Edit(); }), 3021);

        // A fresh recordset over 3 records starts on the first. MovePrevious from there reaches
        // Bof at position -1 and a second one throws, mirrored past Eof; SetAbsolutePosition takes
        // 0 to RecordCount() - 1, so 3 is refused.
        AddNamed(db, {"甲", "乙", "丙"});
        auto rs = db->OpenRecordset("科研成果");
        QCOMPARE(rs->RecordCount(), 3);
        QVERIFY(!rs->Bof() && !rs->Eof());
        QCOMPARE(rs->AbsolutePosition(), 0);
        QCOMPARE(rs->Fields("成果名称").Value(), QVariant("甲"));
        rs->MovePrevious();
        QVERIFY(rs->Bof() && !rs->Eof());
        QCOMPARE(rs->AbsolutePosition(), -1);
        QCOMPARE(ErrorOf([&] { rs->MovePrevious(); }), 3021);
        rs->MoveNext();
        QCOMPARE(rs->Fields(0).Value(), QVariant("甲"));
        rs->MoveLast();
        QCOMPARE(rs->AbsolutePosition(), 2);
        rs->MoveNext();
        QVERIFY(rs->Eof() && !rs->Bof());
        QCOMPARE(ErrorOf([&] { rs->MoveNext(); }), 3021);
        QCOMPARE(ErrorOf([&] { rs->Fields(0).Value(); }), 3021);
        rs->MovePrevious();
        QCOMPARE(rs->Fields(0).Value(), QVariant("丙"));
        rs->SetAbsolutePosition(1);
        QCOMPARE(rs->Fields(0).Value(), QVariant("乙"));
        QCOMPARE(ErrorOf([&] { rs->SetAbsolutePosition(3); }), 3021);
        // Unknown names and out-of-range indexes both throw 3265; index 14 is past the last field,
        // the picture, which row texts hold at index 13.
        QCOMPARE(ErrorOf([&] { rs->Fields("无此字段"); }), 3265);
        QCOMPARE(ErrorOf([&] { rs->Fields(14); }), 3265);
    }

    void editing() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        AddNamed(db, {"甲", "乙", "丙"});
        auto rs = db->OpenRecordset("科研成果");
        // Update and SetValue with no Edit or AddNew pending both throw 3020.
        QCOMPARE(ErrorOf([&] { rs->Update(); }), 3020);
        QCOMPARE(ErrorOf([&] { rs->Fields(0).SetValue("x"); }), 3020);

        // Only assigned fields are written.
        rs->SetAbsolutePosition(1);
        // Edit on position 1 (乙); after Update the record stays current and keeps its untouched
        // name.
        rs->Edit();
        rs->Fields("项目人员").SetValue("张三");
        QCOMPARE(rs->Fields("项目人员").Value(), QVariant("张三"));  // the buffer, before Update
        rs->Update();
        QCOMPARE(rs->Fields("成果名称").Value(), QVariant("乙"));
        QCOMPARE(rs->Fields("项目人员").Value(), QVariant("张三"));

        // A new record is appended at the end and becomes current.
        rs->AddNew();
        // A new record's buffer starts Null in every field instead of copying the current record.
        QVERIFY(!rs->Fields("成果名称").Value().isValid());
        rs->Fields("成果名称").SetValue("丁");
        rs->Update();
        // Four records now, the appended one at position 3, and the field it never assigned still
        // Null.
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(rs->AbsolutePosition(), 3);
        QCOMPARE(rs->Fields("成果名称").Value(), QVariant("丁"));
        QVERIFY(!rs->Fields("项目人员").Value().isValid());

        // CancelUpdate leaves records and position as they were.
        rs->MoveFirst();
        rs->AddNew();
        rs->Fields("成果名称").SetValue("戊");
        // CancelUpdate drops the buffer and returns to the record current before AddNew, here the
        // first, 甲; with nothing pending, a second CancelUpdate throws 3020.
        rs->CancelUpdate();
        QVERIFY(!rs->EditMode());
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(rs->Fields("成果名称").Value(), QVariant("甲"));
        QCOMPARE(ErrorOf([&] { rs->CancelUpdate(); }), 3020);

        // After Delete there is no current record; MoveNext reaches the following one.
        rs->SetAbsolutePosition(1);
        // Deleting position 1 of 甲, 乙, 丙, 丁 leaves 甲, 丙, 丁 and no current record, neither at Bof
        // nor at Eof, so reads and a second Delete throw 3021.
        rs->Delete();
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(rs->AbsolutePosition(), -1);
        QVERIFY(!rs->Bof() && !rs->Eof());
        QCOMPARE(ErrorOf([&] { rs->Fields(0).Value(); }), 3021);
        QCOMPARE(ErrorOf([&] { rs->Delete(); }), 3021);
        // MoveNext from the deleted slot lands on 丙, which now sits at position 1.
        rs->MoveNext();
        QCOMPARE(rs->AbsolutePosition(), 1);
        QCOMPARE(rs->Fields(0).Value(), QVariant("丙"));
        rs->MoveLast();
        // Deleting the last record, 丁, then MoveNext reaches Eof; a fresh recordset confirms that
        // only 甲 and 丙 are stored.
        rs->Delete();
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QCOMPARE(Names(*db->OpenRecordset("科研成果")), QStringList({"甲", "丙"}));

        // Deleting every record the way the code table window does.
        rs->MoveFirst();
        // MoveNext after each Delete is needed because Delete leaves no current record; without it
        // the next Delete would throw 3021. The loop ends at Eof on an empty table, where Bof and
        // Eof both hold.
        while (!rs->Eof()) {
            rs->Delete();
            rs->MoveNext();
        }
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY(rs->Bof() && rs->Eof());
    }

    // Records added one after another with different fields assigned, as an import or the record
    // window does: each record holds exactly its own values (Null where nothing was assigned),
    // whichever fields the records before it assigned, with or without a cancelled one between.
    void addNewRecordAfterRecord_data() {
        QTest::addColumn<QList<QVariantMap>>("records");  // "cancel": true adds and cancels it
        // The picture field takes any bytes; these 26 need not form an image.
        const QByteArray photo("\x89PNG not really a picture", 26);
        QTest::newRow("same fields") << QList<QVariantMap>{{{"成果名称", "甲"}, {"项目人员", "张三"}},
                                                           {{"成果名称", "乙"}, {"项目人员", "李四"}},
                                                           {{"成果名称", "丙"}, {"项目人员", "王五"}}};
        // The third record assigns nothing, so all five checked fields must read Null; the fourth
        // assigns the first record's fields in a different order.
        QTest::newRow("fields change and come back")
            << QList<QVariantMap>{{{"成果名称", "甲"}, {"项目人员", "张三"}},
                                  {{"成果名称", "乙"}, {"奖金总额", 12.5}},
                                  {},
                                  {{"项目人员", "李四"}, {"成果名称", "丙"}},
                                  {{"成果名称", "丁"}, {"成果照片", photo}}};
        QTest::newRow("fewer then more")
            << QList<QVariantMap>{{{"成果名称", "甲"}},
                                  {{"成果名称", "乙"}, {"项目人员", "张三"}, {"成果简介", "简介"}},
                                  {{"成果名称", "丙"}}};
        // Each cancelled record assigns fields the next saved record does not, so anything left
        // over from a cancelled buffer would show up in 乙 or 丙.
        QTest::newRow("a cancelled one between")
            << QList<QVariantMap>{{{"成果名称", "甲"}, {"奖金总额", 1.0}},
                                  {{"cancel", true}, {"成果名称", "取消"}, {"项目人员", "张三"}},
                                  {{"成果名称", "乙"}, {"奖金总额", 2.0}},
                                  {{"cancel", true}, {"成果名称", "取消"}},
                                  {{"成果名称", "丙"}, {"项目人员", "李四"}}};
    }
    void addNewRecordAfterRecord() {
        QFETCH(QList<QVariantMap>, records);
        const QStringList fields{"成果名称", "项目人员", "奖金总额", "成果简介", "成果照片"};
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        QList<QVariantMap> kept;
        {
            auto rs = db->OpenRecordset("科研成果");
            // r is a copy, so take removes "cancel" only from it: the assignment loop never sees
            // that key and kept holds exactly what was assigned.
            for (QVariantMap r : records) {
                const bool cancel = r.take("cancel").toBool();
                rs->AddNew();
                for (auto it = r.cbegin(); it != r.cend(); ++it) rs->Fields(it.key()).SetValue(it.value());
                if (cancel) {
                    rs->CancelUpdate();
                    continue;
                }
                rs->Update();
                kept << r;
            }
        }
        // The inner block has released the first recordset; a newly opened Database shows what
        // reached the file rather than any state kept by the writing recordset.
        auto rs = Database::OpenDatabase(db->path())->OpenRecordset("科研成果");
        QCOMPARE(rs->RecordCount(), int(kept.size()));
        for (int i = 0; i < kept.size(); ++i) {
            rs->SetAbsolutePosition(i);
            for (const QString& f : fields) {
                const QVariant want = kept[i].value(f);
                const QVariant got = rs->Fields(f).Value();
                // Validity must match first, so a field that was assigned nothing may not read
                // back a value; an assigned field must then equal what was given.
                QVERIFY2(got.isValid() == want.isValid() && (!want.isValid() || got == want),
                         qPrintable(QStringLiteral("record %1, %2: %3").arg(i).arg(f, got.toString())));
            }
        }
    }

    // Searched names are 采油技术, 注水项目 and ABC项目, and only the last gets 奖金总额 1500. With * wildcards,
    // "*项目*" first matches index 1 and "*abc*" matches ABC项目 at index 2 whatever the Latin case.
    void findFirst_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<int>("position");  // -1: NoMatch, the position stays
        QTest::addColumn<int>("error");
        QTest::newRow("contains") << "成果名称 Like '*项目*'" << 1 << 0;
        QTest::newRow("first record") << "成果名称 Like '*采油*'" << 0 << 0;
        QTest::newRow("Latin case ignored") << "成果名称 Like '*abc*'" << 2 << 0;
        QTest::newRow("no match") << "成果名称 Like '*无此成果*'" << -1 << 0;
        QTest::newRow("empty search text: first name not Null") << "成果名称 Like '**'" << 0 << 0;
        // The apostrophe ends the quoted text early, so FindFirst throws 3075 and the test returns
        // before reading NoMatch.
        QTest::newRow("apostrophe breaks the criteria") << "成果名称 Like '*O'Neil*'" << -1 << 3075;
        QTest::newRow("comparison") << "奖金总额 >= 1000" << 2 << 0;
    }
    void findFirst() {
        QFETCH(QString, criteria);
        QFETCH(int, position);
        QFETCH(int, error);
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        AddNamed(db, {"采油技术", "注水项目", "ABC项目"});
        auto rs = db->OpenRecordset("科研成果");
        rs->MoveLast();
        rs->Edit();
        rs->Fields("奖金总额").SetValue(1500);
        rs->Update();
        // MoveFirst sets position 0 as the search start, which is also where a search with no
        // match must leave the recordset.
        rs->MoveFirst();
        QCOMPARE(ErrorOf([&] { rs->FindFirst(criteria); }), error);
        if (error) return;
        QCOMPARE(rs->NoMatch(), position < 0);
        // With no match the position stays at 0; otherwise it is the first matching record's
        // position.
        QCOMPARE(rs->AbsolutePosition(), position < 0 ? 0 : position);
    }

    void pictures() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        // A 50 KB picture, an empty byte array and Null go into three records in that order, so
        // empty bytes and Null can be told apart.
        const QByteArray photo(50 * 1024, 'p');
        auto rs = db->OpenRecordset("科研成果");
        for (const QVariant& v : {QVariant(photo), QVariant(QByteArray("")), QVariant()}) {
            rs->AddNew();
            rs->Fields("成果照片").SetValue(v);
            rs->Update();
        }
        rs = db->OpenRecordset("科研成果");
        // FieldSize gives the stored byte length without the bytes being read into a value.
        QCOMPARE(rs->Fields("成果照片").FieldSize(), photo.size());
        QCOMPARE(rs->Fields("成果照片").Value().toByteArray(), photo);
        rs->MoveNext();
        QCOMPARE(rs->Fields("成果照片").FieldSize(), 0);
        QVERIFY(rs->Fields("成果照片").Value().isValid());  // empty, but not Null
        rs->MoveNext();
        QVERIFY(!rs->Fields("成果照片").Value().isValid());
        // Asking for 10 rows from position 0 returns only the 3 that exist; row texts leave the
        // picture column at index 13 empty, even for the 50 KB picture.
        const auto rows = rs->ReadRowTexts(0, 10);
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[0][13], QString());
    }

    // Opening, moving and reading every field but the picture (its size included) read no page of a
    // stored picture: the pages read stay far below the picture's own ~50 pages until it is asked for.
    void pictureReadOnlyWhenAskedFor() {
        QTemporaryDir dir;
        const QByteArray photo(200 * 1024, 'p');
        {
            // Three records each carry a 200 KB picture; the block closes this connection so the
            // measured one starts cold.
            auto rs = NewDatabase(dir)->OpenRecordset("科研成果");
            for (int i = 0; i < 3; ++i) {
                rs->AddNew();
                rs->Fields("成果名称").SetValue(QStringLiteral("成果%1").arg(i));
                rs->Fields("成果照片").SetValue(photo);
                rs->Update();
            }
        }
        auto db = Database::OpenDatabase(Schema::DatabasePath(dir.path()));  // an empty page cache
        // Reads this connection's current cache-miss count, the pages it had to fetch from the
        // file; passing 0 as the reset flag keeps the count cumulative, so the difference between
        // two calls gives the pages read in between.
        auto pagesRead = [&] {
            int now = 0, high = 0;
            sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 0);
            return now;
        };
        auto rs = db->OpenRecordset("科研成果");
        QCOMPARE(rs->RecordCount(), 3);
        for (; !rs->Eof(); rs->MoveNext()) {
            // Every field but the last, which is the picture, is read, and of the picture only its
            // size.
            for (int i = 0; i < rs->FieldCount() - 1; ++i) (void)rs->Fields(i).Value();
            QCOMPARE(rs->Fields("成果照片").FieldSize(), photo.size());
        }
        QCOMPARE(int(rs->ReadRowTexts(0, 3).size()), 3);
        const int before = pagesRead();
        // Under 20 pages for three records, their field values and their row texts, against about
        // 50 pages taken by each picture.
        QVERIFY2(before < 20, qPrintable(QString::number(before)));
        rs->MoveFirst();
        QCOMPARE(rs->Fields("成果照片").Value().toByteArray(), photo);
        // Reading one picture must add at least 45 pages, which shows the counter does see picture
        // pages and so gives the bound above its meaning.
        QVERIFY2(pagesRead() - before >= 45, "the counter sees a picture's pages");
    }

    // A field's texts for every record equal what moving over the records reads, whether the
    // records are every row, a dense run or a few scattered ones (more than one batch of ids); and a
    // few scattered records read few pages, however far apart their ids lie.
    void fieldTexts_data() {
        // 3000 records get 奖金总额 equal to their index 0 to 2999: the dense run is 100 to 399 (300);
        // the two ends are 0 to 9 plus 2701 to 2999 (10 + 299 = 309); the three far apart are 1,
        // 1500 and 2999.
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("count");
        QTest::newRow("all") << "True" << 3000;
        QTest::newRow("dense run") << "奖金总额 >= 100 AND 奖金总额 < 400" << 300;
        QTest::newRow("two ends, two batches") << "奖金总额 < 10 OR 奖金总额 > 2700" << 309;
        QTest::newRow("three far apart") << "奖金总额 = 1 OR 奖金总额 = 1500 OR 奖金总额 = 2999" << 3;
        QTest::newRow("none") << "奖金总额 < 0" << 0;
    }
    void fieldTexts() {
        QFETCH(QString, where);
        QFETCH(int, count);
        QTemporaryDir dir;
        {
            auto db = NewDatabase(dir);
            // All 3000 inserts run inside one transaction, committed once at the end.
            db->BeginTrans();
            auto rs = db->OpenRecordset("科研成果");
            const QString filler(400, QChar(u'文'));  // about 1.2 KB a row: a few rows a page
            for (int i = 0; i < 3000; ++i) {
                rs->AddNew();
                rs->Fields("成果名称").SetValue(QStringLiteral("成果%1").arg(i));
                rs->Fields("奖金总额").SetValue(i);
                // Month 1 + i % 12 and day 1 + i % 28 keep every date valid: i = 13 gives
                // 2003-2-2.
                rs->Fields("获奖时间").SetValue(QStringLiteral("2003-%1-%2").arg(1 + i % 12).arg(1 + i % 28));
                rs->Fields("成果简介").SetValue(filler);
                rs->Update();
            }
            db->CommitTrans();
        }
        // Opened anew so that the page cache starts empty for the page count.
        auto db = Database::OpenDatabase(Schema::DatabasePath(dir.path()));
        auto rs = db->OpenRecordset("SELECT * FROM 科研成果 WHERE " + where);
        QCOMPARE(rs->RecordCount(), count);
        auto pagesRead = [&] {
            int now = 0, high = 0;
            sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 0);
            return now;
        };
        const int before = pagesRead();
        const std::vector<QString> dates = rs->ReadFieldTexts(rs->FieldIndex("获奖时间"));
        // Only the three scattered records carry a page bound, under 20; the other cases compare
        // texts alone.
        if (count == 3)
            QVERIFY2(pagesRead() - before < 20, qPrintable(QString::number(pagesRead() - before)));
        const std::vector<QString> names = rs->ReadFieldTexts(rs->FieldIndex("成果名称"));
        QCOMPARE(int(names.size()), count);
        QCOMPARE(int(dates.size()), count);
        for (int i = 0; i < count; ++i) {
            // Each text must equal moving to that position and formatting the field's value with
            // DisplayText.
            rs->SetAbsolutePosition(i);
            QCOMPARE(names[size_t(i)], Convert::DisplayText(rs->Fields("成果名称").Value()));
            QCOMPARE(dates[size_t(i)], Convert::DisplayText(rs->Fields("获奖时间").Value()));
        }
    }

    // The grids' and reports' texts of whatever a file holds in date and amount columns equal the
    // display text of the value a record shows.
    void displayTextsOfStoredForms() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        // These forms are inserted by raw SQL, past SetValue's checks, so the date column holds
        // text, integers, reals, a blob and Null.
        const QStringList dates = {"'2003-05-07'",
                                   "'2003-05-07 10:30:00'",
                                   "'2003-05-07 99:99:99'",
                                   "'2003-5-7'",
                                   "'2003/05/07'",
                                   "'2003-02-30'",
                                   "'0099-01-01'",
                                   "'0100-01-01'",
                                   "'abc'",
                                   "''",
                                   "'2003-05-07x'",
                                   "20030507",
                                   "1.5",
                                   "X'00'",
                                   "NULL"};
        const QStringList amounts = {"1500",  "12.5", "-3.25", "1e10", "0.000123", "1234567.8", "'12.5'",
                                     "'abc'", "NULL", "0",     "-0.0", "9999999",  "12345678"};
        // dates has 15 entries and amounts 13; value(i, "NULL") fills the two missing amounts with
        // NULL.
        const int n = int(std::max(dates.size(), amounts.size()));
        for (int i = 0; i < n; ++i) {
            const QString sql =
                QStringLiteral("INSERT INTO 科研成果(成果名称, 获奖时间, 奖金总额) VALUES ('r%1', %2, %3)")
                    .arg(i)
                    .arg(dates.value(i, "NULL"), amounts.value(i, "NULL"));
            QCOMPARE(sqlite3_exec(db->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        auto rs = db->OpenRecordset("科研成果");
        const int date = rs->FieldIndex("获奖时间"), amount = rs->FieldIndex("奖金总额");
        const auto rows = rs->ReadRowTexts(0, n);
        // Texts come three ways: whole row texts, one column's field texts, and DisplayText of
        // each record's Value; all three must agree row by row.
        const auto dateTexts = rs->ReadFieldTexts(date), amountTexts = rs->ReadFieldTexts(amount);
        QCOMPARE(int(rows.size()), n);
        for (int i = 0; i < n; ++i) {
            rs->SetAbsolutePosition(i);
            const QString d = Convert::DisplayText(rs->Fields(date).Value());
            const QString a = Convert::DisplayText(rs->Fields(amount).Value());
            QCOMPARE(rows[size_t(i)][date], d);
            QCOMPARE(dateTexts[size_t(i)], d);
            QCOMPARE(rows[size_t(i)][amount], a);
            QCOMPARE(amountTexts[size_t(i)], a);
        }
        // A plain date, one with a time and one without zero padding all show as 2003-05-07.
        QCOMPARE(rows[0][date], QStringLiteral("2003-05-07"));
        QCOMPARE(rows[1][date], QStringLiteral("2003-05-07"));
        QCOMPARE(rows[3][date], QStringLiteral("2003-05-07"));
    }

    // A record's number (its place in stored order) counts the row ids before it from the row id
    // index, not by reading the records themselves.
    void recordPositionReadsTheIndex() {
        QTemporaryDir dir;
        {
            auto db = NewDatabase(dir);
            db->BeginTrans();
            auto rs = db->OpenRecordset("科研成果");
            const QString filler(400, QChar(u'文'));
            // 400 records get ids 1 to 400; deleting positions 10, 5 and then 0, highest first so
            // earlier positions do not shift, removes ids 11, 6 and 1.
            for (int i = 0; i < 400; ++i) {
                rs->AddNew();
                rs->Fields("成果名称").SetValue(QStringLiteral("成果%1").arg(i));
                rs->Fields("成果简介").SetValue(filler);
                rs->Update();
            }
            for (int k : {10, 5, 0}) {  // rows 1, 6 and 11 go: ids keep their gaps
                rs->SetAbsolutePosition(k);
                rs->Delete();
            }
            db->CommitTrans();
        }
        auto db = Database::OpenDatabase(Schema::DatabasePath(dir.path()));
        int now = 0, high = 0;
        // Each expected position counts the remaining ids up to and including the given one: id 7
        // has 2, 3, 4, 5 and 7, giving 5; id 12 gives 9; deleted id 1 gives 0; an id past the end
        // gives all 397.
        const QList<QPair<qint64, qint64>> cases = {{2, 1},     {5, 4}, {7, 5},     {12, 9},
                                                    {400, 397}, {1, 0}, {9999, 397}};
        for (const auto& [id, position] : cases) QCOMPARE(db->RecordPosition("科研成果", id), position);
        sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 0);
        // Fewer than 15 page reads for seven lookups over 397 records of about 1.2 KB each.
        QVERIFY2(now < 15, qPrintable(QString::number(now)));
    }

    void rowTexts() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        auto rs = db->OpenRecordset("科研成果");
        // 300 records named 成果1 to 成果300, dated 2003-01-01 plus i days, with amount i * 0.5.
        for (int i = 1; i <= 300; ++i) {
            rs->AddNew();
            rs->Fields("成果名称").SetValue(QStringLiteral("成果%1").arg(i));
            rs->Fields("获奖时间").SetValue(QDate(2003, 1, 1).addDays(i));
            rs->Fields("奖金总额").SetValue(i * 0.5);
            rs->Update();
        }
        // Names ending in 5 match: 成果5, 成果15 and so on to 成果295, thirty in all.
        auto q = db->OpenRecordset("SELECT * FROM 科研成果 WHERE 成果名称 Like '*5' ");  // a sparse result
        QCOMPARE(q->RecordCount(), 30);
        // From 28 with 10 asked only positions 28 and 29 exist. 成果285 has date 2003-01-01 plus 285
        // days, 2003-10-13, at column 5 and amount 142.5 at column 8, with unassigned columns
        // empty.
        const auto rows = q->ReadRowTexts(28, 10);
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0].mid(0, 9), QStringList({"成果285", "", "", "", "", "2003-10-13", "", "", "142.5"}));
        QCOMPARE(rows[1][0], "成果295");
        // A start equal to RecordCount returns an empty list rather than throwing.
        QVERIFY(q->ReadRowTexts(30, 5).empty());
        const auto all = q->ReadRowTexts(0, 30);  // ids far apart: read by id list, not by range
        QCOMPARE(int(all.size()), 30);
        QCOMPARE(all[0][0], "成果5");
        QCOMPARE(all[29][0], "成果295");
        // Position 10 is the eleventh match, 成果105.
        q->SetAbsolutePosition(10);
        QCOMPARE(q->Fields(0).Value(), QVariant("成果105"));
        q->MoveLast();
        QCOMPARE(q->Fields(0).Value(), QVariant("成果295"));
    }

    void connectionsShareTheFile() {
        QTemporaryDir dir;
        auto a = NewDatabase(dir);
        // b is a second, separate connection to the file a created.
        auto b = Database::OpenDatabase(Schema::DatabasePath(dir.path()));
        auto ra = a->OpenRecordset("科研成果");
        ra->AddNew();
        ra->Fields(0).SetValue("甲");
        ra->Update();
        auto rb = b->OpenRecordset("科研成果");  // sees a's record; a's open recordset does not block it
        QCOMPARE(rb->RecordCount(), 1);
        // Editing through b changes what a recordset newly opened on a reads.
        rb->Edit();
        rb->Fields(0).SetValue("乙");
        rb->Update();
        QCOMPARE(a->OpenRecordset("科研成果")->Fields(0).Value(), QVariant("乙"));
        // Deleting through b leaves ra on a record that no longer exists, so reading it throws
        // RecordDeleted.
        rb->Delete();
        QCOMPARE(ErrorOf([&] { ra->Fields(0).Value(); }), EngineErr::RecordDeleted);

        // A recordset keeps its database alive.
        std::weak_ptr<Database> weak = b;
        // The recordset holds its Database: after b.reset() the weak_ptr still finds it and keep
        // can still read.
        auto keep = b->OpenRecordset("用户信息");
        b.reset();
        QVERIFY(!weak.expired());
        QCOMPARE(keep->Fields(0).Value(), QVariant("Ostrevin"));
    }

    void fileDeletedOrReplacedWhileOpen() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        AddNamed(db, {"甲"});
        auto rs = db->OpenRecordset("科研成果");
        // The file is moved away while db and rs stay open.
        QVERIFY(QFile::rename(db->path(), db->path() + ".bak"));
        // Edit and SetValue still work; the missing file shows only when Update writes.
        rs->Edit();
        rs->Fields(0).SetValue("乙");
        QCOMPARE(ErrorOf([&] { rs->Update(); }), EngineErr::FileNotFound);
        QVERIFY(rs->EditMode());                                // the edit stays, to be saved again
        QVERIFY(QFile::copy(db->path() + ".bak", db->path()));  // a restored copy: another file
        // The copy at the old path is a different file, so Update and Delete fail with CannotOpen
        // instead of writing into it.
        QCOMPARE(ErrorOf([&] { rs->Update(); }), EngineErr::CannotOpen);
        QCOMPARE(ErrorOf([&] { rs->Delete(); }), EngineErr::CannotOpen);
        // The copy still holds 甲, since no failed Update reached it.
        QCOMPARE(Database::OpenDatabase(db->path())->OpenRecordset("科研成果")->Fields(0).Value(),
                 QVariant("甲"));
    }

    void transactions() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        // AddNamed's own recordset writes inside the transaction, and Rollback removes both of its
        // records.
        db->BeginTrans();
        AddNamed(db, {"甲", "乙"});
        QVERIFY(db->InTransaction());
        db->Rollback();
        QCOMPARE(db->OpenRecordset("科研成果")->RecordCount(), 0);
        db->BeginTrans();
        AddNamed(db, {"丙"});
        // After commit a separate connection sees 丙; a second CommitTrans with no transaction open
        // throws NoTransaction.
        db->CommitTrans();
        QCOMPARE(Database::OpenDatabase(db->path())->OpenRecordset("科研成果")->RecordCount(), 1);
        QCOMPARE(ErrorOf([&] { db->CommitTrans(); }), EngineErr::NoTransaction);
    }

    void dataControl() {
        QTemporaryDir dir;
        auto db = NewDatabase(dir);
        AddNamed(db, {"甲", "乙"});
        // A DataControl starts with no recordset and emits refreshed only from Refresh.
        DataControl data;
        QSignalSpy spy(&data, &DataControl::refreshed);
        QVERIFY(!data.recordset());
        data.SetDatabaseName(dir.path() + "/vurn.mdb");  // the same file, spelled in small letters
        data.SetRecordSource("科研成果");
        QVERIFY(!data.recordset());  // nothing opens before Refresh
        // Each successful Refresh reopens the record source at position 0 and emits refreshed
        // once; three successful calls give the spy its count of 3.
        data.Refresh();
        QCOMPARE(data.recordset()->RecordCount(), 2);
        QCOMPARE(data.recordset()->AbsolutePosition(), 0);
        AddNamed(db, {"丙"});
        // Refresh picks up 丙, added through another recordset after the first open.
        data.Refresh();
        QCOMPARE(data.recordset()->RecordCount(), 3);
        data.SetRecordSource("SELECT * FROM 科研成果 WHERE 成果名称 = '乙' ");
        data.Refresh();
        QCOMPARE(data.recordset()->RecordCount(), 1);
        QCOMPARE(spy.count(), 3);
        // A missing closing quote makes Refresh throw Syntax and leave no recordset, rather than
        // keeping the previous one.
        data.SetRecordSource("SELECT * FROM 科研成果 WHERE 成果名称 = '乙");
        QCOMPARE(ErrorOf([&] { data.Refresh(); }), EngineErr::Syntax);
        QVERIFY(!data.recordset());
        data.SetRecordSource("无此表");
        QCOMPARE(ErrorOf([&] { data.Refresh(); }), EngineErr::NoSuchTable);
    }

    void errorTexts() {
        // Each listed number must map to a text holding at least one CJK ideograph (U+4E00 to
        // U+9FFF) and not holding "错误号".
        for (int n : {3421, 3021, 3163, 3024, 3044, 3204, 3343, 3051, 3260, 3027, 3035, 3043,
                      3049, 3075, 3078, 3265, 3010, 3191, 3020, 3000, 3464, 3167, 3420, 3034}) {
            const QString t = EngineErrorText(n);
            QVERIFY2(t.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(QString::number(n)));
            QVERIFY2(!t.contains(u"错误号"), qPrintable(QString::number(n)));  // each has its own text
        }
    }
};

QTEST_GUILESS_MAIN(TestStoreEngine)
#include "tst_store_engine.moc"

// The database file: a new folder's schema, the check that completes older files, unreadable files.
#include "backup.h"
#include "convert.h"
#include "dialect.h"
#include "engine.h"
#include "filesync.h"
#include "schema.h"
#include "test_data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Formats a field as "name:Kind", adding "(size)" only for Text, so a text column reads
// "成果名称:Text(30)" while a date reads "获奖时间:Date". The kinds table is indexed by the enum's integer
// value, so its order has to follow FieldType's declaration order.
QString Describe(const FieldDef& f) {
    static const char* kinds[] = {"Text", "Date", "Single", "Memo", "Image", "Other"};
    QString s = f.name + u':' + QLatin1String(kinds[int(f.type)]);
    if (f.type == FieldType::Text) s += QStringLiteral("(%1)").arg(f.size);
    return s;
}

// Describes each field in the order TableFields returns them, so comparing these lists also checks
// column order, not only which columns exist.
QStringList Columns(const std::shared_ptr<Database>& db, const QString& table) {
    QStringList out;
    for (const FieldDef& f : db->TableFields(table)) out << Describe(f);
    return out;
}

// Rows of a table as "v1|v2|..." display texts, "<null>" for Null.
QStringList Rows(const std::shared_ptr<Database>& db, const QString& table) {
    QStringList out;
    auto rs = db->OpenRecordset(table);
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList r;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Fields(i).Value();
            // An invalid QVariant is how a Null field is told apart from an empty text. Valid
            // values go through DisplayText, so a Single holding 1500 appears as "1500" in the
            // expected rows.
            r << (v.isValid() ? Convert::DisplayText(v) : QStringLiteral("<null>"));
        }
        out << r.join(u'|');
    }
    return out;
}

// Runs statements straight through the SQLite C API, past the Database layer and its dialect
// checks, to make a file look older or to insert rows with chosen rowids. On failure QVERIFY2
// returns from this helper, and the test records SQLite's error message as the reason.
void RawExec(const QString& file, const QStringList& statements) {
    sqlite3* h = nullptr;
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE makes a missing file an error instead of
    // silently creating an empty database.
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const QString& s : statements) {
        char* err = nullptr;
        const int rc = sqlite3_exec(h, s.toUtf8().constData(), nullptr, nullptr, &err);
        QVERIFY2(rc == SQLITE_OK, err);
    }
    sqlite3_close(h);
}

// A file that cannot be opened gives an empty array, so it compares like an empty file instead of
// stopping the test.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// True only when the file opened and every byte was written; WriteOnly truncates a file that
// already exists.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

qint64 Number(const std::shared_ptr<Database>& db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db->handle(), sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

// SQLite's plan for the statement that collects a record source's row ids.
QString IdPlan(const std::shared_ptr<Database>& db, const QString& source) {
    // Translates the record source through the dialect first, so the plan is for the SQL a
    // recordset would run; the lambda gives the translator each table's fields.
    const auto tr = Dialect::TranslateSource(source, [&](const QString& t) { return db->TableFields(t); });
    sqlite3_stmt* st = nullptr;
    // Column 3 of each EXPLAIN QUERY PLAN row is its detail text. The rows are joined with "; "
    // into one string, which the tests search for fragments such as "COVERING INDEX " plus an
    // index name. A prepare failure returns "".
    const QByteArray sql = "EXPLAIN QUERY PLAN " + tr.sql.toUtf8();
    if (sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK) return QString();
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return out.join(u"; ");
}

// The plan of the statement that collects a record source's row ids, and those ids in rowid order.
QList<qint64> Ids(const std::shared_ptr<Database>& db, const QString& source) {
    // Collects RowId over 0..RecordCount-1, so the list follows the recordset's own record order,
    // whichever index SQLite used to find the rows.
    auto rs = db->OpenRecordset(source);
    QList<qint64> ids;
    for (int i = 0; i < rs->RecordCount(); ++i) ids << rs->RowId(i);
    return ids;
}

// The key columns of an index, in order.
QStringList IndexColumns(const std::shared_ptr<Database>& db, const QString& index) {
    sqlite3_stmt* st = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db->handle(), "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", -1, &st,
                           nullptr) != SQLITE_OK)
        return out;
    const QByteArray name = index.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
    // `name` lives.
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The statement SQLite keeps for an index; "" when there is no such index.
QString IndexSql(const std::shared_ptr<Database>& db, const QString& index) {
    // Comparing this text before and after a bulk write shows whether the index came back under
    // the same definition; an empty result means no index by that name.
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db->handle(), "SELECT sql FROM sqlite_master WHERE type='index' AND name=?1", -1,
                           &st, nullptr) != SQLITE_OK)
        return out;
    const QByteArray name = index.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The first value of a statement's first row as text ("" when there is none).
QString Scalar(const std::shared_ptr<Database>& db, const QString& sql) {
    // A prepare failure or a statement without rows leaves ""; sqlite3_finalize also accepts the
    // null statement a failed prepare leaves. Callers use this for count(*) through toInt() and
    // for integrity_check.
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db->handle(), sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// Sixty records with pictures: names in mixed Latin case and some Null, codes, dates from late
// 1999 to 2000 with gaps, amounts, people and summaries.
const QString kSearchFixture = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60) "
    "INSERT INTO 科研成果(成果名称, 项目分类, 成果分类, 获奖时间, 奖金总额, 鉴定时间, 鉴定单位, 项目人员, "
    "成果简介, 成果照片) SELECT "
    "CASE x % 4 WHEN 0 THEN 'Abc注水' || x WHEN 1 THEN 'abc采油' || x WHEN 2 THEN NULL ELSE '注水工艺' || x "
    "END, "
    "CASE x % 3 WHEN 0 THEN '国家级' WHEN 1 THEN 'Ab级' ELSE NULL END, "
    "CASE x % 2 WHEN 0 THEN '科技进步' ELSE '技术发明' END, "
    "date('2000-01-01', '+' || (x * 5) || ' days'), x * 100.5, "
    "CASE WHEN x % 5 = 0 THEN NULL ELSE date('1999-11-01', '+' || (x * 7) || ' days') END, "
    "'研究院' || (x % 3), '张三' || (x % 7), '简介 ' || x, zeroblob(2000 + x) FROM n");

// The fourteen columns of 科研成果 in table order, in Describe's format. A new file and the first
// upgrade case both have to end with exactly this list.
const QStringList kRecordColumns = {
    "成果名称:Text(30)", "项目分类:Text(10)", "成果分类:Text(10)", "奖励等级:Text(10)", "奖励部门:Text(10)",
    "获奖时间:Date",     "起始时间:Date",     "终止时间:Date",     "奖金总额:Single",   "鉴定时间:Date",
    "鉴定单位:Text(20)", "项目人员:Text(50)", "成果简介:Memo",     "成果照片:Image"};

}  // namespace

// Each test slot works in its own QTemporaryDir, so every case starts from an empty folder, and
// the folder is removed when the slot returns.
class TestStoreSchema : public QObject {
    Q_OBJECT
  private slots:
    // CheckDatabase on an empty folder creates VURN.MDB with seven tables, a default 用户信息 row and
    // empty data tables.
    void newDataFolder() {
        QTemporaryDir dir;
        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QVERIFY(QFile::exists(dir.path() + "/VURN.MDB"));
        QCOMPARE(db->TableDefs(), QStringList({"科研成果", "项目分类", "成果分类", "奖励等级", "奖励部门",
                                               "鉴定单位", "用户信息"}));
        QCOMPARE(Columns(db, "科研成果"), kRecordColumns);
        // The four code tables share one shape: a four-wide 编号 followed by a ten-wide column named
        // after the table.
        for (const QString t : {"项目分类", "成果分类", "奖励等级", "奖励部门"})
            QCOMPARE(Columns(db, t), QStringList({"编号:Text(4)", t + ":Text(10)"}));
        QCOMPARE(Columns(db, "鉴定单位"), QStringList({"编号:Text(4)", "鉴定单位:Text(20)"}));
        QCOMPARE(Columns(db, "用户信息"), QStringList({"单位名称:Text(20)", "用户姓名:Text(10)"}));
        QCOMPARE(Rows(db, "用户信息"), QStringList({"Ostrevin|科技办"}));
        for (const QString t : {"科研成果", "项目分类", "成果分类", "奖励等级", "奖励部门", "鉴定单位"})
            QCOMPARE(db->OpenRecordset(t)->RecordCount(), 0);
        // Made under another name and then named: nothing else is left in the folder, and the
        // header marks the file as ours.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VURN.MDB"}));
        // Read through the raw handle, so this is the value SQLite stored in the file header and
        // must equal Backup::ApplicationId.
        QCOMPARE(Number(db, "PRAGMA application_id"), qint64(Backup::ApplicationId));

        // Declared types keep kind and width readable, and texts are never turned into numbers.
        sqlite3_stmt* st = nullptr;
        // SQLite takes a column's affinity from words in its declared type: "TEXT(30)", "DATE
        // TEXT" and "MEMO TEXT" contain TEXT, "SINGLE REAL" contains REAL, and "IMAGE BLOB"
        // contains BLOB.
        sqlite3_prepare_v2(db->handle(), "SELECT group_concat(type, ',') FROM pragma_table_info('科研成果')",
                           -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 QStringLiteral("TEXT(30),TEXT(10),TEXT(10),TEXT(10),TEXT(10),DATE TEXT,DATE TEXT,DATE TEXT,"
                                "SINGLE REAL,DATE TEXT,TEXT(20),TEXT(50),MEMO TEXT,IMAGE BLOB"));
        sqlite3_finalize(st);
        auto rs = db->OpenRecordset("科研成果");
        rs->AddNew();
        // With numeric affinity, "00123" and "1e3" would be stored as numbers. Reading them back
        // after Update as the same strings shows that the text affinity held.
        rs->Fields("成果名称").SetValue("00123");
        rs->Fields("成果简介").SetValue("1e3");
        rs->Update();
        QCOMPARE(rs->Fields("成果名称").Value(), QVariant(QStringLiteral("00123")));
        QCOMPARE(rs->Fields("成果简介").Value(), QVariant(QStringLiteral("1e3")));
    }

    // Covers both sides of writing a new register. A leftover temporary from this host and process
    // id is removed before creation, and the final move refuses to overwrite a file that already
    // exists.
    void newRegisterNeverReplacesAFile() {
        QTemporaryDir dir;
        // A file an earlier start with the same process id left half made is thrown away.
        const QString left = dir.path() + QStringLiteral("/.VURN.MDB-%1-%2.new")
                                              .arg(QSysInfo::machineHostName())
                                              .arg(QCoreApplication::applicationPid());
        // The folder ends up holding VURN.MDB alone only if CreateNewDatabase takes this exact
        // name as its own temporary. QDir::Hidden makes the dot-file visible to the listing.
        QVERIFY(WriteFile(left, "cut short"));
        QVERIFY(Schema::CreateNewDatabase(dir.path()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"VURN.MDB"}));
        // A register that appeared meanwhile keeps its name and its contents.
        const QString made = dir.path() + "/made", other = dir.path() + "/VURN.MDB";
        QVERIFY(WriteFile(made, "new"));
        // The move fails while the target exists. The header check shows VURN.MDB is still the
        // SQLite file and was not replaced by "new".
        QVERIFY(!FileSync::MoveToNewName(made, other));
        QVERIFY(FileBytes(other).startsWith("SQLite format 3"));
        QVERIFY(QFile::remove(other));
        // Once the target is gone the same move succeeds. The source no longer existing afterwards
        // shows it was a move, not a copy.
        QVERIFY(FileSync::MoveToNewName(made, other));
        QCOMPARE(FileBytes(other), QByteArray("new"));
        QVERIFY(!QFile::exists(made));
    }

    // DatabasePath has to find the file whatever its letter case and with or without a trailing
    // slash, and CheckDatabase must reuse vurn.mdb rather than add a VURN.MDB beside it.
    void dataPathIgnoresLetterCase() {
        QTemporaryDir dir;
        QVERIFY(Schema::CreateNewDatabase(dir.path()));
        QVERIFY(QFile::rename(dir.path() + "/VURN.MDB", dir.path() + "/vurn.mdb"));
        QCOMPARE(Schema::DatabasePath(dir.path()), dir.path() + "/vurn.mdb");
        QCOMPARE(Schema::DatabasePath(dir.path() + "/"), dir.path() + "/vurn.mdb");
        // Opening by the upper-case name has to succeed even though only vurn.mdb is on disk.
        QVERIFY(Database::OpenDatabase(dir.path() + "/VURN.MDB"));
        QVERIFY(Schema::CheckDatabase(dir.path()));  // found, not created a second time
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"vurn.mdb"}));
    }

    // Each row damages a complete file with raw SQL so it looks like an older one. It then names
    // the table whose columns and rows are compared after CheckDatabase.
    void upgrade_data() {
        QTest::addColumn<QStringList>("damage");  // raw SQL that makes an older file
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");  // of `table` after the check
        QTest::addColumn<QStringList>("rows");     // of `table` after the check

        // The search index is dropped first because SQLite refuses to drop a column an index uses,
        // and 成果简介 is one of its keys. After the check, the one record has Null in every column
        // that was restored.
        QTest::newRow("科研成果 without photo and summary")
            << QStringList{"DROP INDEX " + Schema::SearchIndex, "ALTER TABLE 科研成果 DROP COLUMN 成果照片",
                           "ALTER TABLE 科研成果 DROP COLUMN 成果简介"}
            << "科研成果" << kRecordColumns
            << QStringList{
                   "采油技术|国家级|<null>|<null>|<null>|2003-05-07|<null>|<null>|1500|<null>|<null>|<null>|"
                   "<null>|<null>"};
        QTest::newRow("no 鉴定单位 table")
            << QStringList{"DROP TABLE 鉴定单位"} << "鉴定单位"
            << QStringList{"编号:Text(4)", "鉴定单位:Text(20)"} << QStringList{};
        // The restored 鉴定单位 column comes back ten wide rather than the twenty of a new file, and
        // the existing row gets Null in it.
        QTest::newRow("鉴定单位 without its name column")
            << QStringList{"ALTER TABLE 鉴定单位 DROP COLUMN 鉴定单位", "INSERT INTO 鉴定单位 VALUES ('1')"}
            << "鉴定单位" << QStringList{"编号:Text(4)", "鉴定单位:Text(10)"} << QStringList{"1|<null>"};
        // Restored columns go at the end, so 编号 follows 项目分类 here, which is the reverse of a new
        // file.
        QTest::newRow("项目分类 without 编号")
            << QStringList{"ALTER TABLE 项目分类 DROP COLUMN 编号", "INSERT INTO 项目分类 VALUES ('国家级')"}
            << "项目分类" << QStringList{"项目分类:Text(10)", "编号:Text(4)"} << QStringList{"国家级|<null>"};
        QTest::newRow("no 用户信息 table")
            << QStringList{"DROP TABLE 用户信息"} << "用户信息"
            << QStringList{"单位名称:Text(20)", "用户姓名:Text(10)"} << QStringList{};
        // The surviving row keeps its changed 单位名称 and gets a Null 用户姓名. A second row, equal to a
        // new file's default, follows it.
        QTest::newRow("用户信息 without 用户姓名")
            << QStringList{"ALTER TABLE 用户信息 DROP COLUMN 用户姓名",
                           "UPDATE 用户信息 SET 单位名称='油田研究所'"}
            << "用户信息" << QStringList{"单位名称:Text(20)", "用户姓名:Text(10)"}
            << QStringList{"油田研究所|<null>", "Ostrevin|科技办"};
    }
    // Builds a new file with one record, damages it, and then checks that CheckDatabase restores
    // the shape without losing data that was already there.
    void upgrade() {
        QFETCH(QStringList, damage);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        {
            const auto db = Schema::CreateNewDatabase(dir.path());
            auto rs = db->OpenRecordset("科研成果");
            rs->AddNew();
            rs->Fields("成果名称").SetValue("采油技术");
            rs->Fields("项目分类").SetValue("国家级");
            rs->Fields("获奖时间").SetValue("2003-05-07");
            rs->Fields("奖金总额").SetValue(1500);
            rs->Update();
        }
        const QString file = Schema::DatabasePath(dir.path());
        RawExec(file, damage);
        // Read through a plain open before any check, so recordsBefore holds the damaged file's
        // records as they were.
        const QStringList recordsBefore = Rows(Database::OpenDatabase(file), "科研成果");

        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QCOMPARE(Columns(db, table), columns);
        QCOMPARE(Rows(db, table), rows);
        QCOMPARE(db->TableDefs().size(), 7);
        // In the 科研成果 case the columns themselves change, so only the other cases can compare its
        // rows with those read before.
        if (table != u"科研成果") QCOMPARE(Rows(db, "科研成果"), recordsBefore);

        // Once complete, a second check changes nothing.
        const QByteArray once = FileBytes(file);
        // Equal bytes for the whole file show that the second check wrote nothing at all.
        QVERIFY(Schema::CheckDatabase(dir.path()));
        QCOMPARE(FileBytes(file), once);
    }

    // Besides equal bytes, the unchanged modification time shows the check did not even rewrite
    // the same contents.
    void completeFileIsNotChanged() {
        QTemporaryDir dir;
        Schema::CreateNewDatabase(dir.path());
        const QString file = Schema::DatabasePath(dir.path());
        const QByteArray before = FileBytes(file);
        const QDateTime stamp = QFileInfo(file).lastModified();
        QVERIFY(Schema::CheckDatabase(dir.path()));
        QCOMPARE(FileBytes(file), before);
        QCOMPARE(QFileInfo(file).lastModified(), stamp);
    }

    // A file made before the row id index existed gains it on the check and keeps its rows; and
    // whatever index SQLite collects the ids from, a recordset is in rowid order.
    void olderFileGainsRecordIdIndex() {
        QTemporaryDir dir;
        const QString file = Schema::DatabasePath(dir.path());
        // A plan reports "COVERING INDEX" when an index alone answers the query. A plain table
        // source must collect its ids from the row id index.
        const QString covering = "COVERING INDEX " + Schema::RecordIdIndex;
        QVERIFY2(IdPlan(Schema::CreateNewDatabase(dir.path()), "科研成果").contains(covering),
                 "a new file collects the ids from the row id index");
        // The older file has an index of another kind, in name order: 5 丁, 7 丙, 3 乙, 12 甲.
        RawExec(file,
                {"DROP INDEX " + Schema::RecordIdIndex, "CREATE INDEX 按名称 ON 科研成果(成果名称)",
                 "INSERT INTO 科研成果(rowid, 成果名称, 奖金总额) VALUES (7,'丙',1),(3,'乙',2),(12,'甲',3),"
                 "(5,'丁',4)"});
        // The three sources are the bare table, a condition that names no column, and a name
        // range. The range leaves out 丁, whose code point comes before 丙, while 丙, 乙 and 甲 come at
        // or after it.
        const QStringList sources = {"科研成果", "SELECT * FROM 科研成果 WHERE True ",
                                     "SELECT * FROM 科研成果 WHERE 成果名称 >= '丙'"};
        // The expected lists are ascending rowids, although the name index yields 5, 7, 3, 12. For
        // the range source that leaves 3, 7, 12.
        const QList<QList<qint64>> ids = {{3, 5, 7, 12}, {3, 5, 7, 12}, {3, 7, 12}};
        // In every source the first record has to be rowid 3 (乙) and the last rowid 12, whose 奖金总额
        // of 3 reads back as the double 3.0. A recordset that kept the index's name order would
        // start with 丁 or 丙.
        auto checkOrder = [&](const std::shared_ptr<Database>& db) {
            for (int k = 0; k < sources.size(); ++k) {
                auto rs = db->OpenRecordset(sources[k]);
                QList<qint64> got;
                for (int i = 0; i < rs->RecordCount(); ++i) got << rs->RowId(i);
                QCOMPARE(got, ids[k]);
                QCOMPARE(rs->Fields("成果名称").Value(), QVariant(QStringLiteral("乙")));
                rs->MoveLast();
                QCOMPARE(rs->Fields("奖金总额").Value(), QVariant(3.0));
            }
        };
        {
            // The old file's plan still uses the name index, so the order checks mean something
            // before the repair too.
            const auto old = Database::OpenDatabase(file);
            QVERIFY2(IdPlan(old, "科研成果").contains("COVERING INDEX 按名称"), "ids come in name order");
            checkOrder(old);
        }

        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QVERIFY2(IdPlan(db, "科研成果").contains(covering), qPrintable(IdPlan(db, "科研成果")));
        QVERIFY2(IdPlan(db, "SELECT * FROM 科研成果 WHERE True").contains(covering),
                 "a condition of no column");
        checkOrder(db);
        // The check adds an index but keeps all four records and all seven tables.
        QCOMPARE(Rows(db, "科研成果").size(), 4);
        QCOMPARE(db->TableDefs(), QStringList({"科研成果", "项目分类", "成果分类", "奖励等级", "奖励部门",
                                               "鉴定单位", "用户信息"}));

        const QByteArray once = FileBytes(file);
        QVERIFY(Schema::CheckDatabase(dir.path()));
        QCOMPARE(FileBytes(file), once);
    }

    // The duplicate-name check reads the name index, in new files and in older ones after the
    // check; the index must not change what the comparison finds (Latin case folded, as a scan).
    void nameCheckUsesNameIndex() {
        QTemporaryDir dir;
        const QString file = Schema::DatabasePath(dir.path());
        const QString check = "SELECT * FROM 科研成果 WHERE 成果名称 = 'Abc成果'";
        const QString viaIndex = "INDEX " + Schema::NameIndex;
        QVERIFY2(IdPlan(Schema::CreateNewDatabase(dir.path()), check).contains(viaIndex), "new file");
        // The six names probe the comparison: lower case, a trailing space, upper case, an
        // accented Á, the exact name and an unrelated one. Only 1, 3 and 5 match, so Latin case is
        // folded, but the trailing space and the accent still count.
        RawExec(file,
                {"DROP INDEX " + Schema::NameIndex,
                 "INSERT INTO 科研成果(rowid, 成果名称) VALUES (1,'abc成果'),(2,'Abc成果 '),(3,'ABC成果'),"
                 "(4,'Ábc成果'),(5,'Abc成果'),(6,'其它')"});
        auto found = [&](const std::shared_ptr<Database>& db) {
            auto rs = db->OpenRecordset(check);
            QList<qint64> ids;
            for (int i = 0; i < rs->RecordCount(); ++i) ids << rs->RowId(i);
            return ids;
        };
        QList<qint64> scanned;
        {
            const auto old = Database::OpenDatabase(file);
            // Without the name index the plan must not mention it, which makes `scanned` a table
            // scan's result for the indexed result to be compared with.
            QVERIFY(!IdPlan(old, check).contains(viaIndex));
            scanned = found(old);
        }
        QCOMPARE(scanned, QList<qint64>({1, 3, 5}));
        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QVERIFY2(IdPlan(db, check).contains(viaIndex), qPrintable(IdPlan(db, check)));
        QCOMPARE(found(db), scanned);
        const QByteArray once = FileBytes(file);
        QVERIFY(Schema::CheckDatabase(dir.path()));
        QCOMPARE(FileBytes(file), once);
    }

    // Conditions of the query window find their row ids in an index rather than the table (whose
    // rows lie between their pictures' pages), in new files and in older ones after the check, and
    // find exactly what a scan of the table finds.
    void conditionsReadTheSearchIndex_data() {
        // Conditions use the query window's dialect: Like with * wildcards, dates between # signs,
        // Not and OR. `plan` is a fragment that SQLite's plan has to contain.
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("plan");  // part of SQLite's plan
        const QString search = "COVERING INDEX " + Schema::SearchIndex;
        // With a lower and an upper bound on 鉴定时间, the index's first key, both bounds appear on
        // the index. SQLite writes a range bound as > or < even when the condition uses >=.
        const QString range = search + " (鉴定时间>? AND 鉴定时间<?)";
        QTest::newRow("包含 and a 鉴定时间 range")
            << "成果名称 Like  '*注水*' AND 鉴定时间 >=#2000-01-01# AND 鉴定时间 <#2001-01-01# " << range;
        QTest::newRow("鉴定时间 from") << "鉴定时间 >=#2000-03-01# " << search + " (鉴定时间>?)";
        // A pattern that starts with * cannot narrow a key range, so any covering index is enough
        // here.
        QTest::newRow("包含 alone") << "成果名称 Like  '*ABC*' " << QString("COVERING INDEX");
        // The fixture stores 'Ab级', and the result must not be empty, so 'ab级' finds those rows
        // with Latin case folded.
        QTest::newRow("code equality, Latin case") << "项目分类 = 'ab级' " << search;
        QTest::newRow("不包含 OR amount") << " Not 项目人员 Like  '*三3*' OR 奖金总额 >1000 " << search;
        QTest::newRow("other date, code unequal")
            << "获奖时间 <=#2000-06-30# AND 成果分类 <> '技术发明' " << search;
        QTest::newRow("date as text pattern") << "鉴定时间 Like  '*2000-0*' " << search;
        QTest::newRow("鉴定时间 OR 鉴定单位") << "鉴定时间 <#2000-02-01# OR 鉴定单位 = '研究院2' " << search;
    }
    // Each condition runs on the same 60-record fixture three times: a new file with the index, an
    // older file without it and without 成果简介, and after the check. All three id lists must be
    // equal.
    void conditionsReadTheSearchIndex() {
        QFETCH(QString, condition);
        QFETCH(QString, plan);
        QTemporaryDir dir;
        const QString file = Schema::DatabasePath(dir.path());
        const QString source = "SELECT * FROM 科研成果 WHERE " + condition;
        QVERIFY(Schema::CreateNewDatabase(dir.path()));
        RawExec(file, {kSearchFixture});
        QList<qint64> indexed;
        {
            const auto db = Database::OpenDatabase(file);
            QVERIFY2(IdPlan(db, source).contains(plan), qPrintable(IdPlan(db, source)));
            indexed = Ids(db, source);
        }
        // Requiring between 1 and 59 matches keeps the equality with a scan from being trivial, as
        // it would be if nothing or everything matched.
        QVERIFY(!indexed.isEmpty());
        QVERIFY(indexed.size() < 60);

        // An older file: no search index, and the summary column added later.
        RawExec(file, {"DROP INDEX " + Schema::SearchIndex, "ALTER TABLE 科研成果 DROP COLUMN 成果简介"});
        {
            // None of the conditions names 成果简介, so dropping it leaves every source valid, and the
            // scan must find the same ids.
            const auto old = Database::OpenDatabase(file);
            QVERIFY(!IdPlan(old, source).contains(Schema::SearchIndex));
            QCOMPARE(Ids(old, source), indexed);
        }
        const auto db = Schema::CheckDatabase(dir.path());
        QVERIFY(db);
        QVERIFY2(IdPlan(db, source).contains(plan), qPrintable(IdPlan(db, source)));
        QCOMPARE(Ids(db, source), indexed);
        // The rebuilt index has thirteen keys: 鉴定时间 first, then every other column of 科研成果 in
        // table order, except the 成果照片 picture.
        QCOMPARE(
            IndexColumns(db, Schema::SearchIndex),
            QStringList({"鉴定时间", "成果名称", "项目分类", "成果分类", "奖励等级", "奖励部门", "获奖时间",
                         "起始时间", "终止时间", "奖金总额", "鉴定单位", "项目人员", "成果简介"}));
    }

    // A bulk write (an import) drops the search index once it has written as many records as the
    // register held (and at least a couple of hundred), and creates it again before the commit: the
    // file then holds the same index, whole, and conditions read it. A rollback brings the index
    // back with the records as they were. An index of another definition, or none, is left alone.
    void bulkWriteRebuildsSearchIndex_data() {
        QTest::addColumn<QStringList>("prepare");  // plain SQL run on the new file first
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<int>("dropsAt");  // records written when the index is dropped; 0: never
        const QStringList empty;
        const QStringList sixty{kSearchFixture};
        const QStringList many{kSearchFixture, kSearchFixture, kSearchFixture, kSearchFixture,
                               kSearchFixture};
        // With an empty register the threshold is the floor of 200. With 300 held (five fixtures
        // of 60) it is 300, so the drop comes after the 300th record.
        QTest::newRow("many into an empty register") << empty << 300 << true << 200;
        QTest::newRow("as many as held") << many << 300 << true << 300;
        // Forty records never reach a threshold of 300, so the index stays in place throughout.
        QTest::newRow("few into more") << many << 40 << true << 0;
        // With sixty held, the floor of 200 applies. Rolling back after the drop has to bring back
        // the index and the sixty records.
        QTest::newRow("rolled back after the drop") << sixty << 300 << false << 200;
        QTest::newRow("rolled back before the drop") << many << 40 << false << 0;
        // An index under the same name with only two keys counts as another definition, so it is
        // never dropped, and it survives unchanged.
        QTest::newRow("index of an older build")
            << QStringList{"DROP INDEX " + Schema::SearchIndex,
                           "CREATE INDEX " + Schema::SearchIndex + " ON 科研成果(鉴定时间, 成果名称)"}
            << 300 << true << 0;
        QTest::newRow("no index") << QStringList{"DROP INDEX " + Schema::SearchIndex} << 300 << true << 0;
    }
    void bulkWriteRebuildsSearchIndex() {
        QFETCH(QStringList, prepare);
        QFETCH(int, written);
        QFETCH(bool, commit);
        QFETCH(int, dropsAt);
        QTemporaryDir dir;
        const QString file = Schema::DatabasePath(dir.path());
        QVERIFY(Schema::CreateNewDatabase(dir.path()));
        if (!prepare.isEmpty()) RawExec(file, prepare);
        const auto db = Database::OpenDatabase(file);
        // The definition, key columns and record count taken before the write are what the end
        // state is compared with.
        const QString before = IndexSql(db, Schema::SearchIndex);
        const QStringList keyBefore = IndexColumns(db, Schema::SearchIndex);
        const int held = Scalar(db, "SELECT count(*) FROM 科研成果").toInt();

        // The writes, the drop and the rebuild all happen inside one transaction, so Rollback also
        // undoes the drop.
        db->BeginTrans();
        int droppedAt = 0;
        {
            auto rs = db->OpenRecordset("科研成果");
            // The writer is given the record count at the start. Written() is called after each
            // Update, and Dropped() tells whether the index is gone at that moment.
            Schema::BulkRecordWrite bulk(*db, rs->RecordCount());
            for (int i = 1; i <= written; ++i) {
                rs->AddNew();
                rs->Fields("成果名称").SetValue(QStringLiteral("新成果%1").arg(i));
                rs->Fields("鉴定时间").SetValue(QDate(1999, 6, 1).addDays(i * 3));
                rs->Fields("成果简介").SetValue(QStringLiteral("简介 %1").arg(i));
                rs->Fields("成果照片").SetValue(QByteArray(1500 + i, char(i)));
                rs->Update();
                bulk.Written();
                // droppedAt keeps the first record after which Dropped() was true, and is compared
                // with the row's expected count.
                if (bulk.Dropped() && !droppedAt) droppedAt = i;
            }
            QCOMPARE(droppedAt, dropsAt);
            // Right after the writes, the index is absent exactly when it was dropped or never
            // existed.
            QCOMPARE(IndexSql(db, Schema::SearchIndex).isEmpty(), dropsAt > 0 || before.isEmpty());
            if (commit) {
                // Finish recreates the index before the commit. On the rollback path Finish is not
                // called, and Rollback alone has to restore the index.
                bulk.Finish();
                QVERIFY(!bulk.Dropped());
            }
        }
        if (commit)
            db->CommitTrans();
        else
            db->Rollback();

        // After a commit the new records add to those held; after a rollback the count returns to
        // what it was.
        const int records = held + (commit ? written : 0);
        QCOMPARE(Scalar(db, "SELECT count(*) FROM 科研成果").toInt(), records);
        QCOMPARE(IndexSql(db, Schema::SearchIndex), before);
        QCOMPARE(IndexColumns(db, Schema::SearchIndex), keyBefore);
        // integrity_check returns "ok" only when the table and all its indexes agree, which covers
        // the recreated index.
        QCOMPARE(Scalar(db, "PRAGMA integrity_check"), QString("ok"));
        if (before.isEmpty()) return;
        // INDEXED BY forces the search index, so its count matches the table's only if the index
        // holds every record.
        QCOMPARE(Scalar(db, "SELECT count(*) FROM 科研成果 INDEXED BY " + Schema::SearchIndex).toInt(),
                 records);
        // The two-key definition has fewer than 13 keys and skips the range check below.
        if (keyBefore.size() < 13) return;
        // A 鉴定时间 range is read from its own part of the index and finds what a scan finds.
        const QString source = "SELECT * FROM 科研成果 WHERE 鉴定时间 >=#2000-03-01# ";
        QVERIFY2(IdPlan(db, source).contains("COVERING INDEX " + Schema::SearchIndex + " (鉴定时间>?)"),
                 qPrintable(IdPlan(db, source)));
        // NOT INDEXED forces a table scan. The raw query compares against the ISO text
        // '2000-03-01', the same form date() produces in the fixture.
        QCOMPARE(
            Ids(db, source).size(),
            Scalar(db, "SELECT count(*) FROM 科研成果 NOT INDEXED WHERE 鉴定时间 >= '2000-03-01'").toInt());
    }

    // Building the index on an older file tells its progress: from 0 to the whole, never back.
    void searchIndexBuildReportsProgress() {
        // Three fixtures give 180 records, which is the total every progress report must carry.
        QTemporaryDir dir;
        const QString file = Schema::DatabasePath(dir.path());
        QVERIFY(Schema::CreateNewDatabase(dir.path()));
        RawExec(file, {kSearchFixture, kSearchFixture, kSearchFixture, "DROP INDEX " + Schema::SearchIndex});
        QList<QPair<qint64, qint64>> seen;
        auto progress = [&](qint64 done, qint64 total) { seen << qMakePair(done, total); };
        // The progress callback receives (done, total). The first report must be (0, 180), the
        // last (180, 180), and done must never decrease in between.
        QVERIFY(Schema::CheckDatabase(dir.path(), nullptr, progress));
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.first(), qMakePair(qint64(0), qint64(180)));
        QCOMPARE(seen.last(), qMakePair(qint64(180), qint64(180)));
        for (int i = 1; i < seen.size(); ++i) {
            QVERIFY(seen[i].first >= seen[i - 1].first);
            QCOMPARE(seen[i].second, qint64(180));
        }
        // A complete file builds nothing and tells nothing.
        seen.clear();
        QVERIFY(Schema::CheckDatabase(dir.path(), nullptr, progress));
        QVERIFY(seen.isEmpty());
    }

    void unreadableFileIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        // Fills 8 KiB with a fixed byte pattern, the same on every run, using values from 0 to
        // 250.
        QByteArray noise(8192, '\0');
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("empty file") << QByteArray() << int(EngineErr::UnrecognizedFormat);
        QTest::newRow("text file") << QByteArray("这不是数据库\nplain text\n")
                                   << int(EngineErr::UnrecognizedFormat);
        QTest::newRow("random bytes") << noise << int(EngineErr::UnrecognizedFormat);
        // The explicit size of 20 keeps the embedded zero bytes, which a plain C-string
        // constructor would stop at.
        QTest::newRow("older desktop database")
            << (QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + noise)
            << int(EngineErr::UnrecognizedFormat);

        // A real database cut in half.
        QTemporaryDir dir;
        // Forty pictures of 3000 bytes make the file large enough that its first half still starts
        // with a valid header, so the expected error is Corrupt rather than an unknown format.
        auto db = Schema::CreateNewDatabase(dir.path());
        auto rs = db->OpenRecordset("科研成果");
        for (int i = 0; i < 40; ++i) {
            rs->AddNew();
            rs->Fields("成果照片").SetValue(QByteArray(3000, char(i)));
            rs->Update();
        }
        // The recordset and the database are released before the bytes are read, so the file is
        // closed when it is copied.
        rs.reset();
        db.reset();
        const QByteArray whole = FileBytes(Schema::DatabasePath(dir.path()));
        QTest::newRow("truncated database") << whole.left(whole.size() / 2) << int(EngineErr::Corrupt);
        QByteArray header = whole;
        // Overwriting the first 16 bytes, where the "SQLite format 3" string sits, turns the same
        // file into an unknown format.
        header.replace(0, 16, QByteArray(16, 'x'));
        QTest::newRow("header overwritten") << header << int(EngineErr::UnrecognizedFormat);
    }
    // CheckDatabase has to fail without changing the file or adding anything beside it. A direct
    // open has to throw the row's error number with a description, and still leave the bytes as
    // they were.
    void unreadableFileIsLeftAlone() {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString file = dir.path() + "/VURN.MDB";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(!Schema::CheckDatabase(dir.path()));
        QCOMPARE(FileBytes(file), content);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"VURN.MDB"}));
        try {
            Database::OpenDatabase(file);
            QFAIL("opened an unreadable file");
        } catch (const EngineError& e) {
            QCOMPARE(e.number(), error);
            QVERIFY(!e.description().isEmpty());
        }
        QCOMPARE(FileBytes(file), content);
    }

    void openAndCreateErrors() {
        QTemporaryDir dir;
        // Returns the thrown EngineError's number, or 0 when the call completes without throwing.
        auto number = [](auto f) {
            try {
                f();
            } catch (const EngineError& e) {
                return e.number();
            }
            return 0;
        };
        // A missing file and a missing folder give different errors. Creating under a name that
        // differs only in letter case counts as FileExists, and opening a folder gives CannotOpen.
        QCOMPARE(number([&] { Database::OpenDatabase(dir.path() + "/VURN.MDB"); }), EngineErr::FileNotFound);
        QCOMPARE(number([&] { Database::OpenDatabase(dir.path() + "/none/VURN.MDB"); }),
                 EngineErr::InvalidPath);
        QCOMPARE(number([&] { Database::CreateDatabase(dir.path() + "/none/VURN.MDB"); }),
                 EngineErr::InvalidPath);
        QVERIFY(!Schema::CheckDatabase(dir.path() + "/none"));  // nothing to create in a missing folder
        QVERIFY(Database::CreateDatabase(dir.path() + "/VURN.MDB"));
        QCOMPARE(number([&] { Database::CreateDatabase(dir.path() + "/vurn.mdb"); }), EngineErr::FileExists);
        QCOMPARE(number([&] { Database::OpenDatabase(dir.path()); }), EngineErr::CannotOpen);
    }

    // The rows show Execute rejecting drop, select, two statements in one string, an unknown type
    // and a text width of 300. It accepts create table, and alter table add column on names that
    // are new.
    void statementsOfTheDialect_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("error");
        QTest::newRow("table exists")
            << "create table[项目分类]([编号]TEXT(4))" << int(EngineErr::TableExists);
        QTest::newRow("column exists")
            << "alter table 项目分类 add column 编号 TEXT(4)" << int(EngineErr::FieldExists);
        QTest::newRow("no such table")
            << "alter table 无此表 add column 编号 TEXT(4)" << int(EngineErr::NoSuchTable);
        QTest::newRow("unknown type") << "create table t (a Currency)" << int(EngineErr::Syntax);
        QTest::newRow("too wide") << "create table t (a TEXT(300))" << int(EngineErr::Syntax);
        QTest::newRow("drop") << "drop table 科研成果" << int(EngineErr::Syntax);
        QTest::newRow("two statements")
            << "create table t (a Memo); drop table 科研成果" << int(EngineErr::Syntax);
        QTest::newRow("select") << "select * from 科研成果" << int(EngineErr::Syntax);
        // Describe prints a width only for Text, so the expected "乙:Single" leaves open whether
        // the 8 was kept.
        QTest::newRow("accepted: bare names, type words")
            << "create table 新表 (甲 Text(5), 乙 Single(8), 丙 Image)" << 0;
    }
    // Whether the statement fails or not, 科研成果 must still exist afterwards, which would catch a
    // rejected drop that ran anyway.
    void statementsOfTheDialect() {
        QFETCH(QString, sql);
        QFETCH(int, error);
        QTemporaryDir dir;
        const auto db = Schema::CreateNewDatabase(dir.path());
        int got = 0;
        try {
            db->Execute(sql);
        } catch (const EngineError& e) {
            got = e.number();
        }
        QCOMPARE(got, error);
        QVERIFY(db->TableDefs().contains("科研成果"));
        if (error == 0) QCOMPARE(Columns(db, "新表"), QStringList({"甲:Text(5)", "乙:Single", "丙:Image"}));
    }
};

// Creates a QCoreApplication, not a GUI application, and runs every slot of the class.
QTEST_GUILESS_MAIN(TestStoreSchema)
#include "tst_store_schema.moc"

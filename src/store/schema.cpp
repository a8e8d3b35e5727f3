#include "schema.h"

#include "dialect.h"
#include "engine.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace Schema {

const QString FileName = QStringLiteral("VURN.MDB");
const QString RecordIdIndex = QStringLiteral("科研成果_行号");

namespace {

const QString kUserTable = QStringLiteral("用户信息");
const QString kRecordTable = QStringLiteral("科研成果");
const QStringList kCodeTables = {QStringLiteral("项目分类"), QStringLiteral("成果分类"),
                                 QStringLiteral("奖励等级"), QStringLiteral("奖励部门"),
                                 QStringLiteral("鉴定单位")};

const QString kCreateRecords = QStringLiteral(
    "create table[科研成果]([成果名称]TEXT(30),[项目分类]TEXT(10),[成果分类]TEXT(10),[奖励等级]TEXT(10),"
    "[奖励部门]TEXT(10),[获奖时间]DATE,"
    "[起始时间]DATE,[终止时间]DATE,[奖金总额]Single,[鉴定时间]DATE,[鉴定单位]TEXT(20),[项目人员]TEXT(50),"
    "[成果简介]Memo,[成果照片]Image)");
const QString kCreateUser = QStringLiteral("create table[用户信息]([单位名称]TEXT(20),[用户姓名]TEXT(10))");

QString CreateCodeTable(const QString& table) {
    const int width = table == QStringLiteral("鉴定单位") ? 20 : 10;
    return QStringLiteral("create table[%1]([编号]TEXT(4),[%1]TEXT(%2))").arg(table).arg(width);
}

const QStringList kRecordColumns = {
    QStringLiteral("成果名称"), QStringLiteral("项目分类"), QStringLiteral("成果分类"),
    QStringLiteral("奖励等级"), QStringLiteral("奖励部门"), QStringLiteral("获奖时间"),
    QStringLiteral("起始时间"), QStringLiteral("终止时间"), QStringLiteral("奖金总额"),
    QStringLiteral("鉴定时间"), QStringLiteral("鉴定单位"), QStringLiteral("项目人员"),
    QStringLiteral("成果简介"), QStringLiteral("成果照片")};

const QStringList kRecordUpgrades = {QStringLiteral("alter table 科研成果 add column 成果名称 Text(30)"),
                                     QStringLiteral("alter table 科研成果 add column 项目分类 Text(10)"),
                                     QStringLiteral("alter table 科研成果 add column 成果分类 Text(10)"),
                                     QStringLiteral("alter table 科研成果 add column 奖励等级 Text(10)"),
                                     QStringLiteral("alter table 科研成果 add column 奖励部门 Text(10)"),
                                     QStringLiteral("alter table 科研成果 add column 获奖时间 DATE"),
                                     QStringLiteral("alter table 科研成果 add column 起始时间 DATE"),
                                     QStringLiteral("alter table 科研成果 add column 终止时间 DATE"),
                                     QStringLiteral("alter table 科研成果 add column 奖金总额 Single(8)"),
                                     QStringLiteral("alter table 科研成果 add column 鉴定时间 DATE"),
                                     QStringLiteral("alter table 科研成果 add column 鉴定单位 Text(20)"),
                                     QStringLiteral("alter table 科研成果 add column 项目人员 Text(50)"),
                                     QStringLiteral("alter table 科研成果 add column 成果简介 Memo"),
                                     QStringLiteral("alter table 科研成果 add column 成果照片 Image")};

// Runs the schema statements; each failure is skipped. The first change opens a transaction, so
// that a file is completed as a whole or not at all (and with one sync instead of one per statement).
class Changes {
  public:
    explicit Changes(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    ~Changes() { finish(); }
    void begin() {
        if (began_) return;
        began_ = true;
        try {
            db_->BeginTrans();
            open_ = true;
        } catch (const EngineError&) {
        }
    }
    void run(const QString& sql) {
        begin();
        try {
            db_->Execute(sql);
        } catch (const EngineError&) {
        }
    }
    // A statement of our own in SQLite's SQL (the dialect has no indexes).
    void runNative(const QString& sql) {
        begin();
        sqlite3_exec(db_->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    void finish() {
        if (!open_) return;
        open_ = false;
        try {
            db_->CommitTrans();
        } catch (const EngineError&) {
            try {
                db_->Rollback();
            } catch (const EngineError&) {
            }
        }
    }

  private:
    std::shared_ptr<Database> db_;
    bool began_ = false, open_ = false;
};

// The row id index: a key of one constant, so that each entry is hardly more than its row id
// (about 9 bytes), the entries lie in rowid order, and no column change ever has to touch it.
QString CreateRecordIdIndex() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(1)")
        .arg(Dialect::QuoteName(RecordIdIndex), Dialect::QuoteName(kRecordTable));
}

bool HasRecordIdIndex(const std::shared_ptr<Database>& db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db->handle(), "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", -1,
                           &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return true;  // unreadable: leave the file alone
    }
    const QByteArray name = RecordIdIndex.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc != SQLITE_DONE;
}

// The column names of a table; empty when it cannot be read.
QStringList ColumnNames(const std::shared_ptr<Database>& db, const QString& table, bool* ok) {
    QStringList names;
    *ok = false;
    try {
        for (const FieldDef& f : db->TableFields(table)) names << f.name;
        *ok = true;
    } catch (const EngineError&) {
    }
    return names;
}

void AppendUserRow(const std::shared_ptr<Database>& db) {
    try {
        auto rs = db->OpenRecordset(kUserTable);
        rs->AddNew();
        try {
            rs->Fields(QStringLiteral("单位名称")).SetValue(QStringLiteral("Ostrevin"));
        } catch (const EngineError&) {
        }
        try {
            rs->Fields(QStringLiteral("用户姓名")).SetValue(QStringLiteral("科技办"));
        } catch (const EngineError&) {
        }
        rs->Update();
        rs->Close();
    } catch (const EngineError&) {
    }
}

}  // namespace

QString DatabasePath(const QString& dataDir) {
    QString dir = dataDir;
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\'))) dir.chop(1);
    const QString path = dir.endsWith(u'/') ? dir + FileName : dir + u'/' + FileName;
    // File names are matched without regard to letter case: an existing vurn.mdb is the same file.
    if (!QFileInfo::exists(path)) {
        const QDir d(dir.isEmpty() ? QStringLiteral("/") : dir);
        for (const QString& n : d.entryList(QDir::Files | QDir::Hidden))
            if (n.compare(FileName, Qt::CaseInsensitive) == 0) return d.filePath(n);
    }
    return path;
}

std::shared_ptr<Database> CreateNewDatabase(const QString& dataDir) {
    std::shared_ptr<Database> db;
    try {
        db = Database::CreateDatabase(DatabasePath(dataDir),
                                      QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    } catch (const EngineError&) {
        return nullptr;
    }
    Changes changes(db);
    changes.run(kCreateRecords);
    for (const QString& t : kCodeTables) changes.run(CreateCodeTable(t));
    changes.run(kCreateUser);
    changes.runNative(CreateRecordIdIndex());
    AppendUserRow(db);
    changes.finish();
    return db;
}

std::shared_ptr<Database> CheckDatabase(const QString& dataDir, std::optional<EngineError>* openError) {
    const QString path = DatabasePath(dataDir);
    if (!QFileInfo::exists(path)) return CreateNewDatabase(dataDir);

    std::shared_ptr<Database> db;
    try {
        db = Database::OpenDatabase(path);
    } catch (const EngineError& e) {
        if (openError) *openError = e;
        return nullptr;  // a file we cannot read is left exactly as it is
    }

    QStringList tables;
    try {
        tables = db->TableDefs();
    } catch (const EngineError& e) {
        if (openError) *openError = e;
        return db;
    }
    Changes changes(db);
    auto has = [&](const QString& t) { return tables.contains(t); };
    if (!has(kUserTable)) changes.run(kCreateUser);
    if (!has(kRecordTable)) changes.run(kCreateRecords);
    for (const QString& t : kCodeTables)
        if (!has(t)) changes.run(CreateCodeTable(t));

    bool ok = false;
    QStringList cols = ColumnNames(db, kRecordTable, &ok);
    if (ok) {
        for (int k = 0; k < kRecordColumns.size(); ++k)
            if (!cols.contains(kRecordColumns[k])) changes.run(kRecordUpgrades[k]);
        // Files made before the index existed gain it here (once: building it reads the table).
        if (!HasRecordIdIndex(db)) changes.runNative(CreateRecordIdIndex());
    }

    for (const QString& t : kCodeTables) {
        cols = ColumnNames(db, t, &ok);
        if (!ok) continue;
        if (!cols.contains(QStringLiteral("编号")))
            changes.run(QStringLiteral("alter table %1 add column 编号 TEXT(4)").arg(t));
        if (!cols.contains(t)) changes.run(QStringLiteral("alter table %1 add column %1 Text(10)").arg(t));
    }

    cols = ColumnNames(db, kUserTable, &ok);
    if (ok) {
        const bool unit = cols.contains(QStringLiteral("单位名称"));
        const bool user = cols.contains(QStringLiteral("用户姓名"));
        if (!unit) changes.run(QStringLiteral("alter table 用户信息 add column 单位名称 TEXT(20)"));
        if (!user) changes.run(QStringLiteral("alter table 用户信息 add column 用户姓名 Text(10)"));
        if (!unit || !user) {
            changes.begin();
            AppendUserRow(db);
        }
    }
    changes.finish();
    return db;
}

}  // namespace Schema

#include "schema.h"

#include "backup.h"
#include "catalog.h"
#include "dialect.h"
#include "engine.h"
#include "filesync.h"
#include "statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <sqlite3.h>

#include <algorithm>

namespace Schema {

const QString FileName = QStringLiteral("VURN.MDB");
const QString RecordIdIndex = QStringLiteral("科研成果_行号");
const QString NameIndex = QStringLiteral("科研成果_成果名称");
const QString SearchIndex = QStringLiteral("科研成果_检索");

namespace {

using Catalog::RecordTable;
using Catalog::UserTable;

// Runs the schema statements; each failure is skipped (and remembered, for allRan()). The first
// change opens a transaction, so that a file is completed as a whole or not at all (and with one
// sync instead of one per statement).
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
            // Skipped on purpose: without a transaction each statement still runs (and may fail) alone.
        }
    }
    void run(const QString& sql) {
        begin();
        try {
            db_->Execute(sql);
        } catch (const EngineError&) {
            // Skipped on purpose: a statement that fails (a table or column that cannot be added)
            // leaves the rest of the check to run.
            failed_ = true;
        }
    }
    // A statement of our own in SQLite's SQL (the dialect has no indexes).
    void runNative(const QString& sql) {
        begin();
        if (sqlite3_exec(db_->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failed_ = true;
    }
    // Whether every statement so far ran without failing.
    bool allRan() const { return !failed_; }
    // False when the commit failed.
    bool finish() {
        if (!open_) return true;
        open_ = false;
        try {
            db_->CommitTrans();
            return true;
        } catch (const EngineError&) {
            // The commit failed: the changes are undone. A rollback that fails too means the
            // transaction is already gone, so that failure is skipped.
            try {
                db_->Rollback();
            } catch (const EngineError&) {
            }
            return false;
        }
    }

  private:
    std::shared_ptr<Database> db_;
    bool began_ = false, open_ = false, failed_ = false;
};

// The row id index: a key of one constant, so that each entry is hardly more than its row id
// (about 9 bytes), the entries lie in rowid order, and no column change ever has to touch it.
QString CreateRecordIdIndex() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(1)")
        .arg(Dialect::QuoteName(RecordIdIndex), Dialect::QuoteName(RecordTable));
}

// The name index: the dialect compares text without regard to Latin letter case (COLLATE NOCASE),
// so the index has that collation too, or SQLite could not use it for 成果名称 = '…'.
QString CreateNameIndex() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3 COLLATE NOCASE)")
        .arg(Dialect::QuoteName(NameIndex), Dialect::QuoteName(RecordTable),
             Dialect::QuoteName(Catalog::NameColumn));
}

// The search index's key: 鉴定时间 first (a range of it then reads only its own part of the index),
// then the other columns but the picture in stored order; columns the file lacks are left out, so
// that a file whose upgrade could not add one still gets the index. Only the first column orders
// anything; the rest are there so that SQLite never needs the table to test a condition.
QString CreateSearchIndex(const QStringList& fileColumns) {
    static const QString lead = QStringLiteral("鉴定时间");
    QStringList key;
    for (const Catalog::ColumnDef& c : Catalog::RecordColumns()) {
        if (c.type == FieldType::Image || !fileColumns.contains(c.name)) continue;
        if (c.name == lead)
            key.prepend(Dialect::QuoteName(c.name));
        else
            key << Dialect::QuoteName(c.name);
    }
    if (key.isEmpty()) return {};
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
        .arg(Dialect::QuoteName(SearchIndex), Dialect::QuoteName(RecordTable), key.join(u','));
}

// Tells progress how far an index build has come, from the virtual machine steps SQLite has taken:
// building an index over n rows takes roughly stepsPerRow * n of them (reading each row's key
// columns, sorting, writing). The figure stops short of the total until the build has ended.
class BuildProgress {
  public:
    BuildProgress(sqlite3* h, const Progress& progress, qint64 rows, int keyColumns)
        : h_(h), progress_(progress), total_(std::max<qint64>(rows, 1)), stepsPerRow_(keyColumns + 8) {
        if (!progress_) return;
        progress_(0, total_);
        sqlite3_progress_handler(h_, kSteps, &BuildProgress::onSteps, this);
    }
    ~BuildProgress() {
        if (!progress_) return;
        sqlite3_progress_handler(h_, 0, nullptr, nullptr);
        progress_(total_, total_);
    }
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

  private:
    static constexpr int kSteps = 20000;
    static int onSteps(void* self) {
        auto* p = static_cast<BuildProgress*>(self);
        p->steps_ += kSteps;
        p->progress_(std::min(p->steps_ / p->stepsPerRow_, p->total_ - 1), p->total_);
        return 0;  // never interrupts the build
    }
    sqlite3* h_;
    const Progress& progress_;
    qint64 total_;
    qint64 stepsPerRow_;
    qint64 steps_ = 0;
};

// Below this many records written, a bulk write keeps the search index: their upkeep costs less
// than the change of schema (every prepared statement of every connection prepared again).
constexpr qint64 kBulkMinWritten = 200;

// The number of records (counted over the smallest index); 0 when it cannot be read.
qint64 RecordCount(const std::shared_ptr<Database>& db) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT count(*) FROM %1").arg(Dialect::QuoteName(RecordTable)).toUtf8();
    qint64 n = 0;
    if (sqlite3_prepare_v2(db->handle(), sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

bool HasIndex(const std::shared_ptr<Database>& db, const QString& index) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db->handle(), "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", -1,
                           &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return true;  // unreadable: leave the file alone
    }
    const QByteArray name = index.toUtf8();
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
        // Reported through *ok: the caller skips the table's columns.
    }
    return names;
}

// False when the row could not be added.
bool AppendUserRow(const std::shared_ptr<Database>& db) {
    try {
        auto rs = db->OpenRecordset(UserTable);
        rs->AddNew();
        // Each default is skipped when its column cannot take it; the row is added all the same.
        try {
            rs->Fields(Catalog::UnitNameColumn).SetValue(QStringLiteral("Ostrevin"));
        } catch (const EngineError&) {
        }
        try {
            rs->Fields(Catalog::UserNameColumn).SetValue(QStringLiteral("科技办"));
        } catch (const EngineError&) {
        }
        rs->Update();
        rs->Close();
        return true;
    } catch (const EngineError&) {
        // Skipped on purpose: a file whose user row cannot be added still opens.
        return false;
    }
}

}  // namespace

qint64 BulkRecordWrite::Threshold(qint64 records) {
    // Measured on a register of 100,000 records with pictures: keeping the index up to date costs
    // about 25-35 us per record written; building it again costs about 8 us per record held when
    // the table is in memory, and about ten times that when it must be read from disk, one page
    // between each record's picture pages. So dropping pays off from about 0.6 records written per
    // record held with a warm cache, and only from several per record held with a cold one. The
    // drop comes once the records written equal those held: between the two, nearer the warm case
    // (the file an import has just been writing is mostly in memory), and never for a small import
    // into a large register (10 records into 100,000 keep their upkeep of under a millisecond
    // instead of a build of seconds).
    return std::max<qint64>(kBulkMinWritten, records);
}

BulkRecordWrite::BulkRecordWrite(Database& db, qint64 records) : db_(db), threshold_(Threshold(records)) {
    try {
        // The index as stored (SQLite keeps the statement without its IF NOT EXISTS), beside the
        // statement this program writes for the table's present columns: only when they are the same
        // does creating it again from our statement give back the same index.
        QString stored;
        {
            Statement st(db.handle(), QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' "
                                                     "AND name=?1 AND tbl_name=?2"));
            st.bind({SearchIndex, RecordTable});
            if (st.step()) stored = st.text(0);
        }
        if (stored.isEmpty()) return;
        QStringList cols;
        for (const FieldDef& f : db.TableFields(RecordTable)) cols << f.name;
        const QString create = CreateSearchIndex(cols);
        QString asStored = create;
        asStored.replace(QStringLiteral("CREATE INDEX IF NOT EXISTS "), QStringLiteral("CREATE INDEX "));
        if (!create.isEmpty() && stored == asStored) create_ = create;
    } catch (const EngineError&) {
        // Skipped on purpose: a register whose index cannot be read keeps it; the write only goes slower.
        create_.clear();
    }
}

void BulkRecordWrite::Written() {
    ++written_;
    if (dropped_ || create_.isEmpty() || written_ < threshold_) return;
    if (!db_.InTransaction()) ThrowEngineError(EngineErr::NoTransaction);
    Statement(db_.handle(), QStringLiteral("DROP INDEX %1").arg(Dialect::QuoteName(SearchIndex))).run();
    dropped_ = true;
}

void BulkRecordWrite::Finish() {
    if (!dropped_) return;
    Statement(db_.handle(), create_).run();
    dropped_ = false;
}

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

namespace {
// Everything a new register holds, in one transaction, the header's id that marks it as ours first.
// False when a statement failed or the transaction could not be committed.
bool CreateSchema(const std::shared_ptr<Database>& db) {
    Changes changes(db);
    changes.runNative(QStringLiteral("PRAGMA application_id = %1").arg(Backup::ApplicationId));
    changes.run(Catalog::CreateRecordTable());
    for (Catalog::CodeTable t : Catalog::MenuOrder()) changes.run(Catalog::CreateCodeTable(t));
    changes.run(Catalog::CreateUserTable());
    changes.runNative(CreateRecordIdIndex());
    changes.runNative(CreateNameIndex());
    changes.runNative(CreateSearchIndex(Catalog::RecordColumnNames()));
    // New files carry the schema version, so that a restore can tell a newer register from ours.
    changes.runNative(QStringLiteral("PRAGMA user_version = %1").arg(Backup::SchemaVersion));
    const bool userRow = AppendUserRow(db);
    const bool committed = changes.finish();
    return committed && userRow && changes.allRan();
}
}  // namespace

std::shared_ptr<Database> CreateNewDatabase(const QString& dataDir) {
    const QString path = DatabasePath(dataDir);
    if (QFileInfo::exists(path)) return nullptr;
    // The register is made whole under a name of its own and then given its name, so that no
    // start finds it half made (an empty file it could not open). Until then nothing else reads
    // that file, and a file cut short is thrown away: making it needs no rollback journal, and the
    // disk is synced twice instead of eight times. The computer's name and the process id keep two
    // starts apart (a shared folder too); a file of an earlier process with the same id was cut short.
    const QFileInfo file(path);
    const QString building = file.absoluteDir().filePath(QStringLiteral(".%1-%2-%3.new")
                                                             .arg(file.fileName(), QSysInfo::machineHostName())
                                                             .arg(QCoreApplication::applicationPid()));
    QFile::remove(building);
    std::shared_ptr<Database> db;
    try {
        db = Database::CreateDatabase(building, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    } catch (const EngineError&) {
        return nullptr;
    }
    sqlite3_exec(db->handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // Without a journal a failed commit (a full disk) is not undone: only a file whose every
    // statement ran and whose transaction committed is given the register's name.
    const bool whole = CreateSchema(db);
    db.reset();
    if (!whole || !FileSync::Flush(building, false) || !FileSync::MoveToNewName(building, path)) {
        QFile::remove(building);
        return nullptr;
    }
    try {
        return Database::OpenDatabase(path);
    } catch (const EngineError&) {
        return nullptr;
    }
}

std::shared_ptr<Database> CheckDatabase(const QString& dataDir, std::optional<EngineError>* openError,
                                        const Progress& progress) {
    const QString path = DatabasePath(dataDir);
    if (!QFileInfo::exists(path)) {
        // Another start that made it meanwhile leaves its register to be checked like any other.
        std::shared_ptr<Database> made = CreateNewDatabase(dataDir);
        if (made || !QFileInfo::exists(path)) return made;
    }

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
    if (!has(UserTable)) changes.run(Catalog::CreateUserTable());
    if (!has(RecordTable)) changes.run(Catalog::CreateRecordTable());
    for (Catalog::CodeTable t : Catalog::MenuOrder())
        if (!has(Catalog::Code(t).name)) changes.run(Catalog::CreateCodeTable(t));

    bool ok = false;
    QStringList cols = ColumnNames(db, RecordTable, &ok);
    if (ok) {
        for (const Catalog::ColumnDef& c : Catalog::RecordColumns())
            if (!cols.contains(c.name)) changes.run(Catalog::AddRecordColumn(c));
        // Files made before the index existed gain it here (once: building it reads the table).
        if (!HasIndex(db, RecordIdIndex)) changes.runNative(CreateRecordIdIndex());
        // Likewise the index that answers the duplicate-name check on save.
        if (!HasIndex(db, NameIndex)) changes.runNative(CreateNameIndex());
        // And the search index, over the columns the file has now. Should the build fail, SQLite
        // undoes that statement (on a full disk the whole check): the file stays whole, queries
        // read the table as before, and the next start tries again.
        if (!HasIndex(db, SearchIndex)) {
            cols = ColumnNames(db, RecordTable, &ok);
            const QString create = CreateSearchIndex(cols);
            if (ok && !create.isEmpty()) {
                changes.begin();
                BuildProgress shown(db->handle(), progress, RecordCount(db), int(cols.size()));
                changes.runNative(create);
            }
        }
    }

    for (Catalog::CodeTable t : Catalog::MenuOrder()) {
        const QString& name = Catalog::Code(t).name;
        cols = ColumnNames(db, name, &ok);
        if (!ok) continue;
        if (!cols.contains(Catalog::CodeNumberColumn)) changes.run(Catalog::AddCodeNumberColumn(t));
        if (!cols.contains(name)) changes.run(Catalog::AddCodeNameColumn(t));
    }

    cols = ColumnNames(db, UserTable, &ok);
    if (ok) {
        const bool unit = cols.contains(Catalog::UnitNameColumn);
        const bool user = cols.contains(Catalog::UserNameColumn);
        if (!unit) changes.run(Catalog::AddUnitNameColumn());
        if (!user) changes.run(Catalog::AddUserNameColumn());
        if (!unit || !user) {
            changes.begin();
            AppendUserRow(db);
        }
    }
    changes.finish();
    return db;
}

}  // namespace Schema

// The database: opening and creating files, the schema statements, transactions.
#include "database_impl.h"

#include "dialect.h"
#include "fileheader.h"
#include "statement.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The file as it is spelled on disk: an existing name that differs only in letter case is used.
QString ResolveCase(const QString& path) {
    const QFileInfo fi(path);
    if (fi.exists()) return path;
    const QDir dir = fi.absoluteDir();
    if (!dir.exists()) return path;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(n);
    return path;
}

void Configure(sqlite3* h, bool readOnly) {
    sqlite3_busy_timeout(h, 3000);
    sqlite3_extended_result_codes(h, 1);
    Dialect::RegisterFunctions(h);
    // Reading the schema proves the file is a readable database before anything is written.
    {
        Statement st(h, QStringLiteral("SELECT name FROM sqlite_master"));
        st.run();
    }
    if (!readOnly) {
        Statement mode(h, QStringLiteral("PRAGMA journal_mode"));
        const bool isDelete = mode.step() && mode.text(0).compare(u"delete", Qt::CaseInsensitive) == 0;
        sqlite3_reset(mode.get());
        if (!isDelete) Statement(h, QStringLiteral("PRAGMA journal_mode=DELETE")).run();
    }
    Statement(h, QStringLiteral("PRAGMA synchronous=FULL")).run();
    // 16 MB of page cache instead of SQLite's 2 MB: a long write (an import of thousands of records
    // with pictures) keeps the index pages it updates in memory instead of spilling and rereading
    // them while the pictures' pages pass through.
    Statement(h, QStringLiteral("PRAGMA cache_size=-16384")).run();
}

}  // namespace

Database::Database() : d(std::make_unique<Impl>()) {}
Database::~Database() = default;

const QString& Database::path() const { return d->path; }
sqlite3* Database::handle() const { return d->h; }
bool Database::IsReadOnly() const { return d->readOnly; }

std::shared_ptr<Database> Database::OpenDatabase(const QString& pathIn) {
    if (pathIn.isEmpty()) ThrowEngineError(EngineErr::FileNotFound);
    const QString path = ResolveCase(pathIn);
    const QFileInfo fi(path);
    if (!fi.exists()) {
        if (!fi.absoluteDir().exists())
            ThrowEngineError(EngineErr::InvalidPath, QDir::toNativeSeparators(fi.absolutePath()));
        ThrowEngineError(EngineErr::FileNotFound, QDir::toNativeSeparators(path));
    }
    if (fi.isDir()) ThrowEngineError(EngineErr::CannotOpen, QDir::toNativeSeparators(path));
    CheckDatabaseFileHeader(path);

    const bool writable = fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable();
    std::shared_ptr<Database> db(new Database());
    db->d->path = path;
    // Each connection is used by one thread at a time: no per-call locking inside SQLite.
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->d->h, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int number = EngineErrorForSqlite(rc, QString());
        ThrowEngineError(number == EngineErr::Generic ? EngineErr::CannotOpen : number,
                         QDir::toNativeSeparators(path));
    }
    db->d->readOnly = !writable || sqlite3_db_readonly(db->d->h, "main") == 1;
    Configure(db->d->h, db->d->readOnly);
    db->d->remember();
    return db;
}

std::shared_ptr<Database> Database::CreateDatabase(const QString& pathIn, const QString& /*locale*/) {
    if (pathIn.isEmpty()) ThrowEngineError(EngineErr::CannotOpen);
    const QString path = ResolveCase(pathIn);
    const QFileInfo fi(path);
    if (fi.exists()) ThrowEngineError(EngineErr::FileExists, QDir::toNativeSeparators(path));
    if (!fi.absoluteDir().exists())
        ThrowEngineError(EngineErr::InvalidPath, QDir::toNativeSeparators(fi.absolutePath()));
    std::shared_ptr<Database> db(new Database());
    db->d->path = path;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->d->h,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK) ThrowSqliteError(db->d->h, rc);
        sqlite3_busy_timeout(db->d->h, 3000);
        sqlite3_extended_result_codes(db->d->h, 1);
        // The file exists from here on, empty; the caller's first transaction writes its header
        // (and the id that marks it as ours) with the first contents.
        Statement(db->d->h, QStringLiteral("PRAGMA journal_mode=DELETE")).run();
        Configure(db->d->h, false);
        db->d->remember();
    } catch (const EngineError&) {
        sqlite3_close_v2(db->d->h);
        db->d->h = nullptr;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
    return db;
}

void Database::Execute(const QString& sql) {
    sqlite3* h = d->liveConnection();
    const Dialect::DdlStatement st = Dialect::ParseDdl(sql);
    d->checkFile();
    const QStringList tables = TableDefs();
    const bool exists = std::any_of(tables.begin(), tables.end(), [&](const QString& t) {
        return t.compare(st.table, Qt::CaseInsensitive) == 0;
    });
    if (st.kind == Dialect::DdlStatement::CreateTable) {
        if (exists) ThrowEngineError(EngineErr::TableExists, st.table);
    } else {
        if (!exists) ThrowEngineError(EngineErr::NoSuchTable, st.table);
        for (const FieldDef& f : TableFields(st.table))
            if (f.name.compare(st.columns.first().name, Qt::CaseInsensitive) == 0)
                ThrowEngineError(EngineErr::FieldExists, f.name);
    }
    Statement(h, Dialect::DdlSql(st)).run();
}

QStringList Database::TableDefs() const {
    Statement st(d->liveConnection(),
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
    QStringList out;
    while (st.step()) out << st.text(0);
    return out;
}

QList<FieldDef> Database::TableFields(const QString& table) const {
    sqlite3* h = d->liveConnection();
    QString actual;
    {
        Statement st(h, QStringLiteral(
                            "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
        st.bind({table});
        if (!st.step()) ThrowEngineError(EngineErr::NoSuchTable, table);
        actual = st.text(0);
    }
    Statement st(h, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"));
    st.bind({actual});
    QList<FieldDef> out;
    while (st.step()) out << Dialect::FieldFromDeclared(st.text(0), st.text(1));
    return out;
}

qint64 Database::RecordPosition(const QString& table, qint64 rowId) const {
    if (!TableDefs().contains(table)) ThrowEngineError(EngineErr::NoSuchTable, table);
    Statement st(d->liveConnection(),
                 // "+rowid": counted over the smallest index that holds the row ids (科研成果's row
                 // id index) rather than by walking the table's own pages, which hold whole records.
                 QStringLiteral("SELECT count(*) FROM %1 WHERE +rowid <= ?1").arg(Dialect::QuoteName(table)));
    st.bind({rowId});
    return st.step() ? st.int64(0) : 0;
}

void Database::BeginTrans() {
    sqlite3* h = d->liveConnection();
    if (d->depth > 0 && sqlite3_get_autocommit(h)) d->depth = 0;  // rolled back by an earlier failure
    d->checkFile();
    if (d->depth == 0)
        Statement(h, QStringLiteral("BEGIN IMMEDIATE")).run();
    else
        Statement(h, QStringLiteral("SAVEPOINT quelvar_%1").arg(d->depth)).run();
    ++d->depth;
}

void Database::CommitTrans() {
    sqlite3* h = d->liveConnection();
    if (d->depth == 0) ThrowEngineError(EngineErr::NoTransaction);
    if (sqlite3_get_autocommit(h)) {
        d->depth = 0;
        ThrowEngineError(EngineErr::NoTransaction);
    }
    if (d->depth == 1)
        Statement(h, QStringLiteral("COMMIT")).run();
    else
        Statement(h, QStringLiteral("RELEASE quelvar_%1").arg(d->depth - 1)).run();
    --d->depth;
}

void Database::Rollback() {
    sqlite3* h = d->liveConnection();
    if (d->depth == 0) ThrowEngineError(EngineErr::NoTransaction);
    if (sqlite3_get_autocommit(h)) {
        d->depth = 0;
        return;
    }
    if (d->depth == 1) {
        Statement(h, QStringLiteral("ROLLBACK")).run();
    } else {
        Statement(h, QStringLiteral("ROLLBACK TO quelvar_%1").arg(d->depth - 1)).run();
        Statement(h, QStringLiteral("RELEASE quelvar_%1").arg(d->depth - 1)).run();
    }
    --d->depth;
}

bool Database::InTransaction() const { return d->h && d->depth > 0 && !sqlite3_get_autocommit(d->h); }

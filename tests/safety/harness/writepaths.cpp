/*
 * Defines the values every harness write uses, derived from a sequence number s, performs those
 * writes through the store's API, builds fixture files with the store or with plain SQLite, and
 * reads a file back to say which write each row came from. NameOf through PhotoOf and CodeNameOf
 * give the values; WriteRecordFields puts five of them into the current record, and EditRecord,
 * NewRecord, BulkAdd and MakeBase all go through it. ReadFile inverts this: it recovers s from
 * each record's name, compares the other written columns to the derived values, decodes the photo,
 * and checks the code table holds one whole generation.
 */
#include "writepaths.h"

#include "engine.h"
#include "schema.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

namespace WritePaths {

// ReadFile recovers s from this exact form with ^成果-(\d+)$, so the two must change together.
QString NameOf(int s) { return QStringLiteral("成果-%1").arg(s); }
QString PeopleOf(int s) { return QStringLiteral("人员%1").arg(s); }
// Repeated 300..499 times: s = 1 gives 301 copies of "简介1，".
QString SummaryOf(int s) { return QStringLiteral("简介%1，").arg(s).repeated(300 + s % 200); }
// Cycles every 9000 days from 2000-01-01: s = 1 gives 2000-01-02; stored as yyyy-MM-dd text.
QDate DateOf(int s) { return QDate(2000, 1, 1).addDays(s % 9000); }
// Whole numbers 0..999999, all below 2^24, so they survive a single-precision column exactly and
// ReadFile can compare with !=.
double AmountOf(int s) { return s % 1000000; }

QByteArray PhotoOf(int s) {
    // Total length 20000..119999 bytes, counting the "PHOTO s\n" header: s = 1 gives 20000 + 7919
    // = 27919.
    const int size = 20000 + (s * 7919) % 100000;
    QByteArray b = QByteArray("PHOTO ") + QByteArray::number(s) + '\n';
    // Same xorshift32 seed as PhotoPng, taking the low byte of each step, so the bytes depend only
    // on s.
    quint32 x = 2463534242u ^ static_cast<quint32>(s);
    b.reserve(size);
    while (b.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b.append(static_cast<char>(x & 0xff));
    }
    return b;
}

// E.g. generation 3, row 7 gives "G3-7"; ReadFile parses it with ^G(\d+)-(\d+)$.
QString CodeNameOf(int gen, int row) { return QStringLiteral("G%1-%2").arg(gen).arg(row); }

namespace {

// Writes only these five fields; other columns, the photo included, keep whatever the record held,
// so an edit leaves its photo alone.
void WriteRecordFields(Recordset& rs, int s) {
    rs.Fields(QStringLiteral("成果名称")).SetValue(NameOf(s));
    rs.Fields(QStringLiteral("项目人员")).SetValue(PeopleOf(s));
    rs.Fields(QStringLiteral("成果简介")).SetValue(SummaryOf(s));
    rs.Fields(QStringLiteral("获奖时间")).SetValue(DateOf(s).toString(QStringLiteral("yyyy-MM-dd")));
    rs.Fields(QStringLiteral("奖金总额")).SetValue(AmountOf(s));
}

// A thin owner of one SQLite handle; sqlite3_open_v2 can hand back a handle even when it fails, so
// it is closed and nulled, and closing a null handle is a no-op in SQLite.
struct Db {
    sqlite3* h = nullptr;
    explicit Db(const QString& path, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &h, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            h = nullptr;
        } else {
            // Waits up to 5 s on a lock held by another connection instead of failing at once with
            // SQLITE_BUSY.
            sqlite3_busy_timeout(h, 5000);
        }
    }
    ~Db() { sqlite3_close(h); }
    // Result codes are ignored; a failed statement simply leaves the file as the earlier
    // statements left it.
    void exec(const char* sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
};

// The length comes from sqlite3_column_bytes, read after the text as SQLite requires; a NULL
// column gives a null QString.
QString ColText(sqlite3_stmt* st, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

}  // namespace

void MakeBase(const QString& dataDir) {
    auto db = Schema::CreateNewDatabase(dataDir);
    // A null database from schema creation is turned into an EngineError, so callers see one kind
    // of failure.
    if (!db) throw EngineError(EngineErr::Generic, QStringLiteral("cannot create the base file"));
    {
        auto rs = db->OpenRecordset(QStringLiteral("科研成果"));
        for (int s = 1; s <= BaseRecords; ++s) {
            rs->AddNew();
            WriteRecordFields(*rs, s);
            rs->Update();
        }
    }
    RewriteCodes(*db, 1);
}

void MakeOldSchema(const QString& dbPath) {
    // Removed first so the file is built from nothing; every statement below runs in one
    // transaction.
    QFile::remove(dbPath);
    Db db(dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("PRAGMA journal_mode=DELETE");
    db.exec("BEGIN");
    db.exec(
        "CREATE TABLE 科研成果(成果名称 TEXT(30), 项目分类 TEXT(10), 成果分类 TEXT(10), 奖励等级 TEXT(10),"
        " 奖励部门 TEXT(10), 获奖时间 DATE, 起始时间 DATE, 终止时间 DATE, 奖金总额 SINGLE)");
    db.exec("CREATE TABLE 项目分类(编号 TEXT(4), 项目分类 TEXT(10))");
    db.exec("CREATE TABLE 成果分类(编号 TEXT(4), 成果分类 TEXT(10))");
    db.exec("CREATE TABLE 奖励等级(编号 TEXT(4), 奖励等级 TEXT(10))");
    db.exec("CREATE TABLE 奖励部门(编号 TEXT(4))");
    db.exec("CREATE TABLE 用户信息(单位名称 TEXT(20))");
    db.exec("INSERT INTO 用户信息 VALUES('老单位')");
    sqlite3_stmt* st = nullptr;
    // Only name, date and amount are written, so the other old columns stay NULL, which ReadFile
    // skips.
    sqlite3_prepare_v2(db.h, "INSERT INTO 科研成果(成果名称, 获奖时间, 奖金总额) VALUES(?, ?, ?)", -1, &st,
                       nullptr);
    for (int s = 1; s <= 500; ++s) {
        const QByteArray name = NameOf(s).toUtf8();
        const QByteArray date = DateOf(s).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, AmountOf(s));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.exec("COMMIT");
}

void MakeWithoutSearchIndex(const QString& dataDir, int records) {
    const QString dbPath = Schema::DatabasePath(dataDir);
    QFile::remove(dbPath);
    // The store's handle from CreateNewDatabase is not kept; the rows and the dropped index are
    // then written by a plain SQLite connection.
    if (!Schema::CreateNewDatabase(dataDir))
        throw EngineError(EngineErr::Generic, QStringLiteral("cannot create the base file"));
    Db db(dbPath);
    db.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db.h, "INSERT INTO 科研成果(成果名称, 项目人员, 成果简介, 获奖时间, 奖金总额) VALUES(?, ?, ?, ?, ?)",
        -1, &st, nullptr);
    for (int s = 1; s <= records; ++s) {
        const QByteArray name = NameOf(s).toUtf8(), people = PeopleOf(s).toUtf8(),
                         summary = SummaryOf(s).toUtf8();
        const QByteArray date = DateOf(s).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, people.constData(), int(people.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, summary.constData(), int(summary.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, AmountOf(s));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The index is dropped inside the same transaction as the inserts, so the committed file never
    // holds it; the name is quoted as an SQL identifier.
    db.exec(("DROP INDEX \"" + Schema::SearchIndex + "\"").toUtf8().constData());
    db.exec("COMMIT");
}

void EditRecord(Database& db, int index, int s) {
    auto rs = db.OpenRecordset(QStringLiteral("科研成果"));
    // index is the 0-based absolute position of the record within the recordset.
    rs->SetAbsolutePosition(index);
    rs->Edit();
    WriteRecordFields(*rs, s);
    rs->Update();
}

void NewRecord(Database& db, int s) {
    auto rs = db.OpenRecordset(QStringLiteral("科研成果"));
    rs->AddNew();
    WriteRecordFields(*rs, s);
    rs->Update();
}

void SavePhoto(Database& db, int index, int s) {
    auto rs = db.OpenRecordset(QStringLiteral("科研成果"));
    rs->SetAbsolutePosition(index);
    rs->Edit();
    // Only the photo field is set, so the record's other fields stay as they were.
    rs->Fields(QStringLiteral("成果照片")).SetValue(PhotoOf(s));
    rs->Update();
}

void BulkAdd(Database& db, int firstSeq, int count) {
    db.BeginTrans();
    try {
        auto rs = db.OpenRecordset(QStringLiteral("科研成果"));
        // The helper is told how many records exist before the import starts, is told about each
        // saved record, and Finish runs before Close and CommitTrans, so its work lands in the
        // same transaction.
        Schema::BulkRecordWrite bulk(db, rs->RecordCount());
        for (int s = firstSeq; s < firstSeq + count; ++s) {
            rs->AddNew();
            WriteRecordFields(*rs, s);
            rs->Update();
            bulk.Written();
        }
        bulk.Finish();
        rs->Close();
        db.CommitTrans();
    } catch (...) {
        if (db.InTransaction()) {
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

void RewriteCodes(Database& db, int gen, bool transaction) {
    if (transaction) db.BeginTrans();
    try {
        auto rs = db.OpenRecordset(CodeTable);
        // MoveFirst only on a non-empty recordset; the loop then deletes rows until Eof, so an
        // empty table skips straight to the inserts.
        if (rs->RecordCount() > 0) rs->MoveFirst();
        while (!rs->Eof()) {
            rs->Delete();
            rs->MoveNext();
        }
        for (int i = 1; i <= CodeRows; ++i) {
            rs->AddNew();
            // Codes are written unpadded ("1".."20"); ReadFile compares them with toInt, so this
            // and the window's "001" form both pass.
            rs->Fields(0).SetValue(QString::number(i));
            rs->Fields(1).SetValue(CodeNameOf(gen, i));
            rs->Update();
        }
        rs->Close();
        if (transaction) db.CommitTrans();
    } catch (...) {
        // With transaction false the caller owns the transaction, so a failure rethrows without
        // rolling back.
        if (transaction && db.InTransaction()) {
            try {
                db.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

// Reads only the first row, which is "ok" for a sound file; a null handle, a failed prepare or a
// step with no row each give a text saying why.
QString Integrity(sqlite3* h) {
    if (!h) return QStringLiteral("cannot open");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(h));
    QString out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        out = ColText(st, 0);
    else
        out = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return out;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

FileState ReadFile(const QString& dbPath, PhotoDecoder decode) {
    FileState fs;
    // Opened read-write with the default flags, so if open fails, FileState keeps opened false and
    // every count at -1.
    Db db(dbPath);
    if (!db.h) return fs;
    fs.opened = true;
    fs.integrity = Integrity(db.h);
    sqlite3_stmt* st = nullptr;
    // Tables are listed by rowid, i.e. in the order sqlite_master holds them; a failed prepare
    // leaves the list empty, and finalising a null statement is a no-op.
    if (sqlite3_prepare_v2(db.h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid", -1, &st,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) fs.tables << ColText(st, 0);
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db.h, "SELECT name FROM pragma_table_info('科研成果')", -1, &st, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) fs.recordColumns << ColText(st, 0);
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db.h, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='科研成果'",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) fs.recordIndexes << ColText(st, 0);
    }
    sqlite3_finalize(st);
    // Only counted when the index exists, so searchIndexRows stays -1 when it is missing.
    if (fs.recordIndexes.contains(Schema::SearchIndex)) {
        // Counted through the index itself: a half-built one would show fewer entries than rows.
        const QByteArray count =
            ("SELECT count(*) FROM 科研成果 INDEXED BY \"" + Schema::SearchIndex + "\"").toUtf8();
        if (sqlite3_prepare_v2(db.h, count.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            fs.searchIndexRows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }

    // If 用户信息 is missing, the prepare fails and userRows stays -1.
    if (sqlite3_prepare_v2(db.h, "SELECT count(*) FROM 用户信息", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        fs.userRows = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);

    const bool hasPhoto = fs.recordColumns.contains(QStringLiteral("成果照片"));
    const bool hasSummary = fs.recordColumns.contains(QStringLiteral("成果简介"));
    const bool hasPeople = fs.recordColumns.contains(QStringLiteral("项目人员"));
    // Missing columns are selected as the literal NULL, so result positions 0..5 stay the same for
    // every file version.
    const QString sql =
        QStringLiteral("SELECT 成果名称, %1, %2, 获奖时间, 奖金总额, %3 FROM 科研成果 ORDER BY rowid")
            .arg(hasPeople ? QStringLiteral("项目人员") : QStringLiteral("NULL"),
                 hasSummary ? QStringLiteral("成果简介") : QStringLiteral("NULL"),
                 hasPhoto ? QStringLiteral("成果照片") : QStringLiteral("NULL"));
    static const QRegularExpression nameRe(QStringLiteral("^成果-(\\d+)$"));
    if (sqlite3_prepare_v2(db.h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            RecordState r;
            const auto m = nameRe.match(ColText(st, 0));
            // A name that does not match leaves seq empty; the photo is still examined below.
            if (!m.hasMatch()) {
                r.problem = QStringLiteral("name %1").arg(ColText(st, 0));
            } else {
                const int s = m.captured(1).toInt();
                QStringList bad;
                // Columns an older file lacks (or gained empty) read as NULL and are not compared.
                if (hasPeople && sqlite3_column_type(st, 1) != SQLITE_NULL && ColText(st, 1) != PeopleOf(s))
                    bad << QStringLiteral("项目人员");
                if (hasSummary && sqlite3_column_type(st, 2) != SQLITE_NULL && ColText(st, 2) != SummaryOf(s))
                    bad << QStringLiteral("成果简介");
                // Date and amount are always compared: a NULL date reads as empty text and
                // disagrees, a NULL amount reads as 0.0 and agrees only where AmountOf(s) is 0.
                if (ColText(st, 3) != DateOf(s).toString(QStringLiteral("yyyy-MM-dd")))
                    bad << QStringLiteral("获奖时间");
                if (sqlite3_column_double(st, 4) != AmountOf(s)) bad << QStringLiteral("奖金总额");
                if (bad.isEmpty())
                    r.seq = s;
                else
                    r.problem = QStringLiteral("record %1: %2 disagree").arg(s).arg(bad.join(','));
            }
            // A NULL photo counts as "no photo" (0); anything else must decode to a positive
            // sequence number.
            if (sqlite3_column_type(st, 5) == SQLITE_NULL) {
                r.photoSeq = 0;
            } else {
                const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st, 5)),
                                   sqlite3_column_bytes(st, 5));
                int ps = -1;
                if (decode) {
                    ps = decode(b);
                } else {
                    const int nl = b.indexOf('\n');
                    // E.g. "PHOTO 12\n…": the newline is at 8, so bytes 6..7 give 12; nl > 6
                    // requires at least one digit, and the whole blob must then equal PhotoOf(12)
                    // exactly.
                    ps = b.startsWith("PHOTO ") && nl > 6 ? b.mid(6, nl - 6).toInt() : -1;
                    if (ps > 0 && b != PhotoOf(ps)) ps = -1;
                }
                if (ps > 0)
                    r.photoSeq = ps;
                else
                    r.problem += QStringLiteral(" photo damaged (%1 bytes)").arg(b.size());
            }
            fs.records.push_back(r);
        }
    }
    sqlite3_finalize(st);

    // Column and table share the name 项目分类, hence %1 twice.
    const QString codeSql = QStringLiteral("SELECT 编号, %1 FROM %1 ORDER BY rowid").arg(CodeTable);
    if (sqlite3_prepare_v2(db.h, codeSql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        static const QRegularExpression codeRe(QStringLiteral("^G(\\d+)-(\\d+)$"));
        int gen = -1, rows = 0;
        bool ok = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            const auto m = codeRe.match(ColText(st, 1));
            const int g = m.hasMatch() ? m.captured(1).toInt() : -2;
            // The first row fixes the generation; an unparsable first row sets it to -2 and fails
            // at once.
            if (gen == -1) gen = g;
            // Each row must carry the generation, a name index equal to its 1-based position, and
            // a code whose number is that position; only the last failing row's text is kept.
            if (!m.hasMatch() || g != gen || m.captured(2).toInt() != rows ||
                ColText(st, 0).toInt() != rows) {
                ok = false;
                fs.codeProblem =
                    QStringLiteral("row %1: %2 %3").arg(rows).arg(ColText(st, 0), ColText(st, 1));
            }
        }
        // The row count is checked only when every row passed, so an empty table reports "0 rows
        // instead of 20".
        if (ok && rows != CodeRows) {
            ok = false;
            fs.codeProblem = QStringLiteral("%1 rows instead of %2").arg(rows).arg(CodeRows);
        }
        if (ok) fs.codeGen = gen;
    }
    sqlite3_finalize(st);
    return fs;
}

}  // namespace WritePaths

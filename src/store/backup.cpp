/*
 * Backs up, inspects and restores an SQLite register, and keeps a rotating set of automatic
 * copies. Each connection is a Conn. CopyDatabase runs SQLite's online backup into a temporary
 * file, and CheckCopy reopens that file to compare its integrity and its ReadCounts with the
 * source. Only then does RenameOver give the file its final name. Restore runs Inspect
 * (CheckHeader, then CheckContent on a read-only connection), stages a completed copy, keeps the
 * current register aside while holding its write lock, then renames the staged file over it.
 * AutomaticCopy compares a stored state string to decide whether to call BackupTo, then prunes
 * using KeptCopies; failures come back as user-facing messages.
 */
#include "backup.h"

#include "catalog.h"
#include "filesync.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace Backup {

// BackupFolder joins this name to the data folder; AutomaticCopy prunes copies and keeps its state
// file only inside that folder.
const QString FolderName = QStringLiteral("备份");

namespace {

// Restore's staging folder beside the register; each restore and each automatic run removes it
// first, so nothing in it outlives one restore.
const QString StagingFolder = QStringLiteral(".VURN-还原暂存");
// Holds the register state of the last successful automatic copy; AutomaticCopy compares against
// it to decide whether a new copy is needed.
const QString StateFile = QStringLiteral(".自动备份状态");
const QString TempSuffix = QStringLiteral(".tmp");
// Pages per sqlite3_backup_step call; between calls other connections may write to the source.
constexpr int PagesPerStep = 256;
// Longest run of busy or locked steps CopyDatabase tolerates: 200 sleeps of 50 ms, and any
// successful step resets the count.
constexpr int BusyRetryMs = 10000;

QString Native(const QString& p) { return QDir::toNativeSeparators(p); }

// Why an SQLite call failed, in the words the user reads.
QString SqliteReason(int rc) {
    // Conn enables extended codes, so the mask recovers the primary one: SQLITE_IOERR_WRITE (778)
    // & 0xff gives 10, SQLITE_IOERR; the default text still shows the full code.
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return QStringLiteral("磁盘已满");
        case SQLITE_IOERR:
            return QStringLiteral("读写磁盘出错");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("数据库正被其他程序占用");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("文件已损坏");
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
            return QStringLiteral("无法打开或写入文件");
        default:
            return QStringLiteral("数据库错误（%1）").arg(rc);
    }
}

// One SQLite connection of our own.
class Conn {
  public:
    Conn() = default;
    ~Conn() { close(); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    // Returns the SQLite code so callers choose the wording; on failure the handle sqlite3_open_v2
    // may still allocate is closed, leaving h null.
    int open(const QString& path, bool readOnly, bool create = false) {
        const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                          (create ? SQLITE_OPEN_CREATE : 0);
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
        if (rc != SQLITE_OK) {
            close();
            return rc;
        }
        // Extended codes feed the masks in SqliteReason and CopyDatabase; the 3 s busy timeout
        // makes statements wait for other writers before reporting SQLITE_BUSY.
        sqlite3_extended_result_codes(h, 1);
        sqlite3_busy_timeout(h, 3000);
        return SQLITE_OK;
    }
    void close() {
        if (h) sqlite3_close_v2(h);
        // Resetting h lets close run again, from the destructor, without closing twice.
        h = nullptr;
    }
    int exec(const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
    // The first column of the first row as text; ok false when the statement failed.
    QString text(const QString& sql, int* rc = nullptr) {
        sqlite3_stmt* st = nullptr;
        // A failed prepare leaves st null, and sqlite3_finalize on null does nothing, so the
        // single finalize below covers both paths.
        int r = sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        QString out;
        if (r == SQLITE_OK) {
            r = sqlite3_step(st);
            if (r == SQLITE_ROW) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                out = t ? QString::fromUtf8(t) : QString();
                r = SQLITE_OK;
            } else if (r == SQLITE_DONE) {
                r = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc) *rc = r;
        return out;
    }
    qint64 number(const QString& sql, int* rc = nullptr) {
        int r = 0;
        const QString t = text(sql, &r);
        if (rc) *rc = r;
        // -1 marks a failed statement; a NULL value reads as 0 through toLongLong.
        return r == SQLITE_OK ? t.toLongLong() : -1;
    }
    QStringList tables() {
        QStringList names;
        sqlite3_stmt* st = nullptr;
        // A failed prepare yields an empty list, so ReadCounts then sees every table as missing.
        if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return names;
    }
    sqlite3* h = nullptr;
};

// Doubles embedded quotes: a"b becomes "a""b".
QString Quote(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The counts of a database; ok false when a table could not be read.
Counts ReadCounts(Conn& c, bool* ok) {
    *ok = true;
    Counts n;
    const QStringList tables = c.tables();
    auto count = [&](const QString& table) -> qint64 {
        // A table absent from the file counts -1 without touching ok, so older files still
        // compare; a table that exists but cannot be counted sets ok false.
        if (!tables.contains(table)) return -1;
        int rc = 0;
        const qint64 v = c.number(QStringLiteral("SELECT count(*) FROM ") + Quote(table), &rc);
        if (rc != SQLITE_OK) *ok = false;
        return v;
    };
    n.records = count(Catalog::RecordTable);
    // One entry per code table in Catalog order, so two Counts compare position by position.
    for (const Catalog::CodeTableDef& t : Catalog::CodeTables()) n.codes << count(t.name);
    n.users = count(Catalog::UserTable);
    return n;
}

bool RenameOver(const QString& from, const QString& to) {
    // POSIX rename replaces an existing target in one step, so the name always points to either
    // the old file or the new one.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void RemoveQuietly(const QString& path) {
    QFile::remove(path);
    // Results are ignored because the files may not exist; a rollback journal left beside the file
    // goes too.
    QFile::remove(path + QStringLiteral("-journal"));
}

// A name in folder that does not exist yet: base, else base with -2, -3… before the extension.
QString FreeName(const QString& folder, const QString& base) {
    const QDir d(folder);
    if (!QFileInfo::exists(d.filePath(base))) return d.filePath(base);
    const int dot = base.lastIndexOf(u'.');
    for (int i = 2;; ++i) {
        // Example: base a.MDB with a.MDB and a-2.MDB taken yields a-3.MDB.
        const QString n = base.left(dot) + QStringLiteral("-%1").arg(i) + base.mid(dot);
        if (!QFileInfo::exists(d.filePath(n))) return d.filePath(n);
    }
}

// A file copied as it is (for a register SQLite cannot read); the copy is not synced here.
bool CopyBytes(const QString& from, const QString& to) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray buf;
    for (;;) {
        // Reads 1 MiB at a time; an empty read ends the loop at end of file or on error, which
        // in.error() tells apart.
        buf = in.read(1 << 20);
        if (buf.isEmpty()) break;
        if (out.write(buf) != buf.size()) return false;
    }
    // flush only hands Qt's buffer to the system; syncing to disk is left to the caller.
    return in.error() == QFileDevice::NoError && out.flush();
}

struct Copied {
    bool ok = false;
    QString reason;
};

// Copies the database open on src into a new file at dest with the online backup, in steps that let
// other connections write in between; the copy is committed and synced by SQLite (synchronous=FULL).
Copied CopyDatabase(sqlite3* src, const QString& dest, const ProgressFn& progress,
                    const std::atomic<bool>* cancel) {
    Copied out;
    // A leftover file or journal of the same name is removed, since the backup must start from an
    // empty database.
    RemoveQuietly(dest);
    Conn d;
    int rc = d.open(dest, false, true);
    if (rc != SQLITE_OK) {
        out.reason = SqliteReason(rc);
        return out;
    }
    // The copy is a new file under a temporary name: it needs no journal, only the final sync.
    d.exec("PRAGMA journal_mode=OFF");
    d.exec("PRAGMA synchronous=FULL");
    // The backup object uses both handles until sqlite3_backup_finish.
    sqlite3_backup* b = sqlite3_backup_init(d.h, "main", src, "main");
    if (!b) {
        out.reason = SqliteReason(sqlite3_errcode(d.h));
        d.close();
        RemoveQuietly(dest);
        return out;
    }
    int waited = 0;
    for (;;) {
        // Cancel is polled before each step, so it waits at most for the current 256-page step.
        if (cancel && cancel->load()) {
            rc = SQLITE_INTERRUPT;
            break;
        }
        rc = sqlite3_backup_step(b, PagesPerStep);
        if (progress) {
            // With 1000 pages and 744 remaining this reports 256 of 1000; the total can change if
            // the source grows between steps.
            const qint64 total = sqlite3_backup_pagecount(b);
            progress(total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_DONE) break;
        if (rc == SQLITE_OK) {
            waited = 0;
            continue;
        }
        // Another connection holds a lock the step needs: sleep and retry instead of failing at
        // once.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            if (waited >= BusyRetryMs) break;
            QThread::msleep(50);
            waited += 50;
            continue;
        }
        break;
    }
    // finish must run on every path to release the backup object; its code matters only when the
    // steps reached DONE.
    const int fin = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE && fin == SQLITE_OK) {
        out.ok = true;
    } else {
        // Cancel is reported first, then the step's error, then finish's error.
        out.reason = rc == SQLITE_INTERRUPT ? QStringLiteral("已取消")
                                            : SqliteReason(rc == SQLITE_DONE ? fin : rc);
    }
    d.close();
    if (!out.ok) RemoveQuietly(dest);
    return out;
}

// The checks of a finished copy: integrity and the counts of its source.
QString CheckCopy(const QString& path, const Counts& expected, Counts* found, bool fullCheck) {
    Conn c;
    int rc = c.open(path, true);
    if (rc != SQLITE_OK) return SqliteReason(rc);
    // New backups get the full integrity_check; the copy kept aside during a restore gets the
    // faster quick_check.
    const QString check = c.text(fullCheck ? QStringLiteral("PRAGMA integrity_check")
                                           : QStringLiteral("PRAGMA quick_check"), &rc);
    if (rc != SQLITE_OK) return SqliteReason(rc);
    // A damaged file yields its problem rows instead of ok; only the first 200 characters enter
    // the message.
    if (check != QLatin1String("ok")) return QStringLiteral("副本未通过完整性检查：%1").arg(check.left(200));
    bool ok = false;
    *found = ReadCounts(c, &ok);
    if (!ok) return QStringLiteral("副本的表无法读取");
    // Counts compare field by field, including -1 entries, so a table missing on one side only is
    // a mismatch.
    if (!(*found == expected))
        return QStringLiteral("副本的记录数与数据库不符（数据库：%1；副本：%2）").arg(expected.text(), found->text());
    return QString();
}

// The header checks that need no SQLite: a file, not empty, an SQLite file, not cut short.
QString CheckHeader(const QString& file) {
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.exists()) return QStringLiteral("文件不存在：%1").arg(Native(file));
    if (fi.isDir()) return QStringLiteral("这是一个文件夹，不是备份文件：%1").arg(Native(file));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取文件：%1").arg(Native(file));
    const qint64 size = f.size();
    // Only the 100-byte SQLite header is read; a shorter file fails the h.size() test below.
    const QByteArray h = f.read(100);
    if (size == 0) return QStringLiteral("文件是空的，不是备份文件：%1").arg(Native(file));
    const QByteArray magic = h.mid(4, 15);
    if (magic == "Standard Jet DB" || magic == "Standard ACE DB")
        return QStringLiteral("这是旧式桌面数据库格式的文件，需先转换为本程序的格式，不能直接还原：%1").arg(Native(file));
    // An SQLite file begins with the 16 bytes "SQLite format 3" and a NUL.
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("不是本程序的数据库文件：%1").arg(Native(file));
    // Big-endian integer of the given width, as the SQLite header stores them.
    auto be = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    quint32 pageSize = be(16, 2);
    // The format stores 65536 as 1, since it does not fit in two bytes.
    if (pageSize == 1) pageSize = 65536;
    // A page size must be a power of two of at least 512, and a whole file is a whole number of
    // pages: a copy cut at 1,000,000 bytes with 4096-byte pages fails here.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) || size % pageSize != 0)
        return QStringLiteral("文件不完整（可能只复制了一部分）：%1").arg(Native(file));
    const quint32 pages = be(28, 4);
    // The page count at 28 is valid only when the change counter at 24 equals the
    // version-valid-for number at 92; a file shorter than pages × page size was then cut short.
    if (pages > 0 && be(24, 4) == be(92, 4) && qint64(pageSize) * pages > size)
        return QStringLiteral("文件不完整（可能只复制了一部分）：%1").arg(Native(file));
    return QString();
}

// The checks of a file to restore that read it through SQLite (read-only: it never changes).
QString CheckContent(Conn& c, const QString& file, Inspection* in) {
    int rc = 0;
    const QString check = c.text(QStringLiteral("PRAGMA quick_check"), &rc);
    if (rc != SQLITE_OK || check != QLatin1String("ok"))
        return QStringLiteral("文件已损坏，不能用来还原：%1").arg(Native(file));
    const qint64 app = c.number(QStringLiteral("PRAGMA application_id"));
    const QStringList tables = c.tables();
    // Application id 0 is accepted for files older than the id; any other value must match ours.
    if ((app != 0 && app != ApplicationId) || !tables.contains(Catalog::RecordTable))
        return QStringLiteral("这不是本程序的数据库文件（其中没有科研成果表），不能用来还原：%1").arg(Native(file));
    in->version = int(c.number(QStringLiteral("PRAGMA user_version")));
    // A file with user_version 2 is refused while SchemaVersion is 1.
    if (in->version > SchemaVersion || in->version < 0)
        return QStringLiteral("这个文件由较新版本的程序写成（数据版本 %1，本程序为 %2），请用新版本的程序还原：%3")
            .arg(in->version)
            .arg(SchemaVersion)
            .arg(Native(file));
    bool ok = false;
    in->counts = ReadCounts(c, &ok);
    if (!ok) return QStringLiteral("文件已损坏，不能用来还原：%1").arg(Native(file));
    // table_info gives column names in column 1; a failed prepare gives none, so no award date is
    // read.
    const QStringList cols = [&] {
        QStringList names;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = (QStringLiteral("PRAGMA table_info(") + Quote(Catalog::RecordTable) + u')').toUtf8();
        if (sqlite3_prepare_v2(c.h, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        return names;
    }();
    if (cols.contains(QStringLiteral("获奖时间")))
        in->newestAward = c.text(QStringLiteral("SELECT max(获奖时间) FROM ") + Quote(Catalog::RecordTable));
    return QString();
}

}  // namespace

qint64 Counts::codeRows() const {
    qint64 n = 0;
    // Missing code tables count -1 and add 0.
    for (qint64 c : codes) n += std::max<qint64>(c, 0);
    return n;
}

QString Counts::text() const {
    return QStringLiteral("成果 %1 条，代码 %2 条，用户 %3 条")
        .arg(std::max<qint64>(records, 0))
        .arg(codeRows())
        .arg(std::max<qint64>(users, 0));
}

QString BackupFolder(const QString& dataDir) { return QDir(dataDir).filePath(FolderName); }

// Minute precision, so backups in the same minute share a suggested name.
QString SuggestedName(const QDateTime& when) {
    return QStringLiteral("VURN-%1.MDB").arg(when.toString(QStringLiteral("yyyyMMdd-HHmm")));
}
QString KeptAsideName(const QDateTime& when) {
    return QStringLiteral("VURN-还原前-%1.MDB").arg(when.toString(QStringLiteral("yyyyMMdd-HHmm")));
}
QString AutomaticName(const QDateTime& when) {
    // Seconds in the name, which AutomaticCopy parses back.
    return QStringLiteral("VURN-自动-%1.MDB").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

Result BackupTo(const QString& dbPath, const QString& targetIn, const ProgressFn& progress,
                const std::atomic<bool>* cancel) {
    Result r;
    // Made absolute so the checks, the temporary name and the message all use one path.
    const QString target = QFileInfo(targetIn).absoluteFilePath();
    r.path = target;
    auto fail = [&](const QString& why) {
        r.ok = false;
        r.message = QStringLiteral("备份失败：%1。\n没有留下备份文件。").arg(why);
        return r;
    };
    if (targetIn.isEmpty()) return fail(QStringLiteral("没有给出备份文件名"));
    if (QFileInfo(target).isDir()) return fail(QStringLiteral("%1 是一个文件夹").arg(Native(target)));
    if (!QFileInfo(target).absoluteDir().exists())
        return fail(QStringLiteral("文件夹 %1 不存在").arg(Native(QFileInfo(target).absolutePath())));
    // QFileInfo compares the paths, so backing up onto the register itself is refused before
    // anything opens.
    if (QFileInfo(target) == QFileInfo(dbPath)) return fail(QStringLiteral("不能备份到数据库文件本身"));
    if (!QFileInfo::exists(dbPath)) return fail(QStringLiteral("数据库文件 %1 不存在").arg(Native(dbPath)));

    Conn src;
    int rc = src.open(dbPath, true);
    if (rc != SQLITE_OK) return fail(SqliteReason(rc));
    // An existing target stays untouched until the rename below.
    const QString temp = target + TempSuffix;
    const Copied copied = CopyDatabase(src.h, temp, progress, cancel);
    if (!copied.ok) return fail(copied.reason);
    // The counts of the register as the copy left it (a write in between shows as a difference).
    bool ok = false;
    const Counts expected = ReadCounts(src, &ok);
    // Closed before the long integrity check so it holds no lock during it.
    src.close();
    if (!ok) {
        RemoveQuietly(temp);
        return fail(QStringLiteral("数据库的表无法读取"));
    }
    if (progress) progress(0, 0);  // the check that follows has no measure of its own
    const QString bad = CheckCopy(temp, expected, &r.counts, true);
    if (!bad.isEmpty()) {
        RemoveQuietly(temp);
        return fail(bad);
    }
    // Flushed before the rename, so the final name only ever points to data already synced.
    if (!FileSync::Flush(temp, false) || !RenameOver(temp, target)) {
        RemoveQuietly(temp);
        return fail(QStringLiteral("无法写入 %1").arg(Native(target)));
    }
    // Syncing the folder makes the rename durable; if it fails the renamed file is removed.
    if (!FileSync::Flush(QFileInfo(target).absolutePath(), true)) {
        QFile::remove(target);
        return fail(QStringLiteral("无法写入 %1").arg(Native(target)));
    }
    r.ok = true;
    r.message = QStringLiteral("备份完成，已核对无误：\n%1\n%2。").arg(Native(target), r.counts.text());
    return r;
}

QString Inspection::summary() const {
    return QStringLiteral("文件日期：%1\n成果记录：%2 条\n最新获奖时间：%3\n代码：%4 条")
        .arg(fileDate.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(std::max<qint64>(counts.records, 0))
        .arg(newestAward.isEmpty() ? QStringLiteral("无") : newestAward)
        .arg(counts.codeRows());
}

Inspection Inspect(const QString& file) {
    Inspection in;
    // Header checks come first, so SQLite never opens a folder, an empty file or one of another
    // format.
    in.message = CheckHeader(file);
    if (!in.message.isEmpty()) return in;
    in.fileDate = QFileInfo(file).lastModified();
    Conn c;
    // Read-only, and without creating a journal or touching the file in any way.
    const QString uri = QStringLiteral("file:") + QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/")) +
                        QStringLiteral("?mode=ro");
    // Percent-encoding keeps / and escapes the rest (a space becomes %20) so the path survives the
    // URI.
    const int rc = sqlite3_open_v2(uri.toUtf8().constData(), &c.h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        c.close();
        in.message = QStringLiteral("无法打开文件（%1）：%2").arg(SqliteReason(rc), Native(file));
        return in;
    }
    // Conn::open is bypassed, so the busy timeout is set here; extended codes stay off on this
    // connection.
    sqlite3_busy_timeout(c.h, 3000);
    in.message = CheckContent(c, file, &in);
    in.ok = in.message.isEmpty();
    return in;
}

Result Restore(const QString& dataDir, const QString& file, const QDateTime& when, const ProgressFn& progress) {
    Result r;
    const QString dbPath = Schema::DatabasePath(dataDir);
    r.path = dbPath;
    auto fail = [&](const QString& why) {
        r.ok = false;
        r.message = QStringLiteral("还原失败：%1\n数据库没有改变。").arg(why);
        return r;
    };
    // Inspecting again means the counts used below come from the file as it is now.
    const Inspection in = Inspect(file);
    if (!in.ok) return fail(in.message);
    if (QFileInfo(file) == QFileInfo(dbPath)) return fail(QStringLiteral("这就是正在使用的数据库文件"));

    // Progress: the staged copy, then the copy kept aside, in halves.
    auto half = [&](int which) -> ProgressFn {
        if (!progress) return {};
        // Maps each copy onto half of one bar: 30 of 100 pages in the kept-aside copy (which 1)
        // shows as 130 of 200.
        return [=](qint64 done, qint64 total) { progress(which * total + done, 2 * total); };
    };

    // 1. The backup, copied into a staging folder beside the register and completed there.
    const QString staging = QDir(dataDir).filePath(StagingFolder);
    // A folder left by an interrupted restore is cleared first.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) return fail(QStringLiteral("无法在数据文件夹中建立暂存文件夹"));
    struct Cleanup {
        QString dir;
        // Removes the staging folder on every return from here on; after success the staged file
        // has already been renamed out of it.
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{staging};
    const QString staged = QDir(staging).filePath(Schema::FileName);
    {
        Conn src;
        int rc = src.open(file, true);
        if (rc != SQLITE_OK) return fail(SqliteReason(rc));
        // No cancel is passed: once copying starts a restore completes or fails.
        const Copied c = CopyDatabase(src.h, staged, half(0), nullptr);
        if (!c.ok) return fail(c.reason);
    }
    {
        // The start-up check completes an older file; then it carries this program's version. On a
        // large file made before the search index, building it is the longest step: the bar shows
        // work going on rather than standing still at the end of the copy.
        if (progress) progress(0, 0);
        auto db = Schema::CheckDatabase(staging);
        if (!db) return fail(QStringLiteral("无法补全文件的表结构"));
        // Released before the file is reopened below.
        db.reset();
        Conn s;
        int rc = s.open(staged, false);
        if (rc != SQLITE_OK) return fail(SqliteReason(rc));
        rc = s.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion).toUtf8().constData());
        if (rc != SQLITE_OK) return fail(SqliteReason(rc));
        const QStringList tables = s.tables();
        bool complete = tables.contains(Catalog::RecordTable) && tables.contains(Catalog::UserTable);
        for (const Catalog::CodeTableDef& t : Catalog::CodeTables()) complete &= tables.contains(t.name);
        // A staged file still missing any table is refused, since it is about to become the
        // register.
        if (!complete) return fail(QStringLiteral("无法补全文件的表结构"));
    }
    Counts staged_counts;
    if (progress) progress(0, 0);
    {
        Counts expected = in.counts;
        // Tables the check added are empty; the user row it adds to an older file is its own.
        for (qint64& c : expected.codes) c = std::max<qint64>(c, 0);
        Conn s;
        if (s.open(staged, true) != SQLITE_OK) return fail(QStringLiteral("无法读取暂存的文件"));
        bool ok = false;
        const Counts got = ReadCounts(s, &ok);
        // The user count may only grow: 1 before and 2 after the check gives 2; fewer than before
        // keeps the old count, so CheckCopy reports the mismatch.
        expected.users = got.users >= std::max<qint64>(in.counts.users, 0) ? got.users : in.counts.users;
        s.close();
        const QString bad = CheckCopy(staged, expected, &staged_counts, true);
        if (!bad.isEmpty()) return fail(bad);
    }
    // Synced before the kept-aside copy and the rename that follow.
    if (!FileSync::Flush(staged, false)) return fail(QStringLiteral("无法写入暂存的文件"));

    // 2. The register, locked against writers, is kept aside whole before it is replaced.
    const QString folder = BackupFolder(dataDir);
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("无法建立备份文件夹 %1").arg(Native(folder)));
    Conn cur;
    const bool haveCurrent = QFileInfo::exists(dbPath);
    bool damaged = false;
    if (haveCurrent) {
        int rc = cur.open(dbPath, false);
        // The write lock is held until the ROLLBACK after the rename, so no writer changes the
        // register between its kept copy and its replacement.
        if (rc == SQLITE_OK) rc = cur.exec("BEGIN IMMEDIATE");
        const int primary = rc & 0xff;
        // A damaged register is what a restore is most often for: it is kept aside as it is, byte
        // for byte, instead of through SQLite.
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
            cur.close();
            damaged = true;
        } else if (rc != SQLITE_OK) {
            return fail(SqliteReason(rc));
        }
        // FreeName avoids overwriting a register kept aside earlier in the same minute.
        const QString kept = FreeName(folder, KeptAsideName(when));
        const QString temp = kept + TempSuffix;
        Conn reader;
        if (!damaged) {
            // The copy reads through a second connection: the locked one may not be a backup's source.
            rc = reader.open(dbPath, true);
            if (rc != SQLITE_OK) return fail(QStringLiteral("无法保留原数据库：%1").arg(SqliteReason(rc)));
            // A quick check that fails, or cannot run and returns empty text, also switches to the
            // byte copy.
            damaged = reader.text(QStringLiteral("PRAGMA quick_check"), &rc) != QLatin1String("ok");
        }
        QString bad;
        if (damaged) {
            reader.close();
            if (!CopyBytes(dbPath, temp)) bad = QStringLiteral("无法复制文件");
        } else {
            const Copied c = CopyDatabase(reader.h, temp, half(1), nullptr);
            if (!c.ok) return fail(QStringLiteral("无法保留原数据库：%1").arg(c.reason));
            bool ok = false;
            const Counts now = ReadCounts(reader, &ok);
            reader.close();
            Counts keptCounts;
            bad = ok ? CheckCopy(temp, now, &keptCounts, false) : QStringLiteral("数据库的表无法读取");
        }
        // Stops at the first failure: check, flush of the file, rename, flush of the folder.
        if (!bad.isEmpty() || !FileSync::Flush(temp, false) || !RenameOver(temp, kept) || !FileSync::Flush(folder, true)) {
            RemoveQuietly(temp);
            return fail(QStringLiteral("无法保留原数据库%1").arg(bad.isEmpty() ? QString() : u'：' + bad));
        }
        r.keptAside = kept;
    }

    // 3. The staged file takes the register's name in one rename; the folder is synced after it.
    if (!RenameOver(staged, dbPath)) return fail(QStringLiteral("无法替换数据库文件"));
    // From here on the register has been replaced, which the caller must learn even if the sync
    // fails.
    r.replaced = true;
    const bool synced = FileSync::Flush(QFileInfo(dbPath).absolutePath(), true);
    if (cur.h) {
        // Ends the transaction that held the lock; it wrote nothing.
        cur.exec("ROLLBACK");
        cur.close();
    }
    r.counts = staged_counts;
    // Reported as not ok although replaced is true, naming the kept copy so the user can recover.
    if (!synced) {
        r.ok = false;
        r.message = QStringLiteral("还原后无法同步数据文件夹，请检查磁盘。原数据库已保留为：\n%1").arg(Native(r.keptAside));
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("还原完成：%1。").arg(staged_counts.text());
    if (!r.keptAside.isEmpty())
        r.message += (damaged ? QStringLiteral("\n原数据库已损坏，按原样保留为：\n%1")
                              : QStringLiteral("\n原数据库已保留为：\n%1"))
                         .arg(Native(r.keptAside));
    return r;
}

QList<QDateTime> KeptCopies(QList<QDateTime> copies, const QDateTime& now) {
    // Newest first, so the first ten are the newest and the first copy seen in a month is that
    // month's newest.
    std::sort(copies.begin(), copies.end(), std::greater<>());
    QList<QDateTime> kept;
    for (int i = 0; i < copies.size() && i < 10; ++i) kept << copies[i];
    std::map<int, QDateTime> monthly;  // year*12+month -> newest copy of that month
    const QDateTime yearAgo = now.addYears(-1);
    for (const QDateTime& t : copies) {
        if (t < yearAgo) continue;
        // Month is 1 to 12, so year*12+month gives each month its own key.
        const int key = t.date().year() * 12 + t.date().month();
        if (!monthly.count(key)) monthly[key] = t;
    }
    for (const auto& [k, t] : monthly)
        if (!kept.contains(t)) kept << t;
    std::sort(kept.begin(), kept.end(), std::greater<>());
    return kept;
}

AutoResult AutomaticCopy(const QString& dataDir, const QDateTime& now, const std::atomic<bool>* cancel) {
    AutoResult a;
    const QString dbPath = Schema::DatabasePath(dataDir);
    // No register yet: nothing to copy, and the result stays ok with copied false.
    if (!QFileInfo::exists(dbPath)) return a;
    const QString folder = BackupFolder(dataDir);
    if (!QDir().mkpath(folder)) {
        a.ok = false;
        a.message = QStringLiteral("无法建立备份文件夹 %1").arg(Native(folder));
        return a;
    }
    QDir dir(folder);
    // Temporary files of copies interrupted long ago.
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*") + TempSuffix}, QDir::Files | QDir::Hidden))
        if (fi.lastModified() < now.addDays(-1)) QFile::remove(fi.absoluteFilePath());
    QDir(QDir(dataDir).filePath(StagingFolder)).removeRecursively();

    // The register's state: its change counter and size (the header), and its modification time.
    QByteArray state;
    {
        QFile f(dbPath);
        // Bytes 24 to 31 hold the change counter and page count, as hex; with size and
        // modification time appended, any commit or replacement changes the string.
        if (f.open(QIODevice::ReadOnly)) state = f.read(100).mid(24, 8).toHex();
        state += ' ' + QByteArray::number(QFileInfo(dbPath).size()) + ' ' +
                 QByteArray::number(QFileInfo(dbPath).lastModified().toMSecsSinceEpoch());
    }
    const QString statePath = dir.filePath(StateFile);
    QByteArray last;
    {
        QFile f(statePath);
        if (f.open(QIODevice::ReadOnly)) last = f.readAll().trimmed();
    }
    const QString pattern = QStringLiteral("VURN-自动-*.MDB");
    QStringList existing = dir.entryList({pattern}, QDir::Files);
    // A copy is made when the state differs from the last successful copy or no automatic copy
    // exists.
    if (last != state || existing.isEmpty()) {
        const QString target = FreeName(folder, AutomaticName(now));
        const Result r = BackupTo(dbPath, target, {}, cancel);
        a.ok = r.ok;
        a.message = r.message;
        // A failed copy leaves the state unchanged and skips pruning, so the next run tries again.
        if (!r.ok) return a;
        a.copied = true;
        a.path = target;
        QFile f(statePath + TempSuffix);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(state);
            f.close();
            // Written under a temporary name and renamed; if writing fails, the next run only
            // makes an extra copy.
            RenameOver(statePath + TempSuffix, statePath);
        }
        existing = dir.entryList({pattern}, QDir::Files);
    }
    std::map<QDateTime, QStringList> byTime;
    for (const QString& n : existing) {
        // The prefix is 8 characters and the stamp 15; a name with FreeName's -2 suffix yields the
        // same stamp and joins its group.
        const QString stamp = n.mid(8, 15);  // after "VURN-自动-"
        const QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
        // Names whose stamp does not parse are never removed.
        if (t.isValid()) byTime[t] << n;
    }
    QList<QDateTime> all;
    for (const auto& [t, n] : byTime) all << t;
    const QList<QDateTime> keep = KeptCopies(all, now);
    for (const auto& [t, names] : byTime) {
        // Removal goes by time: every name sharing a kept time stays.
        if (keep.contains(t)) continue;
        for (const QString& n : names)
            if (QFile::remove(dir.filePath(n))) a.removed << dir.filePath(n);
    }
    return a;
}

}  // namespace Backup

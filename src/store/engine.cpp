/*
 * Wraps SQLite as a record-oriented database engine. Database checks a file's header before
 * opening it, maps SQLite result codes onto the engine's numbered errors, runs dialect DDL, and
 * nests transactions as one BEGIN IMMEDIATE plus numbered savepoints. Recordset runs its
 * translated read-only query once, keeps the resulting row ids in rowid order, then reads rows
 * lazily in windows through two cached prepared statements and presents each stored value the way
 * the windows expect. Field reads come from the edit buffer once a value has been assigned after
 * AddNew or Edit, and from the cached row otherwise; Update turns the assigned fields into one
 * INSERT or UPDATE. DataControl only stores a path and a source, and reopens both on every
 * Refresh.
 */
#include "engine.h"

#include "convert.h"
#include "dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------
// Errors

EngineError::EngineError(int number, QString description)
    : number_(number), description_(std::move(description)) {
    // The message is built once as UTF-8 bytes kept in the object, so its storage lives as long as
    // the error itself; number 5 with description X gives "5: X".
    what_ = QStringLiteral("%1: %2").arg(number_).arg(description_).toUtf8();
}

// The message text stays fixed for each known number; an unknown number falls through to the
// default text, which embeds the number, so any code can be passed here.
QString EngineErrorText(int number) {
    switch (number) {
        case EngineErr::TypeConversion:
            return QStringLiteral("数据类型转换错误。");
        case EngineErr::NoCurrentRecord:
            return QStringLiteral("无当前记录。");
        case EngineErr::FieldTooSmall:
            return QStringLiteral("字段太小，不能容纳所要添加的数据。请输入较少的字符。");
        case EngineErr::FileNotFound:
            return QStringLiteral("找不到数据库文件。");
        case EngineErr::InvalidPath:
            return QStringLiteral("数据库文件所在的文件夹不存在，路径无效。");
        case EngineErr::FileExists:
            return QStringLiteral("数据库文件已存在。");
        case EngineErr::UnrecognizedFormat:
            return QStringLiteral("不可识别的数据库格式：该文件不是本程序能读取的数据库文件。");
        case EngineErr::CannotOpen:
            return QStringLiteral("无法打开数据库文件：文件或其所在的文件夹不可访问。");
        case EngineErr::Locked:
            return QStringLiteral("数据库文件正被其他程序或窗口锁定，暂时无法访问，请稍后重试。");
        case EngineErr::ReadOnly:
            return QStringLiteral("不能更新：数据库文件或其所在的文件夹是只读的。");
        case EngineErr::DiskFull:
            return QStringLiteral("磁盘空间不足，数据未能写入数据库。");
        case EngineErr::Io:
            return QStringLiteral("磁盘或网络错误，读写数据库文件失败。");
        case EngineErr::Corrupt:
            return QStringLiteral("数据库文件已损坏，无法读取。");
        case EngineErr::Syntax:
            return QStringLiteral("查询表达式中有语法错误。");
        case EngineErr::NoSuchTable:
            return QStringLiteral("找不到输入表或查询。");
        case EngineErr::NoSuchField:
            return QStringLiteral("在此集合中找不到项目（字段不存在）。");
        case EngineErr::TableExists:
            return QStringLiteral("表已存在。");
        case EngineErr::FieldExists:
            return QStringLiteral("字段定义重复。");
        case EngineErr::UpdateWithoutEdit:
            return QStringLiteral("更新或取消更新之前没有执行添加或编辑。");
        case EngineErr::TypeMismatch:
            return QStringLiteral("条件表达式中数据类型不匹配。");
        case EngineErr::RecordDeleted:
            return QStringLiteral("记录已被删除。");
        case EngineErr::ObjectClosed:
            return QStringLiteral("对象已关闭，不能再使用。");
        case EngineErr::NoTransaction:
            return QStringLiteral("没有活动的事务，或事务已因先前的错误被撤销，更改未保存。");
        case EngineErr::Generic:
            return QStringLiteral("数据库引擎发生错误。");
        default:
            return QStringLiteral("数据库引擎发生错误（错误号 %1）。").arg(number);
    }
}

namespace {

// The detail goes in full-width parentheses after the standard text, so FileNotFound with a path
// yields the fixed message followed by "（path）". The combined string becomes the error's
// description.
[[noreturn]] void Throw(int number, const QString& detail = QString()) {
    QString text = EngineErrorText(number);
    if (!detail.isEmpty()) text += QStringLiteral("（%1）").arg(detail);
    throw EngineError(number, text);
}

// Configure enables extended result codes, so the low byte is masked off first: an extended I/O
// code reduces to SQLITE_IOERR. Plain SQLITE_ERROR is split by the start of SQLite's English
// message, so missing tables and columns and duplicate names get their own numbers.
int MapSqlite(int rc, const QString& message) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return EngineErr::Locked;
        case SQLITE_READONLY:
            return EngineErr::ReadOnly;
        case SQLITE_FULL:
            return EngineErr::DiskFull;
        case SQLITE_IOERR:
            return EngineErr::Io;
        case SQLITE_CORRUPT:
            return EngineErr::Corrupt;
        case SQLITE_NOTADB:
            return EngineErr::UnrecognizedFormat;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return EngineErr::CannotOpen;
        case SQLITE_ERROR:
            if (message.startsWith(u"no such table")) return EngineErr::NoSuchTable;
            if (message.startsWith(u"no such column")) return EngineErr::NoSuchField;
            // This is matched anywhere in the message and is tested before the duplicate-column
            // check, so any message containing it maps to TableExists.
            if (message.contains(u"already exists")) return EngineErr::TableExists;
            if (message.startsWith(u"duplicate column")) return EngineErr::FieldExists;
            return EngineErr::Generic;
        default:
            return EngineErr::Generic;
    }
}

// db is null when no handle exists yet, and the message is then empty. Only an error that maps to
// Generic carries SQLite's own text as detail; mapped numbers show just their fixed message.
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc) {
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const int number = MapSqlite(rc, message);
    Throw(number, number == EngineErr::Generic ? message : QString());
}

// Parameters are 1-based, as SQLite numbers them. An invalid or null QVariant binds NULL, and Bool
// binds as 1 or 0 through toLongLong. Any type not listed binds its toString text.
void BindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(st, i, v.toLongLong());
            return;
        case QMetaType::QByteArray: {
            // An empty array binds a zero-length blob, not NULL, so an empty picture stays
            // distinct from no picture; SQLITE_TRANSIENT makes SQLite copy the bytes because b
            // dies with this case.
            const QByteArray b = v.toByteArray();
            if (b.isEmpty())
                sqlite3_bind_zeroblob(st, i, 0);
            else
                sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            // The UTF-8 buffer is a local, so SQLITE_TRANSIENT is required here too; the byte
            // length is passed, so embedded NULs survive.
            sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            return;
        }
    }
}

// One prepared statement; finalized on destruction. Accepts exactly one statement.
class Stmt {
  public:
    // A failed prepare throws the mapped error. A null statement means the text held only
    // whitespace or comments.
    Stmt(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray u = sql.toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st_, &tail);
        if (rc != SQLITE_OK) ThrowSqlite(db, rc);
        if (!st_) Throw(EngineErr::Syntax, QStringLiteral("空语句"));
        // Any non-space character left after the first statement rejects the text: "SELECT 1;
        // SELECT 2" throws, while "SELECT 1;  " is accepted.
        for (; tail && *tail; ++tail)
            if (!isspace(static_cast<unsigned char>(*tail))) {
                // The destructor does not run for a throwing constructor.
                sqlite3_finalize(st_);
                st_ = nullptr;
                Throw(EngineErr::Syntax, QStringLiteral("多条语句"));
            }
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void bind(const QVariantList& params) {
        for (int i = 0; i < params.size(); ++i) BindValue(st_, i + 1, params[i]);
    }
    // Returns true for a row and false when done. Any other code resets the statement before
    // throwing, so the statement holds no pending step.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(st_);
        ThrowSqlite(db_, rc);
    }
    // Steps through and discards every row, then resets, so the statement keeps no lock and can be
    // run again.
    void run() {
        while (step()) {
        }
        sqlite3_reset(st_);
    }
    sqlite3_stmt* get() const { return st_; }
    qint64 int64(int c) const { return sqlite3_column_int64(st_, c); }
    // Uses the general decoder; ColumnText below is the fast path used for record values.
    QString text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return QString::fromUtf8(p, sqlite3_column_bytes(st_, c));
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// UTF-8 to QString, quicker than the general decoder for the mostly Chinese texts of the records
// (ASCII and three-byte sequences); anything else goes to QString::fromUtf8.
QString DecodeUtf8(const char* p, int n) {
    // The buffer is reused per thread and only ever grows. n UTF-8 bytes never yield more than n
    // UTF-16 units on the accepted paths, because one byte gives one unit and three bytes give one
    // unit.
    thread_local std::vector<char16_t> buf;
    if (int(buf.size()) < n) buf.resize(n);
    const auto* u = reinterpret_cast<const uchar*>(p);
    const uchar* const end = u + n;
    char16_t* o = buf.data();
    // At least three bytes must remain, so u[1] and u[2] can be read without bounds checks; the
    // last 0 to 2 bytes go to the ASCII-only tail loop.
    while (end - u >= 3) {
        const uint c0 = u[0];
        if (c0 < 0x80) {
            *o++ = char16_t(c0);
            ++u;
            continue;
        }
        const uint c1 = u[1], c2 = u[2];
        // XOR with 0x80 clears a continuation byte's marker, so any bit left in the top two
        // positions means a byte that is not 10xxxxxx. For example 0xB8 becomes 0x38 and passes,
        // while 0x41 becomes 0xC1 and falls back. A lead byte other than 1110xxxx also falls back.
        if ((c0 & 0xF0) != 0xE0 || (((c1 ^ 0x80) | (c2 ^ 0x80)) & 0xC0)) return QString::fromUtf8(p, n);
        const uint v = ((c0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        // Rejects overlong forms below 0x800 and the surrogate range D800 to DFFF with one
        // unsigned compare, since v - 0xD800 wraps to a huge value for smaller v. Bytes E4 B8 AD
        // give (4<<12)|(0x38<<6)|0x2D = 0x4E2D, which is kept.
        if (v < 0x800 || v - 0xD800 < 0x800) return QString::fromUtf8(p, n);
        *o++ = char16_t(v);
        u += 3;
    }
    // A byte of 0x80 or more here starts a sequence cut short by the end of input or a four-byte
    // form, so the whole input is handed to fromUtf8.
    for (; u < end; ++u) {
        if (*u >= 0x80) return QString::fromUtf8(p, n);
        *o++ = *u;
    }
    // QString copies the units, so the thread-local buffer can be overwritten by the next call.
    return QString(reinterpret_cast<const QChar*>(buf.data()), o - buf.data());
}

// The text pointer is fetched before the byte count, so the count refers to the UTF-8 form.
QString ColumnText(sqlite3_stmt* st, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return DecodeUtf8(p, sqlite3_column_bytes(st, c));
}

// A stored value as the windows see it (pictures excluded: the caller handles them).
QVariant Present(const FieldDef& f, sqlite3_stmt* st, int c) {
    // The storage class is checked first, so SQL NULL becomes an invalid QVariant for every field
    // type.
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL) return QVariant();
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo:
            return ColumnText(st, c);
        case FieldType::Date: {
            // The usual stored form, yyyy-MM-dd (maybe with a time), read without building a text.
            const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // n counts bytes of the UTF-8 form requested on the line above; the indexes below are
            // safe because the length test runs first.
            const int n = sqlite3_column_bytes(st, c);
            auto digits = [&](int at, int len) {
                int v = 0;
                for (int i = at; i < at + len; ++i) {
                    // Any non-digit returns -1, which makes the QDate invalid, so the fast path
                    // falls through to ParseDate.
                    if (b[i] < '0' || b[i] > '9') return -1;
                    v = v * 10 + (b[i] - '0');
                }
                return v;
            };
            // Accepts exactly yyyy-MM-dd (10 bytes) or the same date plus a space and a time (19
            // bytes). In the longer form only the date part is returned, and the time is dropped.
            if ((n == 10 || (n == 19 && b[10] == ' ')) && b[4] == '-' && b[7] == '-') {
                const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
                const QDate date(y, m, d);
                // Years below 100 are not taken from the fast path and go to Convert::ParseDate
                // instead.
                if (y >= 100 && date.isValid()) return date;
            }
            const QString s = ColumnText(st, c);
            // Text that ParseDate cannot read is returned unchanged as a string rather than
            // raising an error.
            if (const auto d = Convert::ParseDate(s)) return *d;
            return s;
        }
        case FieldType::Single:
            // A Single column reads integer or real storage as double; text stored in such a
            // column comes back as text.
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_column_double(st, c);
            return ColumnText(st, c);
        case FieldType::Image:
        case FieldType::Other:
            break;
    }
    // Other and Image fields, and any type not returned above, are presented by storage class:
    // integer as qlonglong, real as double, blob as bytes, and text as a string.
    switch (type) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, c);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                              sqlite3_column_bytes(st, c));
        default:
            return ColumnText(st, c);
    }
}

// The value a field's buffer holds, as the windows see it.
QVariant PresentStored(const FieldDef& f, const QVariant& stored) {
    // Buffer values are in storage form from ToStorage, so a date is held as text and is parsed
    // back to a date here; text that does not parse is returned as stored.
    if (!stored.isValid()) return QVariant();
    if (f.type == FieldType::Date) {
        if (const auto d = Convert::ParseDate(stored.toString())) return *d;
    }
    return stored;
}

// Bool is deliberately absent, so callers handle it on its own: as True/False text, or as -1/0.
bool IsNumberType(int id) {
    switch (id) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

QString NumberText(const QVariant& v) {
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Handled apart from the signed path, so values above the qint64 range keep their digits
    // instead of wrapping.
    if (id == QMetaType::ULongLong) return QString::number(v.toULongLong());
    return QString::number(v.toLongLong());
}

// Converts a value assigned to a field into the form it is stored in; throws 3421 / 3163.
QVariant ToStorage(const FieldDef& f, const QVariant& v) {
    // A null or invalid value clears the field to SQL NULL whatever its type.
    if (!v.isValid() || v.isNull()) return QVariant();
    const int id = v.metaType().id();
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: {
            QString s;
            // Numbers, dates and bools get fixed text forms. A byte array, or a type with no
            // string conversion, throws TypeConversion naming the field.
            if (id == QMetaType::QString)
                s = v.toString();
            else if (IsNumberType(id))
                s = NumberText(v);
            else if (id == QMetaType::QDate)
                s = Convert::FormatDate(v.toDate());
            else if (id == QMetaType::QDateTime)
                s = Convert::StorageDateText(v.toDateTime());
            else if (id == QMetaType::Bool)
                s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            else if (id == QMetaType::QByteArray || !v.canConvert<QString>())
                Throw(EngineErr::TypeConversion, f.name);
            else
                s = v.toString();
            // The limit counts QString units and applies only to Text with a positive size, so
            // Memo is unlimited. With size 10, an 11-character value throws FieldTooSmall.
            if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
                Throw(EngineErr::FieldTooSmall,
                      QStringLiteral("字段“%1”最多 %2 个字符").arg(f.name).arg(f.size));
            return s;
        }
        case FieldType::Date:
            // An invalid QDate or QDateTime is not stored; it falls through to the string test and
            // then to TypeConversion.
            if (id == QMetaType::QDate && v.toDate().isValid()) return Convert::FormatDate(v.toDate());
            if (id == QMetaType::QDateTime && v.toDateTime().isValid())
                return Convert::StorageDateText(v.toDateTime());
            // Strings must parse through ParseDateTime; anything else ends in TypeConversion.
            if (id == QMetaType::QString) {
                if (const auto dt = Convert::ParseDateTime(v.toString()))
                    return Convert::StorageDateText(*dt);
            }
            Throw(EngineErr::TypeConversion, f.name);
        case FieldType::Single: {
            double d = 0;
            bool ok = false;
            if (IsNumberType(id)) {
                d = v.toDouble();
                ok = true;
            } else if (id == QMetaType::QString) {
                d = v.toString().trimmed().toDouble(&ok);
            }
            // Rejects NaN, infinities and magnitudes beyond the float range: 1e39 throws, while
            // 3e38 passes.
            if (!ok || !std::isfinite(d) || std::fabs(d) > FLT_MAX) Throw(EngineErr::TypeConversion, f.name);
            return Convert::ToSingle(d);
        }
        case FieldType::Image:
            // Pictures accept only byte arrays; any other type throws TypeConversion.
            if (id == QMetaType::QByteArray) return v.toByteArray();
            Throw(EngineErr::TypeConversion, f.name);
        case FieldType::Other:
            break;
    }
    // Other fields keep numbers, strings and blobs as given, store a bool as -1 or 0 (True is -1),
    // and store dates as text.
    if (IsNumberType(id) || id == QMetaType::QByteArray || id == QMetaType::QString) return v;
    if (id == QMetaType::Bool) return qlonglong(v.toBool() ? -1 : 0);
    if (id == QMetaType::QDate) return Convert::FormatDate(v.toDate());
    if (id == QMetaType::QDateTime) return Convert::StorageDateText(v.toDateTime());
    if (v.canConvert<QString>()) return v.toString();
    Throw(EngineErr::TypeConversion, f.name);
}

// The 16-byte magic includes its trailing NUL, so the length is passed explicitly.
bool IsSqliteHeader(const QByteArray& h) {
    return h.size() >= 16 && h.startsWith(QByteArray("SQLite format 3\0", 16));
}

// Reads bytes most-significant first: 0x10 0x00 at offset 16 gives 4096.
quint32 BigEndian(const QByteArray& h, int at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(h[at + i]);
    return v;
}

// The file as it is spelled on disk: an existing name that differs only in letter case is used.
QString ResolveCase(const QString& path) {
    // A path that exists is returned untouched, as is any path whose folder is missing.
    const QFileInfo fi(path);
    if (fi.exists()) return path;
    const QDir dir = fi.absoluteDir();
    if (!dir.exists()) return path;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Only the file name is matched without regard to case, not the folders. The first entry in
    // listing order wins if several match.
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(n);
    return path;
}

void Configure(sqlite3* h, bool readOnly) {
    // A locked file is retried for up to 3000 ms before the call fails and maps to Locked.
    sqlite3_busy_timeout(h, 3000);
    // Every connection gets extended codes; MapSqlite masks them back to the primary code.
    sqlite3_extended_result_codes(h, 1);
    Dialect::RegisterFunctions(h);
    // Reading the schema proves the file is a readable database before anything is written.
    {
        Stmt st(h, QStringLiteral("SELECT name FROM sqlite_master"));
        st.run();
    }
    if (!readOnly) {
        // Only a writable connection switches the journal to DELETE; a read-only one keeps
        // whatever mode the file has.
        Stmt mode(h, QStringLiteral("PRAGMA journal_mode"));
        const bool isDelete = mode.step() && mode.text(0).compare(u"delete", Qt::CaseInsensitive) == 0;
        // The reading statement is reset so it is not left mid-step on this connection when the
        // mode is changed.
        sqlite3_reset(mode.get());
        if (!isDelete) Stmt(h, QStringLiteral("PRAGMA journal_mode=DELETE")).run();
    }
    // A per-connection setting, so it is applied on each open, read-only ones included.
    Stmt(h, QStringLiteral("PRAGMA synchronous=FULL")).run();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Database

struct Database::Impl {
    sqlite3* h = nullptr;
    QString path;
    bool readOnly = false;
    // Counts BeginTrans levels: 1 means the outer transaction, and each further level owns a
    // savepoint.
    int depth = 0;
    dev_t dev = 0;  // the file the connection was opened on
    ino_t ino = 0;
    // Stores the file's device and inode so checkFile can tell whether the path still names the
    // file that was opened.
    void remember() {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            dev = st.st_dev;
            ino = st.st_ino;
        }
    }
    // Before a write: the file must still be the one opened. A write to a file deleted or replaced
    // meanwhile would be lost without a word.
    void checkFile() const {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            Throw(EngineErr::FileNotFound, QDir::toNativeSeparators(path));
        // A file moved into place under the same name has a different inode, so the write is
        // refused with CannotOpen.
        if (st.st_dev != dev || st.st_ino != ino)
            Throw(EngineErr::CannotOpen, QStringLiteral("数据库文件已被替换，请重新打开"));
    }
    // close_v2 defers the close until any still-prepared statements are finalized.
    ~Impl() {
        if (h) sqlite3_close_v2(h);
    }
    // Every Database and Recordset operation reaches the handle through this, so a missing handle
    // throws ObjectClosed.
    sqlite3* live() const {
        if (!h) Throw(EngineErr::ObjectClosed);
        return h;
    }
};

Database::Database() : d(std::make_unique<Impl>()) {}
Database::~Database() = default;

const QString& Database::path() const { return d->path; }
sqlite3* Database::handle() const { return d->h; }
bool Database::IsReadOnly() const { return d->readOnly; }

// The checks run in order: empty path, letter-case resolution, then a missing folder (InvalidPath)
// versus a missing file (FileNotFound), then a directory (CannotOpen), then the header.
std::shared_ptr<Database> Database::OpenDatabase(const QString& pathIn) {
    if (pathIn.isEmpty()) Throw(EngineErr::FileNotFound);
    const QString path = ResolveCase(pathIn);
    const QFileInfo fi(path);
    if (!fi.exists()) {
        if (!fi.absoluteDir().exists())
            Throw(EngineErr::InvalidPath, QDir::toNativeSeparators(fi.absolutePath()));
        Throw(EngineErr::FileNotFound, QDir::toNativeSeparators(path));
    }
    if (fi.isDir()) Throw(EngineErr::CannotOpen, QDir::toNativeSeparators(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) Throw(EngineErr::CannotOpen, QDir::toNativeSeparators(path));
    // 100 bytes is the length of SQLite's file header; the size is taken while the file is open,
    // for the page check below.
    const QByteArray header = f.read(100);
    const qint64 size = f.size();
    f.close();
    if (header.size() < 100 || !IsSqliteHeader(header)) {
        // Files of the older desktop database engine, in both of its generations.
        const QByteArray magic = header.mid(4, 15);
        // Both signatures sit as 15 bytes at offset 4 of such files; only they get the conversion
        // hint, and every other foreign file reports just its path.
        if (magic == "Standard Jet DB" || magic == "Standard ACE DB")
            Throw(EngineErr::UnrecognizedFormat,
                  QStringLiteral("这是旧式桌面数据库格式的文件，需先转换为本程序的格式"));
        Throw(EngineErr::UnrecognizedFormat, QDir::toNativeSeparators(path));
    }
    // A file shorter than the page count its header records has lost its end.
    quint32 pageSize = BigEndian(header, 16, 2);
    // A stored page size of 1 encodes 65536, which does not fit in two bytes.
    if (pageSize == 1) pageSize = 65536;
    const quint32 pages = BigEndian(header, 28, 4);
    // The page count at offset 28 counts only when the change counter at 24 equals the
    // version-valid-for number at 92. With 4096-byte pages and 10 pages, a file under 40960 bytes
    // throws Corrupt.
    if (pages > 0 && BigEndian(header, 24, 4) == BigEndian(header, 92, 4) && qint64(pageSize) * pages > size)
        Throw(EngineErr::Corrupt, QStringLiteral("文件不完整"));

    // The folder must be writable too, since SQLite creates its journal file next to the database.
    const bool writable = fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable();
    std::shared_ptr<Database> db(new Database());
    db->d->path = path;
    // Each connection is used by one thread at a time: no per-call locking inside SQLite.
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    // If this fails, any handle SQLite left in d->h is closed by ~Impl when the throw releases db.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->d->h, flags, nullptr);
    if (rc != SQLITE_OK) {
        // With no message, MapSqlite cannot name a table error; an unmapped code is reported as
        // CannotOpen with the path.
        const int number = MapSqlite(rc, QString());
        Throw(number == EngineErr::Generic ? EngineErr::CannotOpen : number, QDir::toNativeSeparators(path));
    }
    // SQLite may open main read-only even when a read-write open was requested, so its own answer
    // is consulted too.
    db->d->readOnly = !writable || sqlite3_db_readonly(db->d->h, "main") == 1;
    // A throw from Configure releases db and with it the handle; remember runs only once the file
    // has proved readable.
    Configure(db->d->h, db->d->readOnly);
    db->d->remember();
    return db;
}

// The locale argument is accepted and ignored.
std::shared_ptr<Database> Database::CreateDatabase(const QString& pathIn, const QString& /*locale*/) {
    if (pathIn.isEmpty()) Throw(EngineErr::CannotOpen);
    const QString path = ResolveCase(pathIn);
    const QFileInfo fi(path);
    // An existing file, even one differing only in letter case, is never overwritten.
    if (fi.exists()) Throw(EngineErr::FileExists, QDir::toNativeSeparators(path));
    if (!fi.absoluteDir().exists())
        Throw(EngineErr::InvalidPath, QDir::toNativeSeparators(fi.absolutePath()));
    std::shared_ptr<Database> db(new Database());
    db->d->path = path;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db->d->h,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Only EngineError is caught. Any failure closes the handle and removes both the file and its
    // rollback journal, so a failed creation leaves nothing behind, then rethrows.
    try {
        if (rc != SQLITE_OK) ThrowSqlite(db->d->h, rc);
        sqlite3_busy_timeout(db->d->h, 3000);
        sqlite3_extended_result_codes(db->d->h, 1);
        // Writing the header creates the file on disk now; the id marks it as ours.
        Stmt(db->d->h, QStringLiteral("PRAGMA journal_mode=DELETE")).run();
        // Writes the application id field of the header, which also forces the file onto disk.
        Stmt(db->d->h, QStringLiteral("PRAGMA application_id=1364542802")).run();
        Configure(db->d->h, false);
        db->d->remember();
    } catch (const EngineError&) {
        sqlite3_close_v2(db->d->h);
        // Cleared so that ~Impl does not close the same handle a second time.
        db->d->h = nullptr;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
    return db;
}

// The statement is parsed before the file check, so syntax errors come first; the existence checks
// then give the engine's own numbers instead of SQLite's.
void Database::Execute(const QString& sql) {
    sqlite3* h = d->live();
    // A CreateTable needs the table absent; every other kind needs it present and its first column
    // name unused, compared without regard to case.
    const Dialect::DdlStatement st = Dialect::ParseDdl(sql);
    d->checkFile();
    const QStringList tables = TableDefs();
    const bool exists = std::any_of(tables.begin(), tables.end(), [&](const QString& t) {
        return t.compare(st.table, Qt::CaseInsensitive) == 0;
    });
    if (st.kind == Dialect::DdlStatement::CreateTable) {
        if (exists) Throw(EngineErr::TableExists, st.table);
    } else {
        if (!exists) Throw(EngineErr::NoSuchTable, st.table);
        for (const FieldDef& f : TableFields(st.table))
            if (f.name.compare(st.columns.first().name, Qt::CaseInsensitive) == 0)
                Throw(EngineErr::FieldExists, f.name);
    }
    // The dialect statement is turned into SQLite SQL and run as exactly one statement.
    Stmt(h, Dialect::DdlSql(st)).run();
}

QStringList Database::TableDefs() const {
    // Lists only entries of type 'table', in sqlite_master row order, with names spelled as
    // stored.
    Stmt st(d->live(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"));
    QStringList out;
    while (st.step()) out << st.text(0);
    return out;
}

// The name is first resolved without regard to case to the stored spelling, and NoSuchTable is
// thrown if none matches; the columns of that spelling are then read in declaration order.
QList<FieldDef> Database::TableFields(const QString& table) const {
    sqlite3* h = d->live();
    QString actual;
    {
        Stmt st(h, QStringLiteral(
                       "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
        st.bind({table});
        if (!st.step()) Throw(EngineErr::NoSuchTable, table);
        actual = st.text(0);
    }
    // Each declared name and type pair becomes a FieldDef through Dialect::FieldFromDeclared.
    Stmt st(h, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"));
    st.bind({actual});
    QList<FieldDef> out;
    while (st.step()) out << Dialect::FieldFromDeclared(st.text(0), st.text(1));
    return out;
}

// The table name must match a stored name exactly.
qint64 Database::RecordPosition(const QString& table, qint64 rowId) const {
    if (!TableDefs().contains(table)) Throw(EngineErr::NoSuchTable, table);
    // The 1-based position in rowid order of the whole table: with rowids 2, 5 and 9, rowId 5
    // gives 2; an absent rowid still counts the smaller ones.
    Stmt st(d->live(), QStringLiteral("SELECT count(*) FROM %1 WHERE rowid <= ?1").arg(Dialect::QuoteName(table)));
    st.bind({rowId});
    return st.step() ? st.int64(0) : 0;
}

// Three calls issue BEGIN IMMEDIATE, SAVEPOINT quelvar_1 and SAVEPOINT quelvar_2, leaving depth 3;
// IMMEDIATE takes the write lock at once, under the busy timeout.
void Database::BeginTrans() {
    sqlite3* h = d->live();
    // Autocommit with a positive depth means SQLite has already rolled everything back, so
    // counting restarts at the outer level.
    if (d->depth > 0 && sqlite3_get_autocommit(h)) d->depth = 0;  // rolled back by an earlier failure
    d->checkFile();
    // The file check runs before any lock is taken, so a replaced file is refused before a
    // transaction starts.
    if (d->depth == 0)
        Stmt(h, QStringLiteral("BEGIN IMMEDIATE")).run();
    else
        Stmt(h, QStringLiteral("SAVEPOINT quelvar_%1").arg(d->depth)).run();
    ++d->depth;
}

void Database::CommitTrans() {
    sqlite3* h = d->live();
    if (d->depth == 0) Throw(EngineErr::NoTransaction);
    // A transaction that SQLite has already ended resets the counter and throws NoTransaction, so
    // the caller learns the changes were not saved.
    if (sqlite3_get_autocommit(h)) {
        d->depth = 0;
        Throw(EngineErr::NoTransaction);
    }
    // depth - 1 names the savepoint this level opened: at depth 3 that is quelvar_2.
    if (d->depth == 1)
        Stmt(h, QStringLiteral("COMMIT")).run();
    else
        Stmt(h, QStringLiteral("RELEASE quelvar_%1").arg(d->depth - 1)).run();
    --d->depth;
}

void Database::Rollback() {
    sqlite3* h = d->live();
    if (d->depth == 0) Throw(EngineErr::NoTransaction);
    // A transaction SQLite already rolled back just resets the counter, since nothing remains to
    // undo.
    if (sqlite3_get_autocommit(h)) {
        d->depth = 0;
        return;
    }
    if (d->depth == 1) {
        Stmt(h, QStringLiteral("ROLLBACK")).run();
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so a RELEASE follows to
        // end this level.
        Stmt(h, QStringLiteral("ROLLBACK TO quelvar_%1").arg(d->depth - 1)).run();
        Stmt(h, QStringLiteral("RELEASE quelvar_%1").arg(d->depth - 1)).run();
    }
    --d->depth;
}

// True only while the counter and SQLite agree that a transaction is open.
bool Database::InTransaction() const { return d->h && d->depth > 0 && !sqlite3_get_autocommit(d->h); }

// ---------------------------------------------------------------------------------------------
// Recordset

namespace {
constexpr int kWindow = 64;    // rows read at once while moving
// The IN statement always binds all 256 marks; a short batch repeats its last id.
constexpr int kInChunk = 256;  // ids per "rowid IN (...)" statement
}  // namespace

struct Recordset::Impl {
    std::shared_ptr<Database> db;
    QString source, table;
    QList<FieldDef> fields;
    QString columns;  // rowid, then every field (a picture as its length)
    // Row ids of the records in record order; pos, the cache window and ReadRowTexts all index
    // into this.
    std::vector<qint64> ids;
    // Stays true while ids ascend; an added row whose id is not above the last clears it, and
    // indexOfId then searches linearly.
    bool sorted = true;
    int pos = 0;  // -1 before the first record, ids.size() after the last
    // Set by Delete. There is then no current record, yet Bof and Eof both report false until the
    // next move.
    bool deleted = false;
    bool open = true;
    // The result of the last FindFirst; it is not reset by moves.
    bool noMatch = false;
    enum Mode { None, Adding, Editing } mode = None;
    // Storage-form values for the pending AddNew or Edit; assigned marks the fields set since
    // then, and only those go into the INSERT or UPDATE.
    std::vector<QVariant> buffer;
    std::vector<bool> assigned;

    // Rows read around the current one: presented values, row after row (a picture as its byte
    // count); found[k] is false for a row that no longer exists.
    int cacheStart = 0, cacheRows = 0;
    // cacheRows times the field count, row after row; found has one entry per cached row.
    std::vector<QVariant> cells;
    std::vector<char> found;
    // Prepared on first use by prepareCached, and finalized by Close or by the destructor.
    sqlite3_stmt* rangeStmt = nullptr;
    sqlite3_stmt* inStmt = nullptr;

    // The body runs before the db member is released, so the statements are finalized while the
    // connection still exists.
    ~Impl() {
        sqlite3_finalize(rangeStmt);
        sqlite3_finalize(inStmt);
    }

    // Checks this recordset first, then the database's handle.
    sqlite3* h() const {
        if (!open) Throw(EngineErr::ObjectClosed);
        return db->d->live();
    }
    int count() const { return int(ids.size()); }
    // pos may legally sit at -1 or at count(); only the indexes in between have a current record.
    bool hasCurrent() const { return !deleted && pos >= 0 && pos < count(); }
    void requireCurrent() const {
        if (!open) Throw(EngineErr::ObjectClosed);
        if (!hasCurrent()) Throw(EngineErr::NoCurrentRecord);
    }
    void clearCache() { cacheRows = 0; }
    // Drops any pending edit without writing it.
    void cancelEdit() {
        mode = None;
        buffer.clear();
        assigned.clear();
    }
    // Every move drops a pending edit and clears the deleted state.
    void moved() {
        cancelEdit();
        deleted = false;
    }

    // The slot is prepared only once, and the sql argument is ignored after that, so each slot
    // must always be given the same text. A failed prepare leaves the slot empty and throws.
    sqlite3_stmt* prepareCached(sqlite3_stmt*& slot, const QString& sql) {
        if (!slot) {
            const QByteArray u = sql.toUtf8();
            const int rc = sqlite3_prepare_v2(h(), u.constData(), int(u.size()), &slot, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(slot);
                slot = nullptr;
                ThrowSqlite(h(), rc);
            }
        }
        return slot;
    }

    // Reads the rows whose ids are given; calls f(index into ids, statement) for each row found.
    template <typename F>
    void fetch(const qint64* want, int n, F f) {
        // n is at most a window's rows or a caller's count; f receives the index into want, not
        // into ids.
        if (n <= 0) return;
        // Pairs sorted by id and then index, so every position that holds a given id is served
        // when that row arrives.
        std::vector<std::pair<qint64, int>> order(n);
        for (int i = 0; i < n; ++i) order[i] = {want[i], i};
        std::sort(order.begin(), order.end());
        auto visit = [&](sqlite3_stmt* st) {
            // Reset on every way out, so that no read lock outlives the call.
            struct Reset {
                sqlite3_stmt* st;
                ~Reset() {
                    sqlite3_reset(st);
                    sqlite3_clear_bindings(st);
                }
            } reset{st};
            for (;;) {
                const int rc = sqlite3_step(st);
                if (rc == SQLITE_DONE) break;
                if (rc != SQLITE_ROW) {
                    sqlite3_reset(st);
                    ThrowSqlite(h(), rc);
                }
                const qint64 id = sqlite3_column_int64(st, 0);
                // INT_MIN lands on the first pair for this id; ids the query returns but nobody
                // asked for are skipped.
                auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(id, INT_MIN));
                for (; it != order.end() && it->first == id; ++it) f(it->second, st);
            }
        };
        // want is unsorted in general, so the bounds come from the sorted pairs.
        const qint64 lo = order.front().first, hi = order.back().first;
        // Dense ids take one range scan: 64 ids from 100 to 300 span 200, which is within 4*64+16
        // = 272. Sparser ids go through IN batches instead.
        if (hi - lo <= 4LL * n + 16) {
            sqlite3_stmt* st = prepareCached(
                rangeStmt, QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                               .arg(columns, Dialect::QuoteName(table)));
            sqlite3_bind_int64(st, 1, lo);
            sqlite3_bind_int64(st, 2, hi);
            visit(st);
            return;
        }
        // The mark list is built on every call but used only when the statement is first prepared.
        QStringList marks;
        for (int i = 1; i <= kInChunk; ++i) marks << QStringLiteral("?%1").arg(i);
        sqlite3_stmt* st =
            prepareCached(inStmt, QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                                      .arg(columns, Dialect::QuoteName(table), marks.join(u',')));
        // A 300-id read binds order[0..255], then order[256..299] followed by order[299] repeated
        // for the remaining marks; IN returns a repeated id's row only once.
        for (int start = 0; start < n; start += kInChunk) {
            for (int k = 0; k < kInChunk; ++k)
                sqlite3_bind_int64(st, k + 1, order[std::min(start + k, n - 1)].first);
            visit(st);
        }
    }

    // The values of record `index` (nullptr when the row no longer exists).
    const QVariant* row(int index) {
        // A hit inside the window reads no rows at all.
        const int cols = int(fields.size());
        if (index < cacheStart || index >= cacheStart + cacheRows) {
            // Going forward, or on the first fill, the window starts at index.
            int start = index;
            // Stepping back before the window makes index its last row, so further MovePrevious
            // calls hit the cache: with the window at 100..163, index 99 loads 36..99.
            if (cacheRows > 0 && index < cacheStart)
                start = std::max(0, index - kWindow + 1);  // moving backwards
            const int n = std::min(kWindow, count() - start);
            // Marked empty before fetching, so a throw cannot leave a half-filled window counted
            // as valid.
            cacheRows = 0;
            cells.resize(size_t(n) * cols);
            found.assign(n, 0);
            const auto& fs = std::as_const(fields);
            fetch(ids.data() + start, n, [&](int k, sqlite3_stmt* st) {
                found[k] = 1;
                QVariant* v = cells.data() + size_t(k) * cols;
                for (int c = 0; c < cols; ++c) {
                    // Image columns were selected as length(column), so the cell holds a byte
                    // count and the picture itself is read only on demand.
                    if (fs[c].type == FieldType::Image) {
                        v[c] = sqlite3_column_type(st, c + 1) == SQLITE_NULL
                                   ? QVariant()
                                   : QVariant(sqlite3_column_int64(st, c + 1));
                    } else {
                        // c+1 because column 0 of the select is the rowid.
                        v[c] = Present(fs[c], st, c + 1);
                    }
                }
            });
            cacheStart = start;
            cacheRows = n;
        }
        const int k = index - cacheStart;
        // Null for an id whose row another connection deleted after the ids were collected.
        return found[k] ? cells.data() + size_t(k) * cols : nullptr;
    }

    // Throws NoCurrentRecord or RecordDeleted instead of returning null.
    const QVariant* currentRow() {
        requireCurrent();
        const QVariant* r = row(pos);
        if (!r) Throw(EngineErr::RecordDeleted);
        return r;
    }

    // Reads the full blob for one record; a row no longer present throws RecordDeleted.
    QByteArray readPicture(int c, qint64 id) {
        Stmt st(h(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                         .arg(Dialect::QuoteName(fields[c].name), Dialect::QuoteName(table)));
        st.bind({id});
        if (!st.step()) Throw(EngineErr::RecordDeleted);
        const int type = sqlite3_column_type(st.get(), 0);
        if (type == SQLITE_NULL) return QByteArray();
        const char* p = static_cast<const char*>(sqlite3_column_blob(st.get(), 0));
        const int len = sqlite3_column_bytes(st.get(), 0);
        // A zero-length blob gives an empty but non-null array, so callers can tell it from a NULL
        // picture.
        return len > 0 ? QByteArray(p, len) : QByteArray("");
    }

    // Binary search while ids ascend, a linear scan otherwise; -1 when the id is not in this
    // recordset.
    int indexOfId(qint64 id) const {
        if (sorted) {
            auto it = std::lower_bound(ids.begin(), ids.end(), id);
            return (it != ids.end() && *it == id) ? int(it - ids.begin()) : -1;
        }
        auto it = std::find(ids.begin(), ids.end(), id);
        return it != ids.end() ? int(it - ids.begin()) : -1;
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

// TranslateSource calls back with the table name to load its fields and reports that table. The
// translated query's first column is taken as the rowid of each record.
std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source) {
    sqlite3* h = d->live();
    auto impl = std::make_unique<Recordset::Impl>();
    // The recordset keeps its database alive, which works because Open and Create always hand the
    // database out through a shared_ptr.
    impl->db = shared_from_this();
    impl->source = source;
    const Dialect::Translated tr = Dialect::TranslateSource(
        source,
        [&](const QString& t) {
            impl->fields = TableFields(t);
            return impl->fields;
        },
        &impl->table);
    // The table as the file spells it.
    for (const QString& t : TableDefs())
        if (t.compare(impl->table, Qt::CaseInsensitive) == 0) impl->table = t;
    // length() keeps pictures out of the windowed reads; the order here matches the c+1 indexing
    // in row and ReadRowTexts.
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef& f : impl->fields)
        cols << (f.type == FieldType::Image ? QStringLiteral("length(%1)").arg(Dialect::QuoteName(f.name))
                                            : Dialect::QuoteName(f.name));
    impl->columns = cols.join(QStringLiteral(", "));
    {
        Stmt st(h, tr.sql);
        // A source whose statement would write is refused before any row is read.
        if (!sqlite3_stmt_readonly(st.get())) Throw(EngineErr::Syntax, QStringLiteral("只能读取数据"));
        st.bind(tr.params);
        while (st.step()) impl->ids.push_back(st.int64(0));
    }
    // Record order is rowid order, whatever path SQLite took to find the ids.
    if (!std::is_sorted(impl->ids.begin(), impl->ids.end())) std::sort(impl->ids.begin(), impl->ids.end());
    // Positions therefore follow rowid order, which lets indexOfId and FindFirst use binary
    // search.
    impl->sorted = true;
    // An empty result also starts at 0; Bof and Eof are both true because count() is 0.
    impl->pos = 0;
    return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

// Counts the collected ids, less this recordset's deletes and plus its additions.
int Recordset::RecordCount() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    return d->count();
}

// True when empty, or before the first record.
bool Recordset::Bof() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->deleted) return false;
    return d->count() == 0 || d->pos < 0;
}

bool Recordset::Eof() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->deleted) return false;
    return d->count() == 0 || d->pos >= d->count();
}

// -1 whenever there is no current record: before the first, after the last, or just deleted.
int Recordset::AbsolutePosition() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    return d->hasCurrent() ? d->pos : -1;
}

// The position must name an existing record, so -1 and count() cannot be set.
void Recordset::SetAbsolutePosition(int pos) {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (pos < 0 || pos >= d->count()) Throw(EngineErr::NoCurrentRecord);
    d->moved();
    d->pos = pos;
}

void Recordset::MoveFirst() {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->count() == 0) Throw(EngineErr::NoCurrentRecord);
    d->moved();
    d->pos = 0;
}

void Recordset::MoveLast() {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->count() == 0) Throw(EngineErr::NoCurrentRecord);
    d->moved();
    d->pos = d->count() - 1;
}

// After Delete the following id has moved into pos, so the position stays put; min maps the case
// where the last record was deleted to Eof. Ids [7,8,9] with pos 2 become [7,8], and pos 2 is Eof.
void Recordset::MoveNext() {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->deleted) {  // the following record now sits at the deleted one's place
        d->moved();
        d->pos = std::min(d->pos, d->count());
        return;
    }
    // Also throws when the recordset is empty.
    if (Eof()) Throw(EngineErr::NoCurrentRecord);
    d->moved();
    ++d->pos;
}

// After Delete, pos-1 is the record before the deleted one; from the first record this gives -1,
// which is Bof.
void Recordset::MovePrevious() {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->deleted) {
        d->moved();
        d->pos = std::max(-1, d->pos - 1);
        return;
    }
    if (Bof()) Throw(EngineErr::NoCurrentRecord);
    d->moved();
    // From after the last record (pos == count) this lands on the last record.
    d->pos = std::min(d->pos, d->count()) - 1;
}

// The criteria are translated against this recordset's fields and run over the whole table in
// rowid order; each rowid maps to a position in ids.
void Recordset::FindFirst(const QString& criteria) {
    sqlite3* h = d->h();
    const Dialect::Translated tr = Dialect::TranslateCondition(criteria, d->fields);
    Stmt st(h, QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid")
                   .arg(Dialect::QuoteName(d->table), tr.sql));
    // The criteria are placed inside a SELECT, so anything that would make it write is refused.
    if (!sqlite3_stmt_readonly(st.get())) Throw(EngineErr::Syntax);
    st.bind(tr.params);
    // The smallest matching position wins; rows of the table outside this recordset give -1 and
    // are ignored.
    int best = -1;
    while (st.step()) {
        const int i = d->indexOfId(st.int64(0));
        if (i >= 0 && (best < 0 || i < best)) {
            best = i;
            // While ids ascend, rowid order equals position order, so the first hit is the answer
            // and the scan stops.
            if (d->sorted) break;
        }
    }
    // Releases the read lock at once when the loop stopped early.
    sqlite3_reset(st.get());
    // On no match, the position and any pending edit stay as they were.
    if (best < 0) {
        d->noMatch = true;
        return;
    }
    d->moved();
    d->pos = best;
    d->noMatch = false;
}

bool Recordset::NoMatch() const { return d->noMatch; }

void Recordset::AddNew() {
    // Checks that the recordset is open and the database live before replacing any pending edit.
    d->h();
    d->cancelEdit();
    d->mode = Impl::Adding;
    // Every field starts unassigned, so Value reads null until a value is set.
    d->buffer.assign(d->fields.size(), QVariant());
    d->assigned.assign(d->fields.size(), false);
}

// Editing needs a current record; unassigned fields keep reading the stored row.
void Recordset::Edit() {
    d->requireCurrent();
    d->cancelEdit();
    d->mode = Impl::Editing;
    d->buffer.assign(d->fields.size(), QVariant());
    d->assigned.assign(d->fields.size(), false);
}

// The file check comes before any SQL, so a replaced file is refused before a write.
void Recordset::Update() {
    sqlite3* h = d->h();
    if (d->mode == Impl::None) Throw(EngineErr::UpdateWithoutEdit);
    d->db->d->checkFile();
    QStringList names;
    QVariantList values;
    for (int i = 0; i < d->fields.size(); ++i) {
        // Names and values keep field order and bind as ?1..?n.
        if (!d->assigned[i]) continue;
        names << Dialect::QuoteName(d->fields[i].name);
        values << d->buffer[i];
    }
    const QString table = Dialect::QuoteName(d->table);
    if (d->mode == Impl::Adding) {
        QString sql;
        // With nothing assigned, the row gets its columns' default values.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (int i = 1; i <= names.size(); ++i) marks << QStringLiteral("?%1").arg(i);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(u','), marks.join(u','));
        }
        Stmt st(h, sql);
        st.bind(values);
        st.run();
        // The new rowid is appended as the last position, whatever its place in rowid order.
        const qint64 id = sqlite3_last_insert_rowid(h);
        // An id not above the last breaks the ascending order, so lookups switch to linear search.
        if (!d->ids.empty() && id <= d->ids.back()) d->sorted = false;
        d->ids.push_back(id);
        // The window indexes into ids, which just changed.
        d->clearCache();
        d->cancelEdit();
        d->deleted = false;
        // The added record becomes current.
        d->pos = d->count() - 1;
        return;
    }
    // Editing needs the current record still present in this recordset.
    if (!d->hasCurrent()) Throw(EngineErr::NoCurrentRecord);
    // An edit with no assignments writes nothing and just ends the edit.
    if (!names.isEmpty()) {
        QStringList sets;
        // Two assigned fields give "a"=?1,"b"=?2, with the rowid bound as ?3.
        for (int i = 0; i < names.size(); ++i) sets << QStringLiteral("%1=?%2").arg(names[i]).arg(i + 1);
        Stmt st(h, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                       .arg(table, sets.join(u','))
                       .arg(names.size() + 1));
        values << d->ids[d->pos];
        st.bind(values);
        st.run();
        // Zero changed rows means the row is gone; the throw comes before cancelEdit, so the
        // buffer survives.
        if (sqlite3_changes(h) == 0) Throw(EngineErr::RecordDeleted);
        d->clearCache();
    }
    d->cancelEdit();
}

void Recordset::CancelUpdate() {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->mode == Impl::None) Throw(EngineErr::UpdateWithoutEdit);
    d->cancelEdit();
}

bool Recordset::EditMode() const { return d->open && d->mode != Impl::None; }

// The row is removed from the table and from ids, and pos is left where it was.
void Recordset::Delete() {
    sqlite3* h = d->h();
    d->requireCurrent();
    d->db->d->checkFile();
    d->cancelEdit();
    Stmt st(h, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(Dialect::QuoteName(d->table)));
    st.bind({d->ids[d->pos]});
    st.run();
    // Ids [4,6,9] at pos 1 become [4,9]; pos 1 now holds 9, but it becomes current only after a
    // move.
    d->ids.erase(d->ids.begin() + d->pos);
    d->clearCache();
    // Bof and Eof now report false and there is no current record, until MoveNext or MovePrevious
    // settles the position.
    d->deleted = true;
}

// A second call does nothing; the database stays referenced until the Recordset is destroyed.
void Recordset::Close() {
    if (!d->open) return;
    d->cancelEdit();
    d->clearCache();
    // Finalizing here releases the statements now rather than when the recordset is destroyed.
    sqlite3_finalize(d->rangeStmt);
    sqlite3_finalize(d->inStmt);
    d->rangeStmt = d->inStmt = nullptr;
    d->open = false;
}

bool Recordset::IsOpen() const { return d->open; }

int Recordset::FieldCount() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    return int(d->fields.size());
}

QList<FieldDef> Recordset::FieldDefs() const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    return d->fields;
}

Field Recordset::Fields(int index) {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (index < 0 || index >= d->fields.size()) Throw(EngineErr::NoSuchField, QString::number(index));
    return Field(this, index);
}

Field Recordset::Fields(const QString& name) {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    const int i = FieldIndex(name);
    if (i < 0) Throw(EngineErr::NoSuchField, name);
    return Field(this, i);
}

// The comparison is exact and case-sensitive; the first match wins, and -1 means none.
int Recordset::FieldIndex(const QString& name) const {
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].name == name) return i;
    return -1;
}

// first is clamped to 0 and the range to the record count; a negative count yields nothing.
std::vector<QStringList> Recordset::ReadRowTexts(int first, int count) const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    first = std::max(0, first);
    const int last = std::min(d->count(), first + std::max(0, count));
    std::vector<QStringList> out;
    if (last <= first) return out;
    const int n = last - first;
    const int cols = int(d->fields.size());
    // Each row starts as empty strings, so rows no longer present and Image columns stay empty.
    out.assign(n, QStringList());
    for (auto& r : out) r.resize(cols);
    d->fetch(d->ids.data() + first, n, [&](int k, sqlite3_stmt* st) {
        QStringList& r = out[k];
        for (int c = 0; c < cols; ++c) {
            // Pictures are not shown as text and only their lengths were selected, so they are
            // skipped.
            if (d->fields[c].type == FieldType::Image) continue;
            r[c] = Convert::DisplayText(Present(d->fields[c], st, c + 1));
        }
    });
    return out;
}

// Returns one display text per record, in record order; Image fields and rows no longer present
// stay empty.
std::vector<QString> Recordset::ReadFieldTexts(int field) const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (field < 0 || field >= int(d->fields.size())) Throw(EngineErr::NoSuchField);
    const FieldDef& f = d->fields[field];
    const int n = d->count();
    std::vector<QString> out(n);
    if (n == 0 || f.type == FieldType::Image) return out;
    // Records by row id, so that one scan in rowid order can hand each row to its position(s).
    std::vector<std::pair<qint64, int>> order(n);
    // Sorting by id lets one scan in rowid order hand each row to its position or positions.
    for (int i = 0; i < n; ++i) order[i] = {d->ids[i], i};
    std::sort(order.begin(), order.end());
    // A single range scan from the smallest id to the largest: every row in between is read, even
    // where few are wanted.
    Stmt st(d->h(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                        .arg(Dialect::QuoteName(f.name), Dialect::QuoteName(d->table)));
    sqlite3_bind_int64(st.get(), 1, order.front().first);
    sqlite3_bind_int64(st.get(), 2, order.back().first);
    size_t k = 0;
    // Stops as soon as every wanted id has been served.
    while (k < order.size() && st.step()) {
        // Wanted ids that the scan has already passed belong to rows that are gone and are
        // skipped.
        const qint64 id = sqlite3_column_int64(st.get(), 0);
        while (k < order.size() && order[k].first < id) ++k;
        // One text fills every position that holds this id.
        if (k < order.size() && order[k].first == id) {
            const QString text = Convert::DisplayText(Present(f, st.get(), 1));
            for (; k < order.size() && order[k].first == id; ++k) out[order[k].second] = text;
        }
    }
    return out;
}

qint64 Recordset::RowId(int index) const {
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (index < 0 || index >= d->count()) Throw(EngineErr::NoCurrentRecord);
    return d->ids[index];
}

const QString& Recordset::Source() const { return d->source; }
std::shared_ptr<Database> Recordset::database() const { return d->db; }

// ---------------------------------------------------------------------------------------------
// Field

QString Field::Name() const { return rs_->d->fields[index_].name; }
FieldType Field::Type() const { return rs_->d->fields[index_].type; }
// Only Text fields report their size; every other type reports 0.
int Field::DefinedSize() const {
    const FieldDef& f = rs_->d->fields[index_];
    return f.type == FieldType::Text ? f.size : 0;
}

// Precedence: a value assigned since AddNew or Edit, then null while adding, then the cached row.
QVariant Field::Value() const {
    auto& d = rs_->d;
    if (!d->open) Throw(EngineErr::ObjectClosed);
    const FieldDef& f = d->fields[index_];
    // The buffer holds storage form, so a date assigned as text comes back here as a date.
    if (d->mode != Recordset::Impl::None && d->assigned[index_]) return PresentStored(f, d->buffer[index_]);
    // A field not yet assigned while adding has no stored value to read.
    if (d->mode == Recordset::Impl::Adding) return QVariant();
    const QVariant& v = d->currentRow()[index_];
    // The cache holds only the picture's length, so the bytes are read from the file here.
    if (f.type == FieldType::Image && v.isValid()) return d->readPicture(index_, d->ids[d->pos]);
    return v;
}

// Conversion happens at assignment, so a bad value throws here rather than at Update, and the
// field stays unassigned.
void Field::SetValue(const QVariant& v) {
    auto& d = rs_->d;
    if (!d->open) Throw(EngineErr::ObjectClosed);
    if (d->mode == Recordset::Impl::None) Throw(EngineErr::UpdateWithoutEdit);
    // ToStorage applies the type rules and the Text length limit.
    d->buffer[index_] = ToStorage(d->fields[index_], v);
    d->assigned[index_] = true;
}

// Sizes in bytes of the stored form: a string of three three-byte characters gives 9, and a
// picture gives its cached length.
qint64 Field::FieldSize() const {
    auto& d = rs_->d;
    if (!d->open) Throw(EngineErr::ObjectClosed);
    const FieldDef& f = d->fields[index_];
    QVariant v;
    if (d->mode != Recordset::Impl::None && d->assigned[index_]) {
        v = d->buffer[index_];
    } else if (d->mode == Recordset::Impl::Adding) {
        // An unassigned field while adding counts as empty.
        return 0;
    } else {
        v = d->currentRow()[index_];
        // For a picture the cached cell already holds the byte count selected by length().
        if (f.type == FieldType::Image) return v.isValid() ? v.toLongLong() : 0;
    }
    if (!v.isValid()) return 0;
    switch (v.metaType().id()) {
        case QMetaType::QByteArray:
            return v.toByteArray().size();
        case QMetaType::QString:
            // Counted as UTF-8 bytes, the form the file stores.
            return v.toString().toUtf8().size();
        case QMetaType::QDate:
            return Convert::FormatDate(v.toDate()).toUtf8().size();
        default:
            // Any other type, numbers included, counts as 8 bytes.
            return 8;
    }
}

// ---------------------------------------------------------------------------------------------
// DataControl

DataControl::DataControl(QObject* parent) : QObject(parent) {}
DataControl::~DataControl() = default;

QString DataControl::DatabaseName() const { return dbName_; }
// The setters only store their value; it takes effect at the next Refresh.
void DataControl::SetDatabaseName(const QString& path) { dbName_ = path; }
QString DataControl::RecordSource() const { return source_; }
void DataControl::SetRecordSource(const QString& source) { source_ = source; }

// On success the refreshed signal tells listeners to read the new recordset; on failure the
// exception propagates and no signal is sent.
void DataControl::Refresh() {
    // The old recordset is dropped first so nothing keeps reading the old connection.
    rs_.reset();
    try {
        // Opened anew each time, so that a file replaced meanwhile (a restored copy) is the one read.
        db_.reset();
        // If opening fails, db_ is left empty; if the recordset then fails, db_ stays open but rs_
        // is empty.
        db_ = Database::OpenDatabase(dbName_);
        rs_ = db_->OpenRecordset(source_);
    } catch (...) {
        // A failed refresh leaves no recordset, so recordset() returns null.
        rs_.reset();
        throw;
    }
    emit refreshed();
}

// Null before the first successful Refresh, after a failed one, and after Close.
Recordset* DataControl::recordset() const { return rs_.get(); }

// Also signals refreshed, so listeners see that no recordset remains.
void DataControl::Close() {
    rs_.reset();
    db_.reset();
    emit refreshed();
}

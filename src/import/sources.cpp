/*
 * Turns a chosen file into a stream of rows for the import. OpenSource reads the file's first
 * bytes to pick a reader: workbook archives go to OpenWorkbook, databases of this system go to
 * RegisterSource, certain other binary signatures are refused, and everything else is read as CSV.
 * Each reader supplies raw rows through readRaw. Source::findHeader picks the header row, and
 * Source::next hands out the remaining rows, skipping blank ones, capping the count at MaxRows and
 * fitting each row to the header width. Errors are recorded through fail and read back through
 * error().
 */
#include "sources.h"
#include "sources_p.h"

#include "catalog.h"
#include "convert.h"
#include "engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <csv.h>
#include <sqlite3.h>

#include <cmath>

namespace Import {

namespace {

QString notReadableText(const QString& path) {
    return QStringLiteral(
               "文件“%1”不是可以导入的文件：只能导入电子表格（.xlsx）、CSV 文本文件或本系统的数据库。")
        .arg(native(path));
}

// Drops ordinary white space and the ideographic space U+3000, so a header such as " 名 称 " becomes
// "名称" before it is matched.
QString normalisedHeader(const QString& text) {
    QString t;
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0x3000)) t += c;
    return t;
}

// ---------------------------------------------------------------------------------------------
// CSV

constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;  // one record (a quoted field that never ends)

// Reads a CSV file incrementally. open() settles the encoding and the delimiter, sets up the
// libcsv parser and finds the header. readRaw then feeds fixed-size chunks to the parser, whose
// callbacks collect complete records into ready_.
class CsvSource : public Source {
  public:
    CsvSource(const QString& path) : Source(SourceKind::Csv, path) {}
    ~CsvSource() override {
        if (parserReady_) csv_free(&parser_);
    }

    bool open() {
        file_.setFileName(path_);
        if (!file_.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("无法读取文件“%1”。").arg(native(path_)));
            return false;
        }
        total_ = file_.size();
        if (!detectEncoding() || !detectDelimiter()) return false;
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
            fail(QStringLiteral("内存不足，无法读取文件“%1”。").arg(native(path_)));
            return false;
        }
        parserReady_ = true;
        csv_set_delim(&parser_, delimiter_);
        // Blanks around a field are data: a text keeps its spaces, as a spreadsheet program keeps them.
        csv_set_space_func(&parser_, [](unsigned char) { return 0; });
        // Detection moved the read position, so parsing restarts just past the byte order mark and
        // the mark never becomes part of the first field.
        file_.seek(bomBytes_);
        return findHeader();
    }

    int progress() const override {
        // Progress is in thousandths of the file's bytes consumed: 250 KiB read of 1 MiB gives
        // 244. An empty file reports 1000.
        return total_ > 0 ? int(std::min<qint64>(1000, file_.pos() * 1000 / total_)) : 1000;
    }

  protected:
    bool readRaw(Row& row) override {
        // One chunk can complete several records or none, so reading goes on until at least one
        // record is queued, the file ends, or an error is set.
        while (ready_.empty()) {
            if (!error_.isEmpty() || finished_) return false;
            const QByteArray chunk = file_.read(ChunkBytes);
            if (chunk.isEmpty()) {
                if (file_.error() != QFileDevice::NoError) {
                    fail(QStringLiteral("读取文件“%1”时出错。").arg(native(path_)));
                    return false;
                }
                finished_ = true;
                // At end of file, csv_fini flushes a last record that has no line break; with
                // CSV_STRICT_FINI it fails on an unterminated quote.
                if (csv_fini(&parser_, onField, onRowEnd, this) != 0) {
                    fail(QStringLiteral("CSV 文件“%1”第 %2 行的引号没有结束，无法导入。")
                             .arg(native(path_))
                             .arg(records_ + 1));
                    return false;
                }
                continue;
            }
            const size_t used =
                csv_parse(&parser_, chunk.constData(), size_t(chunk.size()), onField, onRowEnd, this);
            // Strict parsing stops short of the chunk at a malformed quote. records_ + 1 is the
            // record that was being built.
            if (used != size_t(chunk.size())) {
                fail(QStringLiteral("CSV 文件“%1”第 %2 行的引号不配对，无法导入。")
                         .arg(native(path_))
                         .arg(records_ + 1));
                return false;
            }
            // pendingBytes_ grows while no record ends, and onRowEnd resets it. A field that runs
            // on past MaxRecordBytes is therefore stopped instead of being buffered whole.
            pendingBytes_ += chunk.size();
            if (pendingBytes_ > MaxRecordBytes) {
                fail(QStringLiteral("CSV 文件“%1”第 %2 行过长（引号可能没有结束），无法导入。")
                         .arg(native(path_))
                         .arg(records_ + 1));
                return false;
            }
        }
        row = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }

  private:
    static void onField(void* s, size_t len, void* data) {
        auto* self = static_cast<CsvSource*>(data);
        const QByteArray bytes(static_cast<const char*>(s), qsizetype(len));
        self->current_.cells << self->decode(bytes);
    }
    static void onRowEnd(int, void* data) {
        auto* self = static_cast<CsvSource*>(data);
        // Lines count records, not text lines, so a quoted field containing line breaks still
        // counts as one line.
        self->current_.line = ++self->records_;
        self->ready_.push_back(std::move(self->current_));
        self->current_ = Row();
        self->pendingBytes_ = 0;
    }

    QString decode(const QByteArray& bytes) {
        if (gb_) {
            QStringDecoder d("GB18030");
            return d.decode(bytes);
        }
        return QString::fromUtf8(bytes);
    }

    // UTF-8 with a byte order mark; UTF-8 when the whole file reads as it; else GB18030 when the
    // whole file reads as that. A NUL byte, or bytes that neither reads, mean a binary file.
    bool detectEncoding() {
        const QByteArray head = file_.peek(3);
        if (head.startsWith("\xEF\xBB\xBF")) bomBytes_ = 3;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QStringDecoder gb("GB18030");
        bool utf8Ok = true, gbOk = gb.isValid();
        file_.seek(bomBytes_);
        while (true) {
            const QByteArray chunk = file_.read(1024 * 1024);
            if (chunk.isEmpty()) break;
            // A NUL byte anywhere marks the file as binary, even if the rest would decode.
            if (chunk.contains('\0')) {
                fail(notReadableText(path_));
                return false;
            }
            if (utf8Ok) {
                // The decoder keeps its state between chunks, so a multi-byte character split
                // across a chunk boundary is not an error.
                const QString ignored = utf8.decode(chunk);
                if (utf8.hasError()) utf8Ok = false;
            }
            // GB18030 is never tried when a byte order mark is present. It is only fed chunks from
            // the one where UTF-8 failed onward, which is why it is checked again from the start
            // below.
            if (!utf8Ok && bomBytes_ == 0 && gbOk) {
                const QString ignored = gb.decode(chunk);
                if (gb.hasError()) gbOk = false;
            }
            // Stops early once UTF-8 has failed and GB18030 is ruled out; otherwise the whole file
            // is scanned.
            if (!utf8Ok && (!gbOk || bomBytes_)) break;
        }
        if (!utf8Ok && bomBytes_ == 0 && gbOk) {
            // GB18030 must hold from the start: read again from the beginning.
            QStringDecoder again("GB18030");
            file_.seek(0);
            while (true) {
                const QByteArray chunk = file_.read(1024 * 1024);
                if (chunk.isEmpty()) break;
                const QString ignored = again.decode(chunk);
                if (again.hasError()) {
                    gbOk = false;
                    break;
                }
            }
            gb_ = gbOk;
        }
        // The result is UTF-8 if it held throughout, otherwise GB18030 if it held from the first
        // byte. gb_ stays false whenever UTF-8 held.
        if (!utf8Ok && !gb_) {
            fail(notReadableText(path_));
            return false;
        }
        file_.seek(bomBytes_);
        return true;
    }

    // The delimiter the first record uses most: comma, semicolon or tab (comma when none).
    bool detectDelimiter() {
        const QByteArray head = file_.peek(ChunkBytes);
        int comma = 0, semicolon = 0, tab = 0;
        bool quoted = false;
        for (char c : head) {
            // Delimiters inside quotes are not counted. The scan ends at the first line break that
            // comes after at least one delimiter, so leading blank lines are passed over.
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == '\n' || c == '\r') {
                if (comma + semicolon + tab > 0) break;
                continue;
            }
            if (c == ',') ++comma;
            if (c == ';') ++semicolon;
            if (c == '\t') ++tab;
        }
        delimiter_ = ',';
        // Ties favour comma, then semicolon. Example: 3 commas, 3 semicolons and 3 tabs give ',';
        // 2 commas, 3 semicolons and 3 tabs give ';'.
        if (semicolon > comma && semicolon >= tab) delimiter_ = ';';
        if (tab > comma && tab > semicolon) delimiter_ = '\t';
        return true;
    }

    QFile file_;
    qint64 total_ = 0;
    int bomBytes_ = 0;
    bool gb_ = false;
    unsigned char delimiter_ = ',';
    csv_parser parser_{};
    bool parserReady_ = false;
    bool finished_ = false;
    qint64 pendingBytes_ = 0;
    int records_ = 0;
    Row current_;
    std::deque<Row> ready_;
};

// ---------------------------------------------------------------------------------------------
// Another register

class RegisterSource : public Source {
  public:
    // Reads the record table of another database of this system row by row through a recordset.
    // The headers are the table's field names, so findHeader is not used.
    RegisterSource(const QString& path) : Source(SourceKind::Register, path) {}

    bool open() {
        const QString notOurs = QStringLiteral("文件“%1”不是本系统的数据库（其中没有“%2”表），无法导入。")
                                    .arg(native(path_), Catalog::RecordTable);
        try {
            db_ = Database::OpenDatabase(path_);
            if (!db_->TableDefs().contains(Catalog::RecordTable)) {
                fail(notOurs);
                return false;
            }
            defs_ = db_->TableFields(Catalog::RecordTable);
            // A database whose record table has no name column is refused with the same message as
            // one that has no record table at all.
            bool hasName = false;
            for (const FieldDef& d : defs_) {
                headers_ << d.name;
                hasName = hasName || d.name == Catalog::NameColumn;
            }
            if (!hasName) {
                fail(notOurs);
                return false;
            }
            rs_ = db_->OpenRecordset(Catalog::RecordTable);
            count_ = rs_->RecordCount();
            prepareDateTexts();
        } catch (const EngineError& e) {
            fail(QStringLiteral("无法打开数据库“%1”：%2").arg(native(path_), e.description()));
            return false;
        }
        // headerLine_ is 0 because the headers come from field names, not from a row of the file.
        headerLine_ = 0;
        return true;
    }

    int progress() const override { return count_ > 0 ? int(qint64(read_) * 1000 / count_) : 1000; }
    void setReadPictures(bool on) override { pictures_ = on; }

  protected:
    bool readRaw(Row& row) override {
        try {
            if (read_ >= count_) return false;
            // Rows are read by absolute position, at 0-based read_. The row's line is the 1-based
            // record number.
            rs_->SetAbsolutePosition(read_);
            row = Row();
            row.line = ++read_;
            for (int i = 0; i < defs_.size(); ++i) {
                Field f = rs_->Fields(i);
                // With pictures off, an image becomes a marker: an empty byte array when the
                // stored field has data, an invalid value otherwise. Its presence is known without
                // loading it.
                if (defs_[i].type == FieldType::Image && !pictures_) {
                    const qint64 size = f.FieldSize();
                    row.cells << (size > 0 ? QVariant(QByteArray()) : QVariant());
                } else {
                    row.cells << f.Value();
                }
            }
            keepTimes(rs_->RowId(read_ - 1), row);
            return true;
        } catch (const EngineError& e) {
            fail(QStringLiteral("读取数据库“%1”时出错：%2").arg(native(path_), e.description()));
            return false;
        }
    }

  private:
    // A date's value reads without its time of day; a stored time is kept by reading the stored
    // texts of the date columns (named from the catalog, never from the file) once per record.
    void prepareDateTexts() {
        QStringList names;
        for (int i = 0; i < defs_.size(); ++i) {
            const Catalog::ColumnDef* c = Catalog::Column(defs_[i].name);
            // A column is included only if it is a date both in the other table and in the
            // catalog.
            if (defs_[i].type != FieldType::Date || !c || c->type != FieldType::Date) continue;
            names << QStringLiteral("\"%1\"").arg(c->name);
            dateFields_ << i;
        }
        if (names.isEmpty()) return;
        const QByteArray sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid=?1")
                                   .arg(names.join(QLatin1Char(',')), Catalog::RecordTable)
                                   .toUtf8();
        // If the statement cannot be prepared, dates_ stays null and keepTimes does nothing, so
        // date values keep their date only.
        if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &dates_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(dates_);
            dates_ = nullptr;
        }
    }

    void keepTimes(qint64 rowId, Row& row) {
        if (!dates_) return;
        // The statement is reset before binding so it can be reused for each record, and reset
        // again after the step so it is not left active between records.
        sqlite3_reset(dates_);
        sqlite3_bind_int64(dates_, 1, rowId);
        if (sqlite3_step(dates_) == SQLITE_ROW) {
            for (int k = 0; k < dateFields_.size(); ++k) {
                if (sqlite3_column_type(dates_, k) != SQLITE_TEXT) continue;
                const QString text =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(dates_, k)),
                                      sqlite3_column_bytes(dates_, k));
                QVariant& cell = row.cells[dateFields_[k]];
                // The stored text replaces the date only when it is longer than the 10 characters
                // of a date alone and parses as a date-time.
                if (cell.metaType().id() == QMetaType::QDate && text.size() > 10 &&
                    Convert::ParseDateTime(text))
                    cell = text;
            }
        }
        sqlite3_reset(dates_);
    }

  public:
    ~RegisterSource() override { sqlite3_finalize(dates_); }

  private:
    sqlite3_stmt* dates_ = nullptr;
    QList<int> dateFields_;
    std::shared_ptr<Database> db_;
    std::unique_ptr<Recordset> rs_;
    QList<FieldDef> defs_;
    int count_ = 0;
    int read_ = 0;
    bool pictures_ = true;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

bool IsEmptyRow(const QList<QVariant>& cells) {
    for (const QVariant& v : cells) {
        // Invalid values, nulls and blank strings count as empty. Any other value, even the number
        // 0, makes the row non-empty.
        if (!v.isValid() || v.isNull()) continue;
        if (v.metaType().id() == QMetaType::QString) {
            if (!v.toString().trimmed().isEmpty()) return false;
        } else {
            return false;
        }
    }
    return true;
}

int ColumnForHeader(const QString& header) {
    const QString h = normalisedHeader(header);
    if (h.isEmpty()) return -1;
    const QList<Catalog::ColumnDef>& cols = Catalog::RecordColumns();
    // The exact internal name is tried first, then each label with its spaces removed, so a name
    // match wins over another column's label match.
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name == h) return i;
    for (int i = 0; i < cols.size(); ++i)
        if (normalisedHeader(cols[i].label) == h) return i;
    return -1;
}

// Picks the first of up to 20 rows that names at least two distinct record columns; failing that,
// it picks the first non-blank row. Rows after the pick are queued in pending_ for next(), and
// rows before it are dropped.
bool Source::findHeader() {
    constexpr int Look = 20;
    std::deque<Row> first;
    Row r;
    while (int(first.size()) < Look && readRaw(r)) first.push_back(std::move(r));
    if (!error_.isEmpty()) return false;
    int pick = -1;
    for (int i = 0; i < int(first.size()) && pick < 0; ++i) {
        QSet<int> named;
        for (const QVariant& v : first[size_t(i)].cells) {
            const int c = ColumnForHeader(v.toString());
            if (c >= 0) named.insert(c);
        }
        // Distinct columns are counted once each, so a row that names one column, even repeatedly,
        // does not qualify.
        if (named.size() >= 2) pick = i;
    }
    for (int i = 0; i < int(first.size()) && pick < 0; ++i)
        if (!IsEmptyRow(first[size_t(i)].cells)) pick = i;
    if (pick < 0) {
        fail(QStringLiteral("文件“%1”中没有任何数据。").arg(native(path_)));
        return false;
    }
    for (const QVariant& v : first[size_t(pick)].cells) headers_ << v.toString().trimmed();
    headerLine_ = first[size_t(pick)].line;
    for (int i = pick + 1; i < int(first.size()); ++i) pending_.push_back(std::move(first[size_t(i)]));
    return true;
}

bool Source::next(Row& row) {
    while (true) {
        if (!pending_.empty()) {
            row = std::move(pending_.front());
            pending_.pop_front();
        } else if (!readRaw(row)) {
            return false;
        }
        if (IsEmptyRow(row.cells)) continue;
        // Only non-empty rows count towards MaxRows, and the row that goes one past the limit
        // fails the whole read.
        if (++given_ > MaxRows) {
            fail(QStringLiteral("文件“%1”的数据超过 %2 行，无法一次导入；请分成几个文件。")
                     .arg(native(path_))
                     .arg(MaxRows));
            return false;
        }
        // Short rows are padded to the header width: with empty strings for files and with invalid
        // values for a register. Cells beyond the headers are dropped.
        while (row.cells.size() < headers_.size())
            row.cells << (kind_ == SourceKind::Register ? QVariant() : QVariant(QString()));
        if (row.cells.size() > headers_.size()) row.cells.resize(headers_.size());
        return true;
    }
}

std::unique_ptr<Source> OpenSource(const QString& path, const QString& sheet, const QString& ownDatabase,
                                   QString* error) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”。").arg(native(path));
        return nullptr;
    }
    const QByteArray magic = f.read(16);
    f.close();
    // The reader is chosen by the file's content, not by its extension.
    if (magic.startsWith("PK\x03\x04")) return OpenWorkbook(path, sheet, error);
    if (magic.startsWith(QByteArray("SQLite format 3\0", 16))) {
        const QString mine = QFileInfo(ownDatabase).canonicalFilePath();
        // Comparing canonical paths catches the database in use even when it is reached through
        // another path. An empty canonical path skips the check.
        if (!mine.isEmpty() && QFileInfo(path).canonicalFilePath() == mine) {
            *error = QStringLiteral("文件“%1”就是正在使用的数据库，不能导入它自己。").arg(native(path));
            return nullptr;
        }
        auto s = std::make_unique<RegisterSource>(path);
        if (!s->open()) {
            *error = s->error();
            return nullptr;
        }
        return s;
    }
    // These other signatures are refused before the CSV reader would try them.
    if (magic.startsWith("PK") || magic.startsWith("\xD0\xCF\x11\xE0") ||
        magic.startsWith("Standard Jet DB") || magic.mid(4).startsWith("Standard ")) {
        *error = notReadableText(path);
        return nullptr;
    }
    auto s = std::make_unique<CsvSource>(path);
    if (!s->open()) {
        *error = s->error();
        return nullptr;
    }
    return s;
}

}  // namespace Import

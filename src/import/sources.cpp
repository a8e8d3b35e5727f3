#include "sources.h"

#include "catalog.h"
#include "convert.h"
#include "engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <csv.h>
#include <sqlite3.h>
#include <zip.h>

#include <cmath>

namespace Import {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString notReadableText(const QString& path) {
    return QStringLiteral(
               "文件“%1”不是可以导入的文件：只能导入电子表格（.xlsx）、CSV 文本文件或本系统的数据库。")
        .arg(native(path));
}

QString normalisedHeader(const QString& text) {
    QString t;
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0x3000)) t += c;
    return t;
}

// ---------------------------------------------------------------------------------------------
// CSV

constexpr qint64 ChunkBytes = 64 * 1024;
constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;  // one record (a quoted field that never ends)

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
        file_.seek(bomBytes_);
        return findHeader();
    }

    int progress() const override {
        return total_ > 0 ? int(std::min<qint64>(1000, file_.pos() * 1000 / total_)) : 1000;
    }

  protected:
    bool readRaw(Row& row) override {
        while (ready_.empty()) {
            if (!error_.isEmpty() || finished_) return false;
            const QByteArray chunk = file_.read(ChunkBytes);
            if (chunk.isEmpty()) {
                if (file_.error() != QFileDevice::NoError) {
                    fail(QStringLiteral("读取文件“%1”时出错。").arg(native(path_)));
                    return false;
                }
                finished_ = true;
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
            if (used != size_t(chunk.size())) {
                fail(QStringLiteral("CSV 文件“%1”第 %2 行的引号不配对，无法导入。")
                         .arg(native(path_))
                         .arg(records_ + 1));
                return false;
            }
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
            if (chunk.contains('\0')) {
                fail(notReadableText(path_));
                return false;
            }
            if (utf8Ok) {
                const QString ignored = utf8.decode(chunk);
                if (utf8.hasError()) utf8Ok = false;
            }
            if (!utf8Ok && bomBytes_ == 0 && gbOk) {
                const QString ignored = gb.decode(chunk);
                if (gb.hasError()) gbOk = false;
            }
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
// Workbook

constexpr qint64 MaxSmallPart = 8 * 1024 * 1024;        // workbook, relationships, styles
constexpr qint64 MaxSharedStrings = 64 * 1024 * 1024;   // inflated bytes of the shared strings
constexpr qint64 MaxSheetBytes = 1024LL * 1024 * 1024;  // inflated bytes of the sheet
// A part that inflates more than this many times its packed size, beyond a few megabytes, is a
// decompression bomb: spreadsheets compress ten to a hundred times.
constexpr qint64 MaxRatio = 400;
constexpr qint64 RatioFloor = 8 * 1024 * 1024;
constexpr int MaxColumns = 16384;
constexpr int MaxCellChars = 32767;

QString bombText(const QString& path) {
    return QStringLiteral("文件“%1”解压后过大，可能是恶意构造的压缩文件，无法导入。").arg(native(path));
}
QString badWorkbookText(const QString& path) {
    return QStringLiteral("文件“%1”不是完好的电子表格（.xlsx）文件，无法导入。").arg(native(path));
}

struct Zip {
    zip_t* za = nullptr;
    ~Zip() {
        if (za) zip_discard(za);
    }
};

// Streams one part of the package, watching how much it inflates.
class PartStream {
  public:
    PartStream(zip_t* za, const QString& name, qint64 cap) : cap_(cap) {
        zip_stat_t st;
        zip_stat_init(&st);
        const QByteArray n = name.toUtf8();
        if (zip_stat(za, n.constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE))
            packed_ = qint64(st.comp_size);
        f_ = zip_fopen(za, n.constData(), 0);
    }
    ~PartStream() {
        if (f_) zip_fclose(f_);
    }
    bool exists() const { return f_ != nullptr; }
    // Next chunk; empty at the end. bomb/broken say why reading stopped early.
    QByteArray read() {
        if (!f_) return {};
        QByteArray buf(int(ChunkBytes), Qt::Uninitialized);
        const zip_int64_t n = zip_fread(f_, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0) {
            broken = true;
            return {};
        }
        buf.resize(qsizetype(n));
        inflated_ += n;
        if (inflated_ > cap_ ||
            (inflated_ > RatioFloor && inflated_ > MaxRatio * std::max<qint64>(packed_, 1))) {
            bomb = true;
            return {};
        }
        return buf;
    }
    qint64 packed() const { return packed_; }
    qint64 inflated() const { return inflated_; }
    bool bomb = false;
    bool broken = false;

  private:
    zip_file_t* f_ = nullptr;
    qint64 cap_;
    qint64 packed_ = 0;
    qint64 inflated_ = 0;
};

// Reads a small part whole; false when it is missing, broken or too big.
bool readPart(zip_t* za, const QString& name, QByteArray* out, bool* bomb) {
    PartStream s(za, name, MaxSmallPart);
    if (!s.exists()) return false;
    out->clear();
    while (true) {
        const QByteArray c = s.read();
        if (c.isEmpty()) break;
        out->append(c);
    }
    if (s.bomb) *bomb = true;
    return !s.bomb && !s.broken;
}

// The 0-based column of a cell reference ("B5" -> 1), -1 when it has none.
int columnOfRef(QStringView ref) {
    int col = 0, letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') {
            col = col * 26 + (u - 'A' + 1);
            if (++letters > 3) return -1;
        } else {
            break;
        }
    }
    return letters ? col - 1 : -1;
}

// Whether a number format shows a date: the built-in date formats (Chinese ones included), or a
// format code with year or day parts outside quotes and brackets.
bool isDateFormat(int id, const QString& code) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return !(id >= 18 && id <= 21) && id != 45 && id != 46 && id != 47;
    if (code.isEmpty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') ++bracket;
        if (c == ']') bracket = std::max(0, bracket - 1);
        if (bracket) continue;
        const QChar l = c.toLower();
        if (l == 'y' || l == 'd' || c == QChar(0x5E74) /* 年 */ || c == QChar(0x65E5) /* 日 */) return true;
    }
    return false;
}

// A serial day number of the workbook's date system as stored date text.
QString serialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) return QString::number(serial, 'g', 15);
    qint64 days = qint64(std::floor(serial));
    const double frac = serial - double(days);
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!date1904 && days < 61) base = QDate(1899, 12, 31);  // before the day the 1900 system counts twice
    const QDate d = base.addDays(days);
    const int secs = int(std::lround(frac * 86400.0));
    if (secs <= 0 || secs >= 86400) return d.toString(QStringLiteral("yyyy-MM-dd"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) +
           QTime(0, 0).addSecs(secs).toString(QStringLiteral(" HH:mm:ss"));
}

class WorkbookSource : public Source {
  public:
    WorkbookSource(const QString& path) : Source(SourceKind::Workbook, path) {}

    // The package, its sheets' names and paths; false with error_ set.
    bool openPackage(QStringList* names, QStringList* targets) {
        int zerr = 0;
        zip_.za = zip_open(QFile::encodeName(path_).constData(), ZIP_RDONLY, &zerr);
        if (!zip_.za) {
            fail(badWorkbookText(path_));
            return false;
        }
        QByteArray workbook, rels;
        bool bomb = false;
        if (!readPart(zip_.za, QStringLiteral("xl/workbook.xml"), &workbook, &bomb) ||
            !readPart(zip_.za, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, &bomb)) {
            fail(bomb ? bombText(path_) : badWorkbookText(path_));
            return false;
        }
        QHash<QString, QString> relTargets;
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship"))
                relTargets.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                  r.attributes().value(QLatin1String("Target")).toString());
        }
        QXmlStreamReader w(workbook);
        while (!w.atEnd()) {
            w.readNext();
            if (!w.isStartElement()) continue;
            if (w.name() == QLatin1String("workbookPr")) {
                const auto v = w.attributes().value(QLatin1String("date1904"));
                date1904_ = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (w.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute& a : w.attributes())
                    if (a.name() == QLatin1String("id")) rid = a.value().toString();
                QString target = relTargets.value(rid);
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                *names << w.attributes().value(QLatin1String("name")).toString();
                *targets << target;
            }
        }
        if (w.hasError() || names->isEmpty()) {
            fail(badWorkbookText(path_));
            return false;
        }
        return true;
    }

    bool open(const QString& sheet) {
        QStringList names, targets;
        if (!openPackage(&names, &targets)) return false;
        int which = 0;
        if (!sheet.isEmpty()) {
            which = int(names.indexOf(sheet));
            if (which < 0) {
                fail(QStringLiteral("电子表格“%1”中没有名为“%2”的工作表。").arg(native(path_), sheet));
                return false;
            }
        }
        if (!readStyles() || !readSharedStrings()) return false;
        sheet_ = std::make_unique<PartStream>(zip_.za, targets[which], MaxSheetBytes);
        if (!sheet_->exists()) {
            fail(badWorkbookText(path_));
            return false;
        }
        return findHeader();
    }

    int progress() const override {
        if (!sheet_ || sheet_->packed() <= 0) return 0;
        // The packed size is what the user waits on; the inflated size grows with it.
        const qint64 expected = std::max<qint64>(sheet_->packed() * 8, 1);
        return int(std::min<qint64>(999, sheet_->inflated() * 1000 / expected));
    }

  protected:
    bool readRaw(Row& row) override {
        while (ready_.empty()) {
            if (!error_.isEmpty() || done_) return false;
            const QXmlStreamReader::TokenType t = xml_.readNext();
            if (t == QXmlStreamReader::Invalid) {
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    const QByteArray chunk = sheet_->read();
                    if (chunk.isEmpty()) {
                        if (sheet_->bomb)
                            fail(bombText(path_));
                        else if (sheet_->broken || !sawEnd_)
                            fail(badWorkbookText(path_));
                        done_ = true;
                        continue;
                    }
                    xml_.addData(chunk);
                    continue;
                }
                fail(badWorkbookText(path_));
                return false;
            }
            handle(t);
        }
        row = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }

  private:
    void handle(QXmlStreamReader::TokenType t) {
        if (t == QXmlStreamReader::StartElement) {
            const QStringView n = xml_.name();
            if (n == QLatin1String("row")) {
                bool ok = false;
                const int r = xml_.attributes().value(QLatin1String("r")).toInt(&ok);
                rowLine_ = ok ? r : rowLine_ + 1;
                cells_.clear();
                nextCol_ = 0;
            } else if (n == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml_.attributes();
                const int col = columnOfRef(a.value(QLatin1String("r")));
                cellCol_ = col >= 0 ? col : nextCol_;
                cellType_ = a.value(QLatin1String("t")).toString();
                bool ok = false;
                const int s = a.value(QLatin1String("s")).toInt(&ok);
                cellDate_ = ok && s >= 0 && s < dateStyles_.size() && dateStyles_[s];
                text_.clear();
                inCell_ = true;
            } else if (n == QLatin1String("v") || n == QLatin1String("t")) {
                if (inCell_ && !inPhonetic_) collect_ = true;
            } else if (n == QLatin1String("rPh")) {
                inPhonetic_ = true;
            }
        } else if (t == QXmlStreamReader::Characters) {
            if (collect_) {
                text_ += xml_.text();
                if (text_.size() > MaxCellChars * 2) fail(badWorkbookText(path_));
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const QStringView n = xml_.name();
            if (n == QLatin1String("v") || n == QLatin1String("t")) {
                collect_ = false;
            } else if (n == QLatin1String("rPh")) {
                inPhonetic_ = false;
            } else if (n == QLatin1String("c")) {
                inCell_ = false;
                if (cellCol_ < 0 || cellCol_ >= MaxColumns) {
                    fail(badWorkbookText(path_));
                    return;
                }
                QString value = cellValue();
                if (!value.isEmpty()) {
                    while (cells_.size() <= cellCol_) cells_ << QString();
                    cells_[cellCol_] = value;
                }
                nextCol_ = cellCol_ + 1;
            } else if (n == QLatin1String("row")) {
                Row r;
                r.line = rowLine_;
                r.cells = std::move(cells_);
                cells_ = {};
                ready_.push_back(std::move(r));
            } else if (n == QLatin1String("worksheet")) {
                sawEnd_ = true;
            }
        }
    }

    QString cellValue() {
        if (cellType_ == QLatin1String("s")) {
            bool ok = false;
            const int i = text_.trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= shared_.size()) {
                fail(badWorkbookText(path_));
                return {};
            }
            return shared_[i];
        }
        if (cellType_ == QLatin1String("b"))
            return text_.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (cellType_.isEmpty() || cellType_ == QLatin1String("n")) {
            const QString v = text_.trimmed();
            if (cellDate_ && !v.isEmpty()) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (ok) return serialDateText(d, date1904_);
            }
            return v;
        }
        return text_;  // inlineStr, str (a formula's text result), e (an error value), d
    }

    bool readStyles() {
        QByteArray styles;
        bool bomb = false;
        if (!readPart(zip_.za, QStringLiteral("xl/styles.xml"), &styles, &bomb)) {
            if (bomb) {
                fail(bombText(path_));
                return false;
            }
            return true;  // no styles: no dates
        }
        QHash<int, QString> codes;
        QXmlStreamReader r(styles);
        bool inXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("numFmt"))
                    codes.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 r.attributes().value(QLatin1String("formatCode")).toString());
                else if (r.name() == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inXfs && r.name() == QLatin1String("xf")) {
                    const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                    dateStyles_ << isDateFormat(id, codes.value(id));
                }
            } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                inXfs = false;
            }
        }
        return true;
    }

    bool readSharedStrings() {
        PartStream s(zip_.za, QStringLiteral("xl/sharedStrings.xml"), MaxSharedStrings);
        if (!s.exists()) return true;
        QXmlStreamReader r;
        QString current;
        bool collect = false, phonetic = false, ended = false;
        while (true) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::Invalid) {
                if (r.error() != QXmlStreamReader::PrematureEndOfDocumentError) break;
                const QByteArray chunk = s.read();
                if (chunk.isEmpty()) break;
                r.addData(chunk);
                continue;
            }
            if (t == QXmlStreamReader::StartElement) {
                if (r.name() == QLatin1String("si")) current.clear();
                if (r.name() == QLatin1String("rPh")) phonetic = true;
                if (r.name() == QLatin1String("t") && !phonetic) collect = true;
            } else if (t == QXmlStreamReader::Characters) {
                if (collect) current += r.text();
            } else if (t == QXmlStreamReader::EndElement) {
                if (r.name() == QLatin1String("t")) collect = false;
                if (r.name() == QLatin1String("rPh")) phonetic = false;
                if (r.name() == QLatin1String("si")) shared_ << current;
                if (r.name() == QLatin1String("sst")) ended = true;
            } else if (t == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        if (s.bomb) {
            fail(bombText(path_));
            return false;
        }
        if (!ended) {
            fail(badWorkbookText(path_));
            return false;
        }
        return true;
    }

    Zip zip_;
    std::unique_ptr<PartStream> sheet_;
    QXmlStreamReader xml_;
    QStringList shared_;
    QList<bool> dateStyles_;
    bool date1904_ = false;
    bool done_ = false, sawEnd_ = false;
    int rowLine_ = 0, nextCol_ = 0, cellCol_ = 0;
    QString cellType_, text_;
    bool cellDate_ = false, inCell_ = false, collect_ = false, inPhonetic_ = false;
    QList<QVariant> cells_;
    std::deque<Row> ready_;
};

// ---------------------------------------------------------------------------------------------
// Another register

class RegisterSource : public Source {
  public:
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
        headerLine_ = 0;
        return true;
    }

    int progress() const override { return count_ > 0 ? int(qint64(read_) * 1000 / count_) : 1000; }
    void setReadPictures(bool on) override { pictures_ = on; }

  protected:
    bool readRaw(Row& row) override {
        try {
            if (read_ >= count_) return false;
            rs_->SetAbsolutePosition(read_);
            row = Row();
            row.line = ++read_;
            for (int i = 0; i < defs_.size(); ++i) {
                Field f = rs_->Fields(i);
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
            if (defs_[i].type != FieldType::Date || !c || c->type != FieldType::Date) continue;
            names << QStringLiteral("\"%1\"").arg(c->name);
            dateFields_ << i;
        }
        if (names.isEmpty()) return;
        const QByteArray sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid=?1")
                                   .arg(names.join(QLatin1Char(',')), Catalog::RecordTable)
                                   .toUtf8();
        if (sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &dates_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(dates_);
            dates_ = nullptr;
        }
    }

    void keepTimes(qint64 rowId, Row& row) {
        if (!dates_) return;
        sqlite3_reset(dates_);
        sqlite3_bind_int64(dates_, 1, rowId);
        if (sqlite3_step(dates_) == SQLITE_ROW) {
            for (int k = 0; k < dateFields_.size(); ++k) {
                if (sqlite3_column_type(dates_, k) != SQLITE_TEXT) continue;
                const QString text =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(dates_, k)),
                                      sqlite3_column_bytes(dates_, k));
                QVariant& cell = row.cells[dateFields_[k]];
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
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name == h) return i;
    for (int i = 0; i < cols.size(); ++i)
        if (normalisedHeader(cols[i].label) == h) return i;
    return -1;
}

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
        if (++given_ > MaxRows) {
            fail(QStringLiteral("文件“%1”的数据超过 %2 行，无法一次导入；请分成几个文件。")
                     .arg(native(path_))
                     .arg(MaxRows));
            return false;
        }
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
    if (magic.startsWith("PK\x03\x04")) {
        auto s = std::make_unique<WorkbookSource>(path);
        if (!s->open(sheet)) {
            *error = s->error();
            return nullptr;
        }
        return s;
    }
    if (magic.startsWith(QByteArray("SQLite format 3\0", 16))) {
        const QString mine = QFileInfo(ownDatabase).canonicalFilePath();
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

QStringList WorkbookSheets(const QString& path, QString* error) {
    WorkbookSource s(path);
    QStringList names, targets;
    if (!s.openPackage(&names, &targets)) {
        *error = s.error();
        return {};
    }
    return names;
}

}  // namespace Import

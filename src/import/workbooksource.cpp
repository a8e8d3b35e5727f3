// Reading a workbook (.xlsx): its package through libzip, its parts streamed with Qt's XML reader.
#include "sources.h"
#include "sources_p.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

namespace Import {

namespace {
// ---------------------------------------------------------------------------------------------
// Workbook

constexpr qint64 MaxSmallPart = 8 * 1024 * 1024;        // workbook, relationships, styles
// Cap on the inflated shared strings part, which is held whole in shared_ before any sheet row is
// read; passing it makes the whole open fail with the bomb message.
constexpr qint64 MaxSharedStrings = 64 * 1024 * 1024;   // inflated bytes of the shared strings
// Cap on the chosen sheet, which is streamed; passing it stops reading partway through, and next()
// then reports the bomb message.
constexpr qint64 MaxSheetBytes = 1024LL * 1024 * 1024;  // inflated bytes of the sheet
// A part that inflates more than this many times its packed size, beyond a few megabytes, is a
// decompression bomb: spreadsheets compress ten to a hundred times.
constexpr qint64 MaxRatio = 400;
// Below this many inflated bytes the ratio test is not applied, so small parts that compress very
// well are still read. Example: packed 10,000 bytes and inflated 9 MB is past this floor and past
// 400 × 10,000 = 4 MB, so the part is refused.
constexpr qint64 RatioFloor = 8 * 1024 * 1024;
// A cell whose column reaches this fails the sheet. columnOfRef can yield up to 18277 ("ZZZ"), so
// this check at the cell's end is what keeps cells_ bounded.
constexpr int MaxColumns = 16384;
// The text gathered for one cell may grow to twice this before the sheet is refused.
constexpr int MaxCellChars = 32767;

// Message for a part that passed its size cap or its ratio limit.
QString bombText(const QString& path) {
    return QStringLiteral("文件“%1”解压后过大，可能是恶意构造的压缩文件，无法导入。").arg(native(path));
}
// Message for every other failure: no package, missing or malformed parts, bad indexes.
QString badWorkbookText(const QString& path) {
    return QStringLiteral("文件“%1”不是完好的电子表格（.xlsx）文件，无法导入。").arg(native(path));
}

// Owns the package handle, and zip_discard closes it without writing anything back. It is declared
// before sheet_ in WorkbookSource, so the sheet stream that reads from this handle is destroyed
// first.
struct Zip {
    zip_t* za = nullptr;
    ~Zip() {
        if (za) zip_discard(za);
    }
};

// Streams one part of the package, watching how much it inflates.
class PartStream {
  public:
    // packed_ stays 0 when the stat fails or gives no compressed size. The ratio test then
    // compares against 400 bytes, and progress() reports 0.
    PartStream(zip_t* za, const QString& name, qint64 cap) : cap_(cap) {
        zip_stat_t st;
        zip_stat_init(&st);
        const QByteArray n = name.toUtf8();
        if (zip_stat(za, n.constData(), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE))
            packed_ = qint64(st.comp_size);
        // A null file here, meaning a missing part, is what exists() reports; read() then gives
        // empty.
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
        // Reads at most one chunk: 0 at the end, negative on a read error.
        const zip_int64_t n = zip_fread(f_, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0) {
            broken = true;
            return {};
        }
        buf.resize(qsizetype(n));
        // The total is counted before the test, so the chunk that crosses a limit is dropped and
        // not returned.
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
    // This only ever sets *bomb and never clears it, so one flag can gather the outcome of several
    // calls.
    if (s.bomb) *bomb = true;
    // A part cut short by either flag is refused, even though out holds what was read.
    return !s.bomb && !s.broken;
}

// The 0-based column of a cell reference ("B5" -> 1), -1 when it has none.
int columnOfRef(QStringView ref) {
    int col = 0, letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') {
            // Letters are read in base 26 with A as 1: "AB" gives 1*26+2 = 28, returned as 27.
            // Only capital letters count, and the first other character ends the scan.
            col = col * 26 + (u - 'A' + 1);
            // A fourth letter makes the reference unusable, and the caller falls back to the next
            // column in order.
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
    // Ids in these ranges decide alone, whatever the code says: all count as dates except 18 to 21
    // and 45 to 47. Any other id is judged by its format code.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return !(id >= 18 && id <= 21) && id != 45 && id != 46 && id != 47;
    if (code.isEmpty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // A backslash escapes the next character, so "\d" is literal text and not a day part.
        if (c == '\\') {
            ++i;
            continue;
        }
        // Quoted text such as 0"d" and bracketed parts such as [Red] are passed over. A y or d in
        // either case, or 年 or 日, anywhere else marks a date: "yyyy/m/d" is one, "0.00" is not.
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
    // A value that is not finite, is negative or is above this bound is written back as a plain
    // number with 15 significant digits.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) return QString::number(serial, 'g', 15);
    qint64 days = qint64(std::floor(serial));
    const double frac = serial - double(days);
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (!date1904 && days < 61) base = QDate(1899, 12, 31);  // before the day the 1900 system counts twice
    const QDate d = base.addDays(days);
    // The time of day is rounded to whole seconds: 45000.5 gives 45000 days after the base and
    // 43200 seconds, so " 12:00:00" is appended.
    const int secs = int(std::lround(frac * 86400.0));
    // A time that rounds to midnight at either end gives the date alone, so a fraction that rounds
    // up to 86400 does not move the date forward.
    if (secs <= 0 || secs >= 86400) return d.toString(QStringLiteral("yyyy-MM-dd"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) +
           QTime(0, 0).addSecs(secs).toString(QStringLiteral(" HH:mm:ss"));
}

// Streams one sheet's rows to Source. open() loads everything the cells refer to; readRaw() then
// feeds the sheet's XML to xml_ a chunk at a time, and handle() builds rows from its tokens.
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
        // Both parts share one bomb flag, so either one inflating too far gives the bomb message.
        if (!readPart(zip_.za, QStringLiteral("xl/workbook.xml"), &workbook, &bomb) ||
            !readPart(zip_.za, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, &bomb)) {
            fail(bomb ? bombText(path_) : badWorkbookText(path_));
            return false;
        }
        QHash<QString, QString> relTargets;
        // Maps relationship ids to part paths; each sheet below is found through this map.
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
                // The relationship id is matched by its local name alone, whatever its namespace
                // prefix.
                for (const QXmlStreamAttribute& a : w.attributes())
                    if (a.name() == QLatin1String("id")) rid = a.value().toString();
                QString target = relTargets.value(rid);
                // An absolute target loses its leading slash; a relative one is taken from the xl
                // folder, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                *names << w.attributes().value(QLatin1String("name")).toString();
                *targets << target;
            }
        }
        // A workbook with no sheet is refused, so on success names is never empty and targets[0]
        // exists.
        if (w.hasError() || names->isEmpty()) {
            fail(badWorkbookText(path_));
            return false;
        }
        return true;
    }

    // Order matters here. Styles and shared strings must be loaded before the sheet is streamed,
    // since cells refer to them by index. sheet_ must exist before findHeader() pulls rows through
    // readRaw().
    bool open(const QString& sheet) {
        QStringList names, targets;
        if (!openPackage(&names, &targets)) return false;
        int which = 0;
        if (!sheet.isEmpty()) {
            // A sheet name must match exactly.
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

    // Assumes the sheet inflates about eight times its packed size: packed 1 MB with 4 MB inflated
    // so far gives 4 MB × 1000 / 8 MB = 500. The result is held at 999 at most.
    int progress() const override {
        if (!sheet_ || sheet_->packed() <= 0) return 0;
        // The packed size is what the user waits on; the inflated size grows with it.
        const qint64 expected = std::max<qint64>(sheet_->packed() * 8, 1);
        return int(std::min<qint64>(999, sheet_->inflated() * 1000 / expected));
    }

  protected:
    bool readRaw(Row& row) override {
        // Pulls XML tokens until handle() has completed a row; each row is handed out as soon as
        // its end tag is seen.
        while (ready_.empty()) {
            // A failure raised inside handle(), or the end of the stream, stops reading here even
            // if a row was under way.
            if (!error_.isEmpty() || done_) return false;
            const QXmlStreamReader::TokenType t = xml_.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // xml_ starts with no data, so the first readNext() lands here too. Each time the
                // reader runs out of input, the next chunk is added and parsing resumes where it
                // stopped.
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    const QByteArray chunk = sheet_->read();
                    if (chunk.isEmpty()) {
                        if (sheet_->bomb)
                            fail(bombText(path_));
                        else if (sheet_->broken || !sawEnd_)
                            fail(badWorkbookText(path_));
                        // When done_ is set and there is no error, the next pass returns false as
                        // a normal end.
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
                // A row without a usable r attribute takes the number after the previous row.
                rowLine_ = ok ? r : rowLine_ + 1;
                cells_.clear();
                nextCol_ = 0;
            } else if (n == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml_.attributes();
                const int col = columnOfRef(a.value(QLatin1String("r")));
                // A cell without a reference goes in the column after the last one read.
                cellCol_ = col >= 0 ? col : nextCol_;
                cellType_ = a.value(QLatin1String("t")).toString();
                bool ok = false;
                const int s = a.value(QLatin1String("s")).toInt(&ok);
                // A missing or out-of-range style index gives a non-date cell. With no styles
                // part, dateStyles_ is empty and no cell is a date.
                cellDate_ = ok && s >= 0 && s < dateStyles_.size() && dateStyles_[s];
                text_.clear();
                inCell_ = true;
            } else if (n == QLatin1String("v") || n == QLatin1String("t")) {
                // Text inside rPh elements is left out of the cell's value.
                if (inCell_ && !inPhonetic_) collect_ = true;
            } else if (n == QLatin1String("rPh")) {
                inPhonetic_ = true;
            }
        } else if (t == QXmlStreamReader::Characters) {
            if (collect_) {
                text_ += xml_.text();
                // The failure does not stop the current token; readRaw sees error_ on its next
                // pass and returns false.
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
                // Empty values are not stored, so a row's list ends at its last non-empty cell and
                // its gaps are filled with empty strings. A row with no values yields an empty
                // list, which next() passes over.
                if (!value.isEmpty()) {
                    while (cells_.size() <= cellCol_) cells_ << QString();
                    cells_[cellCol_] = value;
                }
                nextCol_ = cellCol_ + 1;
            } else if (n == QLatin1String("row")) {
                Row r;
                r.line = rowLine_;
                r.cells = std::move(cells_);
                // cells_ is reset after the move, so the next row starts from a known empty list.
                cells_ = {};
                ready_.push_back(std::move(r));
            } else if (n == QLatin1String("worksheet")) {
                // This flag is only looked at when the stream runs out.
                sawEnd_ = true;
            }
        }
    }

    QString cellValue() {
        if (cellType_ == QLatin1String("s")) {
            bool ok = false;
            const int i = text_.trimmed().toInt(&ok);
            // An index outside shared_ fails the sheet; with no shared strings part, every "s"
            // cell does.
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
                // A number that does not parse stays as its text, even in a date style.
                if (ok) return serialDateText(d, date1904_);
            }
            return v;
        }
        // These types keep their text untrimmed.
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
            // A styles part that is merely broken is handled the same way as a missing one.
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
                    // Each xf inside cellXfs takes the next place in dateStyles_, so its position
                    // is the style index named by a cell's s attribute; xf elements outside
                    // cellXfs are not counted.
                    const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                    // A custom code is found only if its numFmt came earlier in the part;
                    // otherwise the id alone decides.
                    dateStyles_ << isDateFormat(id, codes.value(id));
                }
            } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                inXfs = false;
            }
        }
        return true;
    }

    bool readSharedStrings() {
        // Shared strings are streamed, so only the collected texts stay in memory.
        PartStream s(zip_.za, QStringLiteral("xl/sharedStrings.xml"), MaxSharedStrings);
        // A workbook without shared strings is accepted, and shared_ stays empty.
        if (!s.exists()) return true;
        QXmlStreamReader r;
        QString current;
        bool collect = false, phonetic = false, ended = false;
        while (true) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // Any XML error other than running out of input ends the loop; ended then stays
                // false unless the closing sst tag was already seen.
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
                // Each si yields one entry with its text runs joined, so entry i matches index i
                // in the sheet's "s" cells.
                if (r.name() == QLatin1String("si")) shared_ << current;
                if (r.name() == QLatin1String("sst")) ended = true;
            } else if (t == QXmlStreamReader::EndDocument) {
                break;
            }
        }
        // A bomb is reported before the truncation check, so its message takes the place of the
        // generic one.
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

}  // namespace

// Opens the package and the chosen sheet and reads up to the header; on failure, the reader's
// first error is copied out.
std::unique_ptr<Source> OpenWorkbook(const QString& path, const QString& sheet, QString* error) {
    auto s = std::make_unique<WorkbookSource>(path);
    if (!s->open(sheet)) {
        *error = s->error();
        return nullptr;
    }
    return s;
}

// Reads only the workbook and its relationships, not styles, strings or sheets, so listing sheets
// stays cheap.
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

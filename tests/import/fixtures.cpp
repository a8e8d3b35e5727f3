/*
 * Builds the input files the import tests read. It writes workbooks through libxlsxwriter, either
 * cell by cell from QVariant rows or as a streamed long sheet. It writes text files in plain
 * UTF-8, UTF-8 with a byte order mark, or GB18030, and zip packages from named byte parts. One zip
 * package's worksheet entry is produced on demand by a libzip source callback, so that it inflates
 * to a requested size. It also writes an SQLite file with an unrelated table and runs python3
 * scripts for fixtures made with other tools.
 */
#include "fixtures.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>

namespace Fixtures {

namespace {
// Writes each cell at its zero-based row and column index, so rows[0] lands in spreadsheet row 1,
// and the variant's type picks the kind of cell.
void writeRows(lxw_worksheet* ws, const QList<XlsxRow>& rows, lxw_format* dateFormat) {
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Invalid or null variants are skipped, which leaves the cell absent rather than
            // holding an empty string.
            if (!v.isValid() || v.isNull()) continue;
            // Dates become datetime cells at midnight and use the shared date format, without
            // which a spreadsheet shows the bare serial number.
            if (v.metaType().id() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, dateFormat);
            } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int) {
                // Only Int and Double become numbers; other numeric types such as qint64 or float
                // fall through to the string branch.
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                // The temporary UTF-8 QByteArray lives until the end of the full expression, which
                // covers the call that reads it.
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(),
                                       nullptr);
            }
        }
    }
}
}  // namespace

bool WriteXlsx(const QString& path, const QList<XlsxRow>& rows, const QString& sheetName,
               const QList<QPair<QString, QList<XlsxRow>>>& moreSheets) {
    // QFile::encodeName gives the path in the local file system encoding that the C library
    // expects.
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb) return false;
    // One format object belongs to the workbook and is shared by the date cells of every sheet.
    lxw_format* dateFormat = workbook_add_format(wb);
    // A custom number format with quoted literal characters between year, month and day, so date
    // cells display in that local style.
    format_set_num_format(dateFormat, "yyyy\"年\"m\"月\"d\"日\"");
    // The name is kept in a named QByteArray so the pointer handed to libxlsxwriter stays valid
    // during the call.
    const QByteArray name = sheetName.toUtf8();
    // An empty sheetName passes nullptr, and libxlsxwriter then picks its default sheet name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.isEmpty() ? nullptr : name.constData());
    writeRows(ws, rows, dateFormat);
    for (const auto& more : moreSheets) {
        const QByteArray n = more.first.toUtf8();
        // Additional sheets follow in list order, and each one uses the same date format.
        writeRows(workbook_add_worksheet(wb, n.constData()), more.second, dateFormat);
    }
    // Nothing reaches the file until workbook_close, so write errors surface here; the call also
    // frees the workbook.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Runs python3 -c with the script, so the script sees args as sys.argv[1] onwards.
bool RunPython(const QString& script, const QStringList& args, QString* output) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Waits up to 120000 ms, that is two minutes; a timeout or a failure to start returns false
    // without reading any output.
    if (!p.waitForFinished(120000)) return false;
    // Standard output is captured before the exit check, so the caller gets it even when the
    // script fails.
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput());
    // A crash or a non-zero exit logs standard error through qWarning and returns false.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Any encoding value other than gb18030 or utf8bom writes plain UTF-8.
bool WriteText(const QString& path, const QString& text, const QString& encoding) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (encoding == QLatin1String("gb18030")) {
        // When a character cannot be encoded, hasError is set and the function returns false,
        // after the file has already been opened for writing.
        QStringEncoder enc("GB18030");
        const QByteArray bytes = enc.encode(text);
        if (enc.hasError()) return false;
        return f.write(bytes) == bytes.size();
    }
    // Writes the UTF-8 byte order mark that the utf8bom choice names, ahead of the text.
    if (encoding == QLatin1String("utf8bom")) f.write("\xEF\xBB\xBF");
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

namespace {
// The worksheet stream is head, then size filler bytes, then tail; at is the read position across
// all three parts.
struct BombState {
    qint64 size = 0;
    qint64 at = 0;
    QByteArray head, tail;
};

// Serves that stream lazily to libzip, so the huge inflated entry never exists in memory;
// zip_close pulls it through READ while it compresses.
zip_int64_t bombSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<BombState*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // OPEN rewinds, so libzip can read the stream from the start.
            s->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // For example, a 200-byte head, a size of 64 MiB and a 40-byte tail give 67,109,104
            // bytes in total.
            const qint64 total = s->head.size() + s->size + s->tail.size();
            qint64 n = 0;
            char* out = static_cast<char*>(data);
            // Copies up to len bytes one at a time, choosing the part by position; it returns 0
            // once at reaches total, which libzip takes as end of data.
            while (n < qint64(len) && s->at < total) {
                const qint64 at = s->at;
                if (at < s->head.size()) {
                    out[n] = s->head[at];
                } else if (at < s->head.size() + s->size) {
                    // Every filler byte is the same character, so the entry compresses to very
                    // little while inflating to size bytes.
                    out[n] = 'A';
                } else {
                    // The tail index is the offset past the head and the filler.
                    out[n] = s->tail[at - s->head.size() - s->size];
                }
                ++n;
                ++s->at;
            }
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        // STAT reports the full uncompressed size up front and marks only the size field as valid.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(s->head.size() + s->size + s->tail.size());
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            // ERROR returns the byte count of the two ints that libzip's error report uses.
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Only the readable command set is advertised, so libzip does not ask this source to
            // seek or write.
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            // Any other command is refused with -1.
            return -1;
    }
}

// Copies the bytes into malloc'd memory and creates the source with freep set to 1, so libzip
// frees the copy and the caller's QByteArray can go away at once.
bool addText(zip_t* za, const char* name, const QByteArray& text) {
    char* copy = static_cast<char*>(malloc(size_t(text.size())));
    memcpy(copy, text.constData(), size_t(text.size()));
    zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(text.size()), 1);
    // ZIP_FL_OVERWRITE replaces an entry of the same name, and the name is flagged as UTF-8.
    return src && zip_file_add(za, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
}
}  // namespace

// Writes only the package parts a workbook reader needs to reach xl/worksheets/sheet1.xml, whose
// cell A2 holds the inflated filler.
bool WriteZipBomb(const QString& path, qint64 inflated) {
    int err = 0;
    // ZIP_TRUNCATE starts from an empty archive even when the path already exists.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    // The small parts are added in order, and the chain stops at the first failure.
    bool ok = addText(za, "[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>") &&
              addText(za, "xl/workbook.xml",
                      "<?xml version=\"1.0\"?><workbook "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                      "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") &&
              addText(za, "xl/_rels/workbook.xml.rels",
                      "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                      "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // The source reads this state only during zip_close, after every add call, so it is static
    // rather than local and is reset to defaults on each call.
    static BombState state;
    state = BombState();
    state.size = inflated;
    // The head opens a worksheet with a two-cell header row and then opens A2's inline text, so
    // the filler becomes that text and the tail closes the XML into a well-formed file.
    state.head =
        "<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
        "t=\"inlineStr\"><is><t>成果名称</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>奖金总额</t></is></c></row><row r=\"2\"><c r=\"A2\" "
        "t=\"inlineStr\"><is><t>";
    state.tail = "</t></is></c></row></sheetData></worksheet>";
    zip_source_t* src = zip_source_function(za, bombSource, &state);
    ok = ok && src && zip_file_add(za, "xl/worksheets/sheet1.xml", src, ZIP_FL_OVERWRITE) >= 0;
    // On any failure the archive is discarded, so no partial file is written.
    if (!ok) {
        zip_discard(za);
        return false;
    }
    // The callback runs inside zip_close, and this is where the filler is compressed.
    return zip_close(za) == 0;
}

// Writes the parts in list order; a later part with the same name replaces an earlier one because
// addText uses ZIP_FL_OVERWRITE.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts) {
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    for (const auto& p : parts) {
        // Any failed add discards the whole archive.
        if (!addText(za, p.first.toUtf8().constData(), p.second)) {
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// Each data row gets a name built from its number and an amount of r % 1000, so row 1234 gets 234
// and row 1000 gets 0.
bool WriteLongSheet(const QString& path, int rows) {
    lxw_workbook_options options{};
    // In constant_memory mode libxlsxwriter flushes each row as it goes, so rows must be written
    // in increasing order, as this loop does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, "成果名称", nullptr);
    worksheet_write_string(ws, 0, 1, "奖金总额", nullptr);
    // The 6 UTF-8 bytes of the prefix plus any int fit in 32 bytes, and snprintf truncates rather
    // than writing past the buffer.
    char name[32];
    for (int r = 1; r <= rows; ++r) {
        snprintf(name, sizeof name, "成果%d", r);
        worksheet_write_string(ws, lxw_row_t(r), 0, name, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 1, r % 1000, nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Creates or opens an SQLite file holding a two-row customers table and none of the register's
// tables.
bool WriteForeignDatabase(const QString& path) {
    sqlite3* h = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) != SQLITE_OK) return false;
    // Both statements run in one sqlite3_exec call, which stops at the first error; rc reports
    // that error.
    const int rc = sqlite3_exec(h,
                                "create table customers(id integer primary key, name text, city text);"
                                "insert into customers(name, city) values ('Ann', 'Oslo'), ('Bo', 'Rome');",
                                nullptr, nullptr, nullptr);
    // The handle is closed whether or not exec succeeded, and the result depends only on exec.
    sqlite3_close(h);
    return rc == SQLITE_OK;
}

}  // namespace Fixtures

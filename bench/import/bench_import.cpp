// Import of 10,000 records: a CSV file, a workbook and another register into an empty register,
// beside the floor of a bare INSERT loop of the same values in one transaction.
//
//   bench_import [ROWS]
#include "catalog.h"
#include "engine.h"
#include "generate.h"
#include "importplan.h"
#include "measure.h"
#include "schema.h"
#include "sources.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>

namespace {

// The register's records as texts, header first (the photo and summary left out, as in the report).
QList<QStringList> recordTexts(const QString& dataDir) {
    // The indices of every field except images and memos are kept, then all rows are read as texts
    // and only those indices copied. Header and rows therefore stay aligned by the original field
    // positions.
    auto db = Database::OpenDatabase(Schema::DatabasePath(dataDir));
    auto rs = db->OpenRecordset(Catalog::RecordTable);
    QList<QStringList> out;
    QStringList header;
    QList<int> keep;
    const QList<FieldDef> defs = rs->FieldDefs();
    for (int i = 0; i < defs.size(); ++i) {
        if (defs[i].type == FieldType::Image || defs[i].type == FieldType::Memo) continue;
        header << defs[i].name;
        keep << i;
    }
    out << header;
    for (const QStringList& row : rs->ReadRowTexts(0, rs->RecordCount())) {
        QStringList r;
        for (int i : keep) r << row[i];
        out << r;
    }
    return out;
}

// Every field is quoted and embedded quotes are doubled, so a"b becomes "a""b". Rows end in CRLF
// and are written as UTF-8.
void writeCsv(const QString& path, const QList<QStringList>& rows) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (const QStringList& r : rows) {
        QStringList q;
        for (QString t : r) {
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            q << QLatin1Char('"') + t + QLatin1Char('"');
        }
        f.write((q.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    }
}

void writeXlsx(const QString& path, const QList<QStringList>& rows) {
    lxw_workbook_options options{};
    // Constant memory mode streams each row to disk as it is written, so cells must be written row
    // by row in order, as the loops do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(),
                                       nullptr);
    workbook_close(wb);
}

// importInto and bareInsert each overwrite this value, and main prints it right after each call,
// before the next call replaces it.
double lastCpuMs = 0;  // processor time of the last measured step

double importInto(const QString& file, int* imported) {
    // Each import goes into a fresh, empty register in its own temporary folder, which is removed
    // on return. The clock starts only after the register is created.
    QTemporaryDir target;
    auto db = Schema::CreateNewDatabase(target.path());
    QElapsedTimer t;
    t.start();
    const double cpu0 = CpuMs();
    QString error;
    auto source = Import::OpenSource(file, QString(), QString(), &error);
    // When the source cannot be opened, this returns -1 and leaves imported and lastCpuMs as the
    // previous step set them.
    if (!source) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    Import::Options o;
    o.write = true;
    // Columns are matched to fields by the source's header names.
    const Import::Summary s = Import::Run(*db, *source, Import::Mapping::ByName(source->headers()), o);
    *imported = s.imported;
    if (!s.ok) std::fprintf(stderr, "%s\n", qPrintable(s.error));
    lastCpuMs = CpuMs() - cpu0;
    return t.nsecsElapsed() / 1e6;
}

// The floor: the same texts bound to one prepared INSERT, in one transaction.
double bareInsert(const QList<QStringList>& rows) {
    QTemporaryDir target;
    auto db = Schema::CreateNewDatabase(target.path());
    const QString path = db->path();
    // The engine's handle is dropped before SQLite opens the same file directly.
    db.reset();
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    sqlite3_exec(h, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    QStringList cols, marks;
    // The header row supplies the quoted column names and the placeholders ?1..?n, so rows must
    // start with a non-empty header row.
    for (int c = 0; c < rows[0].size(); ++c) {
        cols << QStringLiteral("\"%1\"").arg(rows[0][c]);
        marks << QStringLiteral("?%1").arg(c + 1);
    }
    const QByteArray sql = QStringLiteral("INSERT INTO \"科研成果\"(%1) VALUES(%2)")
                               .arg(cols.join(','), marks.join(','))
                               .toUtf8();
    QElapsedTimer t;
    t.start();
    const double cpu0 = CpuMs();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    for (int r = 1; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray v = rows[r][c].toUtf8();
            // An empty text is bound as NULL. SQLITE_TRANSIENT makes SQLite copy v, which is
            // destroyed at the end of each column's iteration.
            if (v.isEmpty())
                sqlite3_bind_null(st, c + 1);
            else
                sqlite3_bind_text(st, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = t.nsecsElapsed() / 1e6;
    lastCpuMs = CpuMs() - cpu0;
    sqlite3_close(h);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // ROWS defaults to 10000; a non-numeric argument gives 0 through atoi.
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    // 5% of the records get a 20 KB photo; the CSV and workbook carry none, since recordTexts
    // leaves images out.
    GenerateRecords(source, n, 0.05, 20 * 1024);
    {
        // The generator repeats names; the import would skip the repeats as duplicates.
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(Schema::DatabasePath(source)).constData(), &h);
        // Each name becomes its first 20 characters, a hyphen and the rowid; for rowid 42 it ends
        // in -42, so every name is distinct.
        sqlite3_exec(h, "UPDATE \"科研成果\" SET \"成果名称\" = substr(\"成果名称\", 1, 20) || '-' || rowid",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    // The CSV and the workbook are written from the same texts that bareInsert binds, so the file
    // imports and the floor carry the same values.
    const QList<QStringList> rows = recordTexts(source);
    const QString csv = QDir(dir.path()).filePath(QStringLiteral("records.csv"));
    const QString xlsx = QDir(dir.path()).filePath(QStringLiteral("records.xlsx"));
    writeCsv(csv, rows);
    writeXlsx(xlsx, rows);

    std::printf("import of %d records into an empty register (one transaction)\n", n);
    const double floor = bareInsert(rows);
    std::printf("  bare INSERT loop (floor)      %8.1f ms wall %8.1f ms cpu\n", floor, lastCpuMs);
    int imported = 0;
    const double csvMs = importInto(csv, &imported);
    std::printf("  CSV (%7lld bytes)           %8.1f ms wall %8.1f ms cpu  %d imported\n",
                QFileInfo(csv).size(), csvMs, lastCpuMs, imported);
    const double xlsxMs = importInto(xlsx, &imported);
    std::printf("  workbook (%7lld bytes)      %8.1f ms wall %8.1f ms cpu  %d imported\n",
                QFileInfo(xlsx).size(), xlsxMs, lastCpuMs, imported);
    const double regMs = importInto(Schema::DatabasePath(source), &imported);
    std::printf("  another register (photos)     %8.1f ms wall %8.1f ms cpu  %d imported\n", regMs, lastCpuMs,
                imported);
    // Peak memory and CPU time cover the whole process, data generation included.
    std::printf("  peak memory %ld KB, cpu %.0f ms\n", PeakKb(), CpuMs());
    return 0;
}

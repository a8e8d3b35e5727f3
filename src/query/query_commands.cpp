/*
 * Runs two command-line commands: export writes the record table, or the rows a where clause
 * selects, as .xlsx, .csv or .pdf, and award-sheet writes one record's award sheet as .docx or
 * .pdf. Each run function checks its arguments first, returning Usage for bad syntax and Refused
 * for a file, query or record it cannot handle. It then reads the user info from the context,
 * opens a recordset and hands its texts to a writer, returning Done after printing what it wrote.
 * The .xlsx and .docx files are first written in the target's folder and then renamed over the
 * target, .csv goes through QSaveFile, and .pdf through PrintOut::WritePdf.
 */
#include "query_commands.h"

#include "appcontext.h"
#include "awardprint.h"
#include "catalog.h"
#include "commandline.h"
#include "csvtext.h"
#include "document.h"
#include "engine.h"
#include "printout.h"
#include "spreadsheet.h"
#include "useraction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace Query {

namespace {

const QString ExportUsage = QStringLiteral("export 文件(.xlsx|.pdf|.csv) [--where 条件]");
const QString SheetUsage = QStringLiteral("award-sheet 文件(.docx|.pdf) --record 序号");

// Prints the reason only when one is given, then the usage line with the program's common options
// in front.
int UsageError(CommandLine::Io& io, const QString& usage, const QString& why = QString()) {
    if (!why.isEmpty()) io.err << why << '\n';
    io.err << QStringLiteral("用法：quelvar [--data-dir 目录] %1\n").arg(usage);
    return CommandLine::Usage;
}

int Refuse(CommandLine::Io& io, const QString& message) {
    io.err << message << '\n';
    return CommandLine::Refused;
}

// Messages name the file by its absolute path in the platform's own separators.
QString Shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Moves a complete file over the target (replacing it in one step), readable as a new file is.
bool MoveInto(const QString& written, const QString& target) {
    // A rename keeps the written file's own mode, so the mode the target should have is set on it
    // before the move.
    QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
    // encodeName gives the local 8-bit file name that std::rename takes; only a return of 0 counts
    // as success.
    return std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) == 0;
}

// The target's folder must exist and take new files.
bool FolderWritable(const QString& path) {
    const QFileInfo dir(QFileInfo(path).absolutePath());
    // A target that is itself a folder is refused even when its parent folder is writable.
    return dir.isDir() && dir.isWritable() && !QFileInfo(path).isDir();
}

// Rows of a recordset as display texts, read in chunks in order.
class RowTexts {
  public:
    explicit RowTexts(Recordset* rs) : rs_(rs) {}
    // Keeps one chunk of up to 2048 rows and reads a new one only when the record falls outside
    // it. With 5000 records, record 4500 is in chunk 2, which is read as rows 4096 to 4999 (904
    // rows), and the record is at position 404 in it.
    QString text(int record, int field) {  // record 0-based
        const int chunk = record / kChunk;
        if (chunk != chunk_) {
            rows_ = rs_->ReadRowTexts(chunk * kChunk, std::min(kChunk, rs_->RecordCount() - chunk * kChunk));
            chunk_ = chunk;
        }
        const size_t at = size_t(record - chunk * kChunk);
        // A record past the rows read, or a field past the row's list, gives an empty text.
        return at < rows_.size() ? rows_[at].value(field) : QString();
    }

  private:
    static constexpr int kChunk = 2048;
    Recordset* rs_;
    // -1 matches no chunk, so the first call always reads.
    int chunk_ = -1;
    std::vector<QStringList> rows_;
};

int RunExport(AppContext& ctx, QStringList args, CommandLine::Io& io) {
    bool missing = false;
    const QStringList wheres = CommandLine::TakeOption(args, QStringLiteral("--where"), &missing);
    // TakeOption removes the option from args; missing reports a --where given without a value,
    // and more than one --where is a usage error.
    if (missing || wheres.size() > 1) return UsageError(io, ExportUsage);
    // After the options are taken, exactly one argument must be left, and it must not look like an
    // option.
    if (args.size() != 1 || args[0].startsWith(u'-')) return UsageError(io, ExportUsage);
    const QString file = args[0];
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext != QStringLiteral("xlsx") && ext != QStringLiteral("pdf") && ext != QStringLiteral("csv"))
        return UsageError(io, ExportUsage,
                          QStringLiteral("文件的扩展名应为 .xlsx、.pdf 或 .csv：%1").arg(file));
    if (!FolderWritable(file)) return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));
    // Blanks around the clause are dropped; an empty or absent clause exports the whole table.
    const QString clause = wheres.value(0).trimmed();

    ctx.readUserInfo();
    std::unique_ptr<Recordset> rs;
    QList<FieldDef> defs;
    int n = 0;
    try {
        // The clause is placed unchanged after WHERE, so its syntax errors come back as
        // EngineError and are reported together with the clause.
        rs = ctx.db()->OpenRecordset(
            clause.isEmpty() ? Catalog::RecordTable
                             : QStringLiteral("SELECT * FROM %1 WHERE %2").arg(Catalog::RecordTable, clause));
        defs = rs->FieldDefs();
        n = rs->RecordCount();
    } catch (const EngineError& e) {
        return Refuse(io, clause.isEmpty()
                              ? EngineErrorMessage(e)
                              : QStringLiteral("查询条件有误：%1\n%2").arg(clause, EngineErrorMessage(e)));
    }
    RowTexts rows(rs.get());
    const QDateTime now = QDateTime::currentDateTime();
    const QString title = Spreadsheet::ReportTitle(ctx.appTitle());
    const QString info = Spreadsheet::InfoLine(ctx.unitName(), now.date(), ctx.userName());

    try {
        if (ext == QStringLiteral("xlsx")) {
            Spreadsheet::Sheet sheet;
            sheet.rows = n;
            // The grid has one extra column and one header row. Cell (r, c) with r > 0 shows field
            // c - 1 of record r - 1, and row 0 shows the field names.
            sheet.cols = int(defs.size()) + 1;
            sheet.fieldCount = int(defs.size());
            // Columns start as text; Single fields become numbers and Date fields become dates,
            // shifted by one for the extra column.
            sheet.kinds.assign(size_t(sheet.cols), Spreadsheet::CellKind::Text);
            for (int f = 0; f < defs.size(); ++f) {
                if (defs[f].type == FieldType::Single)
                    sheet.kinds[size_t(f) + 1] = Spreadsheet::CellKind::Number;
                if (defs[f].type == FieldType::Date) sheet.kinds[size_t(f) + 1] = Spreadsheet::CellKind::Date;
            }
            sheet.text = [&](int r, int c) { return r == 0 ? defs[c - 1].name : rows.text(r - 1, c - 1); };
            sheet.records = rs.get();  // the records' texts, read in batches as UTF-8
            sheet.title = title;
            sheet.infoLine = info;
            // Written beside the target under a name of its own, then moved over it.
            QString error;
            const QString written =
                Spreadsheet::WriteWorkbook(sheet, QFileInfo(file).absolutePath(), now, &error);
            // An empty path means the workbook was not written, and error says why.
            if (written.isEmpty()) return Refuse(io, error);
            if (!MoveInto(written, file)) {
                // The written file is removed when it cannot replace the target, so nothing is
                // left beside it.
                QFile::remove(written);
                return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));
            }
        } else if (ext == QStringLiteral("csv")) {
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));
            QList<int> fields;
            for (int f = 0; f < defs.size(); ++f)
                if (defs[f].type != FieldType::Image) fields << f;
            // The byte-order mark opens the header so the text reads as UTF-8; the first column is
            // a 1-based record number, and Image fields are left out.
            QString line = QStringLiteral("\uFEFF") + QStringLiteral("序号");
            for (int f : fields) line += u',' + Csv::Field(defs[f].name, true);
            out.write((line + QStringLiteral("\r\n")).toUtf8());
            for (int r = 0; r < n; ++r) {
                line = QString::number(r + 1);
                for (int f : fields) {
                    // Single and Date fields are passed to Csv::Field with false as the second
                    // argument; all other fields pass true.
                    const bool isText = defs[f].type != FieldType::Single && defs[f].type != FieldType::Date;
                    line += u',' + Csv::Field(rows.text(r, f), isText);
                }
                out.write((line + QStringLiteral("\r\n")).toUtf8());
            }
            // commit replaces the target only if every write succeeded; otherwise the target stays
            // as it was.
            if (!out.commit()) return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));
        } else {
            // The printed table leaves out the summary and the photo, which the grid cannot show.
            QList<int> fields;
            for (int f = 0; f < defs.size(); ++f)
                if (defs[f].type != FieldType::Image && defs[f].name != Catalog::MemoColumn) fields << f;
            PrintOut::Table table;
            table.title = title;
            table.infoLine = info;
            table.headers << QStringLiteral("序号");
            for (int f : fields) table.headers << defs[f].name;
            table.rows = n;
            table.text = [&](int r, int c) {
                // Column 0 shows r, and row r (from 1) reads record r - 1; column c maps through
                // fields to the kept field's index.
                return c == 0 ? QString::number(r) : rows.text(r - 1, fields[c - 1]);
            };
            QString error;
            if (!PrintOut::WritePdf(
                    file, title, [&](QPagedPaintDevice* d) { return PrintOut::PaintTable(d, table); },
                    &error))
                return Refuse(io, error);
        }
    } catch (const EngineError& e) {
        // Engine errors raised while rows are read in chunks during writing end here.
        return Refuse(io, EngineErrorMessage(e));
    }
    io.out << QStringLiteral("已输出 %1 条记录：%2\n").arg(n).arg(Shown(file));
    return CommandLine::Done;
}

int RunAwardSheet(AppContext& ctx, QStringList args, CommandLine::Io& io) {
    bool missing = false;
    const QStringList records = CommandLine::TakeOption(args, QStringLiteral("--record"), &missing);
    if (missing || records.size() != 1) return UsageError(io, SheetUsage);
    if (args.size() != 1 || args[0].startsWith(u'-')) return UsageError(io, SheetUsage);
    bool isNumber = false;
    // Blanks around the number are dropped; text that is not a whole number is a usage error.
    const qlonglong number = records[0].trimmed().toLongLong(&isNumber);
    if (!isNumber) return UsageError(io, SheetUsage, QStringLiteral("记录序号应为整数：%1").arg(records[0]));
    const QString file = args[0];
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext != QStringLiteral("docx") && ext != QStringLiteral("pdf"))
        return UsageError(io, SheetUsage, QStringLiteral("文件的扩展名应为 .docx 或 .pdf：%1").arg(file));
    if (!FolderWritable(file)) return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));

    ctx.readUserInfo();
    AwardSheet sheet;
    try {
        std::unique_ptr<Recordset> rs = ctx.db()->OpenRecordset(Catalog::RecordTable);
        const int count = rs->RecordCount();
        // The number is 1-based in table order: --record 3 is index 2, and 0 or a number past the
        // count is refused with the count.
        if (number < 1 || number > count)
            return Refuse(io, QStringLiteral("没有第 %1 条记录（共 %2 条记录）。").arg(number).arg(count));
        const int index = int(number - 1);
        const QList<FieldDef> defs = rs->FieldDefs();
        const QStringList texts = rs->ReadRowTexts(index, 1).at(0);
        for (int f = 0; f < defs.size(); ++f)
            if (!sheet.values.contains(defs[f].name)) sheet.values[defs[f].name] = texts.value(f).trimmed();
        // The current record is moved to the chosen one before the summary and photo are read
        // through Fields.
        rs->SetAbsolutePosition(index);
        sheet.name = sheet.values.value(Catalog::NameColumn);
        // The summary and photo are read untrimmed, and only when the table has those columns.
        if (rs->FieldIndex(Catalog::MemoColumn) >= 0)
            sheet.summary = rs->Fields(Catalog::MemoColumn).Value().toString();
        if (rs->FieldIndex(Catalog::PhotoColumn) >= 0)
            sheet.picture = rs->Fields(Catalog::PhotoColumn).Value().toByteArray();
    } catch (const EngineError& e) {
        return Refuse(io, EngineErrorMessage(e));
    }
    sheet.unit = ctx.unitName();
    sheet.date = QDate::currentDate();

    QString error;
    if (ext == QStringLiteral("pdf")) {
        if (!PrintOut::WritePdf(
                file, sheet.name + QStringLiteral("获奖情况表"),
                [&](QPagedPaintDevice* d) { return AwardPrint::Paint(d, sheet); }, &error))
            return Refuse(io, error);
    } else {
        // Written complete under a name of its own in the target's folder, then moved over it.
        QTemporaryDir work(QFileInfo(file).absolutePath() + QStringLiteral("/.quelvar-XXXXXX"));
        const QString written = work.filePath(QStringLiteral("sheet.docx"));
        if (!work.isValid() || !AwardDocument::Write(sheet, written, &error))
            return Refuse(io, error.isEmpty() ? QStringLiteral("无法写入文件：%1").arg(Shown(file)) : error);
        if (!MoveInto(written, file)) return Refuse(io, QStringLiteral("无法写入文件：%1").arg(Shown(file)));
    }
    io.out << QStringLiteral("已输出第 %1 条记录的获奖情况表：%2\n").arg(number).arg(Shown(file));
    return CommandLine::Done;
}

}  // namespace

// Each command is registered under its name with its usage text, and the lambdas pass their
// arguments straight on.
void RegisterCommands() {
    CommandLine::Register(QStringLiteral("export"), ExportUsage,
                          [](AppContext& ctx, const QStringList& args, CommandLine::Io& io) {
                              return RunExport(ctx, args, io);
                          });
    CommandLine::Register(QStringLiteral("award-sheet"), SheetUsage,
                          [](AppContext& ctx, const QStringList& args, CommandLine::Io& io) {
                              return RunAwardSheet(ctx, args, io);
                          });
}

}  // namespace Query

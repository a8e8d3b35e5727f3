/*
 * Checks imported rows and writes them into the record table. Run opens one transaction and loads
 * the names already kept and each mapped code table. For every row the source yields, it puts the
 * cells into a new record buffer through the store's conversions, collects problems and decides
 * Refused, Skipped, Replaced or Imported. Missing code values are appended to their tables only
 * for rows that go on to be written. It commits only for a writing run that was neither cancelled
 * nor failed; otherwise everything, added codes included, is rolled back. Summary turns the counts
 * and entries into text or a CSV file, and Mapping links file columns to record columns.
 */
#include "importplan.h"

#include "csvtext.h"

#include "catalog.h"
#include "codelists.h"
#include "convert.h"
#include "engine.h"
#include "schema.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>

#include <map>
#include <optional>

namespace Import {

namespace {

// Rows between progress callbacks: with 450 rows the callback runs after rows 200 and 400, then
// once more with 1000 when the run ends without being cancelled.
constexpr int ProgressEvery = 200;

// Builds a refusal text for a problem kind. BadValue falls through to the general "cannot import"
// text. UnknownCode dereferences c.codeList, so it only suits columns that have a code list, which
// is the only place Run produces it.
QString problemText(const Catalog::ColumnDef& c, Problem kind, const QString& value) {
    switch (kind) {
        case Problem::BadDate:
            return QStringLiteral("“%1”不是可以识别的日期：%2").arg(c.name, value);
        case Problem::BadAmount:
            return QStringLiteral("“%1”不是数字：%2").arg(c.name, value);
        case Problem::TooLong:
            return QStringLiteral("“%1”超过 %2 个字符：%3").arg(c.name).arg(c.width).arg(value);
        case Problem::UnknownCode:
            return QStringLiteral("“%1”不在“%2”代码表中").arg(value, Catalog::Code(*c.codeList).name);
        case Problem::EmptyName:
            return QStringLiteral("成果名称为空");
        case Problem::BadValue:
            break;
    }
    return QStringLiteral("“%1”不能导入：%2").arg(c.name, value);
}

// Text of a value for a cell whose conversion failed; byte arrays (pictures) give an empty string
// instead of being turned into text.
QString valueText(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QByteArray) return QString();
    return Convert::DisplayText(v);
}

// A cell value as it is given to the store: texts that are blank become Null; dates and amounts
// lose the blanks around them.
QVariant storeValue(const Catalog::ColumnDef& c, const QVariant& v, bool stored) {
    if (!v.isValid() || v.isNull()) return QVariant();
    if (stored || v.metaType().id() != QMetaType::QString) return v;  // a register's own value
    const QString t = v.toString();
    // Example for a file source: "  " becomes Null, and " 2003-05-01 " in a Date column becomes
    // "2003-05-01"; text in other columns keeps its blanks.
    if (t.trimmed().isEmpty()) return QVariant();
    if (c.type == FieldType::Date || c.type == FieldType::Single) return t.trimmed();
    return t;
}

// Why a picture from another register cannot be kept, or "": the same limits as a photo file the
// record window loads (20 MB, 50 million pixels, a picture Qt can read, a JPEG not cut short).
QString pictureProblem(const QByteArray& bytes) {
    // 20 * 1024 * 1024 is 20,971,520 bytes; anything larger is refused before any decoding is
    // tried.
    constexpr qint64 MaxBytes = 20 * 1024 * 1024;
    constexpr qint64 MaxPixels = 50'000'000;
    if (bytes.size() > MaxBytes)
        return QStringLiteral("“%1”太大：照片不能超过 20 MB").arg(Catalog::PhotoColumn);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A picture whose format or size cannot be read yields an invalid QSize and counts as not
    // loadable.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid()) return QStringLiteral("“%1”不是可以装入的图片").arg(Catalog::PhotoColumn);
    // Widened to qint64 before multiplying so large dimensions cannot overflow int: 8000 × 7000 =
    // 56,000,000 pixels is over the limit.
    if (qint64(size.width()) * size.height() > MaxPixels)
        return QStringLiteral("“%1”太大：照片不能超过 5000 万像素").arg(Catalog::PhotoColumn);
    // Looks for the JPEG end-of-image marker in the last 64 bytes; a JPEG cut off before that
    // marker is refused.
    if (reader.format() == "jpeg" && !bytes.right(64).contains("\xFF\xD9"))
        return QStringLiteral("“%1”不完整（JPEG 图片被截断）").arg(Catalog::PhotoColumn);
    return QString();
}

// Per code table the run touches: the values it holds (growing as values are added), the number
// for the next added entry, and a recordset opened only when a value is first added.
struct CodeState {
    QSet<QString> names;
    int nextNumber = 1;
    std::unique_ptr<Recordset> rs;  // opened when the first value is added
};

}  // namespace

// A header that names no record column, or a column an earlier header already took, gets -1. If
// the first and third headers both resolve to column c, the first keeps c and the third gets -1.
Mapping Mapping::ByName(const QStringList& headers) {
    Mapping m;
    QSet<int> taken;
    for (const QString& h : headers) {
        int c = ColumnForHeader(h);
        if (c >= 0 && taken.contains(c)) c = -1;
        if (c >= 0) taken.insert(c);
        m.columnOf << c;
    }
    return m;
}

// Linear search that returns the first file column mapped to recordColumn.
int Mapping::sourceOf(int recordColumn) const {
    for (int i = 0; i < columnOf.size(); ++i)
        if (columnOf[i] == recordColumn) return i;
    return -1;
}

QString OutcomeText(Outcome o) {
    switch (o) {
        case Outcome::Imported:
            return QStringLiteral("导入");
        case Outcome::Replaced:
            return QStringLiteral("替换");
        case Outcome::Skipped:
            return QStringLiteral("跳过");
        case Outcome::Refused:
            return QStringLiteral("拒绝");
    }
    return QString();
}

// An error replaces all other text, and a cancelled run reports only that. Otherwise the text is
// the counts line, then one line per entry with its reason after a comma, then one line per added
// code value.
QString Summary::Text(bool wouldBe) const {
    QString out;
    if (!error.isEmpty()) return error + QLatin1Char('\n');
    if (cancelled) return QStringLiteral("导入已取消，没有写入任何记录。\n");
    if (wouldBe) out += QStringLiteral("将");
    out += QStringLiteral("导入 %1 条，替换 %2 条，跳过 %3 条，拒绝 %4 条。\n")
               .arg(imported)
               .arg(replaced)
               .arg(skipped)
               .arg(refused);
    for (const Entry& e : entries) {
        out += QStringLiteral("第 %1 行“%2”：%3").arg(e.line).arg(e.name, OutcomeText(e.outcome));
        if (!e.reason.isEmpty()) out += QStringLiteral("，") + e.reason;
        out += QLatin1Char('\n');
    }
    for (const auto& a : addedCodes)
        out += (wouldBe ? QStringLiteral("将添加到“%1”代码表：%2\n")
                        : QStringLiteral("已添加到“%1”代码表：%2\n"))
                   .arg(a.first, a.second);
    return out;
}

// Rows end with CRLF and each text field goes through Csv::Field. Added codes follow as rows with
// an empty line number, and a last row holds the counts in the name column. message must point to
// a string, because it is written on failure.
bool Summary::SaveCsv(const QString& path, QString* message) const {
    const auto field = [](const QString& t) { return Csv::Field(t, true); };
    QString text = QStringLiteral("行号,成果名称,结果,原因\r\n");
    for (const Entry& e : entries)
        text += QString::number(e.line) + QLatin1Char(',') + field(e.name) + QLatin1Char(',') +
                field(OutcomeText(e.outcome)) + QLatin1Char(',') + field(e.reason) + QStringLiteral("\r\n");
    for (const auto& a : addedCodes)
        text += QStringLiteral(",%1,%2,%3\r\n")
                    .arg(field(a.second), field(QStringLiteral("添加代码")),
                         field(QStringLiteral("添加到“%1”代码表").arg(a.first)));
    text += QStringLiteral(",%1,,\r\n")
                .arg(field(QStringLiteral("导入 %1 条，替换 %2 条，跳过 %3 条，拒绝 %4 条")
                               .arg(imported)
                               .arg(replaced)
                               .arg(skipped)
                               .arg(refused)));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *message = QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    f.write("\xEF\xBB\xBF");
    f.write(text.toUtf8());
    // QSaveFile writes to a temporary file, and commit() replaces the target only when all writing
    // succeeded, so a failure leaves an existing file as it was.
    if (!f.commit()) {
        *message = QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

Summary Run(Database& db, Source& source, const Mapping& mapping, const Options& options) {
    Summary sum;
    const QList<Catalog::ColumnDef>& cols = Catalog::RecordColumns();
    const int nameCol = int(Catalog::RecordColumnNames().indexOf(Catalog::NameColumn));
    // Tracks whether a transaction is open, so the catch block only rolls back one that was
    // started; it is cleared after each commit or rollback so a later exception cannot roll back
    // twice.
    bool began = false;
    try {
        db.BeginTrans();
        began = true;
        auto rs = db.OpenRecordset(Catalog::RecordTable);
        // Many records into a register holding few: the search index is built once at the end
        // instead of being kept up to date record by record.
        Schema::BulkRecordWrite bulk(db, rs->RecordCount());

        // Record columns that are filled, with the file column each comes from; only columns the
        // register has.
        struct Fill {
            int col;
            int src;
        };
        QList<Fill> fills;
        // A mapped column the table lacks is dropped: its file values are not imported and never
        // produce problems.
        for (int c = 0; c < cols.size(); ++c) {
            const int s = mapping.sourceOf(c);
            if (s >= 0 && rs->FieldIndex(cols[c].name) >= 0) fills << Fill{c, s};
        }

        // The names already kept, with their records' positions.
        QHash<QString, int> names;
        {
            const int f = rs->FieldIndex(Catalog::NameColumn);
            const std::vector<QString> texts = rs->ReadFieldTexts(f);
            // Names compare as the record window compares them: the trimmed text, character for character.
            for (int i = 0; i < int(texts.size()); ++i) {
                const QString key = texts[size_t(i)].trimmed();
                // Only the first record for each trimmed name is kept, so a Replace always targets
                // the earliest record with that name.
                if (!names.contains(key)) names.insert(key, i);
            }
        }
        std::map<int, CodeState> codes;  // by CodeTable
        for (const Fill& f : fills) {
            // Each code table is loaded once, even when several filled columns use it.
            if (!cols[f.col].codeList) continue;
            const Catalog::CodeTable t = *cols[f.col].codeList;
            if (codes.count(int(t))) continue;
            CodeState& st = codes[int(t)];
            const QStringList list = CodeLists::Load(db, t);
            st.names = QSet<QString>(list.begin(), list.end());
            auto crs = db.OpenRecordset(Catalog::Code(t).name);
            // Scans the first field of every entry; numeric ones push nextNumber past the largest.
            // Entries numbered 1, 2 and 7 give 8, non-numeric ones are ignored, and with no
            // numeric entry it stays 1.
            for (int i = 0; i < crs->RecordCount(); ++i) {
                crs->SetAbsolutePosition(i);
                bool ok = false;
                const int n = crs->Fields(0).Value().toString().toInt(&ok);
                if (ok) st.nextNumber = std::max(st.nextNumber, n + 1);
            }
        }
        // Values from another register are stored as they are (storeValue does not trim them), and
        // their empty values clear fields when a record is replaced.
        const bool fromRegister = source.kind() == SourceKind::Register;
        // The row of the first written row for each name, so a later skipped duplicate can name
        // that row in its reason.
        QHash<QString, int> lineOfName;  // names imported by this run, with their rows

        // Assigns the row's values to the buffer; collects problems and shown texts.
        auto assign = [&](const Row& row, RowResult* res, QList<QPair<int, QString>>* missing) {
            for (const Fill& f : fills) {
                const Catalog::ColumnDef& c = cols[f.col];
                const QVariant raw = row.cells.value(f.src);
                const QVariant v = storeValue(c, raw, fromRegister);
                if (!v.isValid()) {
                    // A record from another register replaces a kept one whole: its empty values too.
                    if (fromRegister && rs->EditMode()) rs->Fields(c.name).SetValue(QVariant());
                    continue;
                }
                const bool bytes = v.metaType().id() == QMetaType::QByteArray;
                if (c.type == FieldType::Image) {
                    // Photos come only as bytes from another register; any text in an image column
                    // refuses the row.
                    if (!bytes) {
                        res->problems
                            << CellProblem{f.col, Problem::BadValue,
                                           QStringLiteral("“%1”只能从本系统的数据库导入").arg(c.name)};
                        res->shown[f.col] = raw.toString();
                        continue;
                    }
                    res->shown[f.col] = QStringLiteral("（照片）");
                    if (v.toByteArray().isEmpty()) continue;  // a preview that does not read pictures
                    const QString bad = pictureProblem(v.toByteArray());
                    if (!bad.isEmpty()) {
                        res->problems << CellProblem{f.col, Problem::BadValue, bad};
                        continue;
                    }
                } else if (bytes) {
                    res->problems << CellProblem{f.col, Problem::BadValue,
                                                 problemText(c, Problem::BadValue, QString())};
                    continue;
                }
                const QString text = valueText(v);
                try {
                    Field field = rs->Fields(c.name);
                    field.SetValue(v);
                    // Reads the value back after SetValue so shown reflects what the store made of
                    // the input; pictures keep "（照片）".
                    if (c.type != FieldType::Image) res->shown[f.col] = Convert::DisplayText(field.Value());
                } catch (const EngineError& e) {
                    res->shown[f.col] = text;
                    Problem kind = Problem::BadValue;
                    // The engine's error number picks the problem kind. Field too small is TooLong
                    // for any column, and a type conversion error is BadDate or BadAmount
                    // depending on the column type. Anything else is BadValue and reports the
                    // engine's own description instead of the cell text.
                    if (e.number() == EngineErr::FieldTooSmall)
                        kind = Problem::TooLong;
                    else if (e.number() == EngineErr::TypeConversion && c.type == FieldType::Date)
                        kind = Problem::BadDate;
                    else if (e.number() == EngineErr::TypeConversion && c.type == FieldType::Single)
                        kind = Problem::BadAmount;
                    res->problems << CellProblem{f.col, kind,
                                                 kind == Problem::BadValue
                                                     ? problemText(c, kind, e.description())
                                                     : problemText(c, kind, text)};
                    continue;
                }
                // The code check compares the converted shown text, not the raw cell, against the
                // table's values. Each missing value is noted with its table so it can be added if
                // the row is written.
                if (c.codeList && !codes[int(*c.codeList)].names.contains(res->shown[f.col])) {
                    res->problems << CellProblem{f.col, Problem::UnknownCode,
                                                 problemText(c, Problem::UnknownCode, res->shown[f.col])};
                    missing->append({int(*c.codeList), res->shown[f.col]});
                }
            }
        };

        Row row;
        int rows = 0;
        // Each row starts a new record buffer; every path either writes it with Update or drops it
        // with CancelUpdate before the next AddNew.
        while (source.next(row)) {
            ++rows;
            RowResult res;
            res.line = row.line;
            for (int c = 0; c < cols.size(); ++c) res.shown << QString();
            QList<QPair<int, QString>> missing;
            rs->AddNew();
            assign(row, &res, &missing);
            const QString name = nameCol >= 0 ? res.shown.value(nameCol).trimmed() : QString();
            if (name.trimmed().isEmpty())
                res.problems << CellProblem{nameCol, Problem::EmptyName,
                                            problemText(cols[nameCol], Problem::EmptyName, QString())};

            // With addMissingCodes on, an unknown code alone does not refuse the row; every other
            // problem does, and all reasons are joined with "；".
            QStringList refusals;
            for (const CellProblem& p : res.problems)
                if (p.kind != Problem::UnknownCode || !options.addMissingCodes) refusals << p.text;
            // True both for names kept before the run and for names written by earlier rows,
            // because written names are added to names further down.
            res.duplicate = names.contains(name);
            if (!refusals.isEmpty()) {
                rs->CancelUpdate();
                res.outcome = Outcome::Refused;
                res.reason = refusals.join(QStringLiteral("；"));
            } else {
                // A per-line choice from the preview overrides options.duplicates. The choice
                // matters only for duplicates, so a row with a new name is imported whatever the
                // choice.
                Duplicates choice = options.duplicateChoice.value(row.line, options.duplicates);
                if (res.duplicate && choice == Duplicates::Skip) {
                    rs->CancelUpdate();
                    res.outcome = Outcome::Skipped;
                    res.reason = lineOfName.contains(name)
                                     ? QStringLiteral("成果名称与第 %1 行相同").arg(lineOfName.value(name))
                                     : QStringLiteral("成果名称已存在");
                } else {
                    // Codes are added only here, for rows that will be written; a value an earlier
                    // row already added is skipped through st.names. Numbers go on from
                    // nextNumber: with 8 next, two new values get "8" and "9".
                    for (const auto& m : missing) {
                        CodeState& st = codes[m.first];
                        if (st.names.contains(m.second)) continue;
                        const QString table = Catalog::Code(Catalog::CodeTable(m.first)).name;
                        if (!st.rs) st.rs = db.OpenRecordset(table);
                        st.rs->AddNew();
                        st.rs->Fields(0).SetValue(QString::number(st.nextNumber++));
                        st.rs->Fields(1).SetValue(m.second);
                        st.rs->Update();
                        st.names.insert(m.second);
                        sum.addedCodes.append({table, m.second});
                    }
                    if (res.duplicate && choice == Duplicates::Replace) {
                        // The kept record takes the file's values in place (its position stays);
                        // columns the file does not fill keep theirs.
                        rs->CancelUpdate();
                        rs->SetAbsolutePosition(names.value(name));
                        rs->Edit();
                        // The second assign writes into the kept record. Its problems were already
                        // checked on the new buffer, so again and none are thrown away.
                        RowResult again;
                        for (int c = 0; c < cols.size(); ++c) again.shown << QString();
                        QList<QPair<int, QString>> none;
                        assign(row, &again, &none);
                        rs->Update();
                        bulk.Written();
                        res.outcome = Outcome::Replaced;
                        res.reason = QStringLiteral("替换已有的同名记录");
                    } else {
                        rs->Update();
                        bulk.Written();
                        res.outcome = Outcome::Imported;
                        // The new record is taken to sit at the end of the recordset, at
                        // RecordCount() - 1; a name that was already present keeps its first
                        // position.
                        if (!names.contains(name)) names.insert(name, rs->RecordCount() - 1);
                        if (res.duplicate) res.reason = QStringLiteral("成果名称重复，仍然导入");
                    }
                    if (!lineOfName.contains(name)) lineOfName.insert(name, row.line);
                }
            }
            switch (res.outcome) {
                case Outcome::Imported:
                    ++sum.imported;
                    break;
                case Outcome::Replaced:
                    ++sum.replaced;
                    break;
                case Outcome::Skipped:
                    ++sum.skipped;
                    break;
                case Outcome::Refused:
                    ++sum.refused;
                    break;
            }
            // Plain imports are not listed: only skipped, refused and replaced rows, and
            // duplicates imported anyway, become entries.
            if (res.outcome != Outcome::Imported || res.duplicate)
                sum.entries << Entry{res.line, name, res.outcome, res.reason};
            if (options.onRow) options.onRow(res);
            // Runs only every ProgressEvery rows; returning false stops reading at once and marks
            // the run cancelled.
            if (options.progress && rows % ProgressEvery == 0 && !options.progress(source.progress(), rows)) {
                sum.cancelled = true;
                break;
            }
        }
        // A source error reported after the loop makes the run a failure, which forces the
        // rollback below.
        if (!sum.cancelled && !source.error().isEmpty()) sum.error = source.error();
        // Commits only a writing run that read everything without error. A dry run always rolls
        // back, which also removes any code values it added.
        if (options.write && !sum.cancelled && sum.error.isEmpty()) {
            bulk.Finish();
            db.CommitTrans();
            began = false;
        } else {
            db.Rollback();
            began = false;
        }
        if (options.progress && !sum.cancelled) options.progress(1000, rows);
    } catch (const EngineError& e) {
        if (began) {
            // A failed rollback is swallowed so the engine error that got here is the one
            // reported.
            try {
                db.Rollback();
            } catch (const EngineError&) {
                // The rollback of a failed transaction has nothing more to report than the failure.
            }
        }
        sum.error = QStringLiteral("导入失败，没有写入任何记录：%1").arg(e.description());
    }
    // ok is true for a dry run that finished, so its addedCodes survive and can be shown as values
    // the import would add.
    sum.ok = sum.error.isEmpty() && !sum.cancelled;
    if (!sum.ok) {
        // Nothing was kept: the counts said what would have happened, not what did.
        sum.addedCodes.clear();
    }
    return sum;
}

}  // namespace Import

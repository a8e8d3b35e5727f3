// The import itself, without widgets: which file column fills which record column, the check of
// every row through the store's own conversions (the same as the record windows': dates, amounts,
// widths), code values missing from their lists, records whose 成果名称 already exists, and the
// writing of all rows in one transaction.
//
// A run reads the source once, from its first data row. The preview is a run that writes nothing
// (everything it did is rolled back), so the preview shows exactly what the import will do.
#pragma once

#include "sources.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

namespace Import {

// What is wrong with a cell (or a row).
enum class Problem {
    BadDate,      // a date the program cannot read (2003-02-30, 2003年5月)
    BadAmount,    // an amount that is not a number (12.5万)
    TooLong,      // text wider than its column
    UnknownCode,  // a value not in its code list (added to the list when the import adds them)
    EmptyName,    // no 成果名称
    BadValue,     // anything else the column does not take (text for a photo)
};

enum class Duplicates { Skip, ImportAnyway, Replace };
enum class Outcome { Imported, Replaced, Skipped, Refused };

struct CellProblem {
    int column = -1;  // record column (index into Catalog::RecordColumns()); -1 for the row
    Problem kind = Problem::BadValue;
    QString text;  // the reason, in Chinese
};

// Which record column each file column fills.
struct Mapping {
    QList<int> columnOf;  // per file column: the record column index, or -1 (not imported)

    // By header text only: a column's name or caption (序号 and unknown headers are not imported);
    // each record column is filled from the first header that names it.
    static Mapping ByName(const QStringList& headers);
    // The file column that fills a record column, -1 when none.
    int sourceOf(int recordColumn) const;
};

// One data row as the run saw it.
struct RowResult {
    int line = 0;
    QStringList shown;            // per record column, the value as it would be stored ("" when not filled)
    QList<CellProblem> problems;  // every problem found; an UnknownCode alone does not refuse a row
                                  // whose missing values are added
    bool duplicate = false;       // its 成果名称 exists in the register or in an earlier row
    Outcome outcome = Outcome::Imported;
    QString reason;  // why it was refused or skipped ("" when imported)
};

struct Options {
    bool write = false;           // false: a dry run, everything rolled back at the end
    bool addMissingCodes = true;  // add values missing from a code list; else such rows are refused
    Duplicates duplicates = Duplicates::Skip;  // for duplicates without a choice of their own
    QHash<int, Duplicates> duplicateChoice;    // by line
    // Called every few rows with how far the reading is (0..1000) and the rows read; false cancels.
    std::function<bool(int permille, int rows)> progress;
    std::function<void(const RowResult&)> onRow;  // every data row, in order
};

struct Entry {
    int line = 0;
    QString name;
    Outcome outcome = Outcome::Skipped;
    QString reason;
};

struct Summary {
    bool ok = false;         // the run went through to the end (committed when writing)
    bool cancelled = false;  // the user cancelled: nothing was written
    QString error;           // why the run stopped (nothing was written); "" otherwise
    int imported = 0, replaced = 0, skipped = 0, refused = 0;
    QList<Entry> entries;                       // rows skipped, refused or replaced, in order
    QList<QPair<QString, QString>> addedCodes;  // (code table, value) added

    // "导入 3 条，替换 0 条，跳过 1 条，拒绝 2 条。" followed by one line per entry and added value;
    // for a dry run (wouldBe), "将导入 …" and "将添加到 …".
    QString Text(bool wouldBe = false) const;
    // The summary as a CSV file (UTF-8 with a byte order mark, for spreadsheet programs): 行号,
    // 成果名称, 结果, 原因; then the code values added. Written under a temporary name and moved into
    // place. False with *error set when it cannot be written.
    bool SaveCsv(const QString& path, QString* message) const;
};

QString OutcomeText(Outcome o);  // 导入 / 替换 / 跳过 / 拒绝

// Runs the import of source into db (its record table and code tables) with a mapping. Never
// throws; a failure leaves the database as it was.
Summary Run(Database& db, Source& source, const Mapping& mapping, const Options& options);

}  // namespace Import

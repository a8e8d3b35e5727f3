// The readers of the files records are imported from: a workbook (.xlsx), a CSV text file and
// another register of this program (its VURN.MDB). No widgets; every reader streams its file, so
// a large file is never held whole in memory.
//
// A reader gives rows of cells. For a workbook or a CSV file the first rows may be a title and an
// information line; the header row is the first of the first rows that names at least two record
// columns (by column name or by caption), or else the first row that is not empty. The rows after
// it are the data rows. A register's header is its record table's column names.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

namespace Import {

// The most data rows a file may hold: a longer file is refused (and read no further).
constexpr int MaxRows = 100000;

struct Row {
    int line = 0;  // the sheet's row number, the CSV record's number, the register record's number (1-based)
    // One value per header column: QString for a workbook or CSV cell ("" when empty); for a register,
    // the stored value (QString, QDate, double, QByteArray for a picture, or Null).
    QList<QVariant> cells;
};

enum class SourceKind { Workbook, Csv, Register };

class Source {
  public:
    virtual ~Source() = default;
    SourceKind kind() const { return kind_; }
    const QString& path() const { return path_; }
    // The header texts (one per column); empty until open() succeeded.
    const QStringList& headers() const { return headers_; }
    int headerLine() const { return headerLine_; }
    // Reads the next data row (empty rows are passed over). False at the end, or on an error:
    // then error() says what went wrong.
    bool next(Row& row);
    // What went wrong, in Chinese; "" while nothing has.
    const QString& error() const { return error_; }
    // How far the reading is, 0..1000.
    virtual int progress() const = 0;
    // For a register: whether pictures are read (a preview does not need them).
    virtual void setReadPictures(bool) {}

  protected:
    Source(SourceKind kind, QString path) : kind_(kind), path_(std::move(path)) {}
    // Reads the next raw row (a text row of the file, empty ones included); false at the end or on
    // an error (set error_).
    virtual bool readRaw(Row& row) = 0;
    // Finds the header among the first rows; false (error_ set) when the file has no rows.
    bool findHeader();
    void fail(const QString& text) {
        if (error_.isEmpty()) error_ = text;
    }

    SourceKind kind_;
    QString path_;
    QStringList headers_;
    int headerLine_ = 0;
    QString error_;
    std::deque<Row> pending_;  // rows read while looking for the header, given out first
    int given_ = 0;
};

// Opens a file for import, recognising its kind by its content (not its name): a zip package is a
// workbook, an SQLite file a register, anything else must be CSV text. sheet names the workbook's
// sheet ("" = the first). ownDatabase is the path of the register in use, which cannot be imported
// into itself. Returns null with *error set (in Chinese) when the file cannot be read.
std::unique_ptr<Source> OpenSource(const QString& path, const QString& sheet, const QString& ownDatabase,
                                   QString* error);

// The sheet names of a workbook, in order; empty with *error set when it cannot be read.
QStringList WorkbookSheets(const QString& path, QString* error);

// Whether a row carries nothing but empty texts.
bool IsEmptyRow(const QList<QVariant>& cells);

// The record column (index into Catalog::RecordColumns()) a header names, by column name or
// caption, spaces and full-width spaces ignored; -1 when none.
int ColumnForHeader(const QString& header);

}  // namespace Import

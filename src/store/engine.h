// The database engine the windows use: an object interface in the style of the classic desktop
// database engines (database, recordsets, fields) over an SQLite 3 file. The data-source control
// that windows and grids share is DataControl (datacontrol.h, in the shell).
//
// Rules every caller can rely on:
// - Every failure is thrown as EngineError with an engine error number and a Chinese description.
//   Nothing here shows a dialog.
// - Record order is rowid order. A recordset keeps the ordered list of its rows' ids and reads one
//   row when it becomes current, so moving is O(1) and RecordCount is exact at once.
// - Null is a null QVariant; an empty text is QString(""), a different thing.
// - Dates are QDate values (stored as text yyyy-MM-dd); amounts (Single) are double values rounded
//   to single precision; photos (Image) are QByteArray holding the picture file's bytes.
#pragma once

#include "engineerror.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// Column kinds of the schema's type words.
enum class FieldType { Text, Date, Single, Memo, Image, Other };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Other;
    int size = 0;  // declared width for Text (characters); 0 otherwise
};

class Database;
class Recordset;

// Display texts of records as UTF-8 in one buffer, for reports that write bytes: no string object
// per value. Filled by Recordset::AppendRowTextsUtf8.
class RowTextsUtf8 {
  public:
    int rows() const { return int(rowAt_.size()); }
    // The text of row k (in the order appended), field f; NUL-terminated.
    std::string_view text(int k, int f) const {
        const quint32* at = starts_.data() + rowAt_[size_t(k)] + f;
        return std::string_view(bytes_.data() + at[0], at[1] - at[0] - 1);
    }
    // Makes room for `rows` more rows of `fields` fields holding `bytes` more bytes of text, so that
    // a large read does not grow its buffers step by step (each step copies, and briefly holds
    // both copies).
    void reserve(int rows, int fields, size_t bytes) {
        rowAt_.reserve(rowAt_.size() + size_t(rows));
        starts_.reserve(starts_.size() + size_t(rows) * size_t(fields + 1));
        bytes_.reserve(bytes_.size() + bytes);
    }
    size_t byteCount() const { return bytes_.size(); }
    // Forgets the rows, keeping the memory for the next ones.
    void clear() {
        bytes_.clear();
        rowAt_.clear();
        starts_.clear();
    }

  private:
    friend class Recordset;
    std::string bytes_;            // every text followed by a NUL
    std::vector<quint32> rowAt_;   // row k's first entry in starts_
    std::vector<quint32> starts_;  // per row: where each field's text starts, then where the row ends
};

// One field of a recordset's current record (or of its edit buffer while AddNew/Edit is active).
// Obtained from Recordset::Fields(); valid while the recordset lives.
class Field {
  public:
    QString Name() const;
    FieldType Type() const;
    int DefinedSize() const;  // declared width of a text column, 0 for other kinds
    // Current value: Null (invalid QVariant) or QString / QDate / double / QByteArray by kind.
    // Reading an Image value reads the BLOB from the file (only then).
    QVariant Value() const;
    // Assign while AddNew or Edit is active. Converts to the column's kind or throws:
    // 3421 for a value that does not convert (dates: yyyy-M-d with - or /, real dates only;
    // Single: a number or text that reads wholly as one), 3163 for text longer than the width,
    // 3020 when no AddNew/Edit is active. A failed assignment leaves the buffer unchanged.
    // A null QVariant stores Null. Numbers assigned to text columns are stored as decimal text.
    void SetValue(const QVariant& v);
    // Stored length in bytes of the current value (0 for Null); for a picture, its byte count,
    // read without loading the BLOB.
    qint64 FieldSize() const;

  private:
    friend class Recordset;
    Field(Recordset* rs, int index) : rs_(rs), index_(index) {}
    Recordset* rs_;
    int index_;
};

class Recordset {
  public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Position. With records, a new recordset is on its first record.
    int RecordCount() const;
    bool Bof() const;                   // before the first record (or empty)
    bool Eof() const;                   // after the last record (or empty)
    int AbsolutePosition() const;       // 0-based; -1 without a current record
    void SetAbsolutePosition(int pos);  // throws 3021 when out of range
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    // Criteria in the WHERE-clause dialect; moves to the first matching record in order and
    // clears NoMatch, or leaves the position and sets NoMatch.
    void FindFirst(const QString& criteria);
    bool NoMatch() const;

    // Editing. AddNew starts an empty buffer; Update appends it (it becomes the last record of this
    // recordset, and current) or writes the edited record. Only assigned fields are written.
    void AddNew();
    void Edit();  // 3021 without a current record
    void Update();
    void CancelUpdate();
    bool EditMode() const;
    // Deletes the current record; afterwards there is no current record until the next move,
    // and MoveNext reaches the record that followed the deleted one.
    void Delete();
    void Close();
    bool IsOpen() const;

    int FieldCount() const;
    QList<FieldDef> FieldDefs() const;
    Field Fields(int index);                    // 3265 when out of range
    Field Fields(const QString& name);          // exact name; 3265 when missing
    int FieldIndex(const QString& name) const;  // -1 when missing

    // For bound grids: the values of rows [first, first+count) as display texts, without reading
    // any picture (a picture column gives an empty text). One query per call.
    std::vector<QStringList> ReadRowTexts(int first, int count) const;
    // For reports: appends rows [first, first+count) to out, each text the UTF-8 of the one
    // ReadRowTexts gives (skip[f] set: field f gives "" without being read). One query per call.
    void AppendRowTextsUtf8(int first, int count, const std::vector<bool>& skip, RowTextsUtf8* out) const;
    // For sorting a bound grid: the display texts of one field for every record, in this
    // recordset's order, read in one pass that touches no other column (a picture field gives
    // empty texts). 3265 for a field out of range.
    std::vector<QString> ReadFieldTexts(int field) const;
    // The row id of record i (0-based) in this recordset's order.
    qint64 RowId(int index) const;
    const QString& Source() const;
    std::shared_ptr<Database> database() const;

    struct Impl;

  private:
    friend class Database;
    friend class Field;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

class Database : public std::enable_shared_from_this<Database> {
  public:
    ~Database();
    // Opens an existing SQLite file shared and writable (falling back to read-only when the file or
    // its folder cannot be written; writes then fail with 3027). Never creates or alters a file.
    // Throws 3024 (missing), 3044 (missing folder), 3343 (not a database), 3049 (damaged),
    // 3051 (cannot open), 3260 (locked).
    static std::shared_ptr<Database> OpenDatabase(const QString& path);
    // Creates an empty file; fails with 3204 when it exists. The locale text is accepted and ignored.
    static std::shared_ptr<Database> CreateDatabase(const QString& path, const QString& locale = QString());

    // Runs one statement of the dialect (DDL of the schema: create table, alter table add column).
    void Execute(const QString& sql);
    // All table names, in creation order.
    QStringList TableDefs() const;
    // The columns of a table, in order (3078 when there is no such table).
    QList<FieldDef> TableFields(const QString& table) const;
    // A table name or "SELECT * FROM <table> [WHERE <clause>]" in the dialect.
    std::unique_ptr<Recordset> OpenRecordset(const QString& source);

    // The 1-based position of a row in the table's stored (rowid) order: the rows whose id is at
    // most rowId. 3078 when there is no such table.
    qint64 RecordPosition(const QString& table, qint64 rowId) const;

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;

    const QString& path() const;
    sqlite3* handle() const;
    bool IsReadOnly() const;  // opened read-only (file or folder not writable)

  private:
    Database();
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Recordset;
};

// The database file, its seven tables, their creation and the check that completes an older file.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "engine.h"

class Database;

namespace Schema {
// "VURN.MDB": the database file's name inside the data folder.
extern const QString FileName;
// The data folder joined with the file name, without a doubled separator.
QString DatabasePath(const QString& dataDir);

// The name of the index over 科研成果 that lets a recordset over the whole table collect its row ids
// from a few hundred small pages instead of one page per record. Its key is a constant, so it
// depends on no column, holds nothing but the row ids and keeps them in rowid order.
extern const QString RecordIdIndex;

// The name of the index over 科研成果's 成果名称, in the dialect's case-blind collation: it answers
// "成果名称 = '…'" (the duplicate-name check on save) without reading the table.
extern const QString NameIndex;

// The name of the index over 科研成果 that holds every column but the picture, 鉴定时间 first. The
// records' rows lie scattered between their pictures' overflow pages, so a condition that reads the
// table itself touches one far-apart page per record; with this index SQLite finds the row ids of
// any condition on the other columns in a few thousand adjacent pages (and a 鉴定时间 range in a
// few), while 成果照片 stays in its row where other programs and older versions read it.
extern const QString SearchIndex;

// A write that adds many records in one transaction (an import), without keeping the search index
// up to date record by record: inserting thousands of records into that wide index one by one
// costs far more than building it once, sorted, from the finished table. Once the records added
// or rewritten reach as many as the register held at the start (Threshold()), the index is
// dropped inside the caller's transaction; Finish() creates it again, with the same definition,
// before the caller commits. SQLite undoes both with the transaction, so a rollback (a failure, a
// cancel) or a crash at any moment leaves the register as it was, index included.
//
// Only an index exactly as this program creates it over the table's present columns is dropped; a
// register with another definition (an older build's) or none keeps what it has.
class BulkRecordWrite {
  public:
    // db must be in a transaction; records is how many the register holds at the start.
    BulkRecordWrite(Database& db, qint64 records);
    // The number of records written from which the index is dropped, for a register of records.
    static qint64 Threshold(qint64 records);
    // Called after each record added or rewritten; may drop the index (throws EngineError when
    // that fails).
    void Written();
    // Whether the index is dropped now (to be created again by Finish()).
    bool Dropped() const { return dropped_; }
    // Before the commit: creates the index again if it was dropped. Throws EngineError when it
    // cannot be created; the caller then rolls back.
    void Finish();

  private:
    Database& db_;
    QString create_;  // the index's statement; empty when this write leaves the index alone
    qint64 threshold_ = 0;
    qint64 written_ = 0;
    bool dropped_ = false;
};

// Called while the check builds an index over the records: done of about total steps so far (done
// never reaches total before the build ends). Nothing is called when nothing is built. It is called
// from inside SQLite and must not throw.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Creates dataDir/VURN.MDB with the seven tables, the row id, name and search indexes and the first 用户信息
// row, running the schema's statement texts through the dialect. Every step that fails is skipped. Returns
// the new database (null when the file could not be created).
std::shared_ptr<Database> CreateNewDatabase(const QString& dataDir);

// Makes sure dataDir/VURN.MDB exists and carries the whole schema: creates a missing file, adds
// missing tables and columns with the upgrade statements, and the row id, name and search indexes
// when they are missing, all in one transaction. Building the search index reads every record (on a
// large file and a cold disk, seconds): progress, if given, is told how far it has come.
// Every statement's failure is skipped.
// Never writes over a file it cannot read. Returns the opened database, or null when it cannot be
// opened.
// When the file exists but cannot be opened or read, openError (if given) receives the engine's
// error, so that a caller can report it without waiting out the busy timeout a second time.
std::shared_ptr<Database> CheckDatabase(const QString& dataDir,
                                        std::optional<EngineError>* openError = nullptr,
                                        const Progress& progress = {});
}  // namespace Schema

// The program's write paths as the safety harnesses drive them, with values that let a checker tell
// from the file alone which write a row came from and whether it is whole.
//
// Every write carries a sequence number s. A record written with s holds, in every field it writes,
// a value derived from s; a photo written with s is a byte string derived from s; a code table
// rewritten as generation g holds exactly CodeRows rows, all named from g. The checkers read the file
// with plain SQLite and report anything else as a fault.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;
struct sqlite3;

namespace WritePaths {

constexpr int BaseRecords = 5;  // records of the base fixture
constexpr int CodeRows = 20;    // rows of the code table a rewrite writes
inline const QString CodeTable = QStringLiteral("项目分类");

// Values a record written with sequence number s holds.
QString NameOf(int s);
QString PeopleOf(int s);
QString SummaryOf(int s);  // a few kilobytes, so a save touches several pages
QDate DateOf(int s);
double AmountOf(int s);
QByteArray PhotoOf(int s);             // 20..120 KB
QString CodeNameOf(int gen, int row);  // row 1..CodeRows

// Builds dataDir/VURN.MDB: the schema, BaseRecords records written with s = 1..BaseRecords, and the
// code table as generation 1.
void MakeBase(const QString& dataDir);
// An older file: 科研成果 without its last five columns and 500 rows, no table 鉴定单位, 用户信息
// without 用户姓名. Built with plain SQLite.
void MakeOldSchema(const QString& dbPath);

// A file of the version before the search index: the whole schema but that index, and records
// written with s = 1..records (no photos). Built with plain SQLite.
void MakeWithoutSearchIndex(const QString& dataDir, int records);

// The write paths through the store's own API (what the windows do).
void EditRecord(Database& db, int index, int s);  // Edit/Update of record index (0-based)
void NewRecord(Database& db, int s);              // AddNew/Update
void SavePhoto(Database& db, int index, int s);   // the photo of record index
// Adds count records written with s = firstSeq.. in one transaction as an import does: the search
// index is dropped once enough are written and created again before the commit.
void BulkAdd(Database& db, int firstSeq, int count);
// Deletes every row and writes generation gen, inside one transaction unless transaction is false.
void RewriteCodes(Database& db, int gen, bool transaction = true);

// ---- checking a file (plain SQLite, a fresh read-write connection so a hot journal rolls back)

struct RecordState {
    std::optional<int> seq;       // the sequence number all fields agree on; empty when they disagree
    QString problem;              // what disagrees
    std::optional<int> photoSeq;  // the photo's sequence number (0 = no photo)
};

struct FileState {
    bool opened = false;
    QString integrity;  // "ok" or the first problem integrity_check reports
    std::vector<RecordState> records;
    std::optional<int> codeGen;  // generation of the code table; empty when half-rewritten
    QString codeProblem;
    QStringList tables;
    QStringList recordColumns;
    QStringList recordIndexes;    // names of the indexes over 科研成果
    qint64 searchIndexRows = -1;  // entries of the search index (-1 when it is missing)
    qint64 userRows = -1;         // rows of 用户信息 (-1 when it is missing)
};
// Reads a stored photo's sequence number (-1 when the bytes are not such a photo); without one, photos
// are expected to be PhotoOf(s).
using PhotoDecoder = int (*)(const QByteArray&);
FileState ReadFile(const QString& dbPath, PhotoDecoder decode = nullptr);

// Runs PRAGMA integrity_check; "ok" or the first line it reports (or the open error).
QString Integrity(sqlite3* h);
// The whole file's bytes.
QByteArray FileBytes(const QString& path);

}  // namespace WritePaths

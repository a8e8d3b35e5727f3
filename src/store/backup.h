// Backup and restore of the register (VURN.MDB) while the program runs, and the automatic copies.
//
// A backup is made with SQLite's online backup from a connection of its own, written under a
// temporary name (FILE.tmp), checked (integrity check, the same record, code and user counts as the
// register) and only then renamed to its name; a failure removes the temporary file, so no file
// that looks like a backup is ever left incomplete.
//
// A restore checks the chosen file first (an SQLite file of ours, quick check, not newer than this
// program), copies it into a staging folder beside the register, completes it with the start-up
// schema check and checks it again; then, holding the register's write lock, keeps the current
// register aside (a synced copy, VURN-还原前-YYYYMMDD-HHMM.MDB in the backup folder) and renames the
// staged file over VURN.MDB (and syncs the folder). A crash at any moment leaves the old or the new
// register whole under VURN.MDB. Callers reopen their connections afterwards.
//
// Nothing here shows a dialog; every function reports in Chinese through its result.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Backup {

// The schema version this program writes and reads (PRAGMA user_version). Files of older programs
// carry 0 and are accepted; a file with a larger number was written by a newer program and is refused.
constexpr int SchemaVersion = 1;
// The application id every register carries since its creation (0 in files older than that).
constexpr int ApplicationId = 1364542802;

// "备份": the backup folder inside the data folder.
extern const QString FolderName;
QString BackupFolder(const QString& dataDir);
// VURN-YYYYMMDD-HHMM.MDB
QString SuggestedName(const QDateTime& when);
// VURN-还原前-YYYYMMDD-HHMM.MDB
QString KeptAsideName(const QDateTime& when);
// VURN-自动-YYYYMMDD-HHMMSS.MDB
QString AutomaticName(const QDateTime& when);

// Rows of the tables a backup must carry whole.
struct Counts {
    qint64 records = -1;
    QList<qint64> codes;  // the code tables, in list order (-1 for a missing table)
    qint64 users = -1;
    bool operator==(const Counts& o) const = default;
    qint64 codeRows() const;
    // "成果 120 条，代码 35 条，用户 1 条"
    QString text() const;
};

// Progress of a long copy: pages done of pages in all; (0, 0) while a step without a measure runs
// (the checks). Called from the thread doing the work.
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

struct Result {
    bool ok = false;
    QString message;    // what the user is told (success with the counts, or why it failed)
    QString path;       // the backup written / the register restored
    QString keptAside;  // restore: where the register was kept aside
    bool replaced = false;  // restore: the register was replaced (reopen every connection)
    Counts counts;
};

// Backs the register at dbPath up to target (an existing target is replaced only once the new copy
// is complete and checked). cancel, when set, stops the copy (reported as not done).
Result BackupTo(const QString& dbPath, const QString& target, const ProgressFn& progress = {},
                const std::atomic<bool>* cancel = nullptr);

// What a file offered for restore holds, after the checks that need no change anywhere.
struct Inspection {
    bool ok = false;
    QString message;      // why it is refused
    Counts counts;
    QString newestAward;  // the latest 获奖时间 (yyyy-MM-dd), "" when none
    QDateTime fileDate;   // the file's modification time
    int version = 0;      // its user_version
    // "文件日期…，成果 N 条，最新获奖时间 …" for the question before a restore.
    QString summary() const;
};
Inspection Inspect(const QString& file);

// Replaces dataDir's register by the backup in file (checked again first). The register's
// connections held elsewhere see the old file until they reopen. keptAsideWhen names the copy.
Result Restore(const QString& dataDir, const QString& file, const QDateTime& keptAsideWhen,
               const ProgressFn& progress = {});

// Automatic copies in dataDir/备份: a copy when the register changed since the last automatic copy
// (or none exists); then keeps the newest 10 and the newest of each month for a year, removing
// the other automatic copies (never a backup made by hand or a register kept aside), and temporary
// files left by copies that were interrupted more than a day ago.
struct AutoResult {
    bool copied = false;
    bool ok = true;
    QString path;
    QString message;
    QStringList removed;
};
AutoResult AutomaticCopy(const QString& dataDir, const QDateTime& now, const std::atomic<bool>* cancel = nullptr);
// Which automatic copies (by the time in their names) to keep at now.
QList<QDateTime> KeptCopies(QList<QDateTime> copies, const QDateTime& now);

}  // namespace Backup

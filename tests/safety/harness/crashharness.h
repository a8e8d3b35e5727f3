// Killed writers: runs one write path in a child process (this same executable, started again with
// --crash-child), kills it with SIGKILL at a random moment, reopens the file and checks it against
// the writes the child reported as committed (one line on a pipe after each commit returned).
#pragma once

#include <QString>
#include <QStringList>

namespace Crash {

enum class Path {
    EditRecord,        // Edit/Update of a record, all fields
    NewRecord,         // AddNew/Update
    Photo,             // a record's photo
    CodeRewrite,       // delete all + add all of a code table, in one transaction
    CodeRewriteNoTxn,  // the same without its transaction: the check must find half-rewritten tables
    SchemaUpgrade,     // the schema check completing an older file
    SearchIndexBuild,  // the schema check building the search index on a file made without it
    BulkWrite,         // many records added in one transaction that drops and rebuilds the search index
    NewRegister,       // the schema check making the register of an empty data folder
};
QString PathName(Path p);
QList<Path> AllPaths();
// Paths that run the start-up check once (no window, no stream of commits).
bool IsStartupCheck(Path p);
// Paths that run one write once, through the store (no window, no stream of commits): the start-up
// checks and the bulk write.
bool IsOneShot(Path p);

struct Result {
    int kills = 0;
    int committedReported = 0;  // commits the children reported in all
    int integrityErrors = 0;
    int lostCommits = 0;        // reported as committed but missing afterwards
    int partialRecords = 0;     // a record whose fields come from different writes, or a damaged photo
    int halfRewritten = 0;      // a code table that is neither the old nor the new generation
    int incompleteUpgrade = 0;  // the schema not complete after the next check, or rows lost
    int partialIndex = 0;       // the search index present but not holding every record
    int indexWhole = 0;         // kills after which the search index was already whole
    int halfWritten = 0;        // a bulk write found neither whole nor absent
    QStringList problems;       // the first few, for the report
    double seconds = 0;
    qint64 readyMs = 0;  // time the children took to start, in all
    int cycleUs = 0;     // measured duration of one write (or one upgrade), microseconds
    bool ok() const {
        return integrityErrors == 0 && lostCommits == 0 && partialRecords == 0 && halfRewritten == 0 &&
               incompleteUpgrade == 0 && partialIndex == 0 && halfWritten == 0;
    }
};

// Runs kills rounds of path in a fresh temporary folder. With windows, the child saves through the
// windows' own code (the record window's 确认修改, the code table window's 确 定); otherwise through
// the store's API. maxDelayMs bounds the random time between the child's start of work and the
// kill (0: measured from the path's own duration).
Result Run(Path path, int kills, unsigned seed, bool windows, int maxDelayMs = 0);

// When argv asks for a child (--crash-child <path> <windows> <data dir> <first seq>), runs it and
// never returns; otherwise returns and the caller goes on as usual.
void RunChildIfAsked(int argc, char** argv);

}  // namespace Crash

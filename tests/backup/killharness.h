// Killed backups and restores: a child process (this executable started again with
// --backup-kill-child) backs up or restores in a loop and is killed with SIGKILL at a random moment;
// then the files are checked: no file named like a backup that is not a whole copy of the register,
// VURN.MDB always the old or the new register whole, every register kept aside still there and whole.
#pragma once

#include <QStringList>

namespace BackupKill {

enum class Op {
    Backup,
    Restore,
    UnsafeBackup,  // an online copy written straight under the backup's name: the check must catch it
};

struct Result {
    int kills = 0;
    int completed = 0;         // backups / restores the children reported as done
    int partialBackups = 0;    // a file named *.MDB that is not a whole copy
    int brokenRegisters = 0;   // VURN.MDB missing, damaged, or neither the old nor the new register
    int lostKeptAside = 0;     // a register kept aside that is missing or not whole
    int childFailures = 0;
    // Restore: kills that fell after the rename but before the child reported (the register was
    // already the new one), and copies kept aside whole by a restore the kill interrupted.
    int swappedUnreported = 0;
    int keptUnreported = 0;     // the child stopped by itself (the round tested nothing)
    QStringList problems;      // the first few
    double seconds = 0;
    int cycleUs = 0;           // one backup / restore, measured
    qint64 registerBytes = 0;
    bool ok() const { return partialBackups == 0 && brokenRegisters == 0 && lostKeptAside == 0 && childFailures == 0; }
};

// kills rounds in a fresh temporary folder; records/photoBytes size the register.
Result Run(Op op, int kills, unsigned seed, int records = 30, int photoBytes = 20000);
// When argv asks for a child, runs it and never returns.
void RunChildIfAsked(int argc, char** argv);

}  // namespace BackupKill

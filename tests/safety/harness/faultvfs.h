// An SQLite VFS that wraps the platform's default VFS and can fail chosen I/O operations:
// the Nth write, sync, truncate or delete, once or from then on, with an I/O error or "disk full".
// Registered as the default VFS, so every connection the program opens goes through it.
#pragma once

#include <array>

namespace FaultVfs {

enum class Op { Write = 0, Sync, Truncate, Delete };
constexpr int OpCount = 4;
const char* OpName(Op op);

enum class Mode {
    Once,        // only the Nth operation fails
    Persistent,  // the Nth and every later operation of that kind fail
    DiskFull,    // like Persistent, but reports SQLITE_FULL (a full disk stays full)
};
const char* ModeName(Mode m);

// Registers the shim as the default VFS (idempotent).
void Install();

// Counts operations from now on, without failing any.
void StartCounting();
// Operations of each kind since the last StartCounting/Arm.
std::array<int, OpCount> Counts();

// Fails the nth (1-based) operation of kind op, counted from now, in the given mode.
void Arm(Op op, int nth, Mode mode);
// No more faults (counting goes on).
void Disarm();
// Number of operations that were made to fail since the last Arm.
int Injected();

}  // namespace FaultVfs

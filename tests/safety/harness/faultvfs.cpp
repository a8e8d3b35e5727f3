/*
 * Wraps the platform's default SQLite VFS so chosen I/O calls can be failed. Install registers a
 * shim whose open places the real file right after its own header and gives it a table of
 * forwarding methods. Write, sync, truncate and delete go through Check first, which counts them
 * in the shared state g and, when armed for that kind, returns an error code instead of calling
 * the real VFS. Arm and StartCounting reset g, so counts and injections start from that call.
 */
#include "faultvfs.h"

#include <sqlite3.h>

#include <cstring>

namespace FaultVfs {
namespace {

// One global instance, reset wholesale by StartCounting and Arm; counts is indexed by the Op
// value.
struct State {
    std::array<int, OpCount> counts{};
    bool armed = false;
    Op op = Op::Write;
    int nth = 0;
    Mode mode = Mode::Once;
    int injected = 0;
};
State g;

// The VFS that was the default when Install ran; every forwarding function dereferences it, so
// none may run before Install.
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
bool installed = false;

// Counts one operation of kind op and tells whether it must fail (and with which code).
int Check(Op op, int ioerr) {
    // Counting comes before the armed test, so Counts includes every kind and any disarmed
    // stretch. Example: armed Once on Write with nth 3, the third write returns SQLITE_IOERR_WRITE
    // and the fourth passes; Persistent fails the third and all later ones.
    const int n = ++g.counts[static_cast<int>(op)];
    if (!g.armed || g.op != op) return SQLITE_OK;
    bool fail = false;
    switch (g.mode) {
        case Mode::Once:
            fail = (n == g.nth);
            break;
        case Mode::Persistent:
        case Mode::DiskFull:
            fail = (n >= g.nth);
            break;
    }
    if (!fail) return SQLITE_OK;
    ++g.injected;
    // Nonzero only on failure, since SQLITE_OK is 0; the callers use that as their if-condition.
    return g.mode == Mode::DiskFull ? SQLITE_FULL : ioerr;
}

// base must stay the first member so the sqlite3_file pointer SQLite passes in can be cast to
// ShimFile.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* inner;  // the real VFS's file, allocated right after this struct
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->inner; }

// Only ever reached when vOpen set base.pMethods, which it does only if the inner open set its
// own.
int xClose(sqlite3_file* f) {
    sqlite3_file* in = Inner(f);
    int rc = SQLITE_OK;
    if (in->pMethods) rc = in->pMethods->xClose(in);
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return Inner(f)->pMethods->xRead(Inner(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (int rc = Check(Op::Write, SQLITE_IOERR_WRITE)) return rc;
    return Inner(f)->pMethods->xWrite(Inner(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int rc = Check(Op::Truncate, SQLITE_IOERR_TRUNCATE)) return rc;
    return Inner(f)->pMethods->xTruncate(Inner(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (int rc = Check(Op::Sync, SQLITE_IOERR_FSYNC)) return rc;
    return Inner(f)->pMethods->xSync(Inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); }
int xLock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xLock(Inner(f), l); }
int xUnlock(sqlite3_file* f, int l) { return Inner(f)->pMethods->xUnlock(Inner(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return Inner(f)->pMethods->xFileControl(Inner(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
int xShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return Inner(f)->pMethods->xShmMap(Inner(f), pg, sz, extend, p);
}
int xShmLock(sqlite3_file* f, int off, int n, int flags) {
    return Inner(f)->pMethods->xShmLock(Inner(f), off, n, flags);
}
void xShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return Inner(f)->pMethods->xShmUnmap(Inner(f), del); }
// Memory-mapped access would bypass xWrite; refuse it so every write is seen.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** pp) {
    *pp = nullptr;
    // A null page with SQLITE_OK makes SQLite fall back to xRead/xWrite for that page.
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return Inner(f)->pMethods->xUnfetch(Inner(f), off, p);
}

// Version 3 so SQLite will use the shared-memory and fetch entries.
const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

// The inner file uses the szOsFile bytes after ShimFile that Install reserved; zeroing them leaves
// pMethods null unless the real open sets it.
int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* sf = reinterpret_cast<ShimFile*>(f);
    sf->inner = reinterpret_cast<sqlite3_file*>(sf + 1);
    std::memset(sf->inner, 0, real->szOsFile);
    const int rc = real->xOpen(real, name, sf->inner, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, also after a failed open.
    sf->base.pMethods = sf->inner->pMethods ? &kMethods : nullptr;
    return rc;
}
// Faults apply to deleting any file through this VFS, counted like the file operations.
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (int rc = Check(Op::Delete, SQLITE_IOERR_DELETE)) return rc;
    return real->xDelete(real, name, syncDir);
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real->xAccess(real, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return real->xFullPathname(real, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void vDlError(sqlite3_vfs*, int n, char* msg) { real->xDlError(real, n, msg); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return real->xDlSym(real, h, sym); }
void vDlClose(sqlite3_vfs*, void* h) { real->xDlClose(real, h); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int vSleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int vCurrentTime(sqlite3_vfs*, double* t) { return real->xCurrentTime(real, t); }
int vGetLastError(sqlite3_vfs*, int n, char* buf) { return real->xGetLastError(real, n, buf); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return real->xCurrentTimeInt64(real, t); }

}  // namespace

// The order of names must match the Op enumerator values, since the index is the raw value.
const char* OpName(Op op) {
    static const char* names[] = {"write", "sync", "truncate", "delete"};
    return names[static_cast<int>(op)];
}

const char* ModeName(Mode m) {
    switch (m) {
        case Mode::Once:
            return "once";
        case Mode::Persistent:
            return "persistent";
        case Mode::DiskFull:
            return "disk-full";
    }
    return "?";
}

// The guard makes repeat calls do nothing, so real is never replaced by the shim itself.
void Install() {
    if (installed) return;
    sqlite3_initialize();
    real = sqlite3_vfs_find(nullptr);
    std::memset(&shim, 0, sizeof shim);
    // Version 2, so SQLite reads entries up to xCurrentTimeInt64 and never the system-call hooks
    // that memset left null.
    shim.iVersion = 2;
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    shim.mxPathname = real->mxPathname;
    shim.zName = "faultvfs";
    shim.xOpen = vOpen;
    shim.xDelete = vDelete;
    shim.xAccess = vAccess;
    shim.xFullPathname = vFullPathname;
    shim.xDlOpen = vDlOpen;
    shim.xDlError = vDlError;
    shim.xDlSym = vDlSym;
    shim.xDlClose = vDlClose;
    shim.xRandomness = vRandomness;
    shim.xSleep = vSleep;
    shim.xCurrentTime = vCurrentTime;
    shim.xGetLastError = vGetLastError;
    shim.xCurrentTimeInt64 = vCurrentTimeInt64;
    // The second argument 1 makes the shim the default VFS for every later open.
    sqlite3_vfs_register(&shim, 1);
    installed = true;
}

// Clears counts and injections and disarms.
void StartCounting() { g = State{}; }

std::array<int, OpCount> Counts() { return g.counts; }

// Resets the counts too, so nth counts from this call. Example: Arm(Op::Sync, 2, Mode::DiskFull)
// lets the first sync through and returns SQLITE_FULL for the second and every later sync.
void Arm(Op op, int nth, Mode mode) {
    g = State{};
    g.armed = true;
    g.op = op;
    g.nth = nth;
    g.mode = mode;
}

// Counts and the injection total are kept.
void Disarm() { g.armed = false; }

int Injected() { return g.injected; }

}  // namespace FaultVfs

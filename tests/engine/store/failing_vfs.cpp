/*
 * Wraps SQLite's default file system so that a test can switch faults on and off while databases
 * are open. Scope registers a copy of the real one with its own open function; x_open puts a File
 * in front of the real handle, and the x_ functions pass calls on to that handle. Writes and syncs
 * look at the shared Faults first, as does opening. The state is global, so only one Scope may
 * live at a time.
 */
#include "failing_vfs.h"

#include <sqlite3.h>

#include <cassert>

namespace test_vfs {

namespace {

sqlite3_vfs* g_real = nullptr;
Faults* g_faults = nullptr;
sqlite3_vfs g_vfs;

// base must stay the first member: SQLite hands back a sqlite3_file pointer, and real() casts that
// same address to File.
struct File {
    sqlite3_file base;
    sqlite3_file* real;  // right behind this struct, in SQLite's allocation
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
bool full() { return g_faults && g_faults->full; }

int x_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int x_read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int x_write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // Refuses before the real file is touched, so a refused write changes no bytes. The flag is
    // read on each call and therefore also affects files already open.
    return full() ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, o);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
int x_sync(sqlite3_file* f, int flags) { return full() ? SQLITE_FULL : real(f)->pMethods->xSync(real(f), flags); }
int x_size(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int x_lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int x_unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int x_reserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int x_control(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int x_sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int x_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int x_shm_map(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, p);
}
int x_shm_lock(sqlite3_file* f, int off, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), off, n, flags); }
void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int x_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int x_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Version 3 tells SQLite that the shared-memory members, which WAL needs, and the fetch pair are
// present. The order is fixed by sqlite3_io_methods.
sqlite3_io_methods g_methods = {3,         x_close,    x_read,   x_write,      x_truncate,    x_sync,
                                x_size,    x_lock,     x_unlock, x_reserved,   x_control,     x_sector,
                                x_device,  x_shm_map,  x_shm_lock, x_shm_barrier, x_shm_unmap, x_fetch,
                                x_unfetch};

int x_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
    File* w = reinterpret_cast<File*>(f);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
    // open has succeeded.
    w->base.pMethods = nullptr;
    // What the real file system does for a file without write permission.
    if (g_faults && g_faults->read_only && (flags & SQLITE_OPEN_READWRITE)) {
        // READWRITE | CREATE | MAIN_DB becomes READONLY | MAIN_DB, so the database itself still
        // opens for reading.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        // Journals and other side files asked for with write access fail outright.
        if (!(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
    }
    int rc = g_real->xOpen(g_real, name, w->real, flags, out_flags);
    if (rc == SQLITE_OK && w->real->pMethods) w->base.pMethods = &g_methods;
    return rc;
}

}  // namespace

Scope::Scope(Faults& faults) {
    assert(!g_faults && "one failing file system at a time");
    g_real = sqlite3_vfs_find(nullptr);
    g_faults = &faults;
    g_vfs = *g_real;
    g_vfs.zName = "failing";
    // SQLite allocates this many bytes per file: room for File and, right behind it, the real
    // handle that x_open places there.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = x_open;
    g_vfs.pNext = nullptr;
    sqlite3_vfs_register(&g_vfs, 1);
}

// Makes the real file system the default again; clearing g_faults lets the next Scope pass its
// assertion.
Scope::~Scope() {
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
    g_faults = nullptr;
}

}  // namespace test_vfs

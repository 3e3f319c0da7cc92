/*
 * Injects I/O faults and simulated power cuts into SQLite through a VFS that forwards every call
 * to the default one. shared() builds one process-wide instance and registers the Shim, whose
 * callbacks ask enter() to count each operation and decide whether it proceeds, fails or cuts the
 * power. Before a named file changes, its content as of the last sync is snapshotted in durable_.
 * A sync drops that snapshot. A cut restores every snapshot and deletes files created since their
 * last sync. diskMutex_ is always taken before mutex_, and the helpers that touch durable_ and
 * removals_ run with diskMutex_ held.
 */
#include "platform/sim/SQLiteFaultVfs.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform::sim {
namespace {

// Operations index faults_ by their enum value.
std::size_t indexOf(SQLiteFaultVfs::Operation operation) {
    return static_cast<std::size_t>(operation);
}

} // namespace

// Forwards every call to the default VFS, which it finds at registration.
// One instance per process, as SQLiteFaultVfs itself.
struct SQLiteFaultVfs::Shim {
    // Our file, followed in the same allocation by the default VFS's file.
    struct File {
        // The first member, so the sqlite3_file pointer SQLite passes can be cast to File.
        sqlite3_file base;
        // Points just past this struct, into the extra root->szOsFile bytes that szOsFile makes
        // SQLite allocate.
        sqlite3_file* real;
        const char* path; // SQLite keeps it until xClose; none for a temporary file
    };

    // The callbacks are plain functions with no context, so they reach the instance and the
    // default VFS through these statics, set once by registerOnce.
    static inline SQLiteFaultVfs* owner = nullptr;
    static inline sqlite3_vfs* root = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
    static const char* path(sqlite3_file* file) { return reinterpret_cast<File*>(file)->path; }

    // Runs `change` (a call that changes a file) unless `operation` fails or
    // the power is off, after noting what a cut leaves of the file.
    template <typename Change>
    static int changeFile(Operation operation, const char* name, int failure, Change&& change) {
        // diskMutex_ spans the check, the snapshot and the change, so a cut from another thread
        // cannot fall between them.
        std::lock_guard disk(owner->diskMutex_);
        if (owner->enter(operation) != Cue::proceed) return failure;
        // keepDurable snapshots only the first change since the last sync or cut, so a cut brings
        // back the synced content, not the content just before the latest write; nameless
        // temporary files are never restored.
        if (name) owner->keepDurable(name);
        return change();
    }

    static void registerOnce(SQLiteFaultVfs* faults) {
        owner = faults;
        // The default VFS, looked up before ours is registered; ours is registered as a
        // non-default VFS, so this lookup keeps returning the real one.
        root = sqlite3_vfs_find(nullptr);
        // Fields past version 3 are left unset, so no higher version is claimed even when the
        // default VFS is newer.
        vfs.iVersion = std::min(root->iVersion, 3);
        // If the default file needs 200 bytes, SQLite allocates sizeof(File) + 200, and open()
        // places the real file after ours.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + root->szOsFile;
        vfs.mxPathname = root->mxPathname;
        // The pointer stays valid because shared() never destroys the instance.
        vfs.zName = faults->name_.c_str();
        vfs.xOpen = open;
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            std::lock_guard disk(owner->diskMutex_);
            // Deletions count no call and take no injected fault; only a power-off refuses them.
            if (!owner->powered()) return SQLITE_IOERR_DELETE;
            // A removal whose folder is synced with it is durable; any other
            // is undone by a cut.
            if (!syncDir) owner->keepDurable(name);
            int rc = root->xDelete(root, name, syncDir);
            // With syncDir the removal is durable at once, so any snapshot and pending removal of
            // the name are forgotten. Without it, the name joins removals_ and keeps the snapshot
            // taken above, so a cut recreates the file.
            if (rc == SQLITE_OK && syncDir) {
                owner->durable_.erase(name);
                owner->removals_.erase(name);
            } else if (rc == SQLITE_OK) {
                owner->removals_.insert(name);
            }
            return rc;
        };
        // These and the calls below forward unchanged and see neither faults nor power state.
        vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return root->xAccess(root, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return root->xFullPathname(root, name, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return root->xDlOpen(root, name); };
        vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { root->xDlError(root, size, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) { return root->xDlSym(root, handle, symbol); };
        vfs.xDlClose = [](sqlite3_vfs*, void* handle) { root->xDlClose(root, handle); };
        vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return root->xRandomness(root, size, out); };
        vfs.xSleep = [](sqlite3_vfs*, int micros) { return root->xSleep(root, micros); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return root->xCurrentTime(root, out); };
        vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return root->xGetLastError(root, size, out); };
        if (vfs.iVersion >= 2) {
            vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return root->xCurrentTimeInt64(root, out); };
        }
        if (vfs.iVersion >= 3) {
            vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
                return root->xSetSystemCall(root, name, call);
            };
            vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return root->xGetSystemCall(root, name); };
            vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return root->xNextSystemCall(root, name); };
        }

        // Our file methods claim version 3; the shared-memory and fetch entries check the real
        // file's own version before forwarding.
        methods.iVersion = 3;
        // Close ignores power and faults, so files can still be closed after a cut.
        methods.xClose = [](sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); };
        methods.xRead = [](sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
            {
                // Only the fault check is under the disk lock; the real read runs without it.
                std::lock_guard disk(owner->diskMutex_);
                if (owner->enter(Operation::read) != Cue::proceed) return SQLITE_IOERR_READ;
            }
            return real(file)->pMethods->xRead(real(file), out, amount, offset);
        };
        methods.xWrite = [](sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
            return changeFile(Operation::write, path(file), SQLITE_IOERR_WRITE,
                              [&] { return real(file)->pMethods->xWrite(real(file), data, amount, offset); });
        };
        // Truncation counts no call and takes no injected fault; only a power-off refuses it. When
        // powered, the file is snapshotted before the real truncate.
        methods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
            std::lock_guard disk(owner->diskMutex_);
            if (!owner->powered()) return SQLITE_IOERR_TRUNCATE;
            if (path(file)) owner->keepDurable(path(file));
            return real(file)->pMethods->xTruncate(real(file), size);
        };
        methods.xSync = [](sqlite3_file* file, int flags) {
            std::lock_guard disk(owner->diskMutex_);
            if (owner->enter(Operation::sync) != Cue::proceed) return SQLITE_IOERR_FSYNC;
            // An injected sync failure returns before this call, so the snapshot stays and a cut
            // still rolls the file back.
            int rc = real(file)->pMethods->xSync(real(file), flags);
            // What the file holds now is what a cut leaves of it.
            if (rc == SQLITE_OK && path(file)) owner->synced(path(file));
            return rc;
        };
        methods.xFileSize = [](sqlite3_file* file, sqlite3_int64* out) {
            return real(file)->pMethods->xFileSize(real(file), out);
        };
        methods.xLock = [](sqlite3_file* file, int level) {
            // Levels from RESERVED up are the write locks; SHARED locks pass with no fault check.
            const bool writeLock = level >= SQLITE_LOCK_RESERVED;
            if (writeLock && owner->enterLock() != Cue::proceed) return SQLITE_IOERR_LOCK;
            int rc = real(file)->pMethods->xLock(real(file), level);
            // BUSY on a write lock is counted and wakes waitForLockContention, so tests can wait
            // for connections to collide.
            if (writeLock && rc == SQLITE_BUSY) owner->noteLockContention();
            return rc;
        };
        methods.xUnlock = [](sqlite3_file* file, int level) {
            return real(file)->pMethods->xUnlock(real(file), level);
        };
        methods.xCheckReservedLock = [](sqlite3_file* file, int* out) {
            return real(file)->pMethods->xCheckReservedLock(real(file), out);
        };
        methods.xFileControl = [](sqlite3_file* file, int op, void* arg) {
            return real(file)->pMethods->xFileControl(real(file), op, arg);
        };
        methods.xSectorSize = [](sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* file) {
            return real(file)->pMethods->xDeviceCharacteristics(real(file));
        };
        methods.xShmMap = [](sqlite3_file* file, int region, int size, int extend, void volatile** out) {
            const auto* m = real(file)->pMethods;
            // When the real file lacks shared-memory support, this answers SQLITE_IOERR.
            return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(real(file), region, size, extend, out) : SQLITE_IOERR;
        };
        methods.xShmLock = [](sqlite3_file* file, int offset, int n, int flags) {
            const auto* m = real(file)->pMethods;
            if (m->iVersion < 2 || !m->xShmLock) return SQLITE_IOERR;
            // Slot 0 of the log's index, taken exclusively, is its write lock.
            const bool writeLock = offset == 0 && (flags & SQLITE_SHM_LOCK) != 0 && (flags & SQLITE_SHM_EXCLUSIVE) != 0;
            // The same fault check and contention count as xLock's.
            if (writeLock && owner->enterLock() != Cue::proceed) return SQLITE_IOERR_LOCK;
            int rc = m->xShmLock(real(file), offset, n, flags);
            if (writeLock && rc == SQLITE_BUSY) owner->noteLockContention();
            return rc;
        };
        methods.xShmBarrier = [](sqlite3_file* file) {
            const auto* m = real(file)->pMethods;
            // With no barrier in the real file this does nothing.
            if (m->iVersion >= 2 && m->xShmBarrier) m->xShmBarrier(real(file));
        };
        methods.xShmUnmap = [](sqlite3_file* file, int deleteFlag) {
            const auto* m = real(file)->pMethods;
            return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(real(file), deleteFlag) : SQLITE_OK;
        };
        methods.xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
            const auto* m = real(file)->pMethods;
            if (m->iVersion >= 3 && m->xFetch) return m->xFetch(real(file), offset, amount, out);
            *out = nullptr; // no memory map: SQLite reads instead
            return SQLITE_OK;
        };
        methods.xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
            const auto* m = real(file)->pMethods;
            return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(real(file), offset, page) : SQLITE_OK;
        };

        // Registered as a non-default VFS: only connections that name it use it.
        sqlite3_vfs_register(&vfs, 0);
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* ours = reinterpret_cast<File*>(file);
        // The real file sits right after File, inside the vfs.szOsFile bytes that SQLite provides.
        ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
        // Both method pointers are cleared before any return, so an open refused for lack of power
        // leaves base.pMethods null and SQLite calls no xClose on it.
        ours->real->pMethods = nullptr;
        ours->path = name;
        ours->base.pMethods = nullptr;
        std::lock_guard disk(owner->diskMutex_);
        if (!owner->powered()) return SQLITE_CANTOPEN;
        // A file created now is gone at a cut until it is synced.
        if (name && !owner->durable_.contains(name) && !std::filesystem::exists(name)) {
            // nullopt marks the name as absent at the last sync, so a cut deletes the file.
            owner->durable_.emplace(name, std::nullopt);
        }
        // The real open runs under the disk lock, so a cut cannot fall between the absent mark and
        // the file's creation.
        int rc = root->xOpen(root, name, ours->real, flags, outFlags);
        // SQLite closes a file whose methods are set, even after a failed open.
        ours->base.pMethods = ours->real->pMethods ? &methods : nullptr;
        return rc;
    }
};

SQLiteFaultVfs& SQLiteFaultVfs::shared() {
    // Never destroyed: connections opened on it may live until the process ends.
    static SQLiteFaultVfs* vfs = [] {
        auto* created = new SQLiteFaultVfs();
        Shim::registerOnce(created);
        return created;
    }();
    return *vfs;
}

SQLiteFaultVfs::SQLiteFaultVfs() : name_("orvane-fault") {}

// A countdown of n lets n - 1 calls of the operation proceed and fails the nth: n = 3 passes two
// and fails the third. An n of 0 or less clears the countdown. It also disarms a pending
// cutPowerBefore on the operation; a failFromNow flag stays.
void SQLiteFaultVfs::failNth(Operation operation, int n) {
    std::lock_guard lock(mutex_);
    Fault& fault = faults_[indexOf(operation)];
    fault.countdown = n > 0 ? n : 0;
    fault.cutsPower = false;
}

// Checked before the countdown in enter(), which stops counting down while this holds; only heal()
// clears it.
void SQLiteFaultVfs::failFromNow(Operation operation) {
    std::lock_guard lock(mutex_);
    faults_[indexOf(operation)].always = true;
}

// Clears the snapshots without restoring them, so what is on disk becomes the durable state. Call
// counts and the contention count are kept.
void SQLiteFaultVfs::heal() {
    std::lock_guard disk(diskMutex_);
    std::lock_guard lock(mutex_);
    for (auto& fault : faults_) {
        fault.countdown = 0;
        fault.cutsPower = false;
        fault.always = false;
    }
    power_ = true;
    durable_.clear();
    removals_.clear();
}

// Counts calls made while powered, failed ones included; calls made with the power off are not
// counted.
std::size_t SQLiteFaultVfs::calls(Operation operation) const {
    std::lock_guard lock(mutex_);
    return faults_[indexOf(operation)].calls;
}

std::size_t SQLiteFaultVfs::lockContentions() const {
    std::lock_guard lock(mutex_);
    return contentions_;
}

// True once contentions_ exceeds `seen`, false if `seconds` pass first; pass a lockContentions()
// value read before the contended step.
bool SQLiteFaultVfs::waitForLockContention(std::size_t seen, double seconds) const {
    std::unique_lock lock(mutex_);
    return contention_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return contentions_ > seen; });
}

// Like failNth, but the nth call cuts power: it does not run, the disk rolls back to its synced
// state, and it and every later operation see the power off until powerOn() or heal().
void SQLiteFaultVfs::cutPowerBefore(Operation operation, int n) {
    std::lock_guard lock(mutex_);
    Fault& fault = faults_[indexOf(operation)];
    fault.countdown = n > 0 ? n : 0;
    fault.cutsPower = true;
}

// Power goes off before the rollback, both under diskMutex_, so no callback can change a file in
// between.
void SQLiteFaultVfs::cutPower() {
    std::lock_guard disk(diskMutex_);
    {
        std::lock_guard lock(mutex_);
        power_ = false;
    }
    cutPowerLocked();
}

// Only restores power: files stay as the cut left them, and armed faults remain.
void SQLiteFaultVfs::powerOn() {
    std::lock_guard lock(mutex_);
    power_ = true;
}

bool SQLiteFaultVfs::hasPower() const {
    return powered();
}

// Takes only mutex_, so callers may hold diskMutex_ or not.
bool SQLiteFaultVfs::powered() const {
    std::lock_guard lock(mutex_);
    return power_;
}

// The caller must hold diskMutex_, since a countdown that cuts power rolls the disk back from
// here.
SQLiteFaultVfs::Cue SQLiteFaultVfs::enter(Operation operation) {
    bool cut = false;
    {
        std::lock_guard lock(mutex_);
        if (!power_) return Cue::powerOff;
        Fault& fault = faults_[indexOf(operation)];
        ++fault.calls;
        if (fault.always) return Cue::fail;
        // With countdown 2, the first call takes it to 1 and proceeds; the second takes it to 0
        // and fails or cuts. A countdown of 0 never triggers.
        if (fault.countdown <= 0 || --fault.countdown > 0) return Cue::proceed;
        if (!fault.cutsPower) return Cue::fail;
        fault.cutsPower = false;
        power_ = false;
        cut = true;
    }
    // The rollback runs after mutex_ is released, still under the caller's diskMutex_.
    if (cut) cutPowerLocked();
    return Cue::powerOff;
}

// The lock callbacks hold no disk lock, so it is taken here for the rollback that enter() may run.
SQLiteFaultVfs::Cue SQLiteFaultVfs::enterLock() {
    std::lock_guard disk(diskMutex_);
    return enter(Operation::lock);
}

// The first snapshot since the last sync or cut wins. A file that cannot be opened is recorded as
// absent, so a cut deletes whatever then stands under that name.
void SQLiteFaultVfs::keepDurable(const std::string& path) {
    if (durable_.contains(path)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        durable_.emplace(path, std::nullopt);
        return;
    }
    durable_.emplace(path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Makes the file's current content durable and settles the unsynced removals in the same folder.
void SQLiteFaultVfs::synced(const std::string& path) {
    removals_.erase(path);
    durable_.erase(path);
    const auto folder = std::filesystem::path(path).parent_path();
    for (auto it = removals_.begin(); it != removals_.end();) {
        if (std::filesystem::path(*it).parent_path() != folder) {
            ++it;
            continue;
        }
        // No file under that name lasts now; one made since is new.
        durable_[*it] = std::nullopt;
        // A removed name now taken by a newly made file stays marked absent, so a cut deletes the
        // newcomer; a name still free is forgotten.
        if (!std::filesystem::exists(*it)) durable_.erase(*it);
        it = removals_.erase(it);
    }
}

// Requires diskMutex_ held. Files marked absent are removed, ignoring errors; the others are
// overwritten with their snapshot. Everything is then cleared, so a second cut restores nothing
// more.
void SQLiteFaultVfs::cutPowerLocked() {
    for (const auto& [path, content] : durable_) {
        if (!content) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            continue;
        }
        // The folder may be gone with the test that made it: nothing to restore then.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // A stream that failed to open writes nothing.
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
    }
    durable_.clear();
    removals_.clear();
}

// The count changes under mutex_; waiters are woken after it is released.
void SQLiteFaultVfs::noteLockContention() {
    {
        std::lock_guard lock(mutex_);
        ++contentions_;
    }
    contention_.notify_all();
}

} // namespace platform::sim

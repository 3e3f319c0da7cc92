#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::sim {

// An SQLite VFS that wraps the default one and fails a write, a sync, a lock
// or a read on cue, for the fault tests of the kit's databases. A database
// opened with its name (sqlite3_open_v2's last argument) behaves as on the
// default VFS until a fault is armed.
//
// There is one per process, since SQLite's list of VFSs is: registered at the
// first call of shared() and never unregistered, so a connection may outlive
// any test that used it.
//
// A failed call changes nothing on the disk and answers SQLite:
//  - write (xWrite, any file: database or journal): SQLITE_IOERR_WRITE;
//  - sync (xSync): SQLITE_IOERR_FSYNC;
//  - lock (a write lock: xLock asking for RESERVED or stronger, or, for a
//    database in write-ahead-log mode, xShmLock asking for the log's
//    exclusive write lock): SQLITE_IOERR_LOCK, so that BEGIN IMMEDIATE or a
//    writing statement fails at once while reads go on. Shared locks never
//    fail;
//  - read (xRead, any file): SQLITE_IOERR_READ. A connection reads the file
//    only for pages it does not hold in its cache, which it drops when
//    another connection committed.
//
// Power: cutPower() puts every file written through this VFS back as a
// power cut leaves it, as SimFiles does for its own files, then every open,
// read, write, truncation, sync, removal and write lock fails (SQLITE_CANTOPEN,
// SQLITE_IOERR_*) until powerOn(); unlocks and closes go on, so that the
// connections of the process that "died" can be closed. What survives a cut:
//  - a file's content as of its last sync (xSync); a file created through the
//    VFS and never synced is gone;
//  - a removal once SQLite asked for the folder to be synced with it
//    (xDelete's syncDir) or once a file of the same folder was synced after
//    it (a journaling file system commits the folder's earlier changes with
//    that file); until then a cut undoes it: the file is back as of its last
//    sync (a rollback journal so brought back is rolled back at the next
//    open, as on a real disk);
//  - a file as it was when the VFS first touched it, if it existed then.
// The shared-memory index of a write-ahead log (-shm) is outside the model:
// SQLite rebuilds it when a database is opened with no connection left.
// cutPowerBefore(operation, n) cuts at the nth call of `operation` from now,
// which fails. SimFiles::cutPower() and powerOn() switch this VFS too once
// SimFiles::useSQLiteFaultVfs() was called.
//
// A power-cut test of a store:
//     auto& vfs = world.files().useSQLiteFaultVfs();
//     { open the store; commit; ...; vfs.cutPower() (or cutPowerBefore, to
//       cut inside a commit); close or destroy the store }
//     vfs.powerOn();
//     open the store again: PRAGMA integrity_check answers "ok", and the
//     store holds what its synchronous level promises: under FULL every
//     commit that succeeded; under NORMAL (write-ahead log) a prefix of its
//     commits, in order.
// REQUIRES: every connection opened before a cut is closed before the power
// is on again and the database opened anew (the cut ended their process).
//
// Thread-safe: SQLite calls it from any thread. The calls that change a file
// are serialised, so that a cut never meets one half done.
class SQLiteFaultVfs {
public:
    enum class Operation { write, sync, lock, read };

    static SQLiteFaultVfs& shared();
    SQLiteFaultVfs(const SQLiteFaultVfs&) = delete;
    SQLiteFaultVfs& operator=(const SQLiteFaultVfs&) = delete;

    const std::string& name() const { return name_; }

    // The nth call of `operation` from now fails, once (1: the next one; n <= 0
    // clears it).
    void failNth(Operation operation, int n = 1);
    // Every call of `operation` fails until heal().
    void failFromNow(Operation operation);
    // At the nth call of `operation` from now the power goes (cutPower()),
    // and that call fails (n <= 0 clears it). Replaces failNth's countdown.
    void cutPowerBefore(Operation operation, int n = 1);
    // Clears every fault and every countdown and turns the power on; what was
    // written and not synced counts as synced from now. The calls seen stay
    // counted.
    void heal();

    void cutPower();
    void powerOn();
    bool hasPower() const;

    // The calls of `operation` seen while the power was on (failed ones
    // included).
    std::size_t calls(Operation operation) const;
    // How often a write lock met another connection's lock (the default VFS
    // answered SQLITE_BUSY); waiting connections meet it again at each retry.
    std::size_t lockContentions() const;
    // Waits until lockContentions() exceeds `seen`, at most `seconds` of real
    // time. Answers whether it did.
    bool waitForLockContention(std::size_t seen, double seconds) const;

private:
    // The VFS and file functions that SQLite calls (SQLiteFaultVfs.cpp).
    struct Shim;

    SQLiteFaultVfs();
    enum class Cue { proceed, fail, powerOff };
    // Counts a call of `operation` and answers what it meets; cuts the power
    // when a countdown says so.
    // REQUIRES: diskMutex_ held.
    Cue enter(Operation operation);
    // enter(Operation::lock), taking diskMutex_.
    Cue enterLock();
    bool powered() const;
    void noteLockContention();

    // The durability model (REQUIRES: diskMutex_ held).
    // Notes what a cut leaves of the file at `path` before a call changes it.
    void keepDurable(const std::string& path);
    // The file at `path` was synced: it, and the removals made before in its
    // folder, last.
    void synced(const std::string& path);
    void cutPowerLocked();

    const std::string name_;

    mutable std::mutex mutex_;
    mutable std::condition_variable contention_;
    // Guarded by mutex_.
    struct Fault {
        int countdown = 0;
        bool cutsPower = false;
        bool always = false;
        std::size_t calls = 0;
    };
    std::array<Fault, 4> faults_{};
    std::size_t contentions_ = 0;
    bool power_ = true;

    // Held by every call that changes a file, and by a cut. Taken before
    // mutex_ when both are.
    mutable std::mutex diskMutex_;
    // Guarded by diskMutex_: the files changed since their last sync, with
    // what a cut leaves of them (none: no file).
    std::map<std::string, std::optional<std::string>> durable_;
    // Guarded by diskMutex_: the removals a cut would undo.
    std::set<std::string> removals_;
};

} // namespace platform::sim

#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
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
// Thread-safe: SQLite calls it from any thread.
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
    // Clears every fault; the calls seen stay counted.
    void heal();

    // The calls of `operation` seen (failed ones included).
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
    // Counts a call of `operation` and answers whether it fails.
    bool shouldFail(Operation operation);
    void noteLockContention();

    const std::string name_;

    mutable std::mutex mutex_;
    mutable std::condition_variable contention_;
    // Guarded by mutex_.
    struct Fault {
        int countdown = 0;
        bool always = false;
        std::size_t calls = 0;
    };
    std::array<Fault, 4> faults_{};
    std::size_t contentions_ = 0;
};

} // namespace platform::sim

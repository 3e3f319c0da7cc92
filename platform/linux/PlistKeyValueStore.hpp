#pragma once

#include "platform/Files.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/PropertyList.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::linuxos {

// One key-value store kept in one binary property-list file (a dictionary at
// the root).
//
// The file is read on first use, through platform::readRegularFile: a
// missing file is an empty store; a file that is not a regular file (a
// folder, a FIFO, a device), is larger than kMaxFileSize, cannot be read or
// is not a property list holding a dictionary is an empty store too, with
// one warning, and is left as it is until the next successful write. An
// entry whose key or text is not a storable text is left out, with one
// warning for the file. Entries of kinds KeyValue has no place for (dates,
// dictionaries, arrays of anything but texts, identifiers) are kept as they
// were read and written back unchanged.
//
// The store writes its changes by itself, rewriting the whole file once for
// all of them (a set() to the value already held is no change), with
// platform::writeFileAtomically through the store's Files (temporary file in
// the same folder, mode 0600, fsync, rename, fsync of the folder):
//  - kWriteDelaySeconds after the first change not yet written, on the
//    store's writer runner: the changes made meanwhile go in the same write;
//  - when the store is destroyed, and at normal process exit (std::exit or a
//    return from main: a hook registered with std::atexit writes every live
//    store);
//  - at once on synchronize(), which callers never need to keep a value.
// A write that fails leaves the old file whole (or, when only the folder
// could not be flushed, the new one in place), warns once and keeps the
// changes pending: the next change schedules another write, and the store's
// destruction or the process exit tries again; nothing retries on its own.
// A store with no file (an empty path, fromFileContent) writes nothing. A
// process killed or cut off within the delay loses the changes not yet
// written.
//
// The delayed write holds the store weakly: a store destroyed meanwhile is
// not touched (its destruction wrote it). It needs the store to be owned by
// a std::shared_ptr; a store owned otherwise is written only by the other
// three.
//
// Thread-safe: every operation may be called from any thread. A write
// encodes the file under the store's lock and writes it outside, so readers
// and writers of values do not wait for the disk.
class PlistKeyValueStore final : public KeyValueStore, public std::enable_shared_from_this<PlistKeyValueStore> {
public:
    // The largest file the store reads: 16 MiB.
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    // How long after a change the store writes its file: 1 second.
    static constexpr double kWriteDelaySeconds = 1.0;

    // A store kept in `file`, written through `files`; its delayed writes run
    // on `writer` (none: the store writes only on synchronize(), at its
    // destruction and at exit). An empty path makes a store that lives in
    // memory only and whose synchronize() answers false (`files` may then be
    // null).
    // REQUIRES: `files` is not null when `file` is not empty.
    PlistKeyValueStore(std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn,
                       std::shared_ptr<TaskRunner> writer = {});
    // Writes the changes not yet written (see above).
    ~PlistKeyValueStore() override;
    PlistKeyValueStore(const PlistKeyValueStore&) = delete;
    PlistKeyValueStore& operator=(const PlistKeyValueStore&) = delete;

    // A store living in memory only, holding what a file of content
    // `content` would give: the store's reading of outside bytes, alone.
    static std::shared_ptr<PlistKeyValueStore> fromFileContent(std::string_view content, StoreWarning warn);

    std::optional<KeyValue> get(const std::string& key) const override;
    bool set(const std::string& key, KeyValue value) override;
    void remove(const std::string& key) override;
    void removeAll() override;
    std::vector<std::string> keys() const override;
    // Writes the file now when something changed since the last successful
    // write (true when nothing changed). False, with one warning, when the
    // file could not be written (the file then holds its old content or, when
    // only the folder could not be flushed, the new one); the changes stay
    // pending.
    bool synchronize() override;

    const std::filesystem::path& file() const { return file_; }

private:
    // The live stores that have a file.
    struct LiveStores;
    static LiveStores& liveStores();
    // Writes every live store that has a file: the exit hook.
    static void writeLiveStores();

    // REQUIRES: mutex_ held.
    void loadIfNeeded() const;
    // Records a change and schedules the delayed write if none is scheduled.
    // REQUIRES: mutex_ held.
    void changed();
    // Writes the file when changes are pending; true when none are left.
    // REQUIRES: writeMutex_ held, mutex_ not held.
    bool writePending();
    // writePending() from the writer, the destructor or the exit hook, where
    // nothing may escape.
    void writeQuietly() noexcept;
    // Fills the store from the bytes of its file. REQUIRES: mutex_ held.
    void loadContent(std::string_view content) const;
    // The file's name in warnings.
    std::string fileName() const;

    const std::shared_ptr<Files> files_;
    const std::filesystem::path file_;
    const StoreWarning warn_;
    const std::shared_ptr<TaskRunner> writer_;

    // Taken before mutex_, for a whole write: writes of the file follow one
    // another, each with the content of its time.
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    // Guarded by mutex_. Loaded lazily, hence mutable. A key is in at most
    // one of the two maps.
    mutable bool loaded_ = false;
    mutable std::map<std::string, KeyValue> values_;
    // Entries KeyValue has no place for, as the file held them.
    mutable std::map<std::string, PropertyList> foreign_;
    // Changes made, and the count the file last written held.
    std::uint64_t changes_ = 0;
    std::uint64_t written_ = 0;
    bool writeScheduled_ = false;
};

} // namespace platform::linuxos

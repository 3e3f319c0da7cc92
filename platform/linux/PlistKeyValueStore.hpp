#pragma once

#include "platform/Files.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/PropertyList.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/linux/LinuxLifetime.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linuxos {

// One key-value store kept in one binary property-list file (a dictionary at
// the root).
//
// Reading: on first use, through platform::readRegularFile. A missing file is
// an empty store; a file that is not a regular file, is larger than
// kMaxFileSize, cannot be read or holds no dictionary is an empty store too,
// with one warning, left as it is until the next successful write. Entries
// whose key or text is not a storable text are left out (one warning);
// entries of kinds KeyValue has no place for are kept as read and written
// back unchanged.
//
// Writing: the whole file at once, for every change not yet written, with
// platform::writeFileAtomically:
//  - kWriteDelaySeconds after the first such change, on the store's writer
//    (which each installation of the services hands over and
//    shutdownServices() takes away: LinuxLifetime::Store::useWriter);
//  - at its destruction, on shutdownServices() and at normal process exit
//    (LinuxLifetime's exit hook); at once for a change made once the process
//    exits; at once on synchronize().
// A write that fails leaves the old file whole, warns once and keeps the
// changes pending until the next change, the destruction or the exit. A
// file larger than kMaxFileSize is never written. A store with no file (an
// empty path: a refused suite name, fromFileContent) writes nothing, and
// counts changes it holds as unwritten. A process killed within the delay
// loses the changes not yet written.
//
// One store per file in a process (LinuxLifetime::openStore): opening a path
// gives its live store, and waits for the last write of one being destroyed
// on another thread. In a child made by fork(), an inherited store is usable
// but never written by the child on its own.
//
// Warnings go to the store's handler with none of its locks held (standard
// error once the process exits); the warning of a store's destruction comes
// once it is gone from the live stores. Thread-safe: values are encoded under
// the store's lock and written outside it.
class PlistKeyValueStore final : public KeyValueStore,
                                 public LinuxLifetime::Store,
                                 public std::enable_shared_from_this<PlistKeyValueStore> {
    // Stores are made through open() and fromFileContent() only.
    class Passkey {
        friend class PlistKeyValueStore;
        Passkey() = default;
    };

public:
    // The largest file the store reads, and writes: 16 MiB.
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    // How long after a change the store writes its file: 1 second.
    static constexpr double kWriteDelaySeconds = 1.0;

    // The store kept in `file`: the live store of this process for that path
    // (made absolute and normal) when there is one, as it was opened (its
    // Files, handler and writer); else a new one written through `files`,
    // whose delayed writes run on `writer` (none: the store writes only on
    // synchronize(), at its destruction and at exit) and whose warnings go to
    // `warn` (empty: standard error). An empty path makes a store that lives
    // in memory only, apart from every other, and whose synchronize() answers
    // false (`files` may then be null).
    // REQUIRES: `files` is not null when `file` is not empty.
    static std::shared_ptr<PlistKeyValueStore> open(std::shared_ptr<Files> files, std::filesystem::path file,
                                                    StoreWarning warn, std::shared_ptr<TaskRunner> writer = {});
    // A store living in memory only, holding what a file of content
    // `content` would give: the store's reading of outside bytes, alone.
    static std::shared_ptr<PlistKeyValueStore> fromFileContent(std::string_view content, StoreWarning warn);

    // Through open() and fromFileContent().
    PlistKeyValueStore(Passkey, std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn,
                       std::shared_ptr<TaskRunner> writer);
    // Writes the changes not yet written (see above).
    ~PlistKeyValueStore() override;
    PlistKeyValueStore(const PlistKeyValueStore&) = delete;
    PlistKeyValueStore& operator=(const PlistKeyValueStore&) = delete;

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

    // LinuxLifetime::Store.
    bool flush(LinuxLifetime::Clock::time_point deadline) noexcept override;
    [[nodiscard]] std::shared_ptr<TaskRunner> useWriter(std::shared_ptr<TaskRunner> writer) override;

private:
    using Warnings = std::vector<std::string>;
    static constexpr auto kNoDeadline = LinuxLifetime::Clock::time_point::max();

    void onInherited() override;

    // REQUIRES: mutex_ held.
    void loadIfNeeded(Warnings& warnings) const;
    // Records a change; answers the writer to post the delayed write on
    // (postDelayedWrite(), once mutex_ is given back) when none was
    // scheduled. REQUIRES: mutex_ held.
    [[nodiscard]] std::shared_ptr<TaskRunner> changed();
    // Marks the delayed write scheduled and answers writer_, unless one is
    // scheduled or none can be. REQUIRES: mutex_ held.
    [[nodiscard]] std::shared_ptr<TaskRunner> claimDelayedWrite();
    // Posts the delayed write on `writer`. REQUIRES: mutex_ not held.
    void postDelayedWrite(TaskRunner& writer);
    // After a change, with no lock held: posts the delayed write claimed (if
    // any); once the process exits, nothing writes the store later by
    // itself, so the change is written now.
    void afterChange(std::shared_ptr<TaskRunner> writeOn);
    // Writes the file when changes are pending; true when none are left.
    // REQUIRES: writeMutex_ held, mutex_ not held.
    bool writePending(Warnings& warnings);
    // writePending() under writeMutex_, from the writer, the destructor or an
    // exit or shutdown write, where nothing may escape. A write under way on
    // another thread is waited for at most until `deadline`. True when
    // nothing is left unwritten.
    bool writeQuietly(Warnings& warnings, LinuxLifetime::Clock::time_point deadline = kNoDeadline) noexcept;
    // writeQuietly(), then its warnings handed over (emitQuietly()).
    bool writeAndWarn(LinuxLifetime::Clock::time_point deadline = kNoDeadline) noexcept;
    // Hands `warnings` over (emit); a handler that throws is ignored.
    void emitQuietly(const Warnings& warnings) const noexcept;
    // Hands `warnings` to the handler (standard error once the process
    // exits). REQUIRES: none of the store's locks held.
    void emit(const Warnings& warnings) const;
    // Fills the store from the bytes of its file. REQUIRES: mutex_ held.
    void loadContent(std::string_view content, Warnings& warnings) const;
    // The file's name in warnings.
    std::string fileName() const;

    const std::shared_ptr<Files> files_;
    const std::filesystem::path file_;
    const StoreWarning warn_;

    // Taken before mutex_, for a whole write: writes of the file follow one
    // another, each with the content of its time. Held across the disk's
    // work, so never taken around fork(): a child finds it anew.
    std::mutex writeMutex_;
    mutable ForkSafeMutex mutex_{ForkRank::storeValues};
    // Guarded by mutex_. Loaded lazily, hence mutable. A key is in at most
    // one of the two maps.
    mutable bool loaded_ = false;
    mutable std::map<std::string, KeyValue> values_;
    // Entries KeyValue has no place for, as the file held them.
    mutable std::map<std::string, PropertyList> foreign_;
    // Where the delayed writes run (none without a file).
    std::shared_ptr<TaskRunner> writer_;
    // Changes made, and the count the file last written held.
    std::uint64_t changes_ = 0;
    std::uint64_t written_ = 0;
    bool writeScheduled_ = false;
};

} // namespace platform::linuxos

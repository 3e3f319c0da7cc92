#pragma once

#include "platform/Files.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/PropertyList.hpp"

#include <cstddef>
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
// Changes stay in memory until synchronize(), which rewrites the whole file
// once for all of them (a set() to the value already held is no change),
// with platform::writeFileAtomically through the store's Files (temporary
// file in the same folder, mode 0600, fsync, rename, fsync of the folder).
//
// Thread-safe: every operation may be called from any thread.
class PlistKeyValueStore final : public KeyValueStore {
public:
    // The largest file the store reads: 16 MiB.
    static constexpr std::size_t kMaxFileSize = 16u << 20;

    // A store kept in `file`, written through `files`. An empty path makes a
    // store that lives in memory only and whose synchronize() answers false
    // (`files` may then be null).
    // REQUIRES: `files` is not null when `file` is not empty.
    PlistKeyValueStore(std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn);

    // A store living in memory only, holding what a file of content
    // `content` would give: the store's reading of outside bytes, alone.
    static std::shared_ptr<PlistKeyValueStore> fromFileContent(std::string_view content, StoreWarning warn);

    std::optional<KeyValue> get(const std::string& key) const override;
    bool set(const std::string& key, KeyValue value) override;
    void remove(const std::string& key) override;
    void removeAll() override;
    std::vector<std::string> keys() const override;
    // Writes the file when something changed since the last successful write
    // (true when nothing changed). False, with one warning, when the file
    // could not be written (the file then holds its old content or, when only
    // the folder could not be flushed, the new one); the changes stay pending
    // for the next call.
    bool synchronize() override;

    const std::filesystem::path& file() const { return file_; }

private:
    // REQUIRES: mutex_ held.
    void loadIfNeeded() const;
    // Fills the store from the bytes of its file. REQUIRES: mutex_ held.
    void loadContent(std::string_view content) const;
    // The file's name in warnings.
    std::string fileName() const;

    const std::shared_ptr<Files> files_;
    const std::filesystem::path file_;
    const StoreWarning warn_;

    mutable std::mutex mutex_;
    // Guarded by mutex_. Loaded lazily, hence mutable. A key is in at most
    // one of the two maps.
    mutable bool loaded_ = false;
    mutable std::map<std::string, KeyValue> values_;
    // Entries KeyValue has no place for, as the file held them.
    mutable std::map<std::string, PropertyList> foreign_;
    bool dirty_ = false;
};

} // namespace platform::linuxos

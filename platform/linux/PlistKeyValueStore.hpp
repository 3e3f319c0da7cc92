#pragma once

#include "platform/Files.hpp"
#include "platform/KeyValueStore.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::linuxos {

// Receives the store's warnings (a file that cannot be read or written).
// Called with the store's lock held: it must not call back into the store.
using StoreWarning = std::function<void(const std::string& message)>;

// One key-value store kept in one property-list file (a dictionary at the
// root; Booleans, integers, reals, strings, data and arrays of strings).
//
// The file is read on first use. A missing file is an empty store; a file
// that cannot be read or parsed is an empty store too, with one warning.
// Changes stay in memory until synchronize(), which rewrites the whole file
// with platform::writeFileAtomically through the store's Files (temporary
// file in the same folder, mode 0600, fsync, rename, fsync of the folder).
// Values of a kind the store does not hold (dates, nested dictionaries,
// arrays of other things) are skipped when the file is read; a file nesting
// deeper than PropertyListCodec::kMaxDepth cannot be read. Property-list
// texts cannot hold a NUL character: a key or text holding one is written cut
// there, with one warning per synchronize().
//
// Thread-safe: every operation may be called from any thread.
class PlistKeyValueStore final : public KeyValueStore {
public:
    // A store kept in `file`, written through `files`. An empty path makes a
    // store that lives in memory only and whose synchronize() answers false.
    // REQUIRES: `files` is not null.
    PlistKeyValueStore(std::shared_ptr<Files> files, std::filesystem::path file, StoreWarning warn);

    std::optional<KeyValue> get(const std::string& key) const override;
    void set(const std::string& key, KeyValue value) override;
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

    const std::shared_ptr<Files> files_;
    const std::filesystem::path file_;
    const StoreWarning warn_;

    mutable std::mutex mutex_;
    // Guarded by mutex_. Loaded lazily, hence mutable.
    mutable bool loaded_ = false;
    mutable std::map<std::string, KeyValue> values_;
    bool dirty_ = false;
};

} // namespace platform::linuxos

#pragma once

#include "platform/Files.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/KeyValueStore.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/linux/PlistKeyValueStore.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::linuxos {

// The standard store and the named suites as property-list files, one per
// store, in one folder (created at the first write):
//   standard store:  "standard.plist"
//   suite `name`:    "suite." + encoded name + ".plist"
// The encoded name keeps [A-Za-z0-9._-] and writes every other byte as %XX,
// so no suite name can reach outside the folder. The empty name, "." and ".."
// are refused, as are names too long for a file name: such a suite is kept in
// memory only (its synchronize() answers false) and one warning says so.
//
// Each store writes its file by itself (see PlistKeyValueStore): about a
// second after a change (PlistKeyValueStore::kWriteDelaySeconds), on one
// writer runner that all the stores share, at the destruction of this object
// (which writes every store it made, even one still held elsewhere) or of
// the store, and at normal process exit. synchronize() only forces the write.
//
// Stores come from PlistKeyValueStore::open(): a file with a live store in
// this process (made by another stores object over the same folder, one of
// an earlier installation still held) gives that store, as it was opened.
//
// Thread-safe. The same name answers the same store object for the life of
// this object. Warnings go to `warn` with none of the stores' locks held.
class PlistKeyValueStores final : public KeyValueStores {
public:
    // Stores in `folder`, written through `files`. `warn` receives the
    // warnings of every store; empty: standard error. The stores' delayed
    // writes run on `writer`; none: on a ThreadedTaskRunner of this object's
    // own, labelled "platform.preferences" (the stores keep it while they
    // live).
    // REQUIRES: `files` is not null.
    PlistKeyValueStores(std::shared_ptr<Files> files, std::filesystem::path folder, StoreWarning warn = {},
                        std::shared_ptr<TaskRunner> writer = {});
    // Writes the pending changes of every store it made.
    ~PlistKeyValueStores() override;
    PlistKeyValueStores(const PlistKeyValueStores&) = delete;
    PlistKeyValueStores& operator=(const PlistKeyValueStores&) = delete;

    std::shared_ptr<KeyValueStore> standard() override;
    std::shared_ptr<KeyValueStore> suite(const std::string& name) override;

    const std::filesystem::path& folder() const { return folder_; }
    // The runner of the stores' delayed writes.
    const std::shared_ptr<TaskRunner>& writer() const { return writer_; }
    // The file name of suite `name`, or an empty text when the name is refused.
    static std::string suiteFileName(const std::string& name);

private:
    const std::shared_ptr<Files> files_;
    const std::filesystem::path folder_;
    const StoreWarning warn_;
    const std::shared_ptr<TaskRunner> writer_;

    // Held only to find or keep a store, never across its opening.
    ForkSafeMutex mutex_{ForkRank::suiteList};
    // Guarded by mutex_.
    std::shared_ptr<PlistKeyValueStore> standard_;
    std::map<std::string, std::shared_ptr<PlistKeyValueStore>> suites_;
};

} // namespace platform::linuxos

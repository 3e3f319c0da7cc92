#pragma once

#include "platform/Files.hpp"
#include "platform/KeyValueStore.hpp"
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
// Thread-safe. The same name answers the same store object for the life of
// this object.
class PlistKeyValueStores final : public KeyValueStores {
public:
    // Stores in `folder`, written through `files`. `warn` receives the
    // warnings of every store; empty: standard error.
    // REQUIRES: `files` is not null.
    PlistKeyValueStores(std::shared_ptr<Files> files, std::filesystem::path folder, StoreWarning warn = {});

    std::shared_ptr<KeyValueStore> standard() override;
    std::shared_ptr<KeyValueStore> suite(const std::string& name) override;

    const std::filesystem::path& folder() const { return folder_; }
    // The file name of suite `name`, or an empty text when the name is refused.
    static std::string suiteFileName(const std::string& name);

private:
    const std::shared_ptr<Files> files_;
    const std::filesystem::path folder_;
    const StoreWarning warn_;

    std::mutex mutex_;
    // Guarded by mutex_.
    std::shared_ptr<PlistKeyValueStore> standard_;
    std::map<std::string, std::shared_ptr<PlistKeyValueStore>> suites_;
};

} // namespace platform::linuxos

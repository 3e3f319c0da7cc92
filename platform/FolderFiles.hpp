#pragma once

#include "platform/Files.hpp"

#include <map>

namespace platform {

// The application's folders under one root: "Application Support", "tmp" and
// "Bundles/<name>" (unless a bundle is pointed elsewhere). The simulated world
// gives each world its own root; on Linux it is the data folder.
class FolderFiles final : public Files {
public:
    explicit FolderFiles(std::filesystem::path root);

    std::filesystem::path applicationSupportDirectory() const override;
    std::filesystem::path temporaryDirectory() const override;
    std::filesystem::path bundleResourceDirectory(const std::string& bundle) const override;

    const std::filesystem::path& root() const { return root_; }
    // Points the bundle `bundle` at another folder (a library's shipped resources).
    void setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder);
    // Points each bundle that the kit's libraries ship (today
    // "OrvaneBeaconDetection") at its folder beside the kit's libraries:
    // <libdir>/../share/orvane/Bundles/<name>, found from the file of the
    // Platform library, in an installed prefix as in the build tree (which
    // lays the bundles out the same way). A bundle with a copy under
    // "Bundles/<name>" of the root keeps it. Does nothing when the folder
    // cannot be found.
    void useShippedBundleResources();

private:
    std::filesystem::path root_;
    std::map<std::string, std::filesystem::path> bundles_;
};

} // namespace platform

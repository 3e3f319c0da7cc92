#include "platform/FolderFiles.hpp"

#include <system_error>
#include <utility>

namespace platform {
namespace {

std::filesystem::path ensured(std::filesystem::path folder) {
    std::error_code ignored; // a folder that cannot be made fails at first use
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace

FolderFiles::FolderFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path FolderFiles::applicationSupportDirectory() const {
    return ensured(root_ / "Application Support");
}

std::filesystem::path FolderFiles::temporaryDirectory() const {
    return ensured(root_ / "tmp");
}

std::filesystem::path FolderFiles::bundleResourceDirectory(const std::string& bundle) const {
    auto it = bundles_.find(bundle);
    return it != bundles_.end() ? it->second : root_ / "Bundles" / bundle;
}

void FolderFiles::setBundleResourceDirectory(const std::string& bundle, std::filesystem::path folder) {
    bundles_[bundle] = std::move(folder);
}

void FolderFiles::useShippedBundleResources() {
#ifdef ORVANE_SOURCE_DIR
    static const std::pair<const char*, const char*> shipped[] = {
        {"OrvaneBeaconDetection", "beacondetection/OrvaneBeaconDetection/resources"},
    };
    for (const auto& [bundle, folder] : shipped) {
        std::error_code ignored;
        if (std::filesystem::is_directory(root_ / "Bundles" / bundle, ignored)) continue; // installed
        bundles_[bundle] = std::filesystem::path(ORVANE_SOURCE_DIR) / folder;
    }
#endif
}

} // namespace platform

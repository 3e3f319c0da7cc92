#include "platform/FolderFiles.hpp"

#include <dlfcn.h>

#include <system_error>
#include <utility>

namespace platform {
namespace {

// An object of this library, whose address dladdr maps to the library's file.
const char libraryAnchor = 0;

// The folder that holds the bundles the kit's libraries ship: at the same
// place relative to this library's folder in the build tree and in an
// installed prefix (<libdir>/../share/orvane/Bundles). Empty when the
// library's file cannot be found.
std::filesystem::path shippedBundlesFolder() {
    Dl_info info{};
    if (::dladdr(&libraryAnchor, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0') return {};
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return {};
    return (library.parent_path() / ORVANE_BUNDLES_FROM_LIBDIR).lexically_normal();
}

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
    const std::filesystem::path shipped = shippedBundlesFolder();
    if (shipped.empty()) return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(shipped, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_directory(ignored)) continue;
        const std::string bundle = it->path().filename().string();
        if (std::filesystem::is_directory(root_ / "Bundles" / bundle, ignored)) continue; // a copy in the root wins
        bundles_[bundle] = it->path();
    }
}

} // namespace platform

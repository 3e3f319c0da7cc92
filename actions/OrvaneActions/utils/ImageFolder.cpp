/*
 * Removes a download folder, recursively, when its owner is destroyed: queued while the same
 * platform generation is installed, inline otherwise.
 */
#include "OrvaneActions/utils/ImageFolder.hpp"

#include "platform/Platform.hpp"

#include <system_error>
#include <utility>

namespace orvane {
namespace {

void removeFolder(const std::filesystem::path& folder) {
    // Errors are discarded, so a folder already gone or not removable leaves the destructor quiet.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

ImageFolder::ImageFolder(std::filesystem::path folder, std::shared_ptr<DispatchQueue> queue)
    : folder_(std::move(folder)), queue_(std::move(queue)), generation_(platform::generation()) {}

ImageFolder::~ImageFolder() {
    if (platform::generation() != generation_) {
        removeFolder(folder_);
        return;
    }
    queue_->async([folder = folder_] { removeFolder(folder); });
}

} // namespace orvane

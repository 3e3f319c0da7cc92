#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace orvane {

// Owns the folder a downloaded image was written to (one of
// AsyncTaskDownloadImage's "orvane-image-XXXXXX" folders) and removes it,
// with what it holds, when destroyed. A RemoteImage holds its folder through
// a shared pointer, so the folder goes when the last holder of the image
// lets go: a download that answered too late, an attachment the platform
// refused, an in-app image dropped. Handing the file to the notification
// centre changes nothing: the centre keeps its own copy.
//
// Threads: the removal is posted to `queue` (a background queue: the promise
// facility's transformation queue), never done on the thread that lets go,
// as long as the platform that made the folder is installed; after another
// install it is done on the spot (that queue may be gone with its world).
// Folders left behind by a crash are swept at the next run's first download.
class ImageFolder {
public:
    // REQUIRES: `queue` is not null.
    ImageFolder(std::filesystem::path folder, std::shared_ptr<DispatchQueue> queue);
    ~ImageFolder();

    const std::filesystem::path& path() const { return folder_; }

    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

private:
    const std::filesystem::path folder_;
    const std::shared_ptr<DispatchQueue> queue_;
    const std::uint64_t generation_;
};

} // namespace orvane

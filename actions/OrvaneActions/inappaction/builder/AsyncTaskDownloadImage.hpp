#pragma once

#include "OrvaneActions/inappaction/Downloader.hpp"
#include "OrvaneActions/model/RemoteImage.hpp"
#include "OrvaneCommon/Promise.hpp"
#include "platform/ImageCodec.hpp"
#include "platform/KeyValueStore.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// Downloads an image through the host's downloader, shrinks it to a banner
// for the main screen and writes it to a new file of its own.
//
// The download's bytes must be a JPEG, PNG or GIF (their signature) within
// the codec's decoding limits (decodableSize: 50 megapixels, fewer for a GIF
// or a progressive JPEG, by their header): anything else rejects the promise
// (bad input), as does a downloader's answer that is not bytes. Images that
// do not decode are kept as downloaded.
//
// Queues: the downloader answers where it answers; the checks, the resize,
// the sweep and the file write run on the promise facility's transformation
// queue (serial, in the background), and so does the removal of a folder;
// only the finished RemoteImage (or the rejection) reaches the main queue,
// where the promise settles. No file work is done on main.
//
// Files: each download gets a new folder "orvane-image-XXXXXX" under the
// platform's temporary folder, holding "<cacheFile>.<png|jpg|gif>" (the
// extension of the bytes' real format). The RemoteImage owns that folder
// (ImageFolder): it goes when the last holder of the image lets go. A
// notification's folder goes sooner, once its attachment holds the centre's
// copy (removeImageFolder). The folders left by a crashed run are swept at
// the first download of each platform.
//
// REQUIRES: owned by a shared_ptr (its download steps hold it while they run).
class AsyncTaskDownloadImage : public std::enable_shared_from_this<AsyncTaskDownloadImage> {
public:
    static constexpr const char* kFolderPrefix = "orvane-image-";

    // A null downloader rejects every download.
    explicit AsyncTaskDownloadImage(std::shared_ptr<Downloader> downloader);
    virtual ~AsyncTaskDownloadImage() = default;

    // The image at `imageName` (an address), resized and written to a file
    // named after `cacheFile`: a RemoteImage with the bytes, the file (no
    // file when it could not be written: one error line) and its folder.
    virtual Promise<std::shared_ptr<RemoteImage>> downloadImage(const std::string& imageName,
                                                                const std::string& cacheFile);

    // The banner made of `data` (ImageUtils::resize to the screen's width by
    // half of it), or `data` itself when the resize answers none.
    virtual platform::Bytes resizeImage(const platform::Bytes& data);

    // Writes `data` to a new folder's file named after `cacheFile`, with the
    // extension of the bytes' format (that of the address when the bytes
    // carry none). None on failure, after one error line. Runs on the
    // transformation queue (sweeping earlier runs' folders first).
    virtual std::optional<std::filesystem::path> getImageURL(const std::string& imageName, const std::string& cacheFile,
                                                             const platform::Bytes& data);

    // Removes the folder that holds `file` when it is one this class made
    // (under the temporary folder, named with kFolderPrefix); anything else
    // is left alone. Answers whether it removed one.
    static bool removeImageFolder(const std::filesystem::path& file);

private:
    std::shared_ptr<Downloader> downloader_;
};

} // namespace orvane

/*
 * Downloads an image, checks and resizes it, and writes it into a fresh prefixed folder in the
 * platform's temporary directory, delivering a RemoteImage on the main queue. downloadImage()
 * chains the download into one step on the transformation queue. That step rejects non-byte
 * results, bytes of no known image format and images the codec reports too large, then calls
 * resizeImage() and getImageURL(). getImageURL() first sweeps folders left by earlier runs, once
 * per platform generation. The image is fulfilled with its bytes even when no file could be
 * written, and removeImageFolder() deletes such a folder again.
 */
#include "OrvaneActions/inappaction/builder/AsyncTaskDownloadImage.hpp"

#include "OrvaneActions/utils/ImageFolder.hpp"
#include "OrvaneActions/utils/ImageUtils.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Files.hpp"
#include "platform/Platform.hpp"
#include "platform/Screen.hpp"

#include <any>
#include <atomic>
#include <cctype>
#include <string>
#include <system_error>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/builder/AsyncTaskDownloadImage";

// Extension from the sniffed format; unknown gives "", so the caller falls back to the address.
const char* extensionOf(platform::ImageFormat format) {
    switch (format) {
    case platform::ImageFormat::jpeg: return ".jpg";
    case platform::ImageFormat::png: return ".png";
    case platform::ImageFormat::gif: return ".gif";
    case platform::ImageFormat::unknown: break;
    }
    return "";
}

// The extension of the address's last path component ("" for none), for
// bytes that name no format; only letters and digits are kept.
std::string addressExtension(const std::string& address) {
    // Example: "images/photo.JPEG?v=2" loses its query, keeps "photo.JPEG" and gives ".JPEG", with
    // the case kept. "images/photo" and "photo." both give "".
    std::string path = address.substr(0, address.find_first_of("?#"));
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return "";
    std::string extension = ".";
    for (char c : path.substr(dot + 1)) {
        // At most eight characters may follow the dot. With "." plus eight kept the size is 9, so
        // a ninth character returns "", and any non-alphanumeric character does too.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 || extension.size() > 8) return "";
        extension.push_back(c);
    }
    return extension;
}

bool isImageFolder(const std::filesystem::path& folder, const std::filesystem::path& temporary) {
    const std::string name = folder.filename().string();
    // Only a direct child of the temporary directory qualifies, and its name must start with the
    // prefix and be longer than it; the bare prefix and nested folders never do.
    return folder.parent_path() == temporary && name.rfind(AsyncTaskDownloadImage::kFolderPrefix, 0) == 0 &&
           name.size() > std::char_traits<char>::length(AsyncTaskDownloadImage::kFolderPrefix);
}

// Removes the image folders left under `temporary` by earlier runs, once per
// installed platform.
void sweepLeftovers(const platform::Files& files) {
    // Holds the last generation swept. exchange() lets just one caller per generation sweep, and a
    // newly installed platform brings one more sweep.
    static std::atomic<std::uint64_t> sweptGeneration{0};
    const std::uint64_t generation = platform::generation();
    if (sweptGeneration.exchange(generation) == generation) return;
    const auto temporary = files.temporaryDirectory();
    std::error_code error;
    // An error opening or advancing the listing ends the sweep; errors on single entries are
    // ignored.
    for (std::filesystem::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // Symbolic links are skipped even when they point at a directory, so only real folders are
        // removed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored) && isImageFolder(it->path(), temporary)) {
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

void logWriteError(const std::string& text) {
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"error: ", text};
        },
        kLogSource, "getImageURL(_:cacheFile:data:)", 58);
}

} // namespace

AsyncTaskDownloadImage::AsyncTaskDownloadImage(std::shared_ptr<Downloader> downloader)
    : downloader_(std::move(downloader)) {}

Promise<std::shared_ptr<RemoteImage>> AsyncTaskDownloadImage::downloadImage(const std::string& imageName,
                                                                            const std::string& cacheFile) {
    // With no downloader the promise is rejected at once, before any work is queued.
    if (!downloader_) {
        return Promise<std::shared_ptr<RemoteImage>>::rejected(PromiseError::other("no downloader"));
    }
    // The steps hold this object while the download runs.
    auto self = weak_from_this().lock();
    // When this object is not owned by a shared_ptr, weak_from_this() is empty and the download is
    // refused.
    if (!self) {
        return Promise<std::shared_ptr<RemoteImage>>::rejected(
            PromiseError::other("the image download is not owned by a shared pointer"));
    }
    // Checks, resize, sweep and file write run on the transformation queue,
    // one image after the other; only the finished image reaches main.
    const auto transformation = PromiseQueues::transformation();
    return downloader_->downloadFile(imageName)
        .then(
            [self, imageName, cacheFile,
             transformation](const std::any& value) -> Promise<std::shared_ptr<RemoteImage>> {
                // any_cast on a pointer returns null on a type mismatch instead of throwing, so
                // any other payload is rejected with badInput.
                const auto* bytes = std::any_cast<Downloader::Bytes>(&value);
                if (bytes == nullptr) {
                    return Promise<std::shared_ptr<RemoteImage>>::rejected(
                        PromiseError::badInput("the download is not bytes"));
                }
                if (platform::sniffImageFormat(*bytes) == platform::ImageFormat::unknown) {
                    return Promise<std::shared_ptr<RemoteImage>>::rejected(
                        PromiseError::badInput("the download is not an image (" + std::to_string(bytes->size()) +
                                               " bytes of no image format)"));
                }
                const auto services = platform::installedServices();
                if (services && services->imageCodec) {
                    // Over the codec's limits (its working memory): the failure road.
                    const auto size = services->imageCodec->decodableSize(*bytes);
                    // Only tooLarge rejects. Other decodableSize() errors, or no codec at all,
                    // still go on to the resize.
                    if (!size && size.error().code == platform::ImageErrorCode::tooLarge) {
                        return Promise<std::shared_ptr<RemoteImage>>::rejected(
                            PromiseError::badInput("the image is too large (" + size.error().message + ")"));
                    }
                }
                platform::Bytes banner = self->resizeImage(*bytes);
                // A failed write gives no file, and the image is still fulfilled with its bytes.
                auto file = self->getImageURL(imageName, cacheFile, banner);
                std::shared_ptr<const ImageFolder> folder;
                // The folder gets an ImageFolder only when the written file sits directly in a
                // prefixed folder of the temporary directory.
                if (file && services && services->files &&
                    isImageFolder(file->parent_path(), services->files->temporaryDirectory())) {
                    folder = std::make_shared<const ImageFolder>(file->parent_path(), transformation);
                }
                return Promise<std::shared_ptr<RemoteImage>>::fulfilled(
                    std::make_shared<RemoteImage>(std::move(banner), std::move(file), std::move(folder)));
            },
            transformation)
        .map([](const std::shared_ptr<RemoteImage>& image) { return image; }, DispatchQueueUtils::main());
}

platform::Bytes AsyncTaskDownloadImage::resizeImage(const platform::Bytes& data) {
    const auto services = platform::installedServices();
    // Example: a 390-point wide screen asks for 390 by 195; with no screen, the platform's default
    // width is halved the same way.
    const double width = services && services->screen ? services->screen->size().width
                                                      : platform::Screen::defaultSize.width;
    auto resized = ImageUtils::resize(data, platform::PointSize{width, width / 2});
    // A failed resize keeps the downloaded bytes unchanged.
    return resized ? std::move(*resized) : data;
}

std::optional<std::filesystem::path> AsyncTaskDownloadImage::getImageURL(const std::string& imageName,
                                                                         const std::string& cacheFile,
                                                                         const platform::Bytes& data) {
    const auto services = platform::installedServices();
    if (!services || !services->files) {
        logWriteError("no files: the platform offers none");
        return std::nullopt;
    }
    platform::Files& files = *services->files;
    // Sweeping before this call creates its folder keeps the sweep from removing that folder.
    sweepLeftovers(files);
    std::filesystem::path folder;
    if (const auto status = files.createTemporaryFolder(kFolderPrefix, folder); !status.ok()) {
        logWriteError(status.message());
        return std::nullopt;
    }
    // The extension comes from the resized bytes, and the address's extension is used only when
    // they name no format. For example, cacheFile "banner" with PNG bytes gives "banner.png".
    std::string extension = extensionOf(platform::sniffImageFormat(data));
    if (extension.empty()) extension = addressExtension(imageName);
    const auto file = folder / (cacheFile + extension);
    if (const auto status = files.createNewFile(file, data); !status.ok()) {
        logWriteError(status.message());
        std::error_code ignored;
        // A failed write removes the new folder too, so no empty prefixed folder is left behind.
        std::filesystem::remove_all(folder, ignored);
        return std::nullopt;
    }
    return file;
}

bool AsyncTaskDownloadImage::removeImageFolder(const std::filesystem::path& file) {
    const auto services = platform::installedServices();
    if (!services || !services->files) return false;
    const auto folder = file.parent_path();
    // Refuses any file whose folder is not a prefixed child of the temporary directory.
    if (!isImageFolder(folder, services->files->temporaryDirectory())) return false;
    std::error_code error;
    // remove_all() reports an error as a huge count, so the error code is checked too. A folder
    // that is already gone counts 0 and gives false.
    return std::filesystem::remove_all(folder, error) > 0 && !error;
}

} // namespace orvane

/*
 * Wraps one AsyncTaskDownloadImage built from the given downloader, and offers typed image
 * downloads for in-app actions and place notifications. Both kinds go through downloadFor, which
 * fetches the content's image under the shared cache name and maps the resulting RemoteImage into
 * the matching holder on the transformation queue.
 */
#include "OrvaneActions/notification/builder/PlaceImageManager.hpp"

namespace orvane {
namespace {

// Every download, of either kind, uses this one cache name.
constexpr const char* kCacheFile = "image";

// The content's image, then a holder of `Holder` pairing it with the content.
template <typename Holder, typename Content>
Promise<std::shared_ptr<Holder>> downloadFor(AsyncTaskDownloadImage& download,
                                             const std::shared_ptr<Content>& content) {
    // A null content is not rejected here: the download is asked for an empty address, and any
    // resulting holder pairs the image with null.
    return download.downloadImage(content ? content->getImage() : std::string(), kCacheFile)
        .map(
            [content](const std::shared_ptr<RemoteImage>& remoteImage) {
                return std::make_shared<Holder>(remoteImage, content);
            },
            PromiseQueues::transformation());
}

} // namespace

PlaceImageManager::PlaceImageManager(std::shared_ptr<Downloader> downloader)
    : asyncTaskDownloadImage_(std::make_shared<AsyncTaskDownloadImage>(std::move(downloader))) {}

Promise<std::shared_ptr<PlaceInAppActionImage>> PlaceImageManager::downloadInAppActionImage(
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    return downloadFor<PlaceInAppActionImage>(*asyncTaskDownloadImage_, placeInAppAction);
}

Promise<std::shared_ptr<PlaceInAppActionImage>> PlaceImageManager::downloadInAppActionImagePromise(
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    // Returns the same promise as downloadInAppActionImage, with no further work.
    return downloadInAppActionImage(placeInAppAction);
}

Promise<std::shared_ptr<PlaceNotificationImage>> PlaceImageManager::downloadPlaceNotificationImage(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    return downloadFor<PlaceNotificationImage>(*asyncTaskDownloadImage_, placeNotification);
}

} // namespace orvane

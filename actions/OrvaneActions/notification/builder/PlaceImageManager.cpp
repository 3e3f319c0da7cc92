#include "OrvaneActions/notification/builder/PlaceImageManager.hpp"

namespace orvane {
namespace {

constexpr const char* kCacheFile = "image";

} // namespace

PlaceImageManager::PlaceImageManager(std::shared_ptr<Downloader> downloader)
    : asyncTaskDownloadImage_(std::make_shared<AsyncTaskDownloadImage>(std::move(downloader))) {}

Promise<std::shared_ptr<PlaceInAppActionImage>> PlaceImageManager::downloadInAppActionImage(
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    const std::string address = placeInAppAction ? placeInAppAction->getImage() : std::string();
    return asyncTaskDownloadImage_->downloadImage(address, kCacheFile)
        .map(
            [placeInAppAction](const std::shared_ptr<RemoteImage>& remoteImage) {
                return std::make_shared<PlaceInAppActionImage>(remoteImage, placeInAppAction);
            },
            PromiseQueues::transformation());
}

Promise<std::shared_ptr<PlaceInAppActionImage>> PlaceImageManager::downloadInAppActionImagePromise(
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction) {
    return downloadInAppActionImage(placeInAppAction);
}

Promise<std::shared_ptr<PlaceNotificationImage>> PlaceImageManager::downloadPlaceNotificationImage(
    const std::shared_ptr<PlaceNotification>& placeNotification) {
    const std::string address = placeNotification ? placeNotification->getImage() : std::string();
    return asyncTaskDownloadImage_->downloadImage(address, kCacheFile)
        .map(
            [placeNotification](const std::shared_ptr<RemoteImage>& remoteImage) {
                return std::make_shared<PlaceNotificationImage>(remoteImage, placeNotification);
            },
            PromiseQueues::transformation());
}

} // namespace orvane

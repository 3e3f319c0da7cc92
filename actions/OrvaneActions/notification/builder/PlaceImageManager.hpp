#pragma once

#include "OrvaneActions/inappaction/Downloader.hpp"
#include "OrvaneActions/inappaction/builder/AsyncTaskDownloadImage.hpp"
#include "OrvaneActions/model/PlaceInAppActionImage.hpp"
#include "OrvaneActions/model/PlaceNotificationImage.hpp"
#include "OrvaneCommon/Promise.hpp"

#include <memory>

namespace orvane {

// Downloads the images of place contents (see AsyncTaskDownloadImage) and
// hands them back with their content. A failed download rejects the promise
// with its error; nothing is logged here. Any thread.
class PlaceImageManager {
public:
    explicit PlaceImageManager(std::shared_ptr<Downloader> downloader);

    const std::shared_ptr<AsyncTaskDownloadImage>& getAsyncTaskDownloadImage() const { return asyncTaskDownloadImage_; }
    // REQUIRES: not null.
    void setAsyncTaskDownloadImage(std::shared_ptr<AsyncTaskDownloadImage> download) {
        asyncTaskDownloadImage_ = std::move(download);
    }

    // The in-app action's image (file named "image"), with the action.
    Promise<std::shared_ptr<PlaceInAppActionImage>> downloadInAppActionImage(
        const std::shared_ptr<PlaceInAppAction>& placeInAppAction);
    // The same promise, for hosts that take it as the platform's promise object.
    Promise<std::shared_ptr<PlaceInAppActionImage>> downloadInAppActionImagePromise(
        const std::shared_ptr<PlaceInAppAction>& placeInAppAction);
    // The place notification's image (file named "image"), with the notification.
    Promise<std::shared_ptr<PlaceNotificationImage>> downloadPlaceNotificationImage(
        const std::shared_ptr<PlaceNotification>& placeNotification);

private:
    std::shared_ptr<AsyncTaskDownloadImage> asyncTaskDownloadImage_;
};

} // namespace orvane

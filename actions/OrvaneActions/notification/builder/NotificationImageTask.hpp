#pragma once

#include "OrvaneActions/inappaction/Downloader.hpp"
#include "OrvaneActions/model/NotificationTask.hpp"
#include "OrvaneActions/notification/builder/PlaceImageManager.hpp"

#include <memory>

namespace orvane {

// The kit's notification task: downloads a notification's image when it has
// one, then hands the notification, with its image or without, to the
// display delegate.
//
// The delegate is called exactly once per launch: at once, on the caller's
// thread, for a notification without image; else on the main queue when the
// download succeeds, or without image (after an error line) when it fails,
// is cancelled or takes longer than the time limit; a download that answers
// after the limit is ignored. No state between launches; any thread.
class NotificationImageTask final : public NotificationTask {
public:
    static constexpr double kDefaultTimeLimit = 30.0;

    // Without a downloader every image download fails (the notification is
    // shown without image).
    explicit NotificationImageTask(std::shared_ptr<Downloader> downloader = nullptr);

    const std::shared_ptr<PlaceImageManager>& getPlaceImageManager() const { return placeImageManager_; }
    // Seconds a download may take before the notification is shown without
    // its image (default 30). A value that is not positive restores the default.
    void setTimeLimit(double seconds) { timeLimit_ = seconds > 0 ? seconds : kDefaultTimeLimit; }
    double timeLimit() const { return timeLimit_; }

    void launchNotificationTask(
        const std::shared_ptr<PlaceNotification>& placeNotification,
        const std::shared_ptr<DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) override;

private:
    const std::shared_ptr<PlaceImageManager> placeImageManager_;
    double timeLimit_ = kDefaultTimeLimit;
};

} // namespace orvane

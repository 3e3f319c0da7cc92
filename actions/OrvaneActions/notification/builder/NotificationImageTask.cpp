/*
 * Races an image download against a timer on the main queue, so that the display delegate hears
 * about each launch once. Both racers share one Launch object and call claim() first. Its atomic
 * settled flag lets exactly one of them win, and the winner takes the pending timer out under the
 * mutex and cancels it. A download that wins shows the image holder; a timer or error that wins
 * goes through fail(), which logs and shows the notification without its image.
 */
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/DispatchWorkItem.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <atomic>
#include <mutex>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/notification/builder/NotificationImageTask";
constexpr const char* kLaunchFunction = "launchNotificationTask(placeNotification:displayPlaceNotificationDelegate:)";

std::string describeNotification(const std::shared_ptr<PlaceNotification>& placeNotification) {
    return placeNotification ? placeNotification->description() : std::string("nil");
}

// One launch: whichever of the download's answer and the time limit comes
// first shows the notification; the other does nothing.
struct Launch {
    std::shared_ptr<PlaceNotification> placeNotification;
    std::shared_ptr<DisplayPlaceNotificationDelegate> delegate;
    // Set once by claim(); exchange makes this a one-winner test even when the timer and the
    // download answer on different threads.
    std::atomic<bool> settled{false};
    std::mutex mutex;
    std::shared_ptr<DispatchWorkItem> timer; // guarded by mutex

    bool claim() {
        if (settled.exchange(true)) return false;
        std::shared_ptr<DispatchWorkItem> pending;
        {
            std::lock_guard lock(mutex);
            // The timer is moved out under the lock and cancelled after it, so cancel() runs
            // without the mutex held.
            pending = std::move(timer);
        }
        // Empty when the launch settled before the timer could be stored.
        if (pending) pending->cancel();
        return true;
    }

    void traceInProgress() const {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"launchNotificationTask in progress for the following place: ",
                                describeNotification(placeNotification)};
            },
            kLogSource, kLaunchFunction, 26);
    }

    // The failure road: the two lines, then the notification without image.
    void fail(const std::string& reason) const {
        traceInProgress();
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"download failed for the following place: ", describeNotification(placeNotification),
                                ": ", reason};
            },
            kLogSource, kLaunchFunction, 28);
        // The holder is built from the notification alone, that is, without a downloaded image.
        delegate->displayPlaceNotification(std::make_shared<PlaceNotificationImage>(placeNotification));
    }
};

} // namespace

NotificationImageTask::NotificationImageTask(std::shared_ptr<Downloader> downloader)
    : placeImageManager_(std::make_shared<PlaceImageManager>(std::move(downloader))) {}

void NotificationImageTask::launchNotificationTask(
    const std::shared_ptr<PlaceNotification>& placeNotification,
    const std::shared_ptr<DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) {
    // Without a delegate nothing happens: no download, no display, no log.
    if (!displayPlaceNotificationDelegate) return;
    // A null notification also takes this path, and the delegate synchronously gets a holder that
    // wraps null.
    if (!placeNotification || !placeNotification->hasImage()) {
        displayPlaceNotificationDelegate->displayPlaceNotification(
            std::make_shared<PlaceNotificationImage>(placeNotification));
        return;
    }
    auto launch = std::make_shared<Launch>();
    launch->placeNotification = placeNotification;
    launch->delegate = displayPlaceNotificationDelegate;
    const double limit = timeLimit_;
    // Posted before the lock: the queue's runner is the platform's. A timer
    // that already settled the launch is not kept (it would keep the launch).
    auto timer = DispatchQueueUtils::main()->asyncAfter(limit, [launch, limit] {
        // The limit is captured by value, so the message reports the limit that was in force at
        // launch.
        if (launch->claim()) launch->fail("no answer within " + NumberUtils::doubleText(limit) + " s");
    });
    {
        std::lock_guard lock(launch->mutex);
        // If the download claimed the launch between posting and here, the timer is dropped rather
        // than stored, so Launch does not keep it alive.
        if (!launch->settled) launch->timer = std::move(timer);
    }
    const auto download = placeImageManager_->downloadPlaceNotificationImage(placeNotification);
    download.map([launch](const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) {
        if (!launch->claim()) return;
        launch->delegate->displayPlaceNotification(placeNotificationImage);
        // On success the in-progress line is logged after the display, while fail() logs it
        // before.
        launch->traceInProgress();
    });
    // map and catchError attach separate handlers to one promise; claim() stops a late answer,
    // after the timer fired, from showing a second notification.
    download.catchError([launch](const PromiseError& error) {
        if (launch->claim()) launch->fail(error.text());
    });
}

} // namespace orvane

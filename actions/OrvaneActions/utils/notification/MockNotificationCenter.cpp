/*
 * Provides an in-process notification centre that schedules and shows nothing, for running the kit
 * without the platform's centre. shared() returns one never-destroyed instance, built while the
 * library loads. Each request writes a debug line and answers its completion inline, on the
 * caller's thread. The single delegate is kept weakly under a fork-safe leaf mutex.
 * notifyDisplayToNotificationManager reaches the display listener only through a dispatcher
 * installed as that delegate.
 */
#include "OrvaneActions/utils/notification/MockNotificationCenter.hpp"

#include "OrvaneActions/utils/notification/NotificationDelegateDispatcher.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/NoDestructor.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/notification/MockNotificationCenter";

} // namespace

// Function-local static initialisation runs once, even under concurrent first calls; each caller
// gets its own strong reference.
std::shared_ptr<MockNotificationCenter> MockNotificationCenter::shared() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static const platform::NoDestructor<std::shared_ptr<MockNotificationCenter>> center(
        std::make_shared<MockNotificationCenter>());
    return *center;
}

namespace {
// Made while the library loads, before any thread could fork.
[[maybe_unused]] const bool kCenterMadeAtLoad = (MockNotificationCenter::shared(), true);
} // namespace

void MockNotificationCenter::getDeliveredNotifications(
    platform::NotificationCenter::DeliveredHandler completionHandler) {
    // An empty list is answered before the call returns; with no handler, nothing happens.
    if (completionHandler) completionHandler({});
}

void MockNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& /*identifiers*/) {
    GlobalLogger::shared().debug([] { return LogItems{"Remove notification..."}; }, kLogSource,
                                 "removeDeliveredNotifications(withIdentifiers:)", __LINE__);
}

void MockNotificationCenter::add(platform::NotificationRequest /*request*/,
                                 platform::NotificationCenter::AddCompletion completionHandler) {
    GlobalLogger::shared().debug([] { return LogItems{"Add notification..."}; }, kLogSource,
                                 "add(_:withCompletionHandler:)", __LINE__);
    // nullopt reports success; the handler runs before add returns, which is sooner than the
    // platform's centre would answer.
    if (completionHandler) completionHandler(std::nullopt);
}

void MockNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& /*identifiers*/) {
    GlobalLogger::shared().debug([] { return LogItems{"remove pending notification..."}; }, kLogSource,
                                 "removePendingNotificationRequests(withIdentifiers:)", __LINE__);
}

void MockNotificationCenter::openSettings(const std::optional<platform::Notification>& /*notification*/) {
    GlobalLogger::shared().debug(
        [] {
            return LogItems{" MOCK userNotificationCenter(_ center: UNUserNotificationCenter, openSettingsFor "
                            "notification: UNNotification?)"};
        },
        kLogSource, "userNotificationCenter(_:openSettingsFor:)", __LINE__);
}

void MockNotificationCenter::setDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
    // Held weakly, so the centre never keeps a delegate alive; the caller must own it.
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<platform::NotificationCenterDelegate> MockNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    // Becomes null once the delegate's last strong owner lets go.
    return delegate_.lock();
}

void MockNotificationCenter::notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo) {
    // A dead delegate, or one of any other type, casts to null and the call ends.
    const auto dispatcher = std::dynamic_pointer_cast<NotificationDelegateDispatcher>(delegate());
    if (!dispatcher) return;
    // The mock's lock was already released when delegate() returned, so only the dispatcher's own
    // lock is taken here and the leaf rank is kept.
    if (const auto display = dispatcher->displayDelegate()) display->notifyDisplayToNotificationManager(userInfo);
}

} // namespace orvane

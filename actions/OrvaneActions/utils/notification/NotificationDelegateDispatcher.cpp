/*
 * Implements the process-wide notification-centre delegate that fans each callback out. Every
 * entry point first calls followPlatform, which compares the platform generation and the holder's
 * choice with installation_ and reinstalls through the holder when either differs. All state sits
 * under one leaf mutex and is copied out before anything outside is called. Callbacks take a
 * snapshot of the list from delegates() and wrap the completion with once, so the first call from
 * any handling delegate wins. When no delegate handles a callback, the dispatcher answers it
 * itself.
 */
#include "OrvaneActions/utils/notification/NotificationDelegateDispatcher.hpp"

#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/utils/notification/NotificationDelegateHolder.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Platform.hpp"
#include "platform/NoDestructor.hpp"

#include <atomic>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/utils/notification/NotificationDelegateDispatcher";

// A notification's user info as the listeners take it: none when it carries
// none.
std::optional<nlohmann::json> userInfoOf(const platform::Notification& notification) {
    const auto& userInfo = notification.request.content.userInfo;
    // A JSON null becomes nullopt, so receivers see "none" rather than a null value.
    if (userInfo.is_null()) return std::nullopt;
    return userInfo;
}

// Whether the kit itself scheduled the notification: its user info holds the
// Boolean true under the source key.
bool isFromNotificationManager(const platform::Notification& notification) {
    const auto& userInfo = notification.request.content.userInfo;
    if (!userInfo.is_object()) return false;
    const auto it = userInfo.find(NotificationManager::KEY_NOTIFICATION_MANAGER_SOURCE);
    // For example, true under the key gives true; the string "true" or the number 1 gives false,
    // since only a Boolean counts.
    return it != userInfo.end() && it->is_boolean() && it->get<bool>();
}

// Lets the first call of a completion shared by several delegates through and
// drops every later one.
template <typename... Args>
std::function<void(Args...)> once(std::function<void(Args...)> completion) {
    // Every copy of the returned function shares this flag, so the copies handed to several
    // delegates still let exactly one call through.
    auto called = std::make_shared<std::atomic<bool>>(false);
    auto shared = std::make_shared<std::function<void(Args...)>>(std::move(completion));
    return [called, shared](Args... args) {
        // exchange returns the old value: the first caller reads false and goes on; every later
        // caller reads true and stops.
        if (called->exchange(true)) return;
        // An empty completion is skipped, but the flag is still set.
        if (*shared) (*shared)(std::forward<Args>(args)...);
    };
}

} // namespace

const std::shared_ptr<NotificationDelegateDispatcher>& NotificationDelegateDispatcher::made() {
    // Never destroyed: the kit's threads may reach it while the process exits.
    static const platform::NoDestructor<std::shared_ptr<NotificationDelegateDispatcher>> dispatcher(
        new NotificationDelegateDispatcher());
    return *dispatcher;
}

// Static member initialisation runs during dynamic initialisation, while the library loads.
const bool NotificationDelegateDispatcher::madeAtLoad_ = (made(), true);

std::shared_ptr<NotificationDelegateDispatcher> NotificationDelegateDispatcher::instance() {
    const auto& dispatcher = made();
    // Re-checked on each call, so a platform reinstall or a changed holder choice made since the
    // first use is picked up.
    dispatcher->followPlatform();
    return dispatcher;
}

void NotificationDelegateDispatcher::followPlatform() {
    const auto holder = NotificationDelegateHolder::shared();
    // Read the generation before the services: an install between the two
    // reads makes the next entry install again, which is harmless.
    const Installation wanted{platform::generation(), holder->useNotificationCenter()};
    {
        std::lock_guard lock(mutex_);
        if (installation_ == wanted) return;
        // Recorded before the install is attempted, so concurrent entries with the same target
        // return early, and the warning below is written once per target rather than once per
        // call.
        installation_ = wanted;
    }
    // Only the platform's centre can be missing; the mock always exists.
    if (wanted.useNotificationCenter && !NotificationDelegateHolder::platformCenter()) {
        GlobalLogger::shared().warning(
            [] {
                return LogItems{"NotificationDelegateDispatcher install - warning: the platform offers no "
                                "notification centre; taps and foreground displays will not be dispatched"};
            },
            kLogSource, "init()", __LINE__);
        return;
    }
    // Valid because made() owns the dispatcher through a shared_ptr.
    const auto self = shared_from_this();
    const auto previous = holder->delegate();
    // Whatever delegate held the slot before, for example one the host set, is added to the list
    // so its callbacks still arrive; skipping self stops the dispatcher from forwarding to itself.
    if (previous && previous != self) addDelegate(previous);
    holder->setDelegate(self);
}

void NotificationDelegateDispatcher::addDelegate(
    const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
    if (!delegate) return;
    // The listed delegates are compared alive, and released after the lock:
    // another thread may have dropped its last reference meanwhile.
    std::vector<std::shared_ptr<platform::NotificationCenterDelegate>> listed;
    std::lock_guard lock(mutex_);
    listed.reserve(delegateWeakList_.size());
    for (const auto& box : delegateWeakList_) {
        // Dead boxes give null, which never equals the non-null delegate, so a dead entry does not
        // block re-adding.
        listed.push_back(box.value());
        if (listed.back() == delegate) return;
    }
    delegateWeakList_.emplace_back(delegate);
}

void NotificationDelegateDispatcher::registerDisplayDelegate(
    const std::shared_ptr<NotifyDisplayToNotificationManagerProtocol>& delegate) {
    // Called before the lock is taken, since followPlatform takes mutex_ itself.
    followPlatform();
    std::lock_guard lock(mutex_);
    // Stored weakly; the listener must be owned elsewhere or it is skipped at dispatch.
    displayDelegate_ = delegate;
}

void NotificationDelegateDispatcher::registerReceiverDelegate(
    const std::shared_ptr<PlaceNotificationReceiverProtocol>& delegate) {
    followPlatform();
    std::lock_guard lock(mutex_);
    receiverDelegate_ = delegate;
}

void NotificationDelegateDispatcher::registerDelegate(
    const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
    followPlatform();
    addDelegate(delegate);
}

std::vector<std::shared_ptr<platform::NotificationCenterDelegate>> NotificationDelegateDispatcher::delegates() {
    // Copied under the lock, then promoted outside it.
    const auto boxes = delegateWeakList();
    std::vector<std::shared_ptr<platform::NotificationCenterDelegate>> result;
    result.reserve(boxes.size());
    for (const auto& box : boxes) result.push_back(box.value());
    return result;
}

std::shared_ptr<NotifyDisplayToNotificationManagerProtocol> NotificationDelegateDispatcher::displayDelegate() const {
    std::lock_guard lock(mutex_);
    return displayDelegate_.lock();
}

std::shared_ptr<PlaceNotificationReceiverProtocol> NotificationDelegateDispatcher::receiverDelegate() const {
    std::lock_guard lock(mutex_);
    return receiverDelegate_.lock();
}

std::vector<Weak> NotificationDelegateDispatcher::delegateWeakList() const {
    std::lock_guard lock(mutex_);
    return delegateWeakList_;
}

void NotificationDelegateDispatcher::didReceive(const platform::NotificationResponse& response,
                                                std::function<void()> completion) {
    followPlatform();
    // A dismissal or a named action is no tap: it opens nothing and is not
    // reported as received.
    if (response.actionIdentifier == platform::NotificationResponse::defaultActionIdentifier) {
        if (const auto receiver = receiverDelegate()) {
            receiver->didReceivePlaceNotification(userInfoOf(response.notification));
        }
    }
    auto answer = once(std::move(completion));
    bool handled = false;
    for (const auto& delegate : delegates()) {
        // Skips entries whose delegate has died, as well as delegates that opt out.
        if (!delegate || !delegate->handlesDidReceive()) continue;
        handled = true;
        delegate->didReceive(response, answer);
    }
    // With no handling delegate, the dispatcher completes, so the centre's handler is still
    // called.
    if (!handled) answer();
}

void NotificationDelegateDispatcher::openSettings(const std::optional<platform::Notification>& notification) {
    followPlatform();
    // No completion here; each handling delegate is simply told.
    for (const auto& delegate : delegates()) {
        if (delegate && delegate->handlesOpenSettings()) delegate->openSettings(notification);
    }
}

void NotificationDelegateDispatcher::willPresent(
    const platform::Notification& notification,
    std::function<void(platform::NotificationPresentationOptions)> completion) {
    followPlatform();
    auto answer = once(std::move(completion));
    bool handled = false;
    for (const auto& delegate : delegates()) {
        if (!delegate || !delegate->handlesWillPresent()) continue;
        handled = true;
        delegate->willPresent(notification, answer);
    }
    // The display listener is told after the listed delegates, and never about notifications the
    // kit scheduled itself.
    if (!isFromNotificationManager(notification)) {
        if (const auto display = displayDelegate())
            display->notifyDisplayToNotificationManager(userInfoOf(notification));
    }
    // Empty options: the notification is presented with none.
    if (!handled) answer({});
}

} // namespace orvane

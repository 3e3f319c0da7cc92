/*
 * Turns the platform's permission states into the texts the records use, and asks the installed
 * notification centre for the notification permission through a promise that the centre's callback
 * fulfils.
 */
#include "OrvaneCommon/PermissionHelper.hpp"

#include "platform/Platform.hpp"

namespace orvane {

std::string PermissionHelper::notificationStatusText(platform::NotificationAuthorizationStatus status) {
    switch (status) {
    case platform::NotificationAuthorizationStatus::notDetermined: return "notDetermined";
    case platform::NotificationAuthorizationStatus::denied: return "denied";
    case platform::NotificationAuthorizationStatus::authorized: return "authorized";
    case platform::NotificationAuthorizationStatus::provisional: return "provisional";
    case platform::NotificationAuthorizationStatus::ephemeral: return "ephemeral";
    }
    // Reached only for a value outside the listed cases, such as one cast from an integer.
    return "unknown";
}

Promise<std::string> PermissionHelper::getNotificationsStatus() {
    const auto services = platform::installedServices();
    // Without installed services or a notification centre, the promise is rejected at once instead
    // of being left pending.
    if (!services || !services->notifications) {
        return Promise<std::string>::rejected(PromiseError::other("no notification centre on this platform"));
    }
    auto pending = Promise<std::string>::pending();
    services->notifications->getAuthorizationStatus(
        [resolver = pending.second](platform::NotificationAuthorizationStatus status) {
            resolver.fulfil(notificationStatusText(status));
        });
    return pending.first;
}

std::string PermissionHelper::extractLocationStatus(platform::AuthorizationStatus status) {
    return platform::toString(status);
}

std::string PermissionHelper::extractAccuracyAuthorizationStatus(platform::AccuracyAuthorization accuracy) {
    return platform::toString(accuracy);
}

} // namespace orvane

#pragma once

#include "OrvaneCommon/Promise.hpp"
#include "platform/LocationService.hpp"
#include "platform/NotificationCenter.hpp"

#include <string>

namespace orvane {

// The texts under which the records name the user's permissions. Each text is
// the name of the platform's case.
class PermissionHelper {
public:
    // "notDetermined", "denied", "authorized", "provisional", "ephemeral".
    static std::string notificationStatusText(platform::NotificationAuthorizationStatus status);

    // The notification permission's text, asked of the installed platform's
    // notification centre: fulfilled on the centre's answer, rejected at once
    // (PromiseError kind other) when the platform has no centre. Thread-safe.
    static Promise<std::string> getNotificationsStatus();

    // "notDetermined", "restricted", "denied", "authorizedAlways",
    // "authorizedWhenInUse".
    static std::string extractLocationStatus(platform::AuthorizationStatus status);

    // "fullAccuracy", "reducedAccuracy".
    static std::string extractAccuracyAuthorizationStatus(platform::AccuracyAuthorization accuracy);
};

} // namespace orvane

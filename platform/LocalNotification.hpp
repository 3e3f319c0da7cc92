#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace platform {

// A local notification of the platform's earlier notification interface, as
// a plain value: what it shows, carries and when it fires. The kit schedules
// none of these; a host may still relay the callbacks that carry one.
struct LocalNotification {
    std::string alertTitle;
    std::string alertBody;
    // A JSON object, or null when it carries nothing.
    nlohmann::json userInfo;
    // Seconds since 1970; none: not scheduled.
    std::optional<double> fireDate;
    // None: silent.
    std::optional<std::string> soundName;
};

} // namespace platform

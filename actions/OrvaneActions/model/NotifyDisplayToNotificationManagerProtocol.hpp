#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace orvane {

// Told of each notification the platform displayed, by its user info (none
// when it carried none). Callers hold it weakly.
class NotifyDisplayToNotificationManagerProtocol {
public:
    virtual ~NotifyDisplayToNotificationManagerProtocol() = default;
    virtual void notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo) = 0;
};

} // namespace orvane

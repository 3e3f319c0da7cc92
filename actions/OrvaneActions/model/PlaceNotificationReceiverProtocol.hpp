#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace orvane {

// Told of each notification the user tapped, by its user info (none when it
// carried none). Callers hold it weakly.
class PlaceNotificationReceiverProtocol {
public:
    virtual ~PlaceNotificationReceiverProtocol() = default;
    virtual void didReceivePlaceNotification(const std::optional<nlohmann::json>& userInfo) = 0;
};

} // namespace orvane

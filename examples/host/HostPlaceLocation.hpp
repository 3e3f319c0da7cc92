#pragma once

#include "OrvaneCommon/PlaceLocation.hpp"

#include <optional>
#include <string>

namespace host {

// A place found by the host's own geofence detector: an id and, when known,
// the distance to it. It takes part in live events. Immutable.
class HostPlaceLocation final : public orvane::PlaceLocation {
public:
    HostPlaceLocation(std::string id, std::optional<double> distance) : id_(std::move(id)), distance_(distance) {}

    std::string getId() const override { return id_; }
    bool liveEventEnable() const override { return true; }
    std::optional<double> getDistance() const override { return distance_; }

private:
    const std::string id_;
    const std::optional<double> distance_;
};

} // namespace host

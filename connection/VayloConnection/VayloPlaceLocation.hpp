#pragma once

#include "OrvaneCommon/PlaceLocation.hpp"
#include "platform/Location.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// A place known by its location (a geofence): its identifier, centre,
// radius in metres and, when known, its distance from the device in metres.
// Takes part in live events. Immutable; thread-safe.
class VayloPlaceLocation : public orvane::PlaceLocation {
public:
    VayloPlaceLocation(std::string id, platform::Location location, double radius,
                       std::optional<double> distance = std::nullopt);
    static std::shared_ptr<VayloPlaceLocation> create(std::string id, platform::Location location, double radius,
                                                      std::optional<double> distance = std::nullopt);

    std::string getId() const override;
    bool liveEventEnable() const override;
    std::optional<double> getDistance() const override;
    const platform::Location& getLocation() const { return location_; }
    double getRadius() const { return radius_; }

private:
    const std::string id_;
    const platform::Location location_;
    const double radius_;
    const std::optional<double> distance_;
};

} // namespace vaylo

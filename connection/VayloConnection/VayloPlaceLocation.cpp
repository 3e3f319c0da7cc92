/*
 * Holds a geofence's id, centre, radius and optional distance, all fixed at construction. create
 * wraps the same constructor in a shared_ptr. Every getter answers a stored value, and
 * liveEventEnable is always true.
 */
#include "VayloConnection/VayloPlaceLocation.hpp"

#include <utility>

namespace vaylo {

VayloPlaceLocation::VayloPlaceLocation(std::string id, platform::Location location, double radius,
                                       std::optional<double> distance)
    : id_(std::move(id)), location_(location), radius_(radius), distance_(distance) {}

std::shared_ptr<VayloPlaceLocation> VayloPlaceLocation::create(std::string id, platform::Location location,
                                                               double radius, std::optional<double> distance) {
    return std::make_shared<VayloPlaceLocation>(std::move(id), location, radius, distance);
}

std::string VayloPlaceLocation::getId() const {
    return id_;
}

bool VayloPlaceLocation::liveEventEnable() const {
    return true;
}

std::optional<double> VayloPlaceLocation::getDistance() const {
    return distance_;
}

} // namespace vaylo

#pragma once

#include "OrvaneCommon/Place.hpp"

#include <optional>

namespace orvane {

// A place known by its location, as other detectors report it.
class PlaceLocation : public virtual Place {
public:
    // Distance from the device in metres, when known.
    virtual std::optional<double> getDistance() const = 0;
};

} // namespace orvane

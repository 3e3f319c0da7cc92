#pragma once

#include <memory>
#include <string>

namespace orvane {

// A place in proximity. Its identity is getId(), compared by value.
// Places are shared objects (std::shared_ptr<Place>) that cross library borders.
class Place {
public:
    virtual ~Place() = default;
    virtual std::string getId() const = 0;
    // Whether the place takes part in enter and exit live events.
    virtual bool liveEventEnable() const = 0;
    // A short text for logs.
    virtual std::string description() const { return getId(); }
};

using PlacePtr = std::shared_ptr<Place>;

} // namespace orvane

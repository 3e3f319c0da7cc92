#pragma once

#include "OrvaneCommon/Place.hpp"

#include <string>

namespace orvane {

// A place that carries only its id. Offered to the host; takes no part in
// live events.
class PlaceIdentifier final : public Place {
public:
    explicit PlaceIdentifier(std::string identifier) : identifier_(std::move(identifier)) {}

    bool liveEventEnable() const override { return false; }
    std::string getId() const override { return identifier_; }

private:
    const std::string identifier_;
};

} // namespace orvane

#pragma once

#include "OrvaneCommon/Place.hpp"

namespace orvane {

// A cached content that follows the place it belongs to: the resolver gives
// it the detected place every time a resolution meets the content's place,
// on the resolver's queue.
class PlaceUpdater {
public:
    virtual ~PlaceUpdater() = default;
    virtual void update(const PlacePtr& place) = 0;
};

} // namespace orvane

#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <memory>

namespace orvane {

// Told of each place content that was shown to the user: a finalised
// notification, or an in-app action the host accepted.
class PlaceResult {
public:
    virtual ~PlaceResult() = default;
    // The caller relies on no result and on nothing being done.
    virtual void onPlaceContentDisplayed(const std::shared_ptr<PlaceInformation>& placeInformation) = 0;
};

} // namespace orvane

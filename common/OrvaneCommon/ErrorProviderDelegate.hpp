#pragma once

#include "OrvaneCommon/Place.hpp"

#include <string>
#include <vector>

namespace orvane {

// Told of every provider error and of every provider call that a back-off held.
class ErrorProviderDelegate {
public:
    virtual ~ErrorProviderDelegate() = default;
    virtual void onProviderError(const std::string& providerName, int code, const std::string& message,
                                 const std::vector<PlacePtr>& places, const std::string& errorInfo,
                                 double requestTime) = 0;
};

} // namespace orvane

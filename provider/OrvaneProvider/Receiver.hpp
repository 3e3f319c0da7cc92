#pragma once

#include "OrvaneCommon/ErrorProviderInfo.hpp"
#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"

#include <string>
#include <vector>

namespace orvane {

// How a content provider answers a fetch. Either call may come from any
// thread, once per fetch.
class Receiver {
public:
    virtual ~Receiver() = default;
    // The fetch succeeded: the contents found (each names its place through
    // getPlaceId()) and the places that have no content.
    virtual void receiveUpdate(const std::string& fetchId, const std::vector<PlaceContentPtr>& placeContents,
                               const std::vector<PlacePtr>& unresolvedPlaces) = 0;
    // The fetch failed: the places it was for, the error's status, code and
    // message, the error text and the request time.
    virtual void receiveError(const std::string& fetchId, const std::vector<PlacePtr>& places,
                              const ErrorProviderInfo& errorProviderInfo, const std::string& errorInfo,
                              double requestTime) = 0;
};

} // namespace orvane

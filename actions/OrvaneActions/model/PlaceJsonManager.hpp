#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"

#include <memory>
#include <string>

namespace orvane {

// Turns place contents into JSON texts and back (supplied by the host, whose
// text format it is). The texts go into notifications' user info and the
// content-list files, and are read back from them.
class PlaceJsonManager {
public:
    virtual ~PlaceJsonManager() = default;
    // The content as a JSON text.
    virtual std::string placeInformationToJson(const std::shared_ptr<PlaceInformation>& placeInformation) = 0;
    // The content that `json` describes; null when the text is not a content.
    virtual std::shared_ptr<PlaceInformation> jsonToPlaceInformation(const std::string& json) = 0;
};

} // namespace orvane

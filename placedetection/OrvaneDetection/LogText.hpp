#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"

#include <string>
#include <vector>

namespace orvane {

// The text forms that OrvaneDetection's log lines give to lists:
// "[a, b]" with each element's description(), ["x", "y"] for texts; a null
// element is written "nil". Thread-safe, stateless.
class LogText {
public:
    static std::string places(const std::vector<PlacePtr>& places);
    static std::string contents(const std::vector<PlaceContentPtr>& contents);
    static std::string ids(const std::vector<std::string>& ids);
};

} // namespace orvane

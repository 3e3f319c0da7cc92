#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneCommon/PlaceContent.hpp"

#include <string>
#include <vector>

namespace testsupport {

// The ids of `places`, in order.
inline std::vector<std::string> ids(const std::vector<orvane::PlacePtr>& places) {
    std::vector<std::string> result;
    for (const auto& place : places) result.push_back(place->getId());
    return result;
}

// The uniq ids of `contents`, in order.
inline std::vector<std::string> uniqIds(const std::vector<orvane::PlaceContentPtr>& contents) {
    std::vector<std::string> result;
    for (const auto& content : contents) result.push_back(content->getUniqId());
    return result;
}

} // namespace testsupport

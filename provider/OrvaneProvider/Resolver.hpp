#pragma once

#include "OrvaneCommon/Place.hpp"
#include "OrvaneProvider/model/ResolverInfo.hpp"

#include <memory>
#include <vector>

namespace orvane {

// Turns places into their contents.
class Resolver {
public:
    virtual ~Resolver() = default;
    // One resolution of `places`. Never fails; never answers null.
    virtual std::shared_ptr<ResolverInfo> resolve(const std::vector<PlacePtr>& places) = 0;
};

} // namespace orvane

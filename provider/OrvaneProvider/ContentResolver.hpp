#pragma once

#include "OrvaneProvider/Resolver.hpp"

namespace orvane {

// The resolver type that place detection holds. The working resolvers
// (PlaceContentResolver, PlaceContentResolverWithDelegate) derive from it.
class ContentResolver : public Resolver {
public:
    ContentResolver() = default;

    // The base class only logs an error and answers an empty success: no
    // places, no contents, a fetch data with id "" and no context, waiting
    // time 0. Thread-safe.
    std::shared_ptr<ResolverInfo> resolve(const std::vector<PlacePtr>& places) override;
};

} // namespace orvane

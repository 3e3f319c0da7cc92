#pragma once

#include "OrvaneProvider/ContentResolver.hpp"

#include <memory>

namespace orvane {

// The place detection facade's settings: the content resolver to use from now
// on. Immutable; may be read from any thread.
class PlaceProximityManagerUpdater {
public:
    explicit PlaceProximityManagerUpdater(std::shared_ptr<ContentResolver> resolver) : resolver_(std::move(resolver)) {}

    const std::shared_ptr<ContentResolver>& getResolver() const { return resolver_; }

private:
    const std::shared_ptr<ContentResolver> resolver_;
};

} // namespace orvane

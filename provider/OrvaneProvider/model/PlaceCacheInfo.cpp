/*
 * Implements the cache entry's clock-dependent methods; each one reads the injected TimeProvider,
 * so a test can drive expiry with its own clock.
 */
#include "OrvaneProvider/model/PlaceCacheInfo.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {

PlaceCacheInfo::PlaceCacheInfo() : PlaceCacheInfo(std::make_shared<TimeProviderAbsolute>()) {}

PlaceCacheInfo::PlaceCacheInfo(std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<TimeProviderAbsolute>()) {}

bool PlaceCacheInfo::isTimeToUpdate() const {
    // The comparison is strict: with nextUpdateTime at 1000, a clock reading 1000 is not yet due,
    // and one reading 1000.5 is.
    return nextUpdateTime_ < timeProvider_->getTime();
}

void PlaceCacheInfo::replaceContent(std::vector<PlaceContentPtr> placeContents) {
    placeContent_ = std::move(placeContents);
    updateNextUpdateTime();
}

void PlaceCacheInfo::updateNextUpdateTime() {
    nextUpdateTime_ = timeProvider_->getTime() + cacheDelay_;
}

} // namespace orvane

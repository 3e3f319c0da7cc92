#pragma once

#include "OrvaneCommon/PlaceContent.hpp"
#include "OrvaneCommon/ProviderStatus.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <memory>
#include <vector>

namespace orvane {

// The resolver's cache entry for one place id: the place's contents from the
// latest answer that brought any, how long they stay valid (600 s), the
// entry's own status and the status it counts as in a resolution.
// Not thread-safe: only the resolver's queue touches an entry.
class PlaceCacheInfo {
public:
    // Status inProgress, no contents, due at once, on the wall clock.
    PlaceCacheInfo();
    // The same on the given clock (null: the wall clock).
    explicit PlaceCacheInfo(std::shared_ptr<TimeProvider> timeProvider);

    double getCacheDelay() const { return cacheDelay_; }

    double getNextUpdateTime() const { return nextUpdateTime_; }
    void setNextUpdateTime(double value) { nextUpdateTime_ = value; }
    const std::vector<PlaceContentPtr>& getPlaceContent() const { return placeContent_; }
    void setPlaceContent(std::vector<PlaceContentPtr> value) { placeContent_ = std::move(value); }
    ProviderStatus getLastResolveStatus() const { return lastResolveStatus_; }
    void setLastResolveStatus(ProviderStatus value) { lastResolveStatus_ = value; }
    ProviderStatus getPreviousResolveStatus() const { return previousResolveStatus_; }
    void setPreviousResolveStatus(ProviderStatus value) { previousResolveStatus_ = value; }

    // Whether the provider has actually been asked for this place since the
    // entry became inProgress. An inProgress entry that was never asked (made
    // while calls were held back, or by a re-resolution after an answer) is
    // asked at the next resolution that may call the provider.
    bool isFetchRequested() const { return fetchRequested_; }
    void setFetchRequested(bool value) { fetchRequested_ = value; }

    // True when nextUpdateTime is strictly before the clock's time.
    bool isTimeToUpdate() const;
    // The contents become `placeContents`; valid for cacheDelay from now.
    void replaceContent(std::vector<PlaceContentPtr> placeContents);
    // Valid for cacheDelay from now; contents unchanged.
    void updateNextUpdateTime();

    // The answers of a discardable cache entry: its contents are never
    // discarded, so the cache never evicts an entry on that ground.
    bool beginContentAccess() { return true; }
    void endContentAccess() {}
    void discardContentIfPossible() {}
    bool isContentDiscarded() const { return false; }

private:
    const double cacheDelay_ = 600.0;
    double nextUpdateTime_ = 0;
    std::vector<PlaceContentPtr> placeContent_;
    ProviderStatus lastResolveStatus_ = ProviderStatus::inProgress;
    ProviderStatus previousResolveStatus_ = ProviderStatus::inProgress;
    bool fetchRequested_ = false;
    std::shared_ptr<TimeProvider> timeProvider_;
};

} // namespace orvane

#pragma once

#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/LocationService.hpp"

#include <memory>

namespace vaylo {

// Records every region the device enters or leaves, of any region class:
// one VayloLogBeaconRegion (BEACON_ENTER_REGION or BEACON_EXIT_REGION) handed
// to the analytics manager with sendLog(), without asking for an upload.
//
// The host adds it as a delegate of the location service, which holds it
// weakly: the host keeps it. Callbacks run on the service's delegate thread;
// the generator has no state of its own.
class LogGeneratorEnterExitRegion final : public platform::LocationServiceDelegate {
public:
    // REQUIRES: `analyticsManager` is not null.
    explicit LogGeneratorEnterExitRegion(std::shared_ptr<AnalyticsManager> analyticsManager);

    void didEnterRegion(platform::LocationService& service, const platform::RegionPtr& region) override;
    void didExitRegion(platform::LocationService& service, const platform::RegionPtr& region) override;

private:
    void record(bool isEnterRegion, const platform::RegionPtr& region);

    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo

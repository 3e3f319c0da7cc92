/*
 * Turns each region entry and exit reported by the location service into one VayloLogBeaconRegion
 * record sent to the analytics manager.
 */
#include "VayloAnalytics/log/LogGeneratorEnterExitRegion.hpp"

#include "VayloAnalytics/model/log/VayloLogBeaconRegion.hpp"

#include <utility>

namespace vaylo {

LogGeneratorEnterExitRegion::LogGeneratorEnterExitRegion(std::shared_ptr<AnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorEnterExitRegion::didEnterRegion(platform::LocationService&, const platform::RegionPtr& region) {
    record(true, region);
}

void LogGeneratorEnterExitRegion::didExitRegion(platform::LocationService&, const platform::RegionPtr& region) {
    record(false, region);
}

void LogGeneratorEnterExitRegion::record(bool isEnterRegion, const platform::RegionPtr& region) {
    // A null region is ignored, with no record and no log line.
    if (!region) return;
    analyticsManager_->sendLog(std::make_shared<VayloLogBeaconRegion>(isEnterRegion, *region));
}

} // namespace vaylo

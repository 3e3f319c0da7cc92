#pragma once

#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/ParameterUpdater.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/ResetDelegate.hpp"
#include "platform/BeaconRegion.hpp"
#include "platform/Region.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Owns the kit's platform beacon regions:
//  - UUID regions, one per configured proximity UUID, identified by
//    uuidName() + the UUID text as configured (its case kept); monitored all
//    the time and ranged when the ranging manager asks;
//  - per-beacon regions, one per beacon chosen for background monitoring,
//    identified by beaconName() + "." + canonical UUID + "." + major + "." +
//    minor; monitored only.
// For each kind it keeps a reference set (keyed by identifier): the regions it
// has asked the platform to monitor. At construction it adopts the kit's
// regions that the platform still monitors from an earlier run.
//
// Threads: every operation may be called from any thread. State changes run
// synchronously on DispatchQueueUtils::userInitiated() (inline when the caller
// already runs on it), the queue the ranging manager also works on.
// REQUIRES: the caller does not run in a block that a userInitiated block
// waits for (no userInitiated block of the kit waits for another queue).
class BeaconRegionManager : public ParameterUpdater<std::vector<std::string>>, public ResetDelegate {
public:
    // Every identifier of the kit begins with this root.
    static constexpr const char* kRegionRoot = "com.tandrel.orvane.beacon";

    // Adopts the regions of locationManager->monitoredRegions() whose
    // identifier begins with uuidName() / beaconName().
    // REQUIRES: locationManager is not null.
    explicit BeaconRegionManager(std::shared_ptr<LocationManager> locationManager);

    // "com.tandrel.orvane.beacon.region.uuid." and
    // "com.tandrel.orvane.beacon.region.beacon". Never change.
    const std::string& uuidName() const { return uuidName_; }
    const std::string& beaconName() const { return beaconName_; }
    const std::shared_ptr<LocationManager>& locationManager() const { return locationManager_; }

    // The UUID-region difference against `uuids`: a region already referenced
    // (same identifier) is left alone; a new one is monitored (and ranged when
    // ranging is in progress); a referenced one not named any more stops being
    // monitored (and ranged). A string that is not a UUID logs an error and is
    // skipped; the others apply. A null pointer changes nothing.
    void updateParameters(std::shared_ptr<std::vector<std::string>> parameters) override;
    void updateParameters(const std::vector<std::string>& uuids);

    // Ranges every referenced UUID region, once: nothing when ranging is
    // already in progress. stop is the converse; nothing when not ranging.
    void startRangingInUuidRegions();
    void stopRangingInUuidRegions();

    // The per-beacon difference against `beacons`: regions already referenced
    // are left alone, new ones monitored, referenced ones no longer chosen
    // stop being monitored. Per-beacon regions are never ranged.
    void updateMonitoredBeaconRegions(const std::vector<std::shared_ptr<PlaceBeacon>>& beacons);

    // Asks the platform to monitor `region`; the reference sets are not touched.
    void startMonitoring(const platform::BeaconRegion& region);
    // Asks the platform to stop monitoring `region`, and forgets the referenced
    // per-beacon region of the same identifier, so that a later choice naming
    // it starts its monitoring again. The UUID reference set is not touched.
    void stopMonitoring(const platform::BeaconRegion& region);

    // The UUID region of `uuidString`, or null (one error logged) when the
    // string is not a UUID.
    std::shared_ptr<platform::BeaconRegion> createUuidRegion(const std::string& uuidString) const;
    // The per-beacon region of `beacon`.
    std::shared_ptr<platform::BeaconRegion> createBeaconRegion(const PlaceBeacon& beacon) const;
    std::string formatBeaconRegionUniqueId(const PlaceBeacon& beacon) const;
    bool isUuidRegion(const platform::Region& region) const;
    bool isBeaconRegion(const platform::Region& region) const;

    // Stops monitoring every region of the platform whose identifier begins
    // with kRegionRoot, and ranging of every such beacon region (also regions
    // of an earlier run that were never adopted); then forgets both reference
    // sets and the ranging flag, so that later settings and choices start
    // their regions again.
    void reset() override;

    // Inspection: the referenced identifiers in order, and the ranging flag.
    std::vector<std::string> referenceUuidRegions() const;
    std::vector<std::string> referenceBeaconRegions() const;
    bool isRangingInProgress() const;

private:
    using RegionSet = std::map<std::string, platform::RegionPtr>;

    // REQUIRES: running on synchroQueue_.
    void applyUuidDifference(const std::vector<std::string>& uuids);

    const std::string uuidName_;
    const std::string beaconName_;
    const std::shared_ptr<LocationManager> locationManager_;
    const std::shared_ptr<DispatchQueue> synchroQueue_;

    // Guarded by synchroQueue_ (written only inside its blocks after construction).
    bool isRangingInProgress_ = false;
    RegionSet referenceUuidRegions_;
    RegionSet referenceBeaconRegions_;
};

} // namespace orvane

#pragma once

#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchWorkItem.hpp"
#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceInProximityDetectorDelegate.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Gathers the beacons ranged in the kit's UUID regions and, 100 ms after the
// last ranging callback of a burst, hands them, sorted by ascending rssi, to
// its places-in-proximity delegates on the main queue.
//
// Ranging callbacks of other regions (the kit's per-beacon regions included)
// are ignored. Nothing is filtered or de-duplicated: a beacon ranged twice in
// one burst is delivered twice; an empty callback still re-arms the delivery.
//
// Threads: the ranging callback comes on the location dispatcher's thread; the
// gathering and the re-arming run synchronously on
// DispatchQueueUtils::userInteractive(), where the delivery step also runs, so
// no beacon is lost or delivered twice. Delegates are called on
// DispatchQueueUtils::main(). registerPlaceInProximity may be called from any
// thread. Destroying the consumer cancels a waiting delivery.
class RangeNotifierUnifyConsumer : public LocationManagerDelegate,
                                   public PlaceInProximityDetectorDelegate,
                                   public std::enable_shared_from_this<RangeNotifierUnifyConsumer> {
public:
    static constexpr double kDispatchDelaySeconds = 0.1;

    // REQUIRES: beaconRegionManager is not null (its uuidName() is the filter).
    static std::shared_ptr<RangeNotifierUnifyConsumer> create(std::shared_ptr<BeaconRegionManager> beaconRegionManager);
    ~RangeNotifierUnifyConsumer() override;

    // Appends the delegate (duplicates kept, never removed).
    void registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) override;

    // The ranging callback: gathers the beacons of a kit UUID region and
    // re-arms the delivery.
    void locationManagerDidRangeBeacons(LocationManager& manager, const std::vector<platform::Beacon>& beacons,
                                        const platform::BeaconRegionPtr& region) override;

    // Cancels the waiting delivery, if any, and schedules a new one 100 ms
    // from now. REQUIRES: running on the consumer's queue.
    void dispatchBeacons();

    // Inspection.
    std::vector<AnyPlaceInProximityDelegate> placeInProximityList() const;
    std::size_t gatheredBeaconCount() const;

private:
    explicit RangeNotifierUnifyConsumer(std::shared_ptr<BeaconRegionManager> beaconRegionManager);
    // The delivery step. REQUIRES: running on the consumer's queue.
    void deliver();

    const std::shared_ptr<BeaconRegionManager> beaconRegionManager_;
    const std::shared_ptr<DispatchQueue> dispatchQueue_;

    // Guarded by dispatchQueue_.
    std::vector<std::shared_ptr<PlaceBeacon>> unifyBeacons_;
    std::shared_ptr<DispatchWorkItem> dispatchWorkItem_;

    mutable std::mutex delegatesMutex_;
    std::vector<AnyPlaceInProximityDelegate> placeInProximityList_; // guarded by delegatesMutex_
};

} // namespace orvane

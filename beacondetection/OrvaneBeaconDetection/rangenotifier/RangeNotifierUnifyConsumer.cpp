/*
 * Collects ranged beacons from the kit's UUID regions into a buffer that only a user-interactive
 * queue touches, and debounces their delivery. Each ranging callback appends to the buffer and
 * replaces the pending work item. The item that finally fires swaps the buffer out, sorts it and
 * posts it to the main queue for the delegates. Delegate registration uses its own mutex. Both
 * scheduled blocks hold only a weak reference, so a destroyed consumer delivers nothing.
 */
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierUnifyConsumer.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/rangenotifier/RangeNotifierUnifyConsumer";

} // namespace

// Construction goes only through here so that the object is owned by a shared_ptr; the
// weak_from_this calls in the scheduled blocks depend on that.
std::shared_ptr<RangeNotifierUnifyConsumer> RangeNotifierUnifyConsumer::create(
    std::shared_ptr<BeaconRegionManager> beaconRegionManager) {
    return std::shared_ptr<RangeNotifierUnifyConsumer>(new RangeNotifierUnifyConsumer(std::move(beaconRegionManager)));
}

RangeNotifierUnifyConsumer::RangeNotifierUnifyConsumer(std::shared_ptr<BeaconRegionManager> beaconRegionManager)
    : beaconRegionManager_(std::move(beaconRegionManager)), dispatchQueue_(DispatchQueueUtils::userInteractive()) {}

RangeNotifierUnifyConsumer::~RangeNotifierUnifyConsumer() {
    if (dispatchWorkItem_) dispatchWorkItem_->cancel();
}

void RangeNotifierUnifyConsumer::registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) {
    std::lock_guard lock(delegatesMutex_);
    placeInProximityList_.push_back(delegate);
}

void RangeNotifierUnifyConsumer::locationManagerDidRangeBeacons(LocationManager& /*manager*/,
                                                                const std::vector<platform::Beacon>& beacons,
                                                                const platform::BeaconRegionPtr& region) {
    if (!region) return;
    const std::string& identifier = region->identifier();
    const std::string& prefix = beaconRegionManager_->uuidName();
    // compare clips the count to the identifier's length, so an identifier shorter than the prefix
    // compares unequal and is rejected instead of throwing.
    if (identifier.compare(0, prefix.size(), prefix) != 0) return;

    GlobalLogger::shared().debug(
        [&] { return LogItems{"unify range " + identifier + " - beacons: " + std::to_string(beacons.size())}; },
        kLogSource, "locationManager(_:didRangeBeacons:in:)", __LINE__);
    dispatchQueue_->sync([&] {
        for (const auto& beacon : beacons) unifyBeacons_.push_back(PlaceBeacon::create(beacon));
        dispatchBeacons();
    });
}

void RangeNotifierUnifyConsumer::dispatchBeacons() {
    if (dispatchWorkItem_) dispatchWorkItem_->cancel();
    std::weak_ptr<RangeNotifierUnifyConsumer> weakSelf = weak_from_this();
    dispatchWorkItem_ = dispatchQueue_->asyncAfter(kDispatchDelaySeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) self->deliver();
    });
}

void RangeNotifierUnifyConsumer::deliver() {
    std::vector<std::shared_ptr<PlaceBeacon>> taken;
    // Swapping empties the buffer in one step on the queue, so beacons gathered after this point
    // form the next burst.
    taken.swap(unifyBeacons_);
    dispatchWorkItem_.reset();

    // stable_sort keeps arrival order among equal values; for example, two beacons both at rssi
    // -60 stay in the order they were ranged.
    std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a->rssi() < b->rssi(); });
    GlobalLogger::shared().debug([&] { return LogItems{"unify result: " + std::to_string(taken.size())}; }, kLogSource,
                                 "dispatchBeacons()", __LINE__);

    std::vector<PlacePtr> places(taken.begin(), taken.end());
    std::weak_ptr<RangeNotifierUnifyConsumer> weakSelf = weak_from_this();
    // The list is moved into the block, but the delegates are read from a fresh copy when the
    // block runs, so a delegate registered during the hop still receives this burst.
    DispatchQueueUtils::main()->async([weakSelf, places = std::move(places)] {
        auto self = weakSelf.lock();
        if (!self) return;
        for (auto& delegate : self->placeInProximityList()) delegate.placesInProximity(places);
    });
}

std::vector<AnyPlaceInProximityDelegate> RangeNotifierUnifyConsumer::placeInProximityList() const {
    std::lock_guard lock(delegatesMutex_);
    return placeInProximityList_;
}

std::size_t RangeNotifierUnifyConsumer::gatheredBeaconCount() const {
    return dispatchQueue_->syncResult([&] { return unifyBeacons_.size(); });
}

} // namespace orvane

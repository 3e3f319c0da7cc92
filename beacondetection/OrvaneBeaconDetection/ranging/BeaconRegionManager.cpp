/*
 * Keeps the kit's two sets of platform beacon regions in step with the configured UUIDs and the
 * chosen beacons, using set differences. Each update copies the current reference map, erases
 * every identifier it still wants, starts the new ones and stops whatever is left. After the
 * constructor, every change to the maps and to the ranging flag runs in a synchronous block on the
 * user-initiated queue. Identifiers are built from fixed prefixes, and prefix matching is how the
 * kit's own regions are told apart from foreign ones.
 */
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/InputText.hpp"
#include "platform/Uuid.hpp"

#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/ranging/BeaconRegionManager";

// Compares at most prefix.size() characters from the start. A text shorter than the prefix gives
// false, and an empty prefix matches any text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Null when the region is not a beacon region, so the callers skip such entries.
platform::BeaconRegionPtr asBeaconRegion(const platform::RegionPtr& region) {
    return std::dynamic_pointer_cast<const platform::BeaconRegion>(region);
}

void setNotifyFlags(platform::BeaconRegion& region) {
    region.setNotifyOnEntry(true);
    region.setNotifyOnExit(true);
    region.setNotifyEntryStateOnDisplay(true);
}

} // namespace

// Adoption reads the platform's monitored set once without the queue, because no other call can
// reach the object while it is being constructed. Neither fixed prefix is a prefix of the other,
// so an adopted region lands in at most one map.
BeaconRegionManager::BeaconRegionManager(std::shared_ptr<LocationManager> locationManager)
    : uuidName_(std::string(kRegionRoot) + ".region.uuid."),
      beaconName_(std::string(kRegionRoot) + ".region.beacon"),
      locationManager_(std::move(locationManager)),
      synchroQueue_(DispatchQueueUtils::userInitiated()) {
    // configureReferenceUuidRegions() and configureReferenceBeaconRegions().
    for (const auto& region : locationManager_->monitoredRegions()) {
        if (!region) continue;
        if (startsWith(region->identifier(), uuidName_)) referenceUuidRegions_[region->identifier()] = region;
        if (startsWith(region->identifier(), beaconName_)) referenceBeaconRegions_[region->identifier()] = region;
    }
}

void BeaconRegionManager::updateParameters(std::shared_ptr<std::vector<std::string>> parameters) {
    if (parameters) updateParameters(*parameters);
}

void BeaconRegionManager::updateParameters(const std::vector<std::string>& uuids) {
    synchroQueue_->sync([&] { applyUuidDifference(uuids); });
}

void BeaconRegionManager::applyUuidDifference(const std::vector<std::string>& uuids) {
    // After the loop this copy holds exactly the referenced regions that `uuids` no longer names.
    // Example: with {A, B} referenced and uuids [B, C], B is kept, C is started and A is stopped.
    RegionSet leftover = referenceUuidRegions_;
    for (const auto& uuidString : uuids) {
        auto region = createUuidRegion(uuidString);
        if (!region) continue;
        // The identifier carries the UUID text exactly as given, so the same UUID written in
        // another case counts as a different region.
        if (leftover.erase(region->identifier()) > 0) continue; // already monitored
        locationManager_->startMonitoring(*region);
        referenceUuidRegions_[region->identifier()] = region;
        // A region added while ranging is on joins the ranging at once; otherwise the next
        // startRangingInUuidRegions picks it up from the map.
        if (isRangingInProgress_) locationManager_->startRangingBeacons(*region);
    }
    for (const auto& [identifier, region] : leftover) {
        auto beaconRegion = asBeaconRegion(region);
        // A leftover entry that is not a beacon region stays referenced and is not stopped.
        if (!beaconRegion) continue;
        locationManager_->stopMonitoring(*beaconRegion);
        referenceUuidRegions_.erase(identifier);
        if (isRangingInProgress_) locationManager_->stopRangingBeacons(*beaconRegion);
    }
}

void BeaconRegionManager::startRangingInUuidRegions() {
    synchroQueue_->sync([&] {
        // The flag makes repeated starts do nothing, so the platform is not asked to range the
        // same regions twice.
        if (isRangingInProgress_) return;
        for (const auto& [identifier, region] : referenceUuidRegions_) {
            if (auto beaconRegion = asBeaconRegion(region)) locationManager_->startRangingBeacons(*beaconRegion);
        }
        isRangingInProgress_ = true;
    });
}

void BeaconRegionManager::stopRangingInUuidRegions() {
    synchroQueue_->sync([&] {
        if (!isRangingInProgress_) return;
        for (const auto& [identifier, region] : referenceUuidRegions_) {
            if (auto beaconRegion = asBeaconRegion(region)) locationManager_->stopRangingBeacons(*beaconRegion);
        }
        isRangingInProgress_ = false;
    });
}

void BeaconRegionManager::updateMonitoredBeaconRegions(const std::vector<std::shared_ptr<PlaceBeacon>>& beacons) {
    synchroQueue_->sync([&] {
        RegionSet leftover = referenceBeaconRegions_;
        for (const auto& beacon : beacons) {
            if (!beacon) continue;
            auto region = createBeaconRegion(*beacon);
            if (leftover.erase(region->identifier()) > 0) continue; // already monitored
            referenceBeaconRegions_[region->identifier()] = region;
            locationManager_->startMonitoring(*region);
        }
        for (const auto& [identifier, region] : leftover) {
            auto beaconRegion = asBeaconRegion(region);
            // A leftover entry that is not a beacon region, or that lacks the per-beacon prefix,
            // stays referenced and monitored.
            if (!beaconRegion || !startsWith(identifier, beaconName_)) continue;
            referenceBeaconRegions_.erase(identifier);
            locationManager_->stopMonitoring(*beaconRegion);
        }
    });
}

// Goes straight to the platform, without the queue and without recording the region, so
// updateMonitoredBeaconRegions never sees it.
void BeaconRegionManager::startMonitoring(const platform::BeaconRegion& region) {
    locationManager_->startMonitoring(region);
}

void BeaconRegionManager::stopMonitoring(const platform::BeaconRegion& region) {
    synchroQueue_->sync([&] {
        locationManager_->stopMonitoring(region);
        // A per-beacon region that is no longer monitored must not stay
        // referenced: otherwise the next choice naming it would take it as
        // monitored. UUID regions stay referenced, so that the ranging of a
        // region stopped this way still stops with the others.
        referenceBeaconRegions_.erase(region.identifier());
    });
}

// On a parse failure the input is logged through InputText::cut and null is returned;
// applyUuidDifference then skips that entry.
std::shared_ptr<platform::BeaconRegion> BeaconRegionManager::createUuidRegion(const std::string& uuidString) const {
    auto uuid = platform::Uuid::parse(uuidString);
    if (!uuid) {
        GlobalLogger::shared().error(
            [&] { return LogItems{"Impossible to create UUID region: " + InputText::cut(uuidString)}; }, kLogSource,
            "createUuidRegion(uuidString:)", __LINE__);
        return nullptr;
    }
    auto region = std::make_shared<platform::BeaconRegion>(*uuid, uuidName_ + uuidString);
    setNotifyFlags(*region);
    return region;
}

std::shared_ptr<platform::BeaconRegion> BeaconRegionManager::createBeaconRegion(const PlaceBeacon& beacon) const {
    auto region = std::make_shared<platform::BeaconRegion>(beacon.proximityUUID(), beacon.major(), beacon.minor(),
                                                           formatBeaconRegionUniqueId(beacon));
    setNotifyFlags(*region);
    return region;
}

// For UUID U, major 1 and minor 2 the identifier is beaconName_ + "." + U.uuidString() + ".1.2";
// std::to_string writes plain decimals.
std::string BeaconRegionManager::formatBeaconRegionUniqueId(const PlaceBeacon& beacon) const {
    return beaconName_ + "." + beacon.proximityUUID().uuidString() + "." + std::to_string(beacon.major()) + "." +
           std::to_string(beacon.minor());
}

bool BeaconRegionManager::isUuidRegion(const platform::Region& region) const {
    return startsWith(region.identifier(), uuidName_);
}

bool BeaconRegionManager::isBeaconRegion(const platform::Region& region) const {
    return startsWith(region.identifier(), beaconName_);
}

void BeaconRegionManager::reset() {
    synchroQueue_->sync([&] {
        // Matching on the root rather than on the two prefixes stops every kit region the platform
        // holds, adopted or not. The platform lists are read inside the block.
        const std::string root = kRegionRoot;
        for (const auto& region : locationManager_->monitoredRegions()) {
            if (region && startsWith(region->identifier(), root)) locationManager_->stopMonitoring(*region);
        }
        for (const auto& region : locationManager_->rangedRegions()) {
            if (region && startsWith(region->identifier(), root)) locationManager_->stopRangingBeacons(*region);
        }
        // The platform no longer monitors or ranges any of them: forget them
        // too, so that settings naming the same UUIDs start them again.
        referenceUuidRegions_.clear();
        referenceBeaconRegions_.clear();
        isRangingInProgress_ = false;
    });
}

std::vector<std::string> BeaconRegionManager::referenceUuidRegions() const {
    // std::map iterates in ascending key order, so the identifiers come out sorted as strings.
    return synchroQueue_->syncResult([&] {
        std::vector<std::string> identifiers;
        for (const auto& entry : referenceUuidRegions_) identifiers.push_back(entry.first);
        return identifiers;
    });
}

std::vector<std::string> BeaconRegionManager::referenceBeaconRegions() const {
    return synchroQueue_->syncResult([&] {
        std::vector<std::string> identifiers;
        for (const auto& entry : referenceBeaconRegions_) identifiers.push_back(entry.first);
        return identifiers;
    });
}

bool BeaconRegionManager::isRangingInProgress() const {
    return synchroQueue_->syncResult([&] { return isRangingInProgress_; });
}

} // namespace orvane

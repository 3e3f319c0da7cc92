/*
 * Builds beacon regions that match one proximity UUID, optionally narrowed to a major value or a
 * major and minor pair, and supplies the clone, equality and text forms that Region asks of its
 * kinds.
 */
#include "platform/BeaconRegion.hpp"

namespace platform {

BeaconRegion::BeaconRegion(const Uuid& uuid, std::string identifier) : Region(std::move(identifier)), uuid_(uuid) {}

BeaconRegion::BeaconRegion(const Uuid& uuid, std::uint16_t major, std::string identifier)
    : Region(std::move(identifier)), uuid_(uuid), major_(major) {}

BeaconRegion::BeaconRegion(const Uuid& uuid, std::uint16_t major, std::uint16_t minor, std::string identifier)
    : Region(std::move(identifier)), uuid_(uuid), major_(major), minor_(minor) {}

bool BeaconRegion::matches(const Beacon& beacon) const {
    // An absent major or minor matches any value: a region with major 7 and no minor matches
    // beacons 7/1 and 7/2 alike.
    return beacon.proximityUUID == uuid_ && (!major_ || *major_ == beacon.major) &&
           (!minor_ || *minor_ == beacon.minor);
}

std::shared_ptr<Region> BeaconRegion::clone() const {
    return std::make_shared<BeaconRegion>(*this);
}

bool BeaconRegion::isEqual(const Region& other) const {
    if (!Region::isEqual(other)) return false;
    const auto& beaconRegion = static_cast<const BeaconRegion&>(other); // same dynamic type checked above
    // The display flag counts too, so two regions that differ only in notifyEntryStateOnDisplay
    // are unequal.
    return uuid_ == beaconRegion.uuid_ && major_ == beaconRegion.major_ && minor_ == beaconRegion.minor_ &&
           notifyEntryStateOnDisplay_ == beaconRegion.notifyEntryStateOnDisplay_;
}

std::string BeaconRegion::description() const {
    std::string text = "BeaconRegion(" + identifier() + ", " + uuid_.uuidString();
    // Only the parts the region names are printed: major 3 with no minor gives "BeaconRegion(id,
    // <uuid>, major 3)".
    if (major_) text += ", major " + std::to_string(*major_);
    if (minor_) text += ", minor " + std::to_string(*minor_);
    return text + ")";
}

} // namespace platform

#pragma once

#include "platform/Beacon.hpp"
#include "platform/Region.hpp"
#include "platform/Uuid.hpp"

#include <cstdint>
#include <optional>

namespace platform {

// A region made of the beacons of one proximity UUID, optionally narrowed to
// one major value, or to one major and one minor value.
class BeaconRegion final : public Region {
public:
    BeaconRegion(const Uuid& uuid, std::string identifier);
    BeaconRegion(const Uuid& uuid, std::uint16_t major, std::string identifier);
    BeaconRegion(const Uuid& uuid, std::uint16_t major, std::uint16_t minor, std::string identifier);

    const Uuid& uuid() const { return uuid_; }
    std::optional<std::uint16_t> major() const { return major_; }
    std::optional<std::uint16_t> minor() const { return minor_; }

    // Whether entry is also reported when the user lights the screen inside
    // the region (false by default).
    bool notifyEntryStateOnDisplay() const { return notifyEntryStateOnDisplay_; }
    void setNotifyEntryStateOnDisplay(bool notify) { notifyEntryStateOnDisplay_ = notify; }

    // Whether `beacon` belongs to the region (same UUID, and same major and
    // minor where the region names them).
    bool matches(const Beacon& beacon) const;

    std::shared_ptr<Region> clone() const override;
    bool isEqual(const Region& other) const override;
    std::string description() const override;

private:
    Uuid uuid_;
    std::optional<std::uint16_t> major_;
    std::optional<std::uint16_t> minor_;
    bool notifyEntryStateOnDisplay_ = false;
};

using BeaconRegionPtr = std::shared_ptr<const BeaconRegion>;

} // namespace platform
